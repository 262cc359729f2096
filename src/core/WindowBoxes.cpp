/*
 * Turns the handles of the main and configuration windows' boxes into the text of their object
 * names. Each window has a constant table indexed directly by the handle's number, so a lookup is
 * one array access with no search. The order of the rows is therefore part of the contract, and it
 * is checked while compiling. A control array has a single row with its base name, and the element
 * number is added when the name is asked for. The tables never change, so lookups share no mutable
 * state and need no setup call.
 */
#include "core/WindowBoxes.h"

#include "platform/HandleTable.h"

#include <utility>

namespace {

// The array's length comes from IdCount, so that enumerator has to stay last in each Id. A surplus
// row does not compile; a forgotten one leaves a zero-filled pair at the end, with a null name,
// which the order checks below are there to catch.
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
// The lookup never compares the handle stored in a row with the one asked for, so two swapped rows
// would silently give each box the other's name. This check needs the table to be constexpr.
static_assert(Platform::InHandleOrder(kMainNames), "one row per handle, in the order of MainBoxes::Id");

// Arrays such as SpotCheck or RotateBand are listed once, without an element number.
constexpr Names<ConfigBoxes::Id> kConfigNames{{
    {ConfigBoxes::Latitude, "Latitude"},
    {ConfigBoxes::Longitude, "Longitude"},
    {ConfigBoxes::MagPoleLatitude, "MagPoleLatitude"},
    {ConfigBoxes::MagPoleLongitude, "MagPoleLongitude"},
    {ConfigBoxes::SolarFrame, "SolarFrame"},
    {ConfigBoxes::SolarOffset, "SolarOffset"},
    {ConfigBoxes::LogDebugInfo, "LogDebugInfo"},
    {ConfigBoxes::SpotLifetime, "SpotLifetime"},
    {ConfigBoxes::XcvrSplitCheck, "XcvrSplitCheck"},
    {ConfigBoxes::RTTYMode, "RTTYMode"},
    {ConfigBoxes::CWMode, "CWMode"},
    {ConfigBoxes::SSBviaFDCheck, "SSBviaFDCheck"},
    {ConfigBoxes::FMviaFDCheck, "FMviaFDCheck"},
    {ConfigBoxes::AMviaFDCheck, "AMviaFDCheck"},
    {ConfigBoxes::DistanceUnitsButton, "DistanceUnitsButton"},
    {ConfigBoxes::DXSpotDiameter, "DXSpotDiameter"},
    {ConfigBoxes::LoggedQSODiameter, "LoggedQSODiameter"},
    {ConfigBoxes::LoggedEntityDiameter, "LoggedEntityDiameter"},
    {ConfigBoxes::QSOLineWidth, "QSOLineWidth"},
    {ConfigBoxes::OriginSpotDiameter, "OriginSpotDiameter"},
    {ConfigBoxes::BrowserPathname, "BrowserPathname"},
    {ConfigBoxes::OpenPrevLogCheck, "OpenPrevLogCheck"},
    {ConfigBoxes::QTHLocationButton, "QTHLocationButton"},
    {ConfigBoxes::IncludeAntarcticaCheckbox, "IncludeAntarcticaCheckbox"},
    {ConfigBoxes::SpotCountryCheck, "SpotCountryCheck"},
    {ConfigBoxes::BoldProgressDataCheck, "BoldProgressDataCheck"},
    {ConfigBoxes::LogFilterButton, "LogFilterButton"},
    {ConfigBoxes::DXAtlasDisplayLabelDetailsCheck, "DXAtlasDisplayLabelDetailsCheck"},
    {ConfigBoxes::DXAtlasDisplayLabelsCheck, "DXAtlasDisplayLabelsCheck"},
    {ConfigBoxes::UpdateGridCheck, "UpdateGridCheck"},
    {ConfigBoxes::MapQuestScroll, "MapQuestScroll"},
    {ConfigBoxes::GoogleZoomScroll, "GoogleZoomScroll"},
    {ConfigBoxes::ProgressFilter, "ProgressFilter"},
    {ConfigBoxes::WorldMapNativeButton, "WorldMapNativeButton"},
    {ConfigBoxes::WorldMapDXAtlasButton, "WorldMapDXAtlasButton"},
    {ConfigBoxes::SpotCheck, "SpotCheck"},
    {ConfigBoxes::ModeCheck, "ModeCheck"},
    {ConfigBoxes::OriginCheck, "OriginCheck"},
    {ConfigBoxes::DXSwatch, "DXSwatch"},
    {ConfigBoxes::BackgroundSwatch, "BackgroundSwatch"},
    {ConfigBoxes::SpecialCall, "SpecialCall"},
    {ConfigBoxes::EntityOverideCombo, "EntityOverideCombo"},
    {ConfigBoxes::TooltipsCheckbox, "TooltipsCheckbox"},
    {ConfigBoxes::DualMonitorCheck, "DualMonitorCheck"},
    {ConfigBoxes::RotorEnableCheckbox, "RotorEnableCheckbox"},
    {ConfigBoxes::RotorPortButton, "RotorPortButton"},
    {ConfigBoxes::RotorPortSpeedButton, "RotorPortSpeedButton"},
    {ConfigBoxes::RotorPortParityButton, "RotorPortParityButton"},
    {ConfigBoxes::RotorPortWordlenButton, "RotorPortWordlenButton"},
    {ConfigBoxes::RotorPortStopbitsButton, "RotorPortStopbitsButton"},
    {ConfigBoxes::RotorModelButton, "RotorModelButton"},
    {ConfigBoxes::RotorOffset, "RotorOffset"},
    {ConfigBoxes::RotorSpeedButton, "RotorSpeedButton"},
    {ConfigBoxes::HygainEndpointCheckbox, "HygainEndpointCheckbox"},
    {ConfigBoxes::HygainOvershootCheckbox, "HygainOvershootCheckbox"},
    {ConfigBoxes::HygainUnstickCheckbox, "HygainUnstickCheckbox"},
    {ConfigBoxes::RotateBand, "RotateBand"},
    {ConfigBoxes::QSOsCheck, "QSOsCheck"},
}};
static_assert(Platform::InHandleOrder(kConfigNames), "one row per handle, in the order of ConfigBoxes::Id");

template <class Id>
QString nameIn(const Names<Id>& names, Id box) {
    // The index is unchecked: box must be a real handle, never IdCount, which is one past the last
    // row.
    return QString::fromLatin1(names[std::size_t(box)].second);
}

}  // namespace

QString MainBoxes::ObjectName(Id box) { return nameIn(kMainNames, box); }
QString ConfigBoxes::ObjectName(Id box) { return nameIn(kConfigNames, box); }
// The element is not checked against the size of the control array.
QString ConfigBoxes::ObjectName(Id box, int element) { return ElementName(ObjectName(box), element); }
QString ConfigBoxes::ElementName(const QString& base, int element) {
    // SpotCheck with element 3 gives "SpotCheck(3)". The base goes in first and the number
    // replaces the marker that is left, so a base must not itself contain a marker such as %1.
    return QStringLiteral("%1(%2)").arg(base).arg(element);
}
