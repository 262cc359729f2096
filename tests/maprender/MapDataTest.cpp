// The bundled map data as painted: continents, ITU regions and grid fields at
// places whose answer is known, and the seven pictures the build lays out.
#include "MapRenderer.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>

using namespace MapRender;

namespace {

// The map data is loaded once and shared by the tests of this suite as static members. The tests
// only read it, so their order does not matter.
class MapDataTest : public ::testing::Test {
protected:
    // This runs before the first test of the suite. The outcome is kept in ok_ and error_ so that
    // each test can assert on it and print the reason, before it paints from data that did not
    // load.
    static void SetUpTestSuite() {
        QString error;
        ok_ = LoadMapData(QStringLiteral(TARVEL_SOURCE_DIR "/data"), data_, &error);
        error_ = error;
    }
    static inline MapData data_;
    static inline bool ok_ = false;
    static inline QString error_;
    // 1200 by 600 for the whole world is 0.3 degrees a pixel both ways, so a place picked for a
    // case has to lie more than that from the nearest border.
    static constexpr QSize kSize{1200, 600};
};

TEST_F(MapDataTest, ContinentsAsAmateurRadioCountsThem) {
    ASSERT_TRUE(ok_) << error_.toStdString();
    const IdRaster raster = ContinentRaster(data_, kSize);
    // The table gives latitude first, as places are usually written, while AtLonLat takes
    // longitude first; the loop below swaps them.
    const struct {
        const char* place;
        double lat, lon;
        const char* continent;
    } cases[] = {
        {"Moscow", 55.75, 37.6, "EU"},
        {"Novosibirsk", 55.0, 82.9, "AS"},
        {"Wilczek Land, Franz Josef Land", 80.95, 64.0, "EU"},
        {"Novaya Zemlya", 73.5, 55.0, "EU"},
        {"Yamal", 70.0, 70.0, "AS"},
        {"Istanbul, European side", 41.2, 28.6, "EU"},
        {"Ankara", 39.9, 32.9, "AS"},
        {"Madrid", 40.4, -3.7, "EU"},
        {"Gran Canaria", 27.95, -15.6, "AF"},
        {"Hawaii", 19.6, -155.5, "OC"},
        {"Kansas", 38.5, -98.0, "NA"},
        {"Sabah", 5.5, 117.0, "OC"},
        {"Kuala Lumpur", 3.1, 101.7, "AS"},
        {"Cairo", 30.0, 31.2, "AF"},
        {"Greenland", 72.0, -40.0, "NA"},
        {"Sao Paulo", -23.5, -46.6, "SA"},
        {"Alice Springs", -23.7, 133.9, "OC"},
        {"Antarctica", -80.0, 40.0, "AN"},
        {"Chukotka, past the date line", 66.0, -172.0, "AS"},
        {"mid Atlantic", 30.0, -40.0, ""},
    };
    // The raster holds numeric ids, and ContinentCodeOf turns them into the two-letter code. Open
    // sea has to come back as an empty code, as the mid Atlantic case checks.
    for (const auto& c : cases)
        EXPECT_EQ(ContinentCodeOf(raster.AtLonLat(c.lon, c.lat)).toStdString(), c.continent) << c.place;
}

TEST_F(MapDataTest, ItuRegionsFollowLinesABAndC) {
    ASSERT_TRUE(ok_) << error_.toStdString();
    const IdRaster raster = RegionRaster(data_, kSize);
    // The lines alone do not settle a place. Tabriz lies west of line A yet must give 3, and
    // Primorye lies east of it yet must give 1, so the areas for whole countries have to win over
    // the side of the line.
    const struct {
        const char* place;
        double lat, lon;
        int region;
    } cases[] = {
        {"London", 51.5, -0.1, 1},
        {"Reykjavik", 64.1, -21.9, 1},
        {"Cape Town", -33.9, 18.4, 1},
        {"Moscow", 55.75, 37.6, 1},
        {"Primorye, Russia east of line A", 44.5, 134.0, 1},
        {"Almaty, Kazakhstan", 43.2, 76.9, 1},
        {"Ulaanbaatar, Mongolia", 47.9, 106.9, 1},
        {"Kara Sea, north of Russia", 76.0, 80.0, 1},
        {"Tehran, Iran", 35.7, 51.4, 3},
        {"Tabriz, Iran west of line A", 38.1, 46.3, 3},
        {"Beijing", 39.9, 116.4, 3},
        {"Tokyo", 35.7, 139.7, 3},
        {"Sydney", -33.9, 151.2, 3},
        {"Pitcairn, west of 120 W", -25.1, -130.1, 3},
        {"New York", 40.7, -74.0, 2},
        {"Greenland", 72.0, -40.0, 2},
        {"Buenos Aires", -34.6, -58.4, 2},
        {"Honolulu", 21.3, -157.8, 2},
        {"Nome, Alaska", 64.5, -165.4, 2},
    };
    // Here the raster's id is the region number itself, with no table between. The Kara Sea case
    // shows that water belongs to a region too, unlike on the continent raster.
    for (const auto& c : cases) EXPECT_EQ(raster.AtLonLat(c.lon, c.lat), c.region) << c.place;
}

TEST(RegionTableTest, RejectsMalformedText) {
    // Vertices are written latitude first, so "95 40" fails on its latitude. "between 1 A B" names
    // a line B that was never given, and the short area has two vertices where an outline needs at
    // least three.
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"vertex outside a line", "10 20\n"},
        {"latitude past the pole", "line A\n95 40\n-90 40\n"},
        {"region 4", "area 4\n0 0\n1 0\n1 1\n"},
        {"unknown line", "line A\n90 0\n-90 0\nbetween 1 A B\n"},
        {"short area", "area 1\n0 0\n1 1\n"},
    };
    for (const auto& c : cases) {
        // A fresh table and message for each case, so that nothing left by one failure can make
        // the next one pass.
        RegionTable table;
        QString error;
        EXPECT_FALSE(ParseRegionTable(c.text, table, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
}

// Points are longitude first, so {40, 90} is the pole. Longitude has no meaning there, yet each
// point returned must still report 40, or a drawn meridian would start with a sideways stroke.
TEST(GreatCircleArcTest, FollowsTheGreatCircle) {
    // From the pole a great circle is a meridian; along the equator it stays there.
    for (const LonLat& p : GreatCircleArc({40, 90}, {40, 40}, 1.0)) EXPECT_NEAR(p.lon, 40.0, 1e-9);
    // The tolerance of 1e-9 leaves room for rounding in the trigonometry only.
    for (const LonLat& p : GreatCircleArc({0, 0}, {90, 0}, 1.0)) EXPECT_NEAR(p.lat, 0.0, 1e-9);
    // Between two points at 40 N the arc bulges towards the pole, to
    // atan(tan 40 / cos 50) = 52.55 degrees half-way.
    const Ring arc = GreatCircleArc({-50, 40}, {50, 40}, 1.0);
    // The ends lie evenly about longitude 0, so the middle point must fall there. This also needs
    // evenly spaced points and an odd count, or size() / 2 would not be the half-way point.
    EXPECT_NEAR(arc[arc.size() / 2].lon, 0.0, 1e-9);
    EXPECT_NEAR(arc[arc.size() / 2].lat, 52.55, 0.01);
}

TEST(GridFieldTest, FieldOfAPoint) {
    // A field is 20 degrees of longitude by 10 of latitude, lettered from (-180, -90). For (-0.1,
    // 51.5), 179.9 / 20 gives 8, which is I, and 141.5 / 10 gives 14, which is O. At (180, 90)
    // both divisions give 18, one past R, so the result has to be held at 17.
    const struct {
        double lon, lat;
        const char* field;
    } cases[] = {
        {-180, -90, "AA"}, {0, 0, "JJ"}, {-0.1, 51.5, "IO"}, {179.99, 89.99, "RR"},
        {180, 90, "RR"},   {-77.0, 38.9, "FM"}, {151.2, -33.9, "QF"},
    };
    for (const auto& c : cases) EXPECT_EQ(GridField(c.lon, c.lat).toStdString(), c.field) << c.lon << ", " << c.lat;
}

TEST(MapPicturesTest, TheBuildLaysOutSevenPicturesOfTheWindowsSize) {
    // These pictures are read from the build's output folder, so the build must have painted them
    // before this test runs.
    const QString maps = QStringLiteral(TARVEL_OUTPUT_DIR "/Maps/");
    const char* names[] = {"world.bmp",   "continents7.bmp", "continents6.bmp", "cqzones.bmp",
                           "ituzones.bmp", "ituregions.bmp", "gridfields.bmp"};
    for (const char* name : names) {
        QImage image;
        // Naming the format makes the load fail if the file holds another kind of picture under a
        // .bmp name.
        ASSERT_TRUE(image.load(maps + name, "BMP")) << name;
        EXPECT_EQ(image.size(), QSize(604, 304)) << name;
        // The picture is a map, not a blank: sea and land differ.
        const QPoint pacific(50, 150), sahara(325, 70);
        // Two pixels are compared with each other and not with fixed colours, so a change of
        // palette does not break the test.
        EXPECT_NE(image.pixel(pacific), image.pixel(sahara)) << name;
    }
    // Antarctica is a continent of its own only on the seven-continent map.
    QImage seven(maps + "continents7.bmp"), six(maps + "continents6.bmp");
    // The same pixel is read on both maps. The loop above has already loaded both files, and its
    // ASSERT would have ended the test otherwise.
    const QPoint antarctica(367, 285);
    EXPECT_NE(seven.pixel(antarctica), six.pixel(antarctica));
}

}  // namespace
