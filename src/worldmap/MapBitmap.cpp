#include "worldmap/MapBitmap.h"

#include "platform/PictureFile.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <cstring>

namespace WorldMap {
namespace {

quint32 le32(const uchar* p) { return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24; }
quint16 le16(const uchar* p) { return quint16(p[0] | p[1] << 8); }

constexpr qint64 kFileHeader = 14;
constexpr int kLargestSide = 16384;
// A map one pixel wide or high draws the world in one colour from pole to
// pole, or along every parallel: no map at all.
constexpr QSize kSmallestWorldMap(2, 2);

// Where the pixels of a quick-path file are, from its first bytes and its
// whole size.
struct PlainLayout {
    qint32 width = 0;
    int height = 0;
    bool bottomUp = true;
    qint64 stride = 0;
    quint32 pixelsAt = 0;
};

bool plainLayout(const uchar* head, qint64 headSize, qint64 fileSize, PlainLayout& out) {
    if (headSize < kFileHeader + 40 || head[0] != 'B' || head[1] != 'M') return false;
    const quint32 pixelsAt = le32(head + 10);
    const uchar* info = head + kFileHeader;
    const quint32 infoSize = le32(info);
    // The header kinds that share the first 40 bytes; no colour masks.
    if (infoSize != 40 && infoSize != 108 && infoSize != 124) return false;
    if (kFileHeader + qint64(infoSize) > fileSize) return false;
    const qint32 width = qint32(le32(info + 4));
    const qint32 signedHeight = qint32(le32(info + 8));
    if (le16(info + 12) != 1 || le16(info + 14) != 24 || le32(info + 16) != 0) return false;
    if (width <= 0 || width > kLargestSide || signedHeight == 0 || signedHeight < -kLargestSide ||
        signedHeight > kLargestSide)
        return false;
    const int height = signedHeight < 0 ? -signedHeight : signedHeight;
    const qint64 stride = (qint64(width) * 3 + 3) / 4 * 4;
    if (pixelsAt < kFileHeader + infoSize || qint64(pixelsAt) + stride * height > fileSize) return false;
    out = {width, height, signedHeight > 0, stride, pixelsAt};
    return true;
}

QImage plainBmp(const uchar* data, qint64 size) {
    PlainLayout l;
    if (!plainLayout(data, size, size, l)) return {};
    QImage image(l.width, l.height, QImage::Format_RGB32);
    if (image.isNull()) return {};
    for (int y = 0; y < l.height; ++y) {
        const uchar* in = data + l.pixelsAt + l.stride * (l.bottomUp ? l.height - 1 - y : y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < l.width; ++x, in += 3) out[x] = qRgb(in[2], in[1], in[0]);
    }
    const uchar* info = data + kFileHeader;
    const qint32 xPerMeter = qint32(le32(info + 24)), yPerMeter = qint32(le32(info + 28));
    if (xPerMeter > 0) image.setDotsPerMeterX(xPerMeter);
    if (yPerMeter > 0) image.setDotsPerMeterY(yPerMeter);
    return image;
}

// The picture in a file's bytes: the quick path's, else the image library's;
// a null image for a bitmap cut short.
QImage decoded(const QByteArray& data) {
    if (Platform::PictureCutShort(data)) return {};
    QImage image = ReadPlainBmp(data);
    if (image.isNull()) image.loadFromData(data);
    if (image.width() < kSmallestWorldMap.width() || image.height() < kSmallestWorldMap.height()) return {};
    return image;
}

}  // namespace

QImage ReadPlainBmp(const QByteArray& file) {
    return plainBmp(reinterpret_cast<const uchar*>(file.constData()), file.size());
}

QString MapBitmapProblem(const QString& path) {
    QFile file;
    const Platform::FileRead opened = Platform::OpenRegularFile(path, file);
    if (opened == Platform::FileRead::Missing) return QStringLiteral("is missing");
    if (opened != Platform::FileRead::Ok) return Platform::FileReadProblem(opened, path);
    if (file.size() == 0) return QStringLiteral("is empty");
    const QByteArray head = file.read(kFileHeader + 40);
    const auto* headBytes = reinterpret_cast<const uchar*>(head.constData());
    if (Platform::BitmapCutShort(headBytes, head.size(), file.size())) return QStringLiteral("is damaged (cut short)");
    if (const QString problem = Platform::PictureSizeProblem(file, kSmallestWorldMap); !problem.isEmpty())
        return problem;
    PlainLayout l;
    if (plainLayout(headBytes, head.size(), file.size(), l)) return QString();
    file.close();
    // Any other kind: only the image library's own read tells for sure.
    QByteArray data;
    if (const Platform::FileRead read = Platform::ReadRegularFile(path, data); read != Platform::FileRead::Ok)
        return Platform::FileReadProblem(read, path);
    if (const QString problem = Platform::PictureProblem(data, kSmallestWorldMap); !problem.isEmpty()) return problem;
    return decoded(data).isNull() ? QStringLiteral("is not a picture") : QString();
}

QImage ReadMapBitmap(const QString& path) {
    QByteArray data;
    if (Platform::ReadRegularFile(path, data) != Platform::FileRead::Ok) return {};
    return decoded(data);
}

}  // namespace WorldMap
