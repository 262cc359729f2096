// The quick reader of plain 24-bit BMP files gives the image library's
// picture pixel for pixel, and leaves every other file to the library.
#include "PictureBytes.h"
#include "worldmap/MapBitmap.h"
#include "platform/RegularFile.h"

#include "TempHome.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray bmpOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "BMP"));
    return bytes;
}

// Every pixel different, so a swapped channel, a skipped pad byte or a row
// out of place shows.
QImage pattern(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb((x * 37) & 255, (y * 53) & 255, (x * y + 11) & 255));
    return image;
}

QImage library(const QByteArray& bytes) { return QImage::fromData(bytes, "BMP").convertToFormat(QImage::Format_RGB32); }

void putLe32(QByteArray& bytes, int at, qint32 v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = char((quint32(v) >> (8 * i)) & 0xFF);
}

TEST(MapBitmapTest, PlainFilesReadAsTheImageLibraryReadsThem) {
    // Widths of every row padding, and the size of the bundled maps.
    const QSize sizes[] = {{1, 1}, {2, 3}, {3, 2}, {4, 4}, {5, 7}, {604, 304}};
    for (const QSize s : sizes) {
        const QByteArray bytes = bmpOf(pattern(s.width(), s.height()));
        const QImage quick = WorldMap::ReadPlainBmp(bytes);
        ASSERT_FALSE(quick.isNull()) << s.width() << "x" << s.height();
        EXPECT_EQ(quick.format(), QImage::Format_RGB32);
        EXPECT_EQ(quick, library(bytes)) << s.width() << "x" << s.height();
    }
    // Rows stored top first (a negative height) come out the same way up.
    const QImage picture = pattern(5, 3);
    QByteArray bottomUp = bmpOf(picture);
    QByteArray topDown = bottomUp.left(54);
    putLe32(topDown, 22, -3);
    const int stride = 16;
    for (int row = 2; row >= 0; --row) topDown += bottomUp.mid(54 + row * stride, stride);
    EXPECT_EQ(WorldMap::ReadPlainBmp(topDown), picture);
}

// A bitmap shorter than its header says is damaged: the library would give
// the rows it read and paint the rest black.
TEST(MapBitmapTest, OtherFilesAreLeftToTheImageLibrary) {
    TempHome home;
    QImage indexed = pattern(9, 4).convertToFormat(QImage::Format_Indexed8);
    QImage mono = pattern(9, 4).convertToFormat(QImage::Format_Mono);
    QByteArray truncated = bmpOf(pattern(8, 8));
    truncated.chop(10);
    QByteArray huge = bmpOf(pattern(2, 2));
    putLe32(huge, 18, 1 << 20);  // a width the file cannot hold
    const QString cutShort = QStringLiteral("is damaged (cut short)");
    const struct {
        const char* name;
        QByteArray bytes;
        QString problem;  // "" for a file read as the library reads it
    } rows[] = {
        {"8-bit", bmpOf(indexed), {}},
        {"1-bit", bmpOf(mono), {}},
        {"PNG", [] {
             QByteArray b;
             QBuffer buffer(&b);
             buffer.open(QIODevice::WriteOnly);
             pattern(3, 3).save(&buffer, "PNG");
             return b;
         }(), {}},
        {"truncated", truncated, cutShort},
        {"8-bit truncated", bmpOf(indexed).chopped(9), cutShort},
        {"huge", huge, cutShort},
        {"empty", QByteArray(), QStringLiteral("is empty")},
        {"header only", bmpOf(pattern(2, 2)).left(20), cutShort},
        // Whole, yet one pixel: the world in one colour.
        {"1 by 1", bmpOf(pattern(1, 1).convertToFormat(QImage::Format_Indexed8)),
         QStringLiteral("is too small to draw (1 x 1 pixels; at least 2 x 2)")},
        // More than the library allocates; it said "is not a picture".
        {"20000 by 10000", Rle8Bitmap(20000, 10000), QStringLiteral("is too large to draw (20000 x 10000 pixels)")},
    };
    for (const auto& r : rows) {
        EXPECT_TRUE(WorldMap::ReadPlainBmp(r.bytes).isNull()) << r.name;
        const QString path = home.root() + QStringLiteral("/") + QLatin1String(r.name) + QStringLiteral(".bmp");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(r.bytes);
        f.close();
        const QImage read = WorldMap::ReadMapBitmap(path);
        // What the header promises is what the read gives.
        EXPECT_EQ(WorldMap::MapBitmapProblem(path), r.problem) << r.name;
        EXPECT_EQ(read.isNull(), !r.problem.isEmpty()) << r.name;
        if (r.problem.isEmpty()) {
            QImage expected;
            ASSERT_TRUE(expected.load(path)) << r.name;
            EXPECT_EQ(read, expected) << r.name;
        }
    }
    EXPECT_TRUE(WorldMap::ReadMapBitmap(home.root() + QStringLiteral("/absent.bmp")).isNull());
    EXPECT_EQ(WorldMap::MapBitmapProblem(home.root() + QStringLiteral("/absent.bmp")), QStringLiteral("is missing"));
}

// A map the operator replaced by a FIFO, a device or a folder, or one that
// is there and no picture, is named for what it is, not as missing: neither
// the look at its header nor the read waits for a writer or reads /dev/zero
// without end. SIGALRM ends a test that hangs.
TEST(MapBitmapTest, WhatIsNoMapIsNamedForWhatItIs) {
    TempHome home;
    const QString dir = home.root();
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/world.bmp").constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", dir + "/cqzones.bmp"));
    ASSERT_TRUE(QFile::link(dir + "/world.bmp", dir + "/world@2x.bmp"));
    ASSERT_TRUE(QDir().mkpath(dir + "/ituzones.bmp"));
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(dir + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write("empty.bmp", {});
    write("text.bmp", "not a picture at all\n");
    {
        // Past the bound by one byte; sparse, so nothing is written.
        QFile f(dir + "/huge.bmp");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(Platform::kLargestFileRead + 1));
    }
    const struct {
        const char* name;
        const char* problem;
    } rows[] = {
        {"world.bmp", "is a FIFO, not a file"},     {"cqzones.bmp", "is a device, not a file"},
        {"world@2x.bmp", "is a FIFO, not a file"},  {"ituzones.bmp", "is a folder, not a file"},
        {"empty.bmp", "is empty"},                  {"text.bmp", "is not a picture"},
        {"huge.bmp", "is too large to be read"},    {"absent.bmp", "is missing"},
    };
    for (const auto& r : rows) {
        const QString path = dir + "/" + r.name;
        ::alarm(10);
        EXPECT_EQ(WorldMap::MapBitmapProblem(path), QLatin1String(r.problem)) << r.name;
        EXPECT_TRUE(WorldMap::ReadMapBitmap(path).isNull()) << r.name;
        ::alarm(0);
    }
}

TEST(MapBitmapTest, TheBundledMapsTakeTheQuickPath) {
    for (const char* name : {"world.bmp", "world@2x.bmp", "cqzones.bmp"}) {
        QFile f(QStringLiteral(TARVEL_OUTPUT_DIR "/Maps/") + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        const QByteArray bytes = f.readAll();
        const QImage quick = WorldMap::ReadPlainBmp(bytes);
        ASSERT_FALSE(quick.isNull()) << name;
        EXPECT_EQ(quick, library(bytes)) << name;
        EXPECT_EQ(WorldMap::MapBitmapProblem(f.fileName()), QString()) << name;
    }
}

}  // namespace
