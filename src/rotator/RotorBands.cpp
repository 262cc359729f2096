/*
 * Maps a frequency text to a band index by a first-match walk over a fixed table, settling values
 * outside it with separate tests.
 */
#include "rotator/RotorBands.h"

#include "core/Frequency.h"

namespace TarvelModule {
namespace {

struct BandRange {
    double fromKHz, toKHz;
    int index;
};

// In rising order; the first range that holds the frequency wins.
constexpr BandRange kBands[] = {
    {1800, 2000, 1},        {3500, 4000, 2},        {5000, 6000, 13},     {7000, 7300, 3},
    {10100, 10150, 4},      {14000, 14350, 5},      {18068, 18168, 6},    {21000, 21450, 7},
    {24890, 24990, 8},      {28000, 29700, 9},      {50000, 54000, 10},   {70000, 71000, 14},
    {144000, 148000, 11},   {420000, 450000, 15},
};

}  // namespace

int RotorBandIndex(const QString& frequencyKHz) {
    const double f = ReadFrequencyNumber(frequencyKHz).value_or(0);
    // Must come before the next test, or text that is no number would give 12.
    if (f == 0) return 0;
    if (f < 1800) return 12;
    for (const BandRange& b : kBands)
        if (f >= b.fromKHz && f <= b.toKHz) return b.index;
    // 450000 itself has already matched; 4500 lies in a gap and gives 0.
    if (f > 450000) return 16;
    return 0;
}

}  // namespace TarvelModule
