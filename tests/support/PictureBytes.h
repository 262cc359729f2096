#pragma once
// Picture files made byte by byte, for what a painter would not write.
#include <QByteArray>

// A BMP of width x height pixels of colour 0, run-length coded: a few bytes
// for a picture of any size.
inline QByteArray Rle8Bitmap(qint32 width, qint32 height) {
    QByteArray b;
    const auto le = [&b](quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i) b.append(char((v >> (8 * i)) & 0xFF));
    };
    const quint32 pixelsAt = 14 + 40 + 256 * 4, size = pixelsAt + 2;
    b.append("BM");
    le(size, 4), le(0, 4), le(pixelsAt, 4);
    // The info header: 8 bits a pixel, run-length coded (1), 2 bytes of pixels, 256 colours.
    le(40, 4), le(quint32(width), 4), le(quint32(height), 4), le(1, 2), le(8, 2), le(1, 4), le(2, 4);
    le(0, 4), le(0, 4), le(256, 4), le(0, 4);
    b.append(QByteArray(256 * 4, '\0'));
    b.append("\0\1", 2);  // the end of the bitmap
    return b;
}
