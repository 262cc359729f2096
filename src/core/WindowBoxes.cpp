#include "core/WindowBoxes.h"

#include "platform/HandleTable.h"

#include <utility>

namespace {

template <class Id>
using Names = std::array<std::pair<Id, const char*>, std::size_t(Id::IdCount)>;

constexpr Names<MainBoxes::Id> kMainNames{{
    {MainBoxes::SelectedLatitude, "SelectedLatitude"},
    {MainBoxes::SelectedLongitude, "SelectedLongitude"},
    {MainBoxes::ShortPath, "ShortPath"},
    {MainBoxes::Longpath, "Longpath"},
    {MainBoxes::Distance, "Distance"},
    {MainBoxes::LPDistance, "LPDistance"},
    {MainBoxes::DistanceLabel, "DistanceLabel"},
    {MainBoxes::LPDistanceLabel, "LPDistanceLabel"},
    {MainBoxes::K, "K"},
    {MainBoxes::MaxLat, "MaxLat"},
}};
static_assert(Platform::InHandleOrder(kMainNames), "one row per handle, in the order of MainBoxes::Id");

constexpr Names<ConfigBoxes::Id> kConfigNames{{
    {ConfigBoxes::Latitude, "Latitude"},
    {ConfigBoxes::Longitude, "Longitude"},
    {ConfigBoxes::MagPoleLatitude, "MagPoleLatitude"},
    {ConfigBoxes::MagPoleLongitude, "MagPoleLongitude"},
    {ConfigBoxes::SolarFrame, "SolarFrame"},
    {ConfigBoxes::SolarOffset, "SolarOffset"},
}};
static_assert(Platform::InHandleOrder(kConfigNames), "one row per handle, in the order of ConfigBoxes::Id");

template <class Id>
QString nameIn(const Names<Id>& names, Id box) {
    return QString::fromLatin1(names[std::size_t(box)].second);
}

}  // namespace

QString MainBoxes::ObjectName(Id box) { return nameIn(kMainNames, box); }
QString ConfigBoxes::ObjectName(Id box) { return nameIn(kConfigNames, box); }
