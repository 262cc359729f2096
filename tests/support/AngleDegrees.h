#pragma once
// An angle as decimal degrees, north and east positive (a zero sign counts
// as south and east, as the program reads it).
#include "core/Position.h"

inline double DegreesNorth(const Angle& a) {
    return -(a.Sign == 0 ? 1 : a.Sign) * (a.Degrees + a.Minutes / 60.0 + a.Seconds / 3600.0);
}
inline double DegreesEast(const Angle& a) {
    return (a.Sign == 0 ? 1 : a.Sign) * (a.Degrees + a.Minutes / 60.0 + a.Seconds / 3600.0);
}
