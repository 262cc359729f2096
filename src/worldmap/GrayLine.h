#pragma once
// The gray line (the night side of the earth, bounded by the terminator) and
// the great circle through the QTH along the short-path heading.
//
// Model: a spherical earth; the terminator is the great circle 90 degrees
// from the subsolar point (no refraction, no twilight band), sampled every
// TerminatorStep degrees of longitude, so its error on the map is below
// 0.2 degree of latitude between samples at the default step of 5 except
// near the equinoxes' polar corners. Radians use pi as 3.14159.
//
// Latitudes in radians are south positive, longitudes east positive.
#include "core/Position.h"

#include <QPointF>
#include <QPolygonF>
#include <cstdint>

namespace TarvelModule {

struct PaintInputs;

struct GrayLineState {
    bool TerminatorBusy = false;
    bool TerminatorFromBottom = false;  // the night area is closed along the bottom edge
    bool TerminatorSideChecked = false; // the edge was flipped once since the last success
};
GrayLineState& GrayLine();
void ResetGrayLineState();

// The latitude of the great circle through (lat1, lon1) and (lat2, lon2) at a
// whole-degree longitude: fills pos (Seconds untouched) and its picture point
// (map units from the top-left corner).
void SetPathCoord(int16_t longitude, Position& pos, QPointF& point, float lat1, float lon1, float lat2,
                  float lon2);

// The night area for the subsolar point: the terminator from 180 W to 180 E,
// closed along the bottom (fromBottom) or the top edge of the map.
QPolygonF TerminatorPolygon(const Position& sun, int step, bool fromBottom);

// The gray line of the current sun on the picture being painted; the closing
// edge is chosen so the subsolar point lies outside the night area.
void ShowTerminator();
// The great circle of the paint's short-path heading through the QTH, the
// selection disk, and the largest geomagnetic latitude on it kept for the
// main window's MaxLat box ("" for no heading), which the paint writes once
// its scene is shown.
void ShowPath(const PaintInputs& in);
// The whole great circle of a heading (degrees) through a position, as a
// polyline in picture units, and its largest |geomagnetic latitude|.
QPolygonF PathPolyline(const Position& from, double headingDegrees, int step, const Position& pole,
                       float& maxGeomagneticLatitude);

}  // namespace TarvelModule
