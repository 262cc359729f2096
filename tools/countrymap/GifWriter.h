#pragma once
// Writes a picture as a GIF file (Qt reads the format but does not write
// it). The picture is reduced to at most 256 colours; the file is written
// beside its name and renamed, so a failed write leaves no half picture.
#include <QImage>
#include <QString>

namespace GifWriter {

// False, with a reason, when the picture is empty or the file cannot be written.
// With a palette, each pixel takes its nearest colour there; without, a
// palette is made from the picture.
bool Write(const QImage& image, const QString& path, const QList<QRgb>& palette, QString* error);

}  // namespace GifWriter
