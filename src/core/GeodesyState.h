#pragma once
// The geodesy state of TarvelModule (angle parsing, QTH, designated
// position, sun, magnetic pole) in one struct, and the calls it makes into
// windows of later subsystems.
//
// Sign convention of every Angle here: -1 north and west, +1 south and
// east, 0 in a zero angle (behaves as +1).
#include "core/WindowBoxes.h"
#include "core/Position.h"

#include <QString>
#include <array>
#include <cstdint>
#include "platform/Seam.h"

namespace TarvelModule {

struct GeodesyState {
    bool AngleError = false;  // the last ParseAngle failed

    Position QTHPosition;
    MapCoord QTHCoord;
    double QTHLongitudeDegrees = 0;  // east positive
    int16_t QTHLocation = 0;         // an OriginIndex, 0 unknown

    Position CurrentPosition;        // the designated position
    MapCoord CurrentCoord;
    bool CurrentLocationSelected = false;
    bool CurrentBearingSelected = false;

    Position SunPosition;            // the subsolar point
    MapCoord SunCoord;
    double SolarDeclination = 0;     // degrees, north negative
    double SolarLongitude = 0;       // degrees east, within -180..180
    double SolarTime = 0;            // date value (days since 1899-12-30), UTC
    bool SolarTimeValid = false;

    Position MagneticPolePosition;
    std::array<int16_t, 13> DaysPerMonth{0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};  // [1..12]
};

GeodesyState& Geodesy();
void ResetGeodesyForTests();

// Controls of windows built by later subsystems, by handle (WindowBoxes.h).
// The wiring (src/app/wiring/) fills them at start-up; empty, reads give ""
// and the unit reads as kilometres.
struct GeodesyHooks {
    // TarvelMain: text of a box or caption of a label; its tooltip; visibility.
    Platform::Seam<void(MainBoxes::Id box, const QString& text)> setMainText{"TarvelModule.setMainText"};
    Platform::Seam<QString(MainBoxes::Id box)> mainText{"TarvelModule.mainText"};
    Platform::Seam<void(MainBoxes::Id box, const QString& tip)> setMainToolTip{"TarvelModule.setMainToolTip"};
    Platform::Seam<void(MainBoxes::Id box, bool visible)> setMainVisible{"TarvelModule.setMainVisible"};
    // TarvelConfig: text of a box, caption of a label or frame. Writing a box
    // runs its change handling there. Reading gives the fallback while the
    // window does not exist.
    Platform::Seam<void(ConfigBoxes::Id box, const QString& text)> setConfigText{"TarvelModule.setConfigText"};
    Platform::Seam<QString(ConfigBoxes::Id box, const QString& fallback)> configText{"TarvelModule.configText"};
    // Item 0 ("Miles") of TarvelConfig.DistanceUnitsButton is selected.
    Platform::Seam<bool()> distanceInMiles{"TarvelModule.distanceInMiles"};
    // TarvelModule.SelectLocation, UpdateCaption (main window).
    Platform::Seam<void(const MapCoord& coord)> selectLocation{"TarvelModule.selectLocation"};
    Platform::Seam<void()> updateCaption{"TarvelModule.updateCaption"};
    // TarvelModule.RefreshEarthMap (world map).
    Platform::Seam<void()> refreshEarthMap{"TarvelModule.refreshEarthMap"};
};
GeodesyHooks& GetGeodesyHooks();

// The state by the names the rest of the program uses.
Position& QTHPosition();
MapCoord& QTHCoord();
double& QTHLongitudeDegrees();
Position& CurrentPosition();
MapCoord& CurrentCoord();
bool& CurrentLocationSelected();
bool& CurrentBearingSelected();
int16_t& QTHLocation();
Position& SunPosition();
MapCoord& SunCoord();
double& SolarTime();
bool& SolarTimeValid();
Position& MagneticPolePosition();

}  // namespace TarvelModule
