// Heading and distance per call beside GeographicLib's inverse (sphere and
// WGS84), and sunrise/sunset per call.
#include "core/GreatCircle.h"
#include "core/SolarPositionModule.h"

#include <GeographicLib/Geodesic.hpp>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

// Times path solving and sun transitions over one shared table of 256 pseudo-random places, filled
// once during static initialization. A place holds the same point twice, as signed Angle fields
// for TarvelModule and as decimal degrees for GeographicLib and the solar code, so the two forms
// must change together. Both path benchmarks pair their places by the same index formula, which
// keeps their timings comparable.
Angle angle(int minutes, int negativeSign) {
    Angle a;
    a.Degrees = int16_t(std::abs(minutes) / 60);
    a.Minutes = int16_t(std::abs(minutes) % 60);
    // negativeSign is the sign given to negative minutes: with 1, -330 becomes 5 degrees 30
    // minutes with sign 1, while 330 gets -1. Zero gets sign 0.
    a.Sign = int16_t(minutes == 0 ? 0 : (minutes < 0 ? negativeSign : -negativeSign));
    return a;
}

// A fixed spread of positions, in minutes (north and east positive).
struct Place {
    Position pos;
    double lat, lon;
};
std::vector<Place> places() {
    std::vector<Place> out;
    unsigned seed = 12345;
    for (int i = 0; i < 256; ++i) {
        seed = seed * 1103515245u + 12345u;
        // The shift leaves a value that fits a non-negative int, so the result stays within -5400
        // to 5400 minutes, 90 degrees either way.
        const int lat = int(seed >> 8) % 10801 - 5400;
        seed = seed * 1103515245u + 12345u;
        const int lon = int(seed >> 8) % 21601 - 10800;
        Place p;
        p.pos.Latitude = angle(lat, 1);    // south +1
        p.pos.Longitude = angle(lon, -1);  // west -1
        p.lat = lat / 60.0;
        p.lon = lon / 60.0;
        out.push_back(p);
    }
    return out;
}
const std::vector<Place> kPlaces = places();

void HeadingAndDistance(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) {
        const Place& a = kPlaces[i % kPlaces.size()];
        // The two indexes never coincide in a table of 256, because their difference, 6i + 3, is
        // odd; i = 0 pairs 0 with 3.
        const Place& b = kPlaces[(i * 7 + 3) % kPlaces.size()];
        benchmark::DoNotOptimize(TarvelModule::SolvePath(a.pos, b.pos));
        ++i;
    }
}
BENCHMARK(HeadingAndDistance);

void GeographicLibInverse(benchmark::State& state, const GeographicLib::Geodesic& g) {
    size_t i = 0;
    for (auto _ : state) {
        const Place& a = kPlaces[i % kPlaces.size()];
        const Place& b = kPlaces[(i * 7 + 3) % kPlaces.size()];
        double s12, azi1, azi2;
        g.Inverse(a.lat, a.lon, b.lat, b.lon, s12, azi1, azi2);
        benchmark::DoNotOptimize(s12);
        benchmark::DoNotOptimize(azi1);
        ++i;
    }
}
BENCHMARK_CAPTURE(GeographicLibInverse, sphere, GeographicLib::Geodesic(6371000.0, 0.0));
BENCHMARK_CAPTURE(GeographicLibInverse, wgs84, GeographicLib::Geodesic::WGS84());

void SunriseSunset(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) {
        const Place& p = kPlaces[i % kPlaces.size()];
        // Days stop at 28 so that the date exists in every month; i = 27 gives day 28 of month 4.
        const int16_t day = int16_t(1 + i % 28), month = int16_t(1 + i % 12);
        // The longitude is negated, so this call gets west as positive.
        benchmark::DoNotOptimize(SolarPositionModule::GetSolarTransitions(day, month, 2026, p.lat, -p.lon));
        ++i;
    }
}
BENCHMARK(SunriseSunset);

}  // namespace
