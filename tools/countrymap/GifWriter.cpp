/*
 * Turns a QImage into a single-frame GIF through giflib. Write maps the picture onto a colour
 * table, copies that table into a giflib map and sends the pixels row by row to a ".tmp" file,
 * which takes the final name only after a successful close. Failures come back as false plus a
 * text, with giflib's codes worded by gifError.
 */
#include "GifWriter.h"

#include <QFile>
#include <gif_lib.h>

#include <memory>
#include <vector>

namespace GifWriter {
namespace {

QString gifError(int code) {
    const char* text = GifErrorString(code);
    return text ? QString::fromLatin1(text) : QStringLiteral("GIF error %1").arg(code);
}

struct MapDeleter {
    void operator()(ColorMapObject* m) const { GifFreeMapObject(m); }
};

}  // namespace

bool Write(const QImage& image, const QString& path, const QList<QRgb>& palette, QString* error) {
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (image.isNull()) return fail(QStringLiteral("empty picture"));
    if (palette.size() > 256) return fail(QStringLiteral("more than 256 colours"));
    // Going through RGB32 drops alpha and any colour table the picture came with, so the indexed
    // copy is matched afresh.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const QImage indexed = palette.isEmpty()
                               ? rgb.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither)
                               : rgb.convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither | Qt::AvoidDither);
    const QList<QRgb> table = indexed.colorTable();
    if (table.isEmpty() || table.size() > 256) return fail(QStringLiteral("cannot reduce the colours"));
    // giflib accepts only power-of-two map sizes, so the table is padded with black to 256: 196
    // colours leave 60 entries that no pixel refers to.
    std::vector<GifColorType> colours(256);
    for (int i = 0; i < table.size(); ++i)
        colours[size_t(i)] = GifColorType{GifByteType(qRed(table[i])), GifByteType(qGreen(table[i])), GifByteType(qBlue(table[i]))};
    std::unique_ptr<ColorMapObject, MapDeleter> map(GifMakeMapObject(256, colours.data()));
    if (!map) return fail(QStringLiteral("out of memory"));

    const QString temp = path + QStringLiteral(".tmp");
    const QByteArray name = QFile::encodeName(temp);
    int code = 0;
    GifFileType* gif = EGifOpenFileName(name.constData(), false, &code);
    if (!gif) return fail(gifError(code));
    bool ok = EGifPutScreenDesc(gif, indexed.width(), indexed.height(), 8, 0, map.get()) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, indexed.width(), indexed.height(), false, nullptr) == GIF_OK;
    // Exactly width bytes are copied per row, because QImage pads its scan lines and EGifPutLine
    // wants a buffer it may write to.
    std::vector<GifPixelType> line(size_t(indexed.width()));
    for (int y = 0; ok && y < indexed.height(); ++y) {
        const uchar* row = indexed.constScanLine(y);
        std::copy(row, row + indexed.width(), line.begin());
        ok = EGifPutLine(gif, line.data(), indexed.width()) == GIF_OK;
    }
    // The reason is read before the close, which releases gif.
    const QString why = ok ? QString() : gifError(gif->Error);
    if (EGifCloseFile(gif, &code) != GIF_OK && ok) return QFile::remove(temp), fail(gifError(code));
    if (!ok) {
        QFile::remove(temp);
        return fail(why);
    }
    // The library creates its file for the owner alone; a picture is for everyone.
    QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // QFile::rename does not overwrite, so the old picture has to go first.
    QFile::remove(path);
    if (!QFile::rename(temp, path)) {
        QFile::remove(temp);
        return fail(QStringLiteral("cannot rename ") + temp);
    }
    return true;
}

}  // namespace GifWriter
