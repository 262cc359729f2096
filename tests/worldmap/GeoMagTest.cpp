// Geomagnetic latitude and the auroral ovals against the spherical formula.
#include "WorldMapFixture.h"
#include "AngleDegrees.h"

#include "worldmap/GeoMag.h"

#include <algorithm>
#include <cmath>

using namespace TarvelModule;

namespace {

// Independent oracle: 90 degrees minus the great-circle distance, by the
// haversine formula, in north/east-positive degrees.
double oracleGeomagneticLatitude(double poleLat, double poleLon, double lat, double lon) {
    const double r = M_PI / 180;
    const double dLat = (lat - poleLat) * r, dLon = (lon - poleLon) * r;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(poleLat * r) * std::cos(lat * r) * std::sin(dLon / 2) * std::sin(dLon / 2);
    return 90 - 2 * std::asin(std::sqrt(h)) / r;
}

Position position(double latNorth, double lonEast) {
    Position p;
    p.Latitude = DegreesToAngle(float(-latNorth));
    p.Longitude = DegreesToAngle(float(lonEast));
    return p;
}

TEST(GeomagneticLatitude, AgainstTheSphere) {
    const Position pole = position(82.3, -113.4);
    struct Row {
        const char* note;
        double lat, lon, expected;  // expected NaN: use the oracle
    };
    const Row rows[] = {
        {"the pole itself", 82.3, -113.4, 90},
        {"90 degrees from the pole", -7.7, -113.4, 0},
        {"the pole's antipode", -82.3, 66.6, -90},
        {"Boston", 42.36, -71.06, NAN},
        {"Tromso", 69.65, 18.96, NAN},
        {"Sydney", -33.87, 151.21, NAN},
        {"across the date line", 51.0, 179.9, NAN},
    };
    for (const Row& r : rows) {
        const double want = std::isnan(r.expected) ? oracleGeomagneticLatitude(82.3, -113.4, r.lat, r.lon) : r.expected;
        EXPECT_NEAR(GeoMagModule::GeomagneticLatitude(pole, position(r.lat, r.lon)), want, 0.02) << r.note;
    }
}

TEST(DegreesToAngle, SignedRemainders) {
    struct Row {
        float x;
        int degrees, minutes, seconds, sign;
    };
    const Row rows[] = {
        {66.7f, 67, -18, 0, 1},
        {-66.5f, 66, 30, 0, -1},  // 66.5 rounds half to even
        {42.7f, 43, -18, 0, 1},
        {0.0f, 0, 0, 0, 1},
        {10.25f, 10, 15, 0, 1},
    };
    for (const Row& r : rows) {
        const Angle a = DegreesToAngle(r.x);
        EXPECT_EQ(a.Degrees, r.degrees) << r.x;
        EXPECT_EQ(a.Minutes, r.minutes) << r.x;
        EXPECT_EQ(a.Seconds, r.seconds) << r.x;
        EXPECT_EQ(a.Sign, r.sign) << r.x;
        EXPECT_NEAR(AngleToRadians(a), r.x * 0.017453292519943278, 1e-5) << r.x;
    }
}

TEST(AuroralOvals, OuterRadiusFollowsTheKIndex) {
    struct Row {
        int k;
        double outerRadius;
    };
    const Row rows[] = {{0, 15}, {9, 33.4}, {4, 23.2}, {10, 81.5}, {-1, 81.5}};
    for (const Row& r : rows) EXPECT_NEAR(81.5 - GeoMagModule::AuroralBoundary(r.k), r.outerRadius, 1e-4) << r.k;
}

TEST(AuroralOvals, CirclePointsLieAtTheirRadius) {
    // Points are moved north and east to the whole degree, so each lies within
    // about 1.5 degrees of the true circle.
    struct Row {
        double lat, lon, radius;
    };
    const Row rows[] = {{60, 0, 12}, {-70, 120, 20}, {80, -100, 15}, {0, 0, 30}};
    for (const Row& r : rows) {
        const Position centre = position(r.lat, r.lon);
        for (const QPolygonF& piece : CirclePolylines(centre, float(r.radius))) {
            for (const QPointF& p : piece) {
                const double lon = p.x() / 60 - 180, lat = 90 - p.y() / 60;
                const double d = 90 - oracleGeomagneticLatitude(r.lat, r.lon, lat, lon);
                EXPECT_NEAR(d, r.radius, 1.5) << r.lat << "," << r.lon << " at " << lat << "," << lon;
            }
        }
    }
}

TEST(AuroralOvals, ACircleOverTheDateLineIsDrawnInTwoPieces) {
    // It starts at its northern point, so it leaves the map and comes back once
    // at each edge: never a segment across the map.
    const auto pieces = CirclePolylines(position(60, 179), 10);
    ASSERT_GE(pieces.size(), 2u);
    bool west = false, east = false;
    for (const QPolygonF& piece : pieces)
        for (int i = 0; i < piece.size(); ++i) {
            if (i > 0) {
                EXPECT_LE(std::fabs(piece[i].x() - piece[i - 1].x()), 10800);
            }
            west = west || piece[i].x() < 1000;
            east = east || piece[i].x() > 20600;
        }
    EXPECT_TRUE(west && east);
    // A circle clear of the edges is one closed piece of 73 points.
    const auto whole = CirclePolylines(position(50, 10), 10);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0].size(), 73);
    // The last point repeats the first to within the whole degree it is moved to.
    EXPECT_LE(std::fabs(whole[0].front().x() - whole[0].back().x()), 60);
    EXPECT_LE(std::fabs(whole[0].front().y() - whole[0].back().y()), 60);
}

TEST(AuroralOvals, FourCirclesAroundBothPolesNorthernShiftedToTheNight) {
    const Position pole = position(82.3, -113.4);
    const Position sun = position(23.4, 0);  // noon at Greenwich
    const auto lines = GeoMagModule::AuroralOvals(pole, sun, 3);
    double north = 0, south = 0, northX = 0;
    int nNorth = 0, nSouth = 0;
    for (const QPolygonF& piece : lines)
        for (const QPointF& p : piece) {
            if (p.y() < 5400) {
                north += p.y();
                northX += p.x();
                ++nNorth;
            } else {
                south += p.y();
                ++nSouth;
            }
        }
    ASSERT_GT(nNorth, 100);
    ASSERT_GT(nSouth, 100);
    EXPECT_LT(north / nNorth, 2400);          // beyond 50 N on average
    EXPECT_GT(south / nSouth, 10800 - 2400);  // beyond 50 S

    // The shift itself: with the sun on the pole's meridian the northern
    // centres move across the geographic pole (away from the sun), and with
    // the sun on the opposite meridian toward the equator.
    const Position savedSun = Geodesy().SunPosition;
    Geodesy().SunPosition = position(0, -113.4);
    EXPECT_NEAR(DegreesNorth(GeoMagModule::GetOvalCenter(pole, 4, 1).Latitude), 86.3, 0.02);
    EXPECT_NEAR(DegreesNorth(GeoMagModule::GetOvalCenter(pole, 7, 1).Latitude), 89.3, 0.02);
    Geodesy().SunPosition = position(0, 66.6);
    EXPECT_NEAR(DegreesNorth(GeoMagModule::GetOvalCenter(pole, 4, 1).Latitude), 78.3, 0.02);
    Geodesy().SunPosition = savedSun;
}

// Great-circle distance in degrees between two north/east-positive points.
double distance(double lat1, double lon1, double lat2, double lon2) {
    const double r = M_PI / 180;
    const double c = std::sin(lat1 * r) * std::sin(lat2 * r) + std::cos(lat1 * r) * std::cos(lat2 * r) * std::cos((lon1 - lon2) * r);
    return std::acos(std::clamp(c, -1.0, 1.0)) / r;
}

TEST(AuroralOvals, CentresAndRadiiAreTheFormulasAtTwoKIndexes) {
    // Sun at noon on the pole's meridian. The centres, worked out by hand from
    // the centre formula: north 4 and 7 degrees across the pole, south 4 and
    // 7.7 degrees toward the meridian 90 degrees east of the sun. Outer radius
    // 81.5 minus the boundary of K: 60.4 at K 3, 52.2 at K 7.
    const Position pole = position(82.3, -113.4);
    const Position sun = position(0, -113.4);
    struct Circle {
        double lat, lon, radius;
    };
    for (const auto& [k, outer] : {std::pair{3, 21.1}, std::pair{7, 29.3}}) {
        SCOPED_TRACE(k);
        const Circle circles[] = {
            {86.3, -113.4, 12}, {89.3, -113.4, outer}, {-79.397, 110.649, 12}, {-76.711, 108.104, outer}};
        int onCircle[4] = {};
        int points = 0;
        for (const QPolygonF& piece : GeoMagModule::AuroralOvals(pole, sun, k))
            for (const QPointF& p : piece) {
                ++points;
                const double lon = p.x() / 60 - 180, lat = 90 - p.y() / 60;
                bool placed = false;
                for (int i = 0; i < 4; ++i)
                    if (std::fabs(distance(lat, lon, circles[i].lat, circles[i].lon) - circles[i].radius) <= 1.5) {
                        ++onCircle[i];
                        placed = true;
                    }
                EXPECT_TRUE(placed) << "a point at " << lat << "," << lon << " on none of the four circles";
            }
        EXPECT_EQ(points, 4 * 73);
        // Each circle's 73 points (moved to the whole degree) lie on it.
        for (int i = 0; i < 4; ++i) EXPECT_GE(onCircle[i], 73) << "circle " << i;
    }
}

TEST(GeoMagArcSine, LimitsAndValues) {
    EXPECT_FLOAT_EQ(GeoMagModule::arcsin(1), 1.5707964f);
    EXPECT_FLOAT_EQ(GeoMagModule::arcsin(-2), -1.5707964f);
    EXPECT_NEAR(GeoMagModule::arcsin(0.5f), M_PI / 6, 1e-6);
}

}  // namespace
