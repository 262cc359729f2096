#pragma once
// Short- and long-path beam headings and distances on a sphere of radius
// 6371 km, from the QTH to the designated position.
//
// The model is the sphere: against the WGS84 ellipsoid distances differ by up
// to about 0.5 % and headings by up to about 0.8 degree. Against the same
// sphere (computed in double, pi as 3.14159, arc cosine as 1.570795 - arcsin)
// distances agree within 0.03 km and headings within 0.002 degree, except
// within 5 degrees of due north or south (up to 0.15: bearings within 0.08
// are snapped to 0 or 180) and from a QTH within a degree of a pole or to a
// target within 1000 km of the antipode (up to 1 degree). Shown numbers are
// truncated, never rounded. Short distances keep their digits down to the
// half metre that whole minutes allow (sin d is taken from the triangle's
// sides, not from cos d); only the same point counts as coincident. Points
// within about 9 km of the antipode count as antipodal (cosine limit
// 0.999999). Both show heading 0.
#include "core/Position.h"

#include <cstdint>

namespace TarvelModule {

inline constexpr double kEarthRadiusKm = 6371;
inline constexpr double kMilesPerKm = 0.6214;
inline constexpr int32_t kCircumferenceKm = 40076;
inline constexpr int32_t kCircumferenceMi = 24902;

struct PathVector {
    bool coincident = false;
    bool antipodal = false;
    double shortHeading = 0;  // degrees clockwise from north, (0, 360]; 360 is due north
    double longHeading = 0;   // degrees, the heading of the long path
    double distanceKm = 0;    // short path
    int16_t shortPath = 0;    // the shown (truncated) headings
    int16_t longPath = 0;
};

// The great circle from one position to another; nothing is shown.
PathVector SolvePath(const Position& from, const Position& to);
// The short-path distance as the distance box shows it.
int32_t ShownDistance(const PathVector& v, bool miles);

// Writes TarvelMain.ShortPath, Longpath and Distance for QTHPosition to
// CurrentPosition, then the long-path distance.
void ComputeVector();
// TarvelMain.LPDistance = circumference - the number in TarvelMain.Distance
// (0 when that box does not hold a number).
void ComputeLongpathDX();
// The short-path heading from the QTH to pos, 0 for the same point or the
// antipode (and after a reported error).
int16_t ShortPath(const Position& pos);
// Distance captions and tooltips for the unit in force; while a point is
// designated its distances are shown again in that unit. The headings are
// left alone: a typed heading stays what was typed.
void UpdateDistanceUnit();
// Shows the short-path (true) or the long-path (false) distance box.
void SetDistanceKind(bool showShortPath);

}  // namespace TarvelModule
