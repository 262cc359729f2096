#include "platform/PictureFile.h"

#include <QBuffer>
#include <QImageReader>
#include <cstdlib>

namespace Platform {
namespace {

constexpr qint64 kBmpFileHeader = 14;

quint32 le32(const uchar* p) { return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24; }
quint16 le16(const uchar* p) { return quint16(p[0] | p[1] << 8); }

// Walks a GIF's blocks: true when the data ends before the trailer. An
// image of no width or height sets emptyFrame.
bool gifCutShort(const uchar* d, qint64 size, bool* emptyFrame = nullptr) {
    qint64 at = 13;  // signature, version, screen descriptor
    if (size < at) return true;
    const auto colourTable = [](uchar flags) { return (flags & 0x80) ? qint64(3) << ((flags & 7) + 1) : qint64(0); };
    at += colourTable(d[10]);
    // Sub-blocks, each its length then that many bytes, up to a length 0.
    const auto skipSubBlocks = [&] {
        while (at < size) {
            const uchar n = d[at++];
            if (n == 0) return true;
            at += n;
        }
        return false;
    };
    while (at < size) {
        switch (d[at]) {
            case 0x3B: return false;  // the trailer
            case 0x21:                // an extension: its label, then sub-blocks
                at += 2;
                if (!skipSubBlocks()) return true;
                break;
            case 0x2C:  // an image: descriptor, colour table, code size, sub-blocks
                if (at + 10 > size) return true;
                if (emptyFrame && (le16(d + at + 5) == 0 || le16(d + at + 7) == 0)) *emptyFrame = true;
                at += 10 + colourTable(d[at + 9]);
                ++at;
                if (!skipSubBlocks()) return true;
                break;
            default: return false;  // no block a GIF has: damage of another kind, the library's to name
        }
    }
    return true;
}

}  // namespace

bool BitmapCutShort(const uchar* head, qint64 headSize, qint64 fileSize) {
    if (headSize < 2 || head[0] != 'B' || head[1] != 'M') return false;
    if (headSize < kBmpFileHeader + 4) return true;
    const quint32 infoSize = le32(head + kBmpFileHeader);
    if (kBmpFileHeader + qint64(infoSize) > fileSize) return true;
    if (infoSize < 40 || headSize < kBmpFileHeader + 40) return false;  // the old OS/2 header: left to the library
    const uchar* info = head + kBmpFileHeader;
    const qint64 width = qint32(le32(info + 4));
    const qint64 height = qint32(le32(info + 8));
    const quint16 bits = le16(info + 14);
    const quint32 compression = le32(info + 16);
    if (compression == 0 || compression == 3) {  // plain rows, or rows under colour masks
        const qint64 stride = (std::abs(width) * bits + 31) / 32 * 4;
        return qint64(le32(head + 10)) + stride * std::abs(height) > fileSize;
    }
    return qint64(le32(head + 2)) > fileSize;
}

bool PictureCutShort(const QByteArray& file) {
    const auto* d = reinterpret_cast<const uchar*>(file.constData());
    if (file.startsWith("GIF87a") || file.startsWith("GIF89a")) return gifCutShort(d, file.size());
    return BitmapCutShort(d, file.size(), file.size());
}

QString PictureProblem(const QByteArray& file, QSize smallest) {
    const auto* d = reinterpret_cast<const uchar*>(file.constData());
    bool emptyFrame = false;
    const bool gif = file.startsWith("GIF87a") || file.startsWith("GIF89a");
    if (gif ? gifCutShort(d, file.size(), &emptyFrame) : BitmapCutShort(d, file.size(), file.size()))
        return QStringLiteral("is damaged (cut short)");
    if (emptyFrame) return QStringLiteral("is damaged (a frame of no size)");
    QByteArray bytes = file;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return PictureSizeProblem(buffer, smallest);
}

QString PictureSizeProblem(QIODevice& device, QSize smallest) {
    if (!device.seek(0)) return QString();
    QImageReader reader(&device);
    const QSize size = reader.size();
    device.seek(0);
    if (!size.isValid()) return QString();  // the header says nothing: the library's to name
    const auto pixels = [](QSize s) { return QStringLiteral("%1 x %2 pixels").arg(s.width()).arg(s.height()); };
    // Four bytes a pixel, as the library allocates a picture to draw.
    const qint64 megabytes = qint64(size.width()) * size.height() * 4 / (1024 * 1024);
    if (QImageReader::allocationLimit() > 0 && megabytes >= QImageReader::allocationLimit())
        return QStringLiteral("is too large to draw (") + pixels(size) + u')';
    if (size.width() < smallest.width() || size.height() < smallest.height())
        return QStringLiteral("is too small to draw (") + pixels(size) + QStringLiteral("; at least ") +
               QStringLiteral("%1 x %2)").arg(smallest.width()).arg(smallest.height());
    return QString();
}

}  // namespace Platform
