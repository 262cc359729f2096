// The country maps: every entity of the seed with a position has a GIF in
// Maps/ that reads back as a picture with its position marked, and the
// regions frame the entity's land with a floor for small islands.
#include "CountryMap.h"
#include "GifWriter.h"
#include "MapRenderer.h"

#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace MapRender;

namespace {

class CountryMapTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        data_ = new MapData;
        QString error;
        ASSERT_TRUE(LoadMapData(QStringLiteral(TARVEL_SOURCE_DIR "/data"), *data_, &error)) << error.toStdString();
        rings_ = new CountryRings(PrepareCountryRings(*data_));
    }
    static void TearDownTestSuite() {
        delete rings_;
        delete data_;
    }
    static MapData* data_;
    static CountryRings* rings_;
};
MapData* CountryMapTest::data_ = nullptr;
CountryRings* CountryMapTest::rings_ = nullptr;

TEST_F(CountryMapTest, RegionsFrameTheLandAndKeepThePointInside) {
    struct Row {
        const char* what;
        LonLat point;
        bool onLand;
        double minWidth, maxWidth;  // degrees of longitude shown
    };
    const Row rows[] = {
        {"France", {2.0, 46.0}, true, 10, 30},
        {"Japan (Honshu)", {138.4, 36.4}, true, 10, 40},
        {"a point at sea", {-30.0, -40.0}, false, 6, 10},
        {"Fiji, beside the antimeridian", {178.0, -17.8}, true, 6, 20},
        {"Svalbard, far north", {15.0, 78.0}, true, 15, 90},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(CountryAt(*rings_, r.point) >= 0, r.onLand);
        const Region g = RegionFor(*rings_, r.point);
        EXPECT_GE(g.Width(), r.minWidth);
        EXPECT_LE(g.Width(), r.maxWidth);
        EXPECT_GE(g.Height(), 4.0);
        EXPECT_GE(g.latMin, -90.0);
        EXPECT_LE(g.latMax, 90.0);
        // The point at least a tenth of the picture from every edge.
        EXPECT_GE(r.point.lon - g.lonMin, g.Width() * 0.09);
        EXPECT_GE(g.lonMax - r.point.lon, g.Width() * 0.09);
        EXPECT_GE(r.point.lat - g.latMin, g.Height() * 0.09);
        EXPECT_GE(g.latMax - r.point.lat, g.Height() * 0.09);
    }
}

TEST_F(CountryMapTest, PictureMarksThePointAndSurvivesTheGif) {
    const LonLat paris{2.35, 48.85};
    const Region g = RegionFor(*rings_, paris);
    const QImage picture = RenderCountryMap(*rings_, g, paris);
    ASSERT_FALSE(picture.isNull());
    EXPECT_LE(std::max(picture.width(), picture.height()), 360);
    QTemporaryDir dir;
    const QString path = dir.path() + "/F.gif";
    QString error;
    ASSERT_TRUE(GifWriter::Write(picture, path, CountryMapPalette(), &error)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(path + ".tmp"));
    QImageReader reader(path);
    EXPECT_EQ(reader.format(), QByteArray("gif"));
    const QImage back = reader.read();
    ASSERT_EQ(back.size(), picture.size());
    const int x = int((paris.lon - g.lonMin) / g.Width() * back.width());
    const int y = int((g.latMax - paris.lat) / g.Height() * back.height());
    const QColor mark = back.pixelColor(x, y);
    EXPECT_GT(mark.red(), 180);
    EXPECT_LT(mark.green(), 80);
    // Away from the mark, France is land: not the sea's blue.
    const QColor land = back.pixelColor(x, std::min(back.height() - 1, y + back.height() / 6));
    EXPECT_GT(land.red(), land.blue());
    // An unwritable folder leaves nothing behind and says why.
    EXPECT_FALSE(GifWriter::Write(picture, dir.path() + "/none/F.gif", CountryMapPalette(), &error));
    EXPECT_FALSE(error.isEmpty());
}

// The built program folder: one readable picture per entity with a position.
TEST_F(CountryMapTest, EveryEntityOfTheSeedHasItsPicture) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(TARVEL_OUTPUT_DIR "/Databases/DXCC.mdb", &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT d.DXCCMap FROM DXCC d JOIN Location l ON l.Location = d.PrimeLocation "
                                 "WHERE l.Latitude IS NOT NULL",
                                 -1, &st, nullptr),
              SQLITE_OK);
    int count = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        const QImage image(QStringLiteral(TARVEL_OUTPUT_DIR "/Maps/") + name + ".gif");
        EXPECT_FALSE(image.isNull()) << name.toStdString();
        ++count;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    EXPECT_GT(count, 300);
}

// Every bundled map shows its entity's land marked: not a box of sea with a
// dot in it when the entity's point lies off the coast. The entities the
// data holds no land for are those with no coast in reach of their point.
TEST_F(CountryMapTest, EveryBundledMapMarksItsEntitysLand) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(TARVEL_OUTPUT_DIR "/Databases/DXCC.mdb", &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT d.DXCCMap, d.DXCCName, l.Latitude, l.Longitude FROM DXCC d JOIN Location l "
                                 "ON l.Location = d.PrimeLocation WHERE l.Latitude IS NOT NULL ORDER BY d.DXCCMap",
                                 -1, &st, nullptr),
              SQLITE_OK);
    const QRgb marked = EntityLandColour();
    QStringList unmarked, noLandInReach;
    int maps = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QString map = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        const LonLat point{sqlite3_column_double(st, 3), sqlite3_column_double(st, 2)};
        const QImage image = QImage(QStringLiteral(TARVEL_OUTPUT_DIR "/Maps/") + map + ".gif").convertToFormat(QImage::Format_RGB32);
        if (image.isNull()) continue;  // EveryEntityOfTheSeedHasItsPicture reports it
        ++maps;
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) count += (line[x] & 0xffffff) == (marked & 0xffffff);
        }
        if (count >= 3) continue;
        // Without a marked pixel only an entity with no land of any country
        // within reach of its point may pass.
        bool landNear = false;
        for (const CountryRings::Part& part : rings_->parts)
            for (const LonLat& q : part.ring)
                if (!landNear && GroundKm(point, q) <= kLandReachKm) landNear = true;
        (landNear ? unmarked : noLandInReach) << QStringLiteral("%1 (%2)").arg(name, map);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    EXPECT_GT(maps, 300);
    EXPECT_TRUE(unmarked.isEmpty()) << unmarked.size() << " maps with land in reach but none marked: "
                                    << unmarked.join(", ").toStdString();
    // Lone islands the 1:50m data has no outline for (Bouvet, Clipperton, Wake ...).
    EXPECT_LE(noLandInReach.size(), 25) << noLandInReach.join(", ").toStdString();
    std::printf("maps without land in reach: %s\n", qPrintable(noLandInReach.join(", ")));
}

}  // namespace
