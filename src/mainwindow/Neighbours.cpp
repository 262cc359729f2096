/*
 * Forwards the main window's calls to the modules that do the work: geodesy state and great
 * circles, grid squares, the QTH, locale and shared window helpers. It keeps no state and adds no
 * checks or error guard, so arguments, results and failures pass straight through. The designated
 * position, its map coordinate and the two selection flags live in TarvelModule, so a change made
 * here is seen by the code there as well.
 */
#include "mainwindow/Neighbours.h"

#include "core/Angles.h"
#include "core/CommonWindows.h"
#include "core/DXGridModule.h"
#include "core/DXQTHModule.h"
#include "core/GeodesyState.h"
#include "core/GreatCircle.h"
#include "core/LocaleInfo.h"
#include "core/MagneticPole.h"
#include "core/SolarPositionModule.h"

#include <QComboBox>
#include <QWidget>

namespace Neighbours {

// A reference to the shared object, not a copy. Writing it leaves CurrentCoord alone, so a caller
// that moves the position must also store GetCoordinates of it there.
Position& CurrentPosition() { return TarvelModule::CurrentPosition(); }
MapCoord& CurrentCoord() { return TarvelModule::CurrentCoord(); }
// The TarvelModule accessor returns a reference, so this assignment sets the shared flag itself.
void SetCurrentLocationSelected(bool selected) { TarvelModule::CurrentLocationSelected() = selected; }
void SetCurrentBearingSelected(bool selected) { TarvelModule::CurrentBearingSelected() = selected; }
bool CurrentLocationSelected() { return TarvelModule::CurrentLocationSelected(); }
bool CurrentBearingSelected() { return TarvelModule::CurrentBearingSelected(); }
// Returned by value, so changing the result does not move the QTH.
Position QTHPosition() { return TarvelModule::QTHPosition(); }
bool QTHSpecified() { return DXQTHModule::QTHSpecified(); }
QString QTHGrid() { return DXQTHModule::GetQTHGrid(); }

QString LatitudeString(const Position& p) { return TarvelModule::LatitudeString(p); }
QString LongitudeString(const Position& p) { return TarvelModule::LongitudeString(p); }
MapCoord GetCoordinates(const Position& p) { return TarvelModule::GetCoordinates(p); }
QString GridSquare(const Position& p) { return DXGridModule::GetGridSquare(p); }
void GridLocation(const QString& square, Position& p) { DXGridModule::GetGridLocation(square, p); }
void ComputeVector() { TarvelModule::ComputeVector(); }
void SetDistanceKind(bool shortPath) { TarvelModule::SetDistanceKind(shortPath); }
void NoSelectedPosition() { TarvelModule::NoSelectedPosition(); }

void ComputeSolarPosition(double utc) { TarvelModule::ComputeSolarPosition(utc); }
// SolarTime hands over its number without looking at this flag, so ask here first.
bool SolarTimeValid() { return TarvelModule::Geodesy().SolarTimeValid; }
double SolarTime() { return TarvelModule::Geodesy().SolarTime; }
void SetMagneticPolePosition() { TarvelModule::SetMagneticPolePosition(); }

void LocaleInitialize() { LocaleInfo::Initialize(); }
int ReasonableLeft(int twips) { return Common::ReasonableLeft(twips); }
int ReasonableTop(int twips) { return Common::ReasonableTop(twips); }
void SaveWindowPosition(QWidget* window) { Common::SaveWindowPosition(window); }
bool InitializeTooltips() { return Common::InitializeTooltips(); }
bool SetCombo(QComboBox* list, const QString& item) { return Common::SetCombo(list, item); }
void MakeTopMost(QWidget* window) { Common::MakeTopMostZOrder(window); }
void InvokeHelp(const QString& page) { Common::InvokeHelp(page); }

}  // namespace Neighbours
