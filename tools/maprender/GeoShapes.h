#pragma once
// Plain geographic shapes as the map renderer reads them: longitude and
// latitude in degrees, east and north positive.
#include <QString>
#include <vector>

namespace MapRender {

struct LonLat {
    double lon = 0.0;
    double lat = 0.0;
};
using Ring = std::vector<LonLat>;

// The first ring is the outline, any further rings are holes; rings are
// filled odd-even, so their direction does not matter.
struct Polygon {
    std::vector<Ring> rings;
};

// One country, zone or land mass.
struct Shape {
    QString name;
    int number = 0;        // zone number; 0 for countries and land
    bool hasLabel = false;
    LonLat label;          // where the zone's number is written
    std::vector<Polygon> polygons;
};

// Turns a ring of -180..180 data into one continuous ring: a step of more
// than 180 degrees is taken as a crossing of the antimeridian and unwrapped.
// A ring that then goes once round the earth (Antarctica) is closed over the
// pole on the side of its mean latitude, so that filling it covers the cap.
Ring UnwrapRing(const Ring& ring);

// Bounding-box centre of a ring, longitude brought back into -180..180.
LonLat RingCentre(const Ring& ring);

}  // namespace MapRender
