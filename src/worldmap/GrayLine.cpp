/*
 * Builds two great circles as map polylines, the terminator that bounds the night area and the
 * path along a heading through the QTH, and puts them into layers of the picture being painted.
 * Each circle is reduced to two points in radians, from which SetPathCoord gives the latitude at
 * every sampled longitude, going east from 180 W. ShowTerminator checks the area against the
 * subsolar point and keeps the map edge that closed it in the shared GrayLineState, for the next
 * paint to try first.
 */
#include "worldmap/GrayLine.h"

#include "core/Angles.h"
#include "core/Common.h"
#include "core/GeodesyState.h"
#include "mainwindow/DisplayModule.h"
#include "platform/Vb.h"
#include "settings/ScopedFlag.h"
#include "worldmap/GeoMag.h"
#include "worldmap/PaintPipeline.h"

#include <algorithm>
#include <cmath>

namespace TarvelModule {
namespace {

GrayLineState& storage() {
    static GrayLineState s;
    return s;
}

constexpr quint32 kGrayLineColor = 207 + 207 * 256 + 207 * 65536;
constexpr quint32 kPathColor = 16711680;  // blue

int16_t signOf(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// The second point that, with (0, lon1), fixes the terminator: 90 degrees
// minus the sun's latitude, on the sun's side, at the meridian opposite it.
void terminatorPoints(const Position& sun, float& lat1, float& lon1, float& lat2, float& lon2) {
    float sunLat = ToRadians(sun.Latitude);
    // At the equinox tan() of the second point would be infinite.
    if (sunLat == 0) sunLat = float(0.1 / kDegreesPerRadian);
    // The first point is where the terminator crosses the equator, a quarter turn west of the sun.
    // With lat1 at 0, d below is 0 and lon2 falls another quarter turn west: a sun at latitude 20,
    // longitude 30 gives (0, -60) and (70, -150).
    lat1 = 0;
    lon1 = ToRadians(sun.Longitude) - float(90 / kDegreesPerRadian);
    float c = std::cos(lat1) * std::cos(sunLat);
    lat2 = float(signOf(sunLat)) * arcsin(c);
    float d = -std::sin(lat1) * std::sin(lat2) / (std::cos(lat2) * std::cos(lat1));
    lon2 = lon1 - arccos(d);
}

// The point of the picture tested for daylight: the subsolar point, moved
// 100 map units inside an edge it lies on or beyond.
QPointF sunTestPoint(bool& onPicture) {
    const MapCoord& sc = Geodesy().SunCoord;
    double x = std::nearbyint((WorldMap::kMapWidthUnits / 2) + sc.Xoffset);
    double y = std::nearbyint((WorldMap::kMapHeightUnits / 2) + sc.Yoffset);
    auto outside = [](double x, double y) {
        return x < 0 || y < 0 || x >= WorldMap::kMapWidthUnits || y >= WorldMap::kMapHeightUnits;
    };
    if (outside(x, y)) {
        if (x >= WorldMap::kMapWidthUnits) x = WorldMap::kMapWidthUnits - 100;
        else if (x <= 0) x = 100;
        if (y >= WorldMap::kMapHeightUnits) y = WorldMap::kMapHeightUnits - 100;
        else if (y <= 0) y = 100;
    }
    onPicture = !outside(x, y);
    return {x, y};
}

}  // namespace

GrayLineState& GrayLine() { return storage(); }
void ResetGrayLineState() { storage() = GrayLineState{}; }

void SetPathCoord(int16_t longitude, Position& pos, QPointF& point, float lat1, float lon1, float lat2,
                  float lon2) {
    Common::GuardVoid(QStringLiteral("TarvelModule.SetPathCoord"), [&] {
        const double lambda = longitude / kDegreesPerRadian;
        // a - b equals tan(lat2) sin(lambda - lon1) - tan(lat1) sin(lambda - lon2); divided by
        // sin(lon2 - lon1) it is the tangent of the circle's latitude at lambda. At lambda = lon2
        // it reduces to tan(lat2).
        const double a = (std::tan(lat2) * std::cos(lon1) - std::cos(lon2) * std::tan(lat1)) * std::sin(lambda);
        const double b = (std::tan(lat2) * std::sin(lon1) - std::sin(lon2) * std::tan(lat1)) * std::cos(lambda);
        const double d = lon2 == lon1 ? std::sin(0.00001) : std::sin(double(lon2) - double(lon1));
        const double phi = std::atan((a - b) / d) * kDegreesPerRadian;
        const double magnitude = std::fabs(phi);
        pos.Latitude.Degrees = int16_t(std::trunc(magnitude));
        // Minutes may round up to 60, as 12.995 gives 12 and 60; the parts still add up to the
        // right latitude.
        pos.Latitude.Minutes = int16_t(std::nearbyint((magnitude - pos.Latitude.Degrees) * 60));
        pos.Latitude.Sign = signOf(phi);
        pos.Longitude.Degrees = int16_t(std::abs(longitude));
        pos.Longitude.Minutes = 0;
        pos.Longitude.Sign = signOf(longitude);
        const MapCoord c = GetCoordinates(pos);
        point = QPointF(c.Xoffset + 10800.0, c.Yoffset + 5400.0);
    });
}

QPolygonF TerminatorPolygon(const Position& sun, int step, bool fromBottom) {
    float lat1, lon1, lat2, lon2;
    terminatorPoints(sun, lat1, lon1, lat2, lon2);
    step = std::clamp(step, 1, 180);
    const double edge = fromBottom ? WorldMap::kMapHeightUnits : 0;
    QPolygonF area;
    area.reserve(3 + 360 / step + 1);
    area << QPointF(0, edge);
    Position p;
    QPointF pt;
    SetPathCoord(-180, p, pt, lat1, lon1, lat2, lon2);
    area << pt;
    // The point at 180 W is already in. The curve ends at 180 E only when step divides 360: a step
    // of 5 does, a step of 7 ends at 177 E.
    for (int lon = step - 180; lon <= 180; lon += step) {
        SetPathCoord(int16_t(lon), p, pt, lat1, lon1, lat2, lon2);
        area << pt;
    }
    area << QPointF(WorldMap::kMapWidthUnits, edge);
    return area;
}

void ShowTerminator() {
    GrayLineState& g = storage();
    // A call made while another is still running returns at once and leaves the layer to the outer
    // one.
    if (g.TerminatorBusy) return;
    ScopedFlag busy(g.TerminatorBusy);
    Common::GuardVoid(QStringLiteral("TarvelModule.ShowTerminator"), [&] {
        WorldMap::LayerData& layer = DrawingLayer(WorldMap::LayerId::GrayLine);
        // Cleared before any early return, so a failed attempt leaves no gray line instead of an
        // outdated one.
        layer = {};
        const int step = std::max(1, GetTerminatorStep());
        bool onPicture = false;
        const QPointF test = sunTestPoint(onPicture);
        if (!onPicture) return;
        // At most two attempts: the closing edge that worked last time, then
        // the other one.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const QPolygonF area = TerminatorPolygon(Geodesy().SunPosition, step, g.TerminatorFromBottom);
            // The subsolar point is in daylight, so an area that contains it was closed along the
            // wrong edge. The right edge changes when the sun crosses the equator.
            if (!area.containsPoint(test, Qt::OddEvenFill)) {
                g.TerminatorSideChecked = false;
                layer.area = area;
                layer.areaColor = kGrayLineColor;
                return;
            }
            // Set here means the other edge has failed too. The flag stays set after a failure, so
            // later calls make a single attempt each until one succeeds and clears it.
            if (g.TerminatorSideChecked) break;
            g.TerminatorFromBottom = !g.TerminatorFromBottom;
            g.TerminatorSideChecked = true;
        }
        Common::ErrorLog(QStringLiteral("Program Error in Tarvel.ShowTerminator: Terminator recursion %1 %2 %3")
                             .arg(qint64(test.x()))
                             .arg(qint64(test.y()))
                             .arg(kGrayLineColor));
    });
}

QPolygonF PathPolyline(const Position& from, double headingDegrees, int step, const Position& pole,
                       float& maxGeomagneticLatitude) {
    if (headingDegrees > 180) headingDegrees -= 180;  // the same circle, taken eastward
    const float h = float(headingDegrees / kDegreesPerRadian);
    const float lat1 = ToRadians(from.Latitude);
    const float lon1 = ToRadians(from.Longitude);
    // The second point lies 90 degrees from the start on the backward bearing. For a heading of 0
    // to 180 that is the western side, which is why lon2 subtracts the arccosine and why larger
    // headings were reduced above.
    float c = std::cos(lat1) * std::cos(h);
    const float lat2 = arcsin(c);
    float d = -std::sin(lat1) * std::sin(lat2) / (std::cos(lat2) * std::cos(lat1));
    const float lon2 = lon1 - arccos(d);

    step = std::clamp(step, 1, 180);
    QPolygonF line;
    line.reserve(360 / step + 2);
    Position p = from;
    QPointF pt;
    SetPathCoord(-180, p, pt, lat1, lon1, lat2, lon2);
    line << pt;
    // The absolute value makes both hemispheres count alike. Only sampled points are compared, so
    // a coarse step can miss the peak by a little.
    float maxLat = std::fabs(GeoMagModule::GeomagneticLatitude(pole, p));
    for (int lon = step - 180; lon <= 180; lon += step) {
        SetPathCoord(int16_t(lon), p, pt, lat1, lon1, lat2, lon2);
        line << pt;
        maxLat = std::max(maxLat, std::fabs(GeoMagModule::GeomagneticLatitude(pole, p)));
    }
    maxGeomagneticLatitude = maxLat;
    return line;
}

void ShowPath(const PaintInputs& in) {
    Common::GuardVoid(QStringLiteral("TarvelModule.ShowPath"), [&] {
        // A cleared panel leaves the heading box empty: that is no heading,
        // not a north-south circle.
        if (in.heading.trimmed().isEmpty()) {
            // Emptied so that the value of an earlier heading does not linger. The return also
            // skips the selection disk.
            Paint().maxLat = QString();
            return;
        }
        const double heading = Platform::Vb::Val(in.heading);
        float maxLat = 0;
        WorldMap::Stroke path;
        path.points = PathPolyline(Geodesy().QTHPosition, heading, GetPathStep(), Geodesy().MagneticPolePosition,
                                   maxLat);
        path.color = kPathColor;
        path.widthPx = 1;
        DrawingLayer(WorldMap::LayerId::Path).strokes.push_back(std::move(path));
        if (Geodesy().CurrentLocationSelected) {
            SetSpot(WorldMap::LayerId::Path, Geodesy().CurrentCoord, kPathColor);
        }
        Paint().maxLat = QString::number(int(std::nearbyint(maxLat)));
    });
}

}  // namespace TarvelModule
