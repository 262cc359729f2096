#pragma once
// Reading the map bitmaps. The bundled maps are uncompressed 24-bit BMP
// files; the image library decodes those a pixel at a time, which was the
// largest single cost of drawing the world map the first time. Those are
// read here row by row; any other file goes to the image library.
#include <QImage>
#include <QString>

namespace WorldMap {

// The picture in the file, in QImage::Format_RGB32 where the quick path
// read it; a null image when the file cannot be read as a picture or is a
// bitmap cut short (the image library would give its rows read so far).
QImage ReadMapBitmap(const QString& path);

// Why ReadMapBitmap would give no picture, as the map's message says it
// after its path: "is missing", "is a FIFO, not a file", "is too large to be
// read" (past Platform::kLargestFileRead), "is empty", "is damaged (cut
// short)", "is not a picture", "cannot be read"; "" when it would give one. For the quick path's files
// from the header alone: a map is chosen before it is drawn, and read when
// first drawn.
QString MapBitmapProblem(const QString& path);

// The quick path alone: a null image for any file it does not handle
// (tests compare it with the image library on the same bytes).
QImage ReadPlainBmp(const QByteArray& file);

}  // namespace WorldMap
