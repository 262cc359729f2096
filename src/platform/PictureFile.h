#pragma once
// Whether a picture file holds all that its own structure says it does. The
// image library reads a bitmap or GIF cut short (a copy broken off) as far as
// it goes and gives that much as the picture, the rest black: a map drawn so
// looks like a map, and no one is told that its file is damaged.
#include <QByteArray>
#include <QIODevice>
#include <QSize>
#include <QString>

namespace Platform {

// From a BMP file's first bytes (54 are enough) and its whole size: true
// when the header promises more bytes than the file has. Uncompressed
// pixels are counted from the header's sizes, a compressed file by the size
// its file header gives. False for a file that is no BMP.
bool BitmapCutShort(const uchar* head, qint64 headSize, qint64 fileSize);
// The whole file: a BMP as above, or a GIF whose blocks end before its
// trailer. False for any other kind of file (the image library's to judge).
bool PictureCutShort(const QByteArray& file);
// What keeps a picture file from being drawn, as far as its header tells,
// after the file's name: "is damaged (cut short)", "is damaged (a frame of
// no size)" (a GIF image of 0 pixels, which the library draws as nothing),
// "is too large to draw (W x H pixels)" (beyond what the image library will
// allocate), "is too small to draw (W x H pixels; at least w x h)"; "" when
// the library may try (and then name its own failure).
QString PictureProblem(const QByteArray& file, QSize smallest = QSize(1, 1));
// The last two of those from the header alone, read from device's start
// (only the first bytes are read: a file too large is never read whole).
QString PictureSizeProblem(QIODevice& device, QSize smallest = QSize(1, 1));

}  // namespace Platform
