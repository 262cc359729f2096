/*
 * Turns a box handle into its objectName through a table indexed by the handle's value, whose
 * order is checked while compiling.
 */
#include "core/MainBoxes.h"

#include <array>
#include <utility>

namespace MainBoxes {
namespace {

constexpr std::array<std::pair<Id, const char*>, std::size_t(IdCount)> kNames{{
    {SelectedLatitude, "SelectedLatitude"},
    {SelectedLongitude, "SelectedLongitude"},
    {ShortPath, "ShortPath"},
    {Longpath, "Longpath"},
    {Distance, "Distance"},
    {LPDistance, "LPDistance"},
    {DistanceLabel, "DistanceLabel"},
    {LPDistanceLabel, "LPDistanceLabel"},
    {K, "K"},
    {MaxLat, "MaxLat"},
}};

// A row left out at the end is filled with a null name, which fails here too.
constexpr bool inOrder() {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (std::size_t(kNames[i].first) != i || !kNames[i].second) return false;
    return true;
}
static_assert(inOrder(), "one row per handle, in the order of MainBoxes::Id");

}  // namespace

// The index is not range-checked: IdCount is one past the last row.
QString ObjectName(Id box) { return QString::fromLatin1(kNames[std::size_t(box)].second); }

}  // namespace MainBoxes
