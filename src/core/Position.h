#pragma once
// The position records that every subsystem passes around.
#include <cstdint>

// One latitude or longitude. Degrees and Minutes are magnitudes; Sign is -1
// for north and west, +1 for south and east (0, in a zero angle, counts as +1).
// Seconds is 0 except in a grid square's corner (its half-minute, +-30, from
// DXGridModule::GetGridLocation) and in angles made from decimal degrees for
// the auroral ovals.
struct Angle {
    int16_t Degrees = 0;
    int16_t Minutes = 0;
    int16_t Seconds = 0;
    int16_t Sign = 0;
};

struct Position {
    Angle Latitude;
    Angle Longitude;
};

// Minutes of arc on the equirectangular world map, negative west and north;
// a point is drawn at (Xoffset + 10800, Yoffset + 5400) on a 21600 x 10800 map.
struct MapCoord {
    int16_t Xoffset = 0;
    int16_t Yoffset = 0;
};
