#pragma once
// Designating a position by every road except a callsign or IOTA lookup:
// typed latitude and longitude, grid square, bare bearing, a click on either
// world map, a row of the database editor, a beacon, a map coordinate.
// Each writer ends in the same designate steps: map coordinate, flags, the
// panel's position boxes, headings and distances, the repaint.
//
// Every procedure reports an unexpected failure as "TarvelModule.<name>".
#include "core/Position.h"
#include "platform/Seam.h"

#include <QString>

namespace TarvelModule {

// The last pointer point over the built-in world map, in map units (0..21600
// east from 180 W, 0..10800 south from 90 N), rounded half to even.
void SetEarthMouse(double x, double y);
int16_t EarthMouseX();
int16_t EarthMouseY();

// Designate a typed position: the main window's latitude and longitude
// boxes, or the texts given (a beacon's). Texts that do not read as angles
// of their axis within its range (ReadQthAngle) designate nothing: the position, the panel and
// the boxes stay as they were. SelectLatLong gives back what the operator is
// told (ReadQthAngle's refusal of the first such text), "" once designated; a
// peer's texts are refused before (LatLongRefusal).
QString SelectLatLong();
void ShowLatLong(const QString& latText, const QString& longText);
// The same test alone: "" when both texts read.
QString LatLongRefusal(const QString& latText, const QString& longText);
void SelectGridSquare(const QString& theSquare);
void SelectBearing();
void SelectMouseLocation(bool setFocus);
void AtlasClick(double latitude, double longitude);
void SelectLocation(const MapCoord& theCoord);
void DisplayInfo(const QString& dxccPrefix, const QString& entityName, const QString& regionText, double latitude,
                 double longitude);

// Decimal degrees (north and east positive) as an Angle pair in whole minutes.
Position PositionOfDegrees(double latitude, double longitude);

void ResetIotaStatusBox();
void ResetEarthMouseForTests();

}  // namespace TarvelModule

namespace MainWindow {

// The antenna turns of the SP and LP buttons, in rotator control. The map's
// spot activation and the command server turn it through the same seam;
// the antenna path they set is RotorTab::Seams::setAntPath.
struct PositionSeams {
    Platform::Seam<void(int heading)> moveRotor{"MainWindow.moveRotor"};  // TarvelModule.MoveRotor
    Platform::Seam<void()> stopRotor{"MainWindow.stopRotor"};             // TarvelModule.StopRotor
};
PositionSeams& GetPositionSeams();

}  // namespace MainWindow
