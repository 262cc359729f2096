#include "GeodesyFixture.h"
#include "core/Angles.h"
#include "core/GreatCircle.h"

#include <GeographicLib/Geodesic.hpp>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace TarvelModule;

namespace {


// Clockwise difference folded into -180..180.
double headingDiff(double a, double b) { return std::remainder(a - b, 360.0); }

bool measuring() { return std::getenv("TARVEL_MEASURE") != nullptr; }

// Places that stress the geometry: equator, middle and high latitudes, near
// the poles, both sides of the date line, a point and its near-antipode.
std::vector<Position> places() {
    const double coords[][2] = {
        {0, 0},        {0, 90},      {0, -179.5},  {0, 179.5},   {41.7, -72.75}, {51.5, -0.117},
        {-33.9, 151.2}, {35.7, 139.7}, {-41.3, 174.8}, {64.8, -147.7}, {69.6, 18.9},  {-67.6, -68.1},
        {-54.8, -68.3}, {89.5, 0},    {-89.5, 45},  {21.3, -157.9}, {-21.3, 22.1},  {10, -20},
        {-10, 160},    {60, 180},    {-60, -180},  {45, 10},     {-44.9, -169.9},
    };
    std::vector<Position> out;
    for (const auto& c : coords) out.push_back(PosOf(c[0], c[1]));
    return out;
}

}  // namespace

class GreatCircleTest : public GeodesyTest {
protected:
    // ComputeVector from qth to target in kilometres or miles; the headings
    // and the short-path distance it shows.
    void expectShown(const char* name, const Position& qth, const Position& target, bool miles, const QString& sp,
                     const QString& lp, const QString& distance) {
        w.miles = miles;
        QTHPosition() = qth;
        CurrentPosition() = target;
        ComputeVector();
        EXPECT_EQ(w.main[MainBoxes::ShortPath], sp) << name;
        EXPECT_EQ(w.main[MainBoxes::Longpath], lp) << name;
        EXPECT_EQ(w.main[MainBoxes::Distance], distance) << name << " miles " << miles;
    }
};

TEST_F(GreatCircleTest, ComputeVectorFillsTheMainWindow) {
    struct Row {
        const char* name;
        Position qth, target;
        const char *sp, *lp;
        int km, mi, lpKm, lpMi;
    };
    const Row rows[] = {
        {"same point", PosOf(41.5, -72.5), PosOf(41.5, -72.5), "0", "0", 0, 0, 40076, 24902},
        {"antipode", PosOf(30, 60), PosOf(-30, -120), "0", "0", 20015, 12437, 20061, 12465},
        {"due east on the equator", PosOf(0, 0), PosOf(0, 90), "90", "270", 10007, 6218, 30069, 18684},
        {"due north", PosOf(-10, -20), PosOf(40, -20), "360", "180", 5559, 3454, 34517, 21448},
        {"due south", PosOf(40, -20), PosOf(-10, -20), "180", "0", 5559, 3454, 34517, 21448},
    };
    for (const Row& r : rows) {
        for (bool miles : {false, true}) {
            expectShown(r.name, r.qth, r.target, miles, r.sp, r.lp, QString::number(miles ? r.mi : r.km));
            EXPECT_EQ(w.main[MainBoxes::LPDistance], QString::number(miles ? r.lpMi : r.lpKm)) << r.name << " miles " << miles;
        }
    }
}

TEST_F(GreatCircleTest, ShortPathOfAnyPositionWritesNothing) {
    QTHPosition() = PosOf(0, 0);
    EXPECT_EQ(ShortPath(PosOf(0, 90)), 90);
    EXPECT_EQ(ShortPath(PosOf(0, -90)), 270);
    EXPECT_EQ(ShortPath(PosOf(0, 0)), 0);
    EXPECT_EQ(ShortPath(PosOf(0, 180)), 0);  // antipode
    QTHPosition() = PosOf(90, 0);            // on the pole: everything lies south
    EXPECT_EQ(ShortPath(PosOf(10, 40)), 180);
    EXPECT_EQ(ShortPath(PosOf(-10, -40)), 180);
    QTHPosition() = PosOf(-90, 0);  // and north of the south pole
    EXPECT_EQ(ShortPath(PosOf(10, 40)), 0);
    EXPECT_TRUE(w.main.isEmpty());
}

TEST_F(GreatCircleTest, LongPathDistanceReadsTheDistanceBox) {
    struct Row {
        const char* distance;
        bool miles;
        const char* lp;
    };
    const Row rows[] = {{"1000", false, "39076"}, {"1000", true, "23902"}, {"", false, "40076"},
                        {"abc", true, "24902"},   {" 12 ", false, "40064"}};
    for (const Row& r : rows) {
        w.miles = r.miles;
        w.main[MainBoxes::Distance] = r.distance;
        ComputeLongpathDX();
        EXPECT_EQ(w.main[MainBoxes::LPDistance], r.lp) << r.distance;
    }
}

TEST_F(GreatCircleTest, DistanceUnitSetsCaptionsAndRecomputesOnlyWithAPoint) {
    QTHPosition() = PosOf(0, 0);
    CurrentPosition() = PosOf(0, 90);
    w.miles = true;
    UpdateDistanceUnit();
    EXPECT_EQ(w.main[MainBoxes::DistanceLabel], "SP DX (mi)");
    EXPECT_EQ(w.main[MainBoxes::LPDistanceLabel], "LP DX (mi)");
    EXPECT_EQ(w.tips[MainBoxes::Distance], "short path distance (in miles) from your QTH to the designated position");
    EXPECT_EQ(w.tips[MainBoxes::LPDistance], "long path distance (in miles) from your QTH to the designated position");
    EXPECT_FALSE(w.main.contains(MainBoxes::Distance));  // nothing selected: captions only

    // A bare bearing has no point to measure to: the typed heading stays.
    CurrentBearingSelected() = true;
    w.main[MainBoxes::ShortPath] = "123";
    UpdateDistanceUnit();
    EXPECT_FALSE(w.main.contains(MainBoxes::Distance));
    EXPECT_EQ(w.main[MainBoxes::ShortPath], "123");

    // A heading typed over a designated point's stays too; only the
    // distances change their unit.
    CurrentLocationSelected() = true;
    w.miles = false;
    UpdateDistanceUnit();
    EXPECT_EQ(w.main[MainBoxes::DistanceLabel], "SP DX (km)");
    EXPECT_EQ(w.tips[MainBoxes::LPDistance], "long path distance (in kilometers) from your QTH to the designated position");
    EXPECT_EQ(w.main[MainBoxes::Distance], "10007");
    EXPECT_EQ(w.main[MainBoxes::LPDistance], "30069");
    EXPECT_EQ(w.main[MainBoxes::ShortPath], "123");
    EXPECT_FALSE(w.main.contains(MainBoxes::Longpath));
}

TEST_F(GreatCircleTest, DistanceKindSwapsTheBoxes) {
    for (bool sp : {true, false}) {
        SetDistanceKind(sp);
        EXPECT_EQ(w.visible[MainBoxes::Distance], sp);
        EXPECT_EQ(w.visible[MainBoxes::DistanceLabel], sp);
        EXPECT_EQ(w.visible[MainBoxes::LPDistance], !sp);
        EXPECT_EQ(w.visible[MainBoxes::LPDistanceLabel], !sp);
    }
}

// Against GeographicLib on the same sphere (R = 6371 km): what is left is
// pi taken as 3.14159, the arc-cosine offset 1.570795 and the snap of
// bearings within 0.081 degrees of due north or south (cosine limit
// 0.999999). On WGS84 the model itself differs.
TEST_F(GreatCircleTest, AgreesWithGeographicLib) {
    const GeographicLib::Geodesic sphere(6371000.0, 0.0);
    const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
    double maxHeading = 0, maxMeridianHeading = 0, maxPolarHeading = 0, maxKm = 0, maxWgsHeading = 0, maxWgsRel = 0;
    int pairs = 0;
    const std::vector<Position> ps = places();
    for (const Position& a : ps) {
        for (const Position& b : ps) {
            const PathVector v = SolvePath(a, b);
            const double lat1 = DegreesNorth(a.Latitude), lon1 = DegreesEast(a.Longitude);
            const double lat2 = DegreesNorth(b.Latitude), lon2 = DegreesEast(b.Longitude);
            double s12 = 0, azi1 = 0, azi2 = 0;
            sphere.Inverse(lat1, lon1, lat2, lon2, s12, azi1, azi2);
            const double km = s12 / 1000;
            if (v.coincident || v.antipodal) {
                EXPECT_TRUE(km < 10 || km > 20000) << lat1 << "," << lon1 << " to " << lat2 << "," << lon2;
                continue;
            }
            ++pairs;
            maxKm = std::max(maxKm, std::fabs(v.distanceKm - km));
            EXPECT_NEAR(std::fabs(std::remainder(v.longHeading - v.shortHeading, 360.0)), 180.0, 1e-9);
            // The arc-cosine offset 1.570795 (not pi/2) weighs most with the
            // QTH within a degree of a pole or the target within 1000 km of the
            // antipode, and bearings within 5 degrees of due north or south
            // (which the cosine limit also snaps); apart from those it is
            // thousandths of a degree.
            const double dh = std::fabs(headingDiff(v.shortHeading, azi1));
            const bool polar = std::fabs(lat1) > 89;
            const bool meridian = std::fabs(headingDiff(azi1, 0)) < 5 || std::fabs(headingDiff(azi1, 180)) < 5;
            const bool farSide = km > 19000;
            double& worst = (polar || farSide) ? maxPolarHeading : (meridian ? maxMeridianHeading : maxHeading);
            worst = std::max(worst, dh);
            double e12 = 0, eazi1 = 0, eazi2 = 0;
            wgs84.Inverse(lat1, lon1, lat2, lon2, e12, eazi1, eazi2);
            if (!farSide && !polar && !meridian) {
                maxWgsHeading = std::max(maxWgsHeading, std::fabs(headingDiff(v.shortHeading, eazi1)));
                maxWgsRel = std::max(maxWgsRel, std::fabs(v.distanceKm * 1000 - e12) / e12);
            }
        }
    }
    if (measuring())
        std::printf("pairs %d: sphere heading %.3g deg (near due north/south %.3g, QTH near a pole or target near the antipode %.3g), "
                    "distance %.3g km; WGS84 heading %.3g deg, distance %.3g %%\n",
                    pairs, maxHeading, maxMeridianHeading, maxPolarHeading, maxKm, maxWgsHeading, 100 * maxWgsRel);
    // The measured maxima with a small margin (degrees, km, fraction).
    EXPECT_LT(maxHeading, 0.0025);
    EXPECT_LT(maxMeridianHeading, 0.17);
    EXPECT_LT(maxPolarHeading, 1.1);
    EXPECT_LT(maxKm, 0.035);  // pi as 3.14159: a longitude difference near 360 degrees is 34 m off at the equator
    EXPECT_LT(maxWgsHeading, 0.9);
    EXPECT_LT(maxWgsRel, 0.005);
}

// Well below a shown kilometre, down to neighbours one minute apart, where a
// cosine alone loses the digits.
TEST_F(GreatCircleTest, ShortDistancesKeepTheirDigits) {
    const GeographicLib::Geodesic sphere(6371000.0, 0.0);
    const Position qth = PosOf(41.7, -72.75);
    for (int minutes = 1; minutes <= 60; minutes += 1) {
        const Position target = PosOf(41.7, -72.75 - minutes / 60.0);
        const PathVector v = SolvePath(qth, target);
        double s12 = 0;
        sphere.Inverse(DegreesNorth(qth.Latitude), DegreesEast(qth.Longitude), DegreesNorth(target.Latitude),
                       DegreesEast(target.Longitude), s12);
        EXPECT_FALSE(v.coincident) << minutes;
        EXPECT_NEAR(v.distanceKm, s12 / 1000, 0.01) << minutes;
    }
}


// Neighbours a few kilometres apart, against GeodSolve on the program's
// sphere (`GeodSolve -i -e 6371000 0 -p 6`, fed the positions' nominal
// degrees; pi as 3.14159 shortens these by under 1 mm). The cosine alone
// once called them all one point: distance 0, headings 0 / 0.
TEST_F(GreatCircleTest, NeighboursWithinNineKilometresAgreeWithGeodSolve) {
    struct Row {
        const char* name;
        Position qth, target;
        double km, azimuth;  // GeodSolve: s12 / 1000 and azi1
        const char *sp, *lp, *shownKm, *shownMi;
    };
    const Row rows[] = {
        {"1 km, one minute east", PosOf(55, 0), PosOf(55, 1 / 60.0), 1.062980, 89.993174, "89", "269", "1", "0"},
        {"London, one minute north", PosOf(51.5, -7 / 60.0), PosOf(51 + 31 / 60.0, -7 / 60.0), 1.853249, 0, "360", "180", "1", "1"},
        {"5 km north-east", PosOf(42, 0), PosOf(42 + 2 / 60.0, 0.05), 5.549784, 48.080892, "48", "228", "5", "3"},
        {"7 km due north", PosOf(42, 0), PosOf(42 + 4 / 60.0, 0), 7.412995, 0, "360", "180", "7", "4"},
        {"9 km south-east", PosOf(42, 0), PosOf(41 + 56 / 60.0, 0.05), 8.487714, 150.837035, "150", "330", "8", "5"},
    };
    for (const Row& r : rows) {
        const PathVector v = SolvePath(r.qth, r.target);
        EXPECT_FALSE(v.coincident) << r.name;
        EXPECT_NEAR(v.distanceKm, r.km, 0.001) << r.name;  // km
        EXPECT_NEAR(headingDiff(v.shortHeading, r.azimuth), 0, 0.01) << r.name;  // degrees
        for (bool miles : {false, true}) expectShown(r.name, r.qth, r.target, miles, r.sp, r.lp, miles ? r.shownMi : r.shownKm);
    }
}
