/*
 * Makes rings continuous across the antimeridian and finds their centres. Unwrapped longitudes may
 * leave -180..180, while a centre is brought back into it.
 */
#include "GeoShapes.h"

#include <algorithm>
#include <cmath>

namespace MapRender {

Ring UnwrapRing(const Ring& ring) {
    Ring out;
    if (ring.empty()) return out;
    out.reserve(ring.size() + 2);
    double offset = 0.0;
    double latSum = 0.0;
    out.push_back(ring.front());
    latSum += ring.front().lat;
    for (size_t i = 1; i < ring.size(); ++i) {
        // The step is taken between input points, not shifted ones, and the offset carries on to
        // all later points: 179 then -179 is a step of -358, so the second point becomes 181.
        const double step = ring[i].lon - ring[i - 1].lon;
        if (step > 180.0) offset -= 360.0;
        else if (step < -180.0) offset += 360.0;
        out.push_back({ring[i].lon + offset, ring[i].lat});
        latSum += ring[i].lat;
    }
    // A closed input ring ends on its first point; unwrapped, a ring round
    // the pole ends 360 degrees away from where it started.
    const double winding = out.back().lon - out.front().lon;
    if (std::abs(std::abs(winding) - 360.0) < 1.0) {
        // Only the sign of the mean matters, so the sum will do.
        const double poleLat = latSum < 0.0 ? -90.0 : 90.0;
        out.push_back({out.back().lon, poleLat});
        out.push_back({out.front().lon, poleLat});
        out.push_back(out.front());
    }
    return out;
}

LonLat RingCentre(const Ring& ring) {
    if (ring.empty()) return {};
    double minLon = ring.front().lon, maxLon = minLon;
    double minLat = ring.front().lat, maxLat = minLat;
    for (const LonLat& p : ring) {
        minLon = std::min(minLon, p.lon);
        maxLon = std::max(maxLon, p.lon);
        minLat = std::min(minLat, p.lat);
        maxLat = std::max(maxLat, p.lat);
    }
    // A ring from 170 to 210 has its middle at 190, which comes back as -170.
    double lon = (minLon + maxLon) / 2.0;
    while (lon > 180.0) lon -= 360.0;
    while (lon < -180.0) lon += 360.0;
    return {lon, (minLat + maxLat) / 2.0};
}

}  // namespace MapRender
