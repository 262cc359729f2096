#pragma once
// Geomagnetic latitude and the auroral zones.
//
// Model: a centred dipole whose north pole is the configured geomagnetic
// pole; the geomagnetic latitude is 90 degrees minus the angular distance
// from that pole on the sphere (exact for the model, float precision, about
// 1e-5 degree). The zones are small circles whose equatorward edge follows a
// table of the K index (66.5 degrees at K 0 to 48.1 at K 9), their centres
// moved a few degrees from each pole toward the night side: an operator's
// hint, not a forecast.
//
// Radians here use the exact factor 0.017453292519943278; latitudes are
// south positive and longitudes east positive, as Angle's Sign gives them.
#include "core/Position.h"

#include <QPolygonF>
#include <QString>
#include <vector>

namespace TarvelModule {
struct PaintInputs;
}

namespace GeoMagModule {

// +-1.5707964 for |x| >= 1, else arctan(x / sqrt(1 - x^2)).
float arcsin(float x);
// Degrees, positive on the pole's side: 90 at the pole, -90 at its antipode.
float GeomagneticLatitude(const Position& pole, const Position& point);
// The pole moved r degrees toward the point (sun latitude, sun longitude +
// f x 180 degrees), by r x cos(bearing) in latitude and r x sin(bearing)
// degrees of longitude. The empty position after a reported failure.
Position GetOvalCenter(const Position& pole, float r, float f);
// The equatorward edge of the auroral zone for a K index, degrees of
// geomagnetic latitude; 0 for a K outside 0..9.
float AuroralBoundary(int k);
// K from the text of the main window's box, read as the box reads it: its
// number rounded half to even and kept within 0..9; 0 when the box holds no K.
int KIndex(const QString& text);
// The four circles (north inner, north outer, south inner, south outer) as
// polylines in map-picture units, each split where it leaves one map edge
// and comes back at the other.
std::vector<QPolygonF> AuroralOvals(const Position& northPole, const Position& sun, int k);
// Puts the ovals for the current pole and sun and the paint's K into the
// aurora layer of the picture being painted.
void DrawAuroralOvals(const TarvelModule::PaintInputs& in);

}  // namespace GeoMagModule

namespace TarvelModule {

// (Degrees + Minutes / 60 + Seconds / 3600) x Sign in radians; Sign 0 gives 0.
float AngleToRadians(const Angle& a);
// Sign +1 for x >= 0; Degrees rounded half to even, Minutes and Seconds the
// signed remainders (42.7 gives 43, -18, 0).
Angle DegreesToAngle(float x);
// The small circle of an angular radius (degrees) about a centre, 73 points
// 5 degrees of bearing apart, each moved north and east to the whole degree,
// as polylines in map-picture units (0..21600, 0..10800). A new polyline
// starts where consecutive points lie more than half the map apart.
std::vector<QPolygonF> CirclePolylines(const Position& centre, float radiusDegrees);
// Draws that circle on the picture being painted (the aurora layer).
void DrawCircle(const Position& centre, float radiusDegrees, quint32 color, int16_t width);

}  // namespace TarvelModule
