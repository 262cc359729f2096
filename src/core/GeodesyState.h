#pragma once
// The geodesy state of TarvelModule (angle parsing, QTH, designated
// position, sun, magnetic pole) in one struct, and the calls it makes into
// windows of later subsystems.
//
// Sign convention of every Angle here: -1 north and west, +1 south and
// east, 0 in a zero angle (behaves as +1).
#include "core/Position.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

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

// Controls of windows built by later subsystems, by objectName. Each field is
// set at start-up by the window's owner and does nothing until then (reads
// give "" and the unit reads as kilometres), so this module runs alone.
struct GeodesyHooks {
    // TarvelMain: text of a box or caption of a label; its tooltip; visibility.
    std::function<void(const QString& control, const QString& text)> setMainText;
    std::function<QString(const QString& control)> mainText;
    std::function<void(const QString& control, const QString& tip)> setMainToolTip;
    std::function<void(const QString& control, bool visible)> setMainVisible;
    // TarvelConfig: text of a box, caption of a label or frame. Writing a box
    // runs its change handling there.
    std::function<void(const QString& control, const QString& text)> setConfigText;
    std::function<QString(const QString& control)> configText;
    // Item 0 ("Miles") of TarvelConfig.DistanceUnitsButton is selected.
    std::function<bool()> distanceInMiles;
    // TarvelModule.SelectLocation, UpdateCaption (main window).
    std::function<void(const MapCoord& coord)> selectLocation;
    std::function<void()> updateCaption;
    // TarvelModule.RefreshEarthMap (world map).
    std::function<void()> refreshEarthMap;
};
GeodesyHooks& GetGeodesyHooks();

// Safe callers of the hooks.
namespace Seam {
void SetMainText(const QString& control, const QString& text);
QString MainText(const QString& control);
void SetMainToolTip(const QString& control, const QString& tip);
void SetMainVisible(const QString& control, bool visible);
void SetConfigText(const QString& control, const QString& text);
QString ConfigText(const QString& control, const QString& fallback);
bool DistanceInMiles();
void SelectLocation(const MapCoord& coord);
void UpdateCaption();
void RefreshEarthMap();
}  // namespace Seam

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
