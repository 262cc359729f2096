// The gray line against the sun's elevation, and the great-circle path.
#include "WorldMapFixture.h"
#include "AngleDegrees.h"

#include "core/Angles.h"
#include "core/GreatCircle.h"
#include "core/SolarPositionModule.h"
#include "mainwindow/DisplayModule.h"
#include "worldmap/GeoMag.h"
#include "worldmap/GrayLine.h"
#include "worldmap/MapLayers.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

using namespace TarvelModule;

namespace {

// Checks the night area, the great-circle path and the darkening of the map against spherical
// formulas written out here. The fixture's nightAt sets the sun for a UTC time, lets
// ShowTerminator draw while PaintInProgress is set and reads the polygon back from
// Paint().building. This function turns north and east degrees into the same map units, one per
// minute of arc, so 0, 0 becomes 10800, 5400. Sun, station and pole reach the drawing through the
// shared Geodesy() state, which has to be set before the call that uses it. The last test renders
// a hand-made scene without that state.
QPointF pictureOf(double latNorth, double lonEast) { return {(lonEast + 180) * 60, (90 - latNorth) * 60}; }


// Cosine of the sun's zenith angle at a point: below 0 is night.
double sunCosZenith(const Position& sun, double lat, double lon) {
    const double r = M_PI / 180;
    const double sl = DegreesNorth(sun.Latitude) * r, so = DegreesEast(sun.Longitude) * r;
    // Spherical law of cosines between the sun and the point. With the sun at 0, 0, a point on the
    // equator at 60 E gives 0.5 (day) and one at 120 E gives -0.5 (night).
    return std::sin(sl) * std::sin(lat * r) + std::cos(sl) * std::cos(lat * r) * std::cos(lon * r - so);
}

class GrayLineTest : public WorldMapTest {
protected:
    // The night area the gray line puts on the picture for a UTC time.
    QPolygonF nightAt(int y, int mo, int d, int h, int mi) {
        // The result also stays in Geodesy().SunPosition, where the elevation test picks it up
        // after this call to feed its own formula.
        ComputeSolarPosition(Platform::Vb::DateSerial(y, mo, d, h, mi, 0));
        Paint().PaintInProgress = true;  // draw into the scene under way
        ShowTerminator();
        Paint().PaintInProgress = false;
        return Paint().building[WorldMap::LayerId::GrayLine].area;
    }
};

TEST_F(GrayLineTest, KnownPlacesInDaylightAndDarkness) {
    struct Row {
        const char* note;
        int y, mo, d, h, mi;
        double lat, lon;
        bool night;
    };
    // The polar rows stand at 89 degrees, which keeps the tested point off the picture's edge: y
    // is 60 in the north and 10740 in the south.
    const Row rows[] = {
        {"London, June noon", 2024, 6, 21, 12, 0, 51.5, -0.1, false},
        {"Sydney, June 22:00 local", 2024, 6, 21, 12, 0, -33.9, 151.2, true},
        {"north pole in June", 2024, 6, 21, 0, 0, 89, 0, false},
        {"south pole in June", 2024, 6, 21, 0, 0, -89, 0, true},
        {"Sydney, December 11:00 local", 2024, 12, 21, 0, 0, -33.9, 151.2, false},
        {"London, December midnight", 2024, 12, 21, 0, 0, 51.5, -0.1, true},
        {"Honolulu at Greenwich noon", 2024, 3, 20, 12, 0, 21.3, -157.9, true},
        {"Tokyo at Greenwich noon", 2024, 3, 20, 3, 0, 35.7, 139.7, false},
    };
    for (const Row& r : rows) {
        const QPolygonF night = nightAt(r.y, r.mo, r.d, r.h, r.mi);
        // An empty polygon contains no point, so without this check the daylight rows would pass
        // with nothing drawn.
        ASSERT_FALSE(night.isEmpty()) << r.note;
        EXPECT_EQ(night.containsPoint(pictureOf(r.lat, r.lon), Qt::OddEvenFill), r.night) << r.note;
    }
}

TEST_F(GrayLineTest, NightAreaMatchesTheSunsElevationEverywhere) {
    // One time near each solstice and each equinox, so the night area is tested with the sun
    // north, south and close to the equator.
    const int times[][5] = {{2024, 6, 21, 12, 0}, {2024, 12, 21, 18, 30}, {2024, 3, 20, 3, 6}, {2024, 9, 22, 23, 50}};
    for (const auto& t : times) {
        const QPolygonF night = nightAt(t[0], t[1], t[2], t[3], t[4]);
        const Position sun = Geodesy().SunPosition;
        // Odd multiples of 5 degrees give 18 by 36 points for each time, none of them on a pole or
        // on the date line.
        for (int lat = -85; lat <= 85; lat += 10)
            for (int lon = -175; lon <= 175; lon += 10) {
                const double c = sunCosZenith(sun, lat, lon);
                // 0.1 is the sine of about 5.7 degrees, so points with the sun less than that
                // above or below the horizon are left out.
                if (std::fabs(c) < 0.1) continue;  // near the terminator the sampling decides
                EXPECT_EQ(night.containsPoint(pictureOf(lat, lon), Qt::OddEvenFill), c < 0)
                    << t[1] << "/" << t[2] << " " << t[3] << ":" << t[4] << " at " << lat << "," << lon;
            }
    }
}

TEST_F(GrayLineTest, ThePolygonSpansTheMapOnceWithoutCrossingIt) {
    struct Row {
        int step;
        int points;
    };
    // The count is 360 / step in whole numbers, plus one, plus the two end points on the map's
    // edges: step 5 gives 72 + 1 + 2 = 75, and step 7 gives 51 + 1 + 2 = 54.
    const Row rows[] = {{5, 75}, {1, 363}, {7, 54}, {10, 39}};
    for (const Row& r : rows) {
        const QPolygonF area = TerminatorPolygon(Geodesy().SunPosition, r.step, true);
        ASSERT_EQ(area.size(), r.points) << r.step;
        EXPECT_EQ(area.front().x(), 0);
        EXPECT_EQ(area.back().x(), WorldMap::kMapWidthUnits);
        // Index 0 is the closing point at the left edge, so the comparison starts with the first
        // two terminator samples. An x that went backwards would mean an edge running back across
        // the map.
        for (int i = 2; i < area.size(); ++i) EXPECT_GE(area[i].x(), area[i - 1].x()) << "step " << r.step;
        // The two ends of the terminator meet at the date line.
        EXPECT_NEAR(area[1].y(), area[area.size() - 2].y(), 1) << r.step;
    }
}

TEST_F(GrayLineTest, SunOnTheDateLineAndAtTheEquinox) {
    // Subsolar point at 180 E: its test point lies on the right edge and is
    // moved inside; the night side is still the Greenwich side.
    Geodesy().SunPosition = at(10, 180);
    // ComputeSolarPosition is not called here, so the position and its map coordinates are both
    // set by hand and must agree.
    Geodesy().SunCoord = GetCoordinates(Geodesy().SunPosition);
    Paint().PaintInProgress = true;
    ShowTerminator();
    QPolygonF night = Paint().building[WorldMap::LayerId::GrayLine].area;
    EXPECT_TRUE(night.containsPoint(pictureOf(0, 0), Qt::OddEvenFill));
    // 179 E and 179 W lie at x 21540 and 60, at opposite ends of the picture, yet both are within
    // about 10 degrees of the subsolar point and so in daylight.
    EXPECT_FALSE(night.containsPoint(pictureOf(0, 179), Qt::OddEvenFill));
    EXPECT_FALSE(night.containsPoint(pictureOf(0, -179), Qt::OddEvenFill));

    // Sun exactly on the equator.
    Geodesy().SunPosition = at(0, 90);
    // PaintInProgress is still set, so this second drawing also goes to Paint().building, and the
    // area is read again from there.
    Geodesy().SunCoord = GetCoordinates(Geodesy().SunPosition);
    ShowTerminator();
    night = Paint().building[WorldMap::LayerId::GrayLine].area;
    Paint().PaintInProgress = false;
    EXPECT_TRUE(night.containsPoint(pictureOf(0, -90), Qt::OddEvenFill));
    EXPECT_FALSE(night.containsPoint(pictureOf(0, 90), Qt::OddEvenFill));
    // The flag must be down again once a drawing ends; the next test expects the same after its
    // first drawing.
    EXPECT_FALSE(GrayLine().TerminatorSideChecked);
}

TEST_F(GrayLineTest, TheClosingEdgeIsKeptFromOneDrawingToTheNext) {
    ComputeSolarPosition(Platform::Vb::DateSerial(2024, 6, 21, 12, 0, 0));
    Paint().PaintInProgress = true;
    ShowTerminator();  // sun north: the first (top) attempt is flipped
    EXPECT_TRUE(GrayLine().TerminatorFromBottom);
    EXPECT_FALSE(GrayLine().TerminatorSideChecked);
    // The second drawing starts with the edge the first one settled on. With the sun still north,
    // the night still closes along the bottom, so the choice must not flip back.
    ShowTerminator();
    EXPECT_TRUE(GrayLine().TerminatorFromBottom);
    Paint().PaintInProgress = false;
}

TEST_F(GrayLineTest, PathGoesThroughTheQTHAndTheDesignatedPoint) {
    struct Row {
        const char* note;
        double qthLat, qthLon, dxLat, dxLon;
    };
    const Row rows[] = {
        {"Boston to Tokyo", 42.4, -71.1, 35.7, 139.7},
        {"London to Sydney", 51.5, -0.1, -33.9, 151.2},
        {"Quito to Nairobi", -0.2, -78.5, -1.3, 36.8},
        {"Anchorage to Cape Town", 61.2, -149.9, -33.9, 18.4},
    };
    const Position pole = at(82.3, -113.4);
    for (const Row& r : rows) {
        const Position qth = at(r.qthLat, r.qthLon);
        const Position dx = at(r.dxLat, r.dxLon);
        const PathVector v = SolvePath(qth, dx);
        float maxLat = 0;
        const QPolygonF line = PathPolyline(qth, v.shortHeading, 1, pole, maxLat);
        // Finds the first segment whose right end reaches the longitude and interpolates along it,
        // which relies on x growing from left to right. Boston's -71.1 becomes x 6534.
        auto latitudeAt = [&](double lon) {
            const double x = (lon + 180) * 60;
            for (int i = 1; i < line.size(); ++i)
                if (line[i].x() >= x) {
                    const double f = (x - line[i - 1].x()) / (line[i].x() - line[i - 1].x());
                    return 90 - (line[i - 1].y() + f * (line[i].y() - line[i - 1].y())) / 60;
                }
            // Reached when the line ends short of the longitude. NaN fails EXPECT_NEAR, so a line
            // that is too short cannot pass.
            return double(NAN);
        };
        EXPECT_NEAR(latitudeAt(r.qthLon), r.qthLat, 0.6) << r.note;
        EXPECT_NEAR(latitudeAt(r.dxLon), r.dxLat, 0.6) << r.note;
        // The reverse heading draws the same circle.
        float maxReverse = 0;
        // Only the latitude output matters here. A heading and the one opposite, such as 90 and
        // 270, lie on one great circle, so their largest geomagnetic latitudes must agree.
        PathPolyline(qth, std::fmod(v.shortHeading + 180, 360), 1, pole, maxReverse);
        EXPECT_NEAR(maxReverse, maxLat, 0.01) << r.note;
    }
}

TEST_F(GrayLineTest, ShowPathKeepsTheLargestGeomagneticLatitude) {
    // Oracle: walk the great circle with the spherical destination formula and
    // take the largest |90 - distance to the pole|.
    auto oracle = [](double lat, double lon, double heading) {
        const double r = M_PI / 180, pl = 82.3 * r, po = -113.4 * r;
        double best = 0;
        // 3600 steps of 0.1 degree go once round the whole circle, so both directions from the
        // station are covered.
        for (int step = 0; step < 3600; ++step) {
            const double d = step * 0.1 * r, h = heading * r;
            const double la = std::asin(std::sin(lat * r) * std::cos(d) + std::cos(lat * r) * std::sin(d) * std::cos(h));
            const double lo = lon * r + std::atan2(std::sin(h) * std::sin(d) * std::cos(lat * r),
                                                   std::cos(d) - std::sin(lat * r) * std::sin(la));
            const double c = std::sin(pl) * std::sin(la) + std::cos(pl) * std::cos(la) * std::cos(lo - po);
            // Rounding can push the cosine just past 1 or -1, where acos would give NaN; the clamp
            // prevents that.
            best = std::max(best, std::fabs(90 - std::acos(std::clamp(c, -1.0, 1.0)) / r));
        }
        return best;
    };
    // Must be the same pole as pl and po in the oracle, since ShowPath is handed only the inputs.
    Geodesy().MagneticPolePosition = at(82.3, -113.4);
    struct Row {
        double lat, lon, heading;
    };
    const Row rows[] = {{42.4, -71.1, 90}, {42.4, -71.1, 270}, {42.4, -71.1, 20}, {51.5, -0.1, 120}, {-33.9, 151.2, 45}};
    for (const Row& r : rows) {
        Geodesy().QTHPosition = at(r.lat, r.lon);
        PaintInputs in;
        in.heading = QString::number(r.heading);
        Paint().PaintInProgress = true;
        // Starts from an empty scene, so that the stroke counted below belongs to this row alone.
        Paint().building = {};
        ShowPath(in);
        Paint().PaintInProgress = false;
        ASSERT_EQ(Paint().building[WorldMap::LayerId::Path].strokes.size(), 1u);
        ASSERT_TRUE(Paint().maxLat.has_value());
        // The figure is text read as a whole number of degrees, hence the wide tolerance of 1.5.
        EXPECT_NEAR(Paint().maxLat->toInt(), oracle(r.lat, r.lon, r.heading), 1.5)
            << r.lat << "," << r.lon << " heading " << r.heading;
        EXPECT_TRUE(Paint().building[WorldMap::LayerId::Path].disks.empty());  // nothing designated
    }
}

// A cleared panel leaves the heading box empty while a bearing is still
// marked: no circle is drawn and no figure of one is shown.
TEST_F(GrayLineTest, AnEmptyHeadingDrawsNoPath) {
    Geodesy().QTHPosition = at(51.5, -0.1);
    PaintInputs in;
    for (const char* text : {"", "  "}) {
        in.heading = QString::fromLatin1(text);
        // A leftover figure is planted first, so the check below shows that ShowPath wipes it. The
        // optional must then hold an empty string; one without a value would not compare equal.
        Paint().maxLat = QStringLiteral("61");
        Paint().PaintInProgress = true;
        Paint().building = {};
        ShowPath(in);
        Paint().PaintInProgress = false;
        EXPECT_TRUE(Paint().building[WorldMap::LayerId::Path].strokes.empty()) << '"' << text << '"';
        EXPECT_EQ(Paint().maxLat, QString());
    }
    in.heading = QStringLiteral("0");  // a typed 0 is a heading
    Paint().PaintInProgress = true;
    Paint().building = {};
    ShowPath(in);
    Paint().PaintInProgress = false;
    EXPECT_EQ(Paint().building[WorldMap::LayerId::Path].strokes.size(), 1u);
}

TEST(GrayLineRendering, NightIsDarkenedDayLeftAlone) {
    WorldMap::MapRenderer renderer;
    QImage base(600, 300, QImage::Format_RGB32);
    base.fill(QColor(120, 200, 120));
    renderer.setBaseMap(base);
    WorldMap::MapScene scene;
    // The lower half of the map. At 600 by 300 pixels one pixel covers 36 units, so the area
    // begins at row 150: row 50 is day and row 250 is night.
    scene[WorldMap::LayerId::GrayLine].area = QPolygonF({{0, 10800}, {0, 5400}, {21600, 5400}, {21600, 10800}});
    scene[WorldMap::LayerId::GrayLine].areaColor = 207 + 207 * 256 + 207 * 65536;
    QImage out(600, 300, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    renderer.render(p, out.size(), 1, scene);
    // A QImage takes one active painter at a time, so this one ends before the second begins.
    p.end();
    EXPECT_EQ(QColor(out.pixel(300, 50)), QColor(120, 200, 120));
    // Darkening is a bitwise AND with the area colour: 120 & 207 is 72, while 200 & 207 stays 200.
    EXPECT_EQ(QColor(out.pixel(300, 250)), QColor(120 & 207, 200 & 207, 120 & 207));
    // The same static layers again: the cache is reused.
    QPainter again(&out);
    renderer.render(again, out.size(), 1, scene);
    EXPECT_EQ(renderer.staticRebuilds(), 1);
}

}  // namespace
