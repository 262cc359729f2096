/*
 * Computes geomagnetic latitude and builds the auroral ovals as small circles turned into map
 * polylines. AuroralOvals derives a southern pole from the northern one, then asks GetOvalCenter
 * for each centre and CirclePolylines for each outline; DrawAuroralOvals moves the pieces into the
 * aurora layer. GetOvalCenter takes the sun from the shared geodesy state and not from a
 * parameter, so AuroralOvals puts its own sun there for the loop and restores the saved one
 * afterwards.
 */
#include "worldmap/GeoMag.h"

#include "core/Angles.h"
#include "core/Common.h"
#include "core/GeodesyState.h"
#include "core/MagneticPole.h"
#include "platform/Vb.h"
#include "worldmap/PaintPipeline.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943278;
constexpr double kDegreesPerRadianExact = 57.29577951308238;
constexpr quint32 kOvalColor = 16711935;  // magenta

// One row of the oval table: pole (north or south), centre offset, sun
// fraction, circle radius (a negative radius means 81.5 - boundary).
struct OvalRow {
    bool north;
    float offset;
    float sunFraction;
    float radius;
};
// A sun fraction of 1 aims at the meridian opposite the sun, 0.5 at the one 90 degrees east of it;
// a negative offset moves the centre the other way.
constexpr OvalRow kOvals[] = {
    {true, 4.0f, 1.0f, 12.0f},
    {true, 7.0f, 1.0f, -1.0f},
    {false, -4.0f, 0.5f, 12.0f},
    {false, -7.7f, 0.5f, -1.0f},
};

}  // namespace

namespace GeoMagModule {

// The ends are handled first because the square root is zero at +-1 and not a number beyond, where
// rounding in the callers' sums can land.
float arcsin(float x) {
    if (x >= 1) return 1.5707964f;
    if (x <= -1) return -1.5707964f;
    return float(std::atan(double(x) / std::sqrt(1.0 - double(x) * double(x))));
}

float GeomagneticLatitude(const Position& pole, const Position& point) {
    const double poleLat = TarvelModule::AngleToRadians(pole.Latitude);
    // The added full turn changes neither sine nor cosine beyond rounding.
    const double poleLon = TarvelModule::AngleToRadians(pole.Longitude) + 6.28318530717958;
    const double lat = TarvelModule::AngleToRadians(point.Latitude);
    const double lon = TarvelModule::AngleToRadians(point.Longitude);
    const double x = std::cos(lat) * std::cos(lon);
    const double y = std::cos(lat) * std::sin(lon);
    const double z = std::sin(lat);
    // Turn the polar axis onto the pole's meridian, then tilt it onto the pole.
    const double x1 = std::cos(poleLon) * x + std::sin(poleLon) * y;
    const double colatitude = 1.570796326794895 - poleLat;
    // z2 is the cosine of the angle between point and pole, so its arcsine is 90 degrees minus
    // that angle. The rotated y component has no part in it and is not computed.
    const double z2 = std::sin(colatitude) * x1 + std::cos(colatitude) * z;
    return float(arcsin(float(z2)) * kDegreesPerRadianExact);
}

Position GetOvalCenter(const Position& pole, float r, float f) {
    return Common::Guard(QStringLiteral("GeoMagModule.GetOvalCenter"), [&] {
        const Position& sun = TarvelModule::Geodesy().SunPosition;
        const double sunLat = TarvelModule::AngleToRadians(sun.Latitude);
        const double sunLon = TarvelModule::AngleToRadians(sun.Longitude);
        double l = f * 3.14159265358979 + sunLon;
        while (l > 3.1415927) l -= 6.28318530717958;
        const double poleLat = TarvelModule::AngleToRadians(pole.Latitude);
        const double poleLon = TarvelModule::AngleToRadians(pole.Longitude);
        // x is the cosine of the angular distance from the pole to the aimed point (spherical law
        // of cosines); y below is the cosine of the bearing toward that point.
        float x = float(std::cos(poleLat) * std::cos(sunLat) * std::cos(l - poleLon) +
                        std::sin(sunLat) * std::sin(poleLat));
        const double s = std::sin(TarvelModule::arccos(x));
        float y = float((std::sin(sunLat) - x * std::sin(poleLat)) / (std::cos(poleLat) * s));
        const double a = TarvelModule::arccos(y);
        Position centre;
        centre.Latitude = TarvelModule::DegreesToAngle(float(y * r + poleLat * kDegreesPerRadianExact));
        centre.Longitude = TarvelModule::DegreesToAngle(float(std::sin(a) * r + poleLon * kDegreesPerRadianExact));
        return centre;
    });
}

float AuroralBoundary(int k) {
    static constexpr float kBoundary[10] = {66.5f, 64.5f, 62.4f, 60.4f, 58.3f, 56.3f, 54.2f, 52.2f, 50.1f, 48.1f};
    return k >= 0 && k <= 9 ? kBoundary[k] : 0.0f;
}

int KIndex(const QString& text) {
    // Read as the K box reads it; the box refuses what gives no K index and
    // shows 9 for more, so neither draws ovals across the tropics.
    const double k = TarvelModule::ReadKIndex(text).value_or(0);
    // Clamped before the conversion, so a huge number cannot overflow int. Halves go to the even
    // value: 2.5 gives 2, 3.5 gives 4.
    return int(std::nearbyint(std::clamp(k, 0.0, 9.0)));
}

std::vector<QPolygonF> AuroralOvals(const Position& northPole, const Position& sun, int k) {
    Position southPole = northPole;
    // A Sign of 0 counts as 1, so the negated sign is never 0, which AngleToRadians would read as
    // a zero angle.
    southPole.Latitude.Sign = int16_t(-(northPole.Latitude.Sign == 0 ? 1 : northPole.Latitude.Sign));
    southPole.Longitude.Sign = int16_t(-(northPole.Longitude.Sign == 0 ? 1 : northPole.Longitude.Sign));
    // A copy, since the next line overwrites the shared value. DrawAuroralOvals passes that shared
    // sun itself as the argument, and the swap is then a plain self-assignment.
    const Position savedSun = TarvelModule::Geodesy().SunPosition;
    TarvelModule::Geodesy().SunPosition = sun;
    const float boundary = AuroralBoundary(k);
    std::vector<QPolygonF> lines;
    for (const OvalRow& row : kOvals) {
        const Position centre = GetOvalCenter(row.north ? northPole : southPole, row.offset, row.sunFraction);
        // The outer circle widens with K: 81.5 - 66.5 = 15 degrees at K 0, 81.5 - 48.1 = 33.4 at K
        // 9.
        const float radius = row.radius > 0 ? row.radius : 81.5f - boundary;
        for (QPolygonF& piece : TarvelModule::CirclePolylines(centre, radius)) lines.push_back(std::move(piece));
    }
    TarvelModule::Geodesy().SunPosition = savedSun;
    return lines;
}

void DrawAuroralOvals(const TarvelModule::PaintInputs& in) {
    Common::GuardVoid(QStringLiteral("GeoMagModule.DrawAuroralOvals"), [&] {
        WorldMap::LayerData& layer = TarvelModule::DrawingLayer(WorldMap::LayerId::Aurora);
        for (QPolygonF& piece : AuroralOvals(TarvelModule::Geodesy().MagneticPolePosition,
                                             TarvelModule::Geodesy().SunPosition, in.kIndex)) {
            layer.strokes.push_back({std::move(piece), kOvalColor, 1});
        }
    });
}

}  // namespace GeoMagModule

namespace TarvelModule {

float AngleToRadians(const Angle& a) {
    if (a.Sign == 0) return 0;
    // The sign multiplies the whole sum, so the negative remainders DegreesToAngle makes come out
    // right: 43, -18, 0 is 43 - 0.3 = 42.7 degrees.
    return float((a.Degrees + a.Minutes / 60.0 + a.Seconds / 3600.0) * a.Sign * kRadiansPerDegree);
}

Angle DegreesToAngle(float x) {
    return Common::Guard(QStringLiteral("TarvelModule.DegreesToAngle"), [&] {
        Angle a;
        a.Sign = 1;
        if (x < 0) {
            a.Sign = -1;
            x = -x;
        }
        // Rounds instead of truncating, so Degrees can exceed x. Code that reads Degrees alone
        // gets the nearest degree, and the parts are only correct when summed.
        a.Degrees = Platform::Vb::CInt(double(x));
        const float m = float((x - a.Degrees) * 60.0f);
        a.Minutes = Platform::Vb::CInt(double(m));
        a.Seconds = Platform::Vb::CInt(double((m - a.Minutes) * 60.0f));
        return a;
    });
}

std::vector<QPolygonF> CirclePolylines(const Position& centre, float radiusDegrees) {
    std::vector<QPolygonF> pieces;
    const float d = float(radiusDegrees * kRadiansPerDegree);
    const float lat1 = AngleToRadians(centre.Latitude);
    const float lon1 = AngleToRadians(centre.Longitude);
    QPointF previous;
    bool first = true;
    // k = 72 repeats the bearing of k = 0 to close the ring, but as a full turn and not as 0, so
    // the over-the-pole case below matches the first point only.
    for (int k = 0; k <= 72; ++k) {
        const float az = float(k * (360.0 / 72) * kRadiansPerDegree);
        float x = std::sin(lat1) * std::cos(d) + std::sin(d) * std::cos(lat1) * std::cos(az);
        float lat2 = x > 1 ? 1.570785f : (x < -1 ? -1.570785f : arcsin(x));
        // Held at about 89.94 degrees so that cos(lat2) in the next division stays clear of zero.
        if (std::fabs(lat2) > 1.569795f) lat2 = lat2 <= 0 ? -1.569795f : 1.569795f;
        float y = (std::cos(d) - std::sin(lat2) * std::sin(lat1)) / (std::cos(lat2) * std::cos(lat1));
        float lon2;
        if (az == 0 && d > 1.570795f - lat1) {
            lon2 = lon1 + 3.14159f;  // the circle reaches over the pole
        } else {
            if (std::fabs(y) > 1) y = y > 0 ? 1.0f : -1.0f;
            // Latitude grows southward, so bearing 0 points south here and the first half turn
            // runs west, where the east-positive longitude falls.
            lon2 = 3.14159f - az > 0 ? lon1 - arccos(y) : lon1 + arccos(y);
        }
        if (lon2 < 0) lon2 += 6.28318f;
        else if (lon2 > 6.28318f) lon2 -= 6.28318f;
        const double lat = lat2 * kDegreesPerRadianExact;  // south positive
        double lonW = -lon2 * kDegreesPerRadianExact;      // west positive
        // lon2 lies within one turn from 0, so lonW starts between -360 and 0: 350 east becomes
        // -350 and then 10 west.
        if (lonW < -180) lonW += 360;
        Position p;
        // Truncating south and rounding up north moves both the same way: 12.7 south becomes 12,
        // 12.7 north becomes 13. The longitude below is treated alike, with 12.7 west giving 12
        // and 12.7 east giving 13.
        if (lat >= 0) {
            p.Latitude.Sign = 1;
            p.Latitude.Degrees = int16_t(std::trunc(lat));
        } else {
            p.Latitude.Sign = -1;
            p.Latitude.Degrees = int16_t(-std::floor(lat));
        }
        if (lonW >= 0) {
            p.Longitude.Sign = -1;
            p.Longitude.Degrees = int16_t(std::trunc(lonW));
        } else {
            p.Longitude.Sign = 1;
            p.Longitude.Degrees = int16_t(-std::floor(lonW));
        }
        const MapCoord c = GetCoordinates(p);
        const QPointF point(c.Xoffset + 10800.0, c.Yoffset + 5400.0);
        // A step from x 21500 to x 100 spans 21400 units, more than half the map, so it starts a
        // new piece; joined, it would draw a line across the whole picture.
        const bool joined = !first && std::fabs(point.x() - previous.x()) <= 10800 &&
                            std::fabs(point.y() - previous.y()) <= 5400;
        if (joined) pieces.back() << point;
        else pieces.push_back(QPolygonF{point});
        first = false;
        previous = point;
    }
    return pieces;
}

void DrawCircle(const Position& centre, float radiusDegrees, quint32 color, int16_t width) {
    Common::GuardVoid(QStringLiteral("TarvelModule.DrawCircle"), [&] {
        WorldMap::LayerData& layer = DrawingLayer(WorldMap::LayerId::Aurora);
        for (QPolygonF& piece : CirclePolylines(centre, radiusDegrees))
            layer.strokes.push_back({std::move(piece), color, double(width)});
    });
}

}  // namespace TarvelModule
