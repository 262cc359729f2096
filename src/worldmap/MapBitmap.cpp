#include "worldmap/MapBitmap.h"

#include <QFile>
#include <cstring>

namespace WorldMap {
namespace {

quint32 le32(const uchar* p) { return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24; }
quint16 le16(const uchar* p) { return quint16(p[0] | p[1] << 8); }

constexpr qint64 kFileHeader = 14;
constexpr int kLargestSide = 16384;

QImage plainBmp(const uchar* data, qint64 size) {
    if (size < kFileHeader + 40 || data[0] != 'B' || data[1] != 'M') return {};
    const quint32 pixelsAt = le32(data + 10);
    const uchar* info = data + kFileHeader;
    const quint32 infoSize = le32(info);
    // The header kinds that share the first 40 bytes; no colour masks.
    if (infoSize != 40 && infoSize != 108 && infoSize != 124) return {};
    if (kFileHeader + qint64(infoSize) > size) return {};
    const qint32 width = qint32(le32(info + 4));
    const qint32 signedHeight = qint32(le32(info + 8));
    if (le16(info + 12) != 1 || le16(info + 14) != 24 || le32(info + 16) != 0) return {};
    if (width <= 0 || width > kLargestSide || signedHeight == 0 || signedHeight < -kLargestSide ||
        signedHeight > kLargestSide)
        return {};
    const int height = signedHeight < 0 ? -signedHeight : signedHeight;
    const qint64 stride = (qint64(width) * 3 + 3) / 4 * 4;
    if (pixelsAt < kFileHeader + infoSize || qint64(pixelsAt) + stride * height > size) return {};

    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) return {};
    const bool bottomUp = signedHeight > 0;
    for (int y = 0; y < height; ++y) {
        const uchar* in = data + pixelsAt + stride * (bottomUp ? height - 1 - y : y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x, in += 3) out[x] = qRgb(in[2], in[1], in[0]);
    }
    const qint32 xPerMeter = qint32(le32(info + 24)), yPerMeter = qint32(le32(info + 28));
    if (xPerMeter > 0) image.setDotsPerMeterX(xPerMeter);
    if (yPerMeter > 0) image.setDotsPerMeterY(yPerMeter);
    return image;
}

}  // namespace

QImage ReadPlainBmp(const QByteArray& file) {
    return plainBmp(reinterpret_cast<const uchar*>(file.constData()), file.size());
}

QImage ReadMapBitmap(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        QImage image = ReadPlainBmp(file.readAll());
        if (!image.isNull()) return image;
    }
    QImage image;
    if (!image.load(path)) return {};
    return image;
}

}  // namespace WorldMap
