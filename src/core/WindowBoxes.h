#pragma once
// The boxes and labels of the windows built above core that core reads and
// writes through its seams (and the world map through WorldMap::MainText),
// and the configuration window's controls the settings table ties to keys,
// by handle: a misspelt handle stops the build. WindowBoxes.cpp has one
// table per window giving each box its objectName there.
#include <QString>

#include <cstdint>

// The main window's.
namespace MainBoxes {

enum class Id : uint8_t {
    // The designated position and the path to it.
    SelectedLatitude, SelectedLongitude, ShortPath, Longpath, Distance, LPDistance, DistanceLabel,
    LPDistanceLabel,
    // The geomagnetic figures.
    K, MaxLat,
    IdCount  // not a box
};
using enum Id;

QString ObjectName(Id box);

}  // namespace MainBoxes

// The configuration window's.
namespace ConfigBoxes {

// A control array (option buttons, a run of check boxes) has one handle,
// its base name; element n is "<base>(n)".
enum class Id : uint8_t {
    // The station's position and the magnetic pole's (General tab).
    Latitude, Longitude, MagPoleLatitude, MagPoleLongitude,
    // The subsolar point's frame (World Map tab), its offset from the QTH (Rotator Control tab).
    SolarFrame, SolarOffset,
    // The controls of the settings table's keys, in its order; the window
    // reads and writes them itself, core never by text.
    LogDebugInfo, SpotLifetime, XcvrSplitCheck, RTTYMode, CWMode, SSBviaFDCheck, FMviaFDCheck, AMviaFDCheck,
    DistanceUnitsButton, DXSpotDiameter, LoggedQSODiameter, LoggedEntityDiameter, QSOLineWidth,
    OriginSpotDiameter, BrowserPathname, OpenPrevLogCheck, QTHLocationButton, IncludeAntarcticaCheckbox,
    SpotCountryCheck, BoldProgressDataCheck, LogFilterButton, DXAtlasDisplayLabelDetailsCheck,
    DXAtlasDisplayLabelsCheck, UpdateGridCheck, MapQuestScroll, GoogleZoomScroll, ProgressFilter,
    WorldMapNativeButton, WorldMapDXAtlasButton,
    SpotCheck, ModeCheck, OriginCheck,
    DXSwatch, BackgroundSwatch,
    SpecialCall, EntityOverideCombo,
    TooltipsCheckbox, DualMonitorCheck,
    RotorEnableCheckbox, RotorPortButton, RotorPortSpeedButton, RotorPortParityButton, RotorPortWordlenButton,
    RotorPortStopbitsButton, RotorModelButton, RotorOffset, RotorSpeedButton, HygainEndpointCheckbox,
    HygainOvershootCheckbox, HygainUnstickCheckbox, RotateBand,
    QSOsCheck,
    IdCount  // not a box
};
using enum Id;

// The boxes core reads and writes the text of come first.
inline constexpr int kTextBoxCount = int(Id::SolarOffset) + 1;

QString ObjectName(Id box);
// Element n of a control array; ElementName of any array, handle or not.
QString ObjectName(Id box, int element);
QString ElementName(const QString& base, int element);

}  // namespace ConfigBoxes
