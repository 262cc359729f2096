#pragma once
// What the main window uses of the shared services, the geodesy and the
// configuration window, in one place: the window's code calls these, and
// this file alone knows where each one lives.
#include "core/Position.h"

#include <QString>

class QComboBox;
class QWidget;

namespace Neighbours {

// Designated position and QTH.
Position& CurrentPosition();
MapCoord& CurrentCoord();
void SetCurrentLocationSelected(bool selected);
void SetCurrentBearingSelected(bool selected);
bool CurrentLocationSelected();
bool CurrentBearingSelected();
Position QTHPosition();
bool QTHSpecified();
QString QTHGrid();

// Angles, grid squares and great circles.
QString LatitudeString(const Position& p);
QString LongitudeString(const Position& p);
MapCoord GetCoordinates(const Position& p);
QString GridSquare(const Position& p);
// Leaves p unchanged when the text is no grid square.
void GridLocation(const QString& square, Position& p);
void ComputeVector();
void SetDistanceKind(bool shortPath);
void NoSelectedPosition();

// Sun and magnetic pole.
void ComputeSolarPosition(double utc);
bool SolarTimeValid();
double SolarTime();
void SetMagneticPolePosition();

// Shared services.
void LocaleInitialize();
int ReasonableLeft(int twips);
int ReasonableTop(int twips);
void SaveWindowPosition(QWidget* window);
bool InitializeTooltips();
bool SetCombo(QComboBox* list, const QString& item);
void MakeTopMost(QWidget* window);
void InvokeHelp(const QString& page);

}  // namespace Neighbours
