#pragma once
// The operator's own station (QTH) and the designated position.
//
// The QTH lives in section "QTH" of the settings: LatDeg, LatMin, LatSign,
// LonDeg, LonMin, LonSign as decimal texts, 1000 in both degree keys meaning
// "no QTH stored". The positions themselves are TarvelModule state
// (GeodesyState.h); this file holds what reads, repairs and writes them.
#include "core/Position.h"

#include <QString>
#include <cstdint>

namespace TarvelModule {

Position GetQthPosition();
// Sets the QTH with its map coordinate and longitude in degrees.
void SetQthPosition(const Position& pos);
// One axis only; the map coordinate follows with the next SetQthPosition.
void UpdateQTHLatitude(const Angle& a);
void UpdateQTHLongitude(const Angle& a);
// The designated position and the QTH trade places (nothing is saved); a
// message box when nothing is designated.
void DesignateQth();

Position GetCurrentPosition();
bool IsCurrentLocationSelected();
void NoSelectedLocation();
// Empties TarvelMain.SelectedLatitude and SelectedLongitude.
void NoSelectedPosition();
void SetCurrentBearingSelected();
void SetQTHLocation(int16_t area);
int16_t GetQTHLocation();

}  // namespace TarvelModule

namespace DXQTHModule {

// Reads, repairs and applies the stored QTH. True when done (also when no
// QTH is stored); false after a stored value that is not a 16-bit whole
// number, which is reported and changes nothing.
bool LoadQTHData();
// Writes all six keys in one write of the settings file; a failed write is
// reported (error 75) and the file keeps the previous QTH whole.
void SaveQTHData();
// Rewrites TarvelConfig.Latitude and Longitude from the QTH (their change
// handling runs) with the guard set, and recomputes the QTH grid square.
void UpdateQTHDialog();
// Re-applies the QTH after an edit of the QTH boxes; ignored while the boxes
// are being rewritten.
void UpdateQTHPosition();
QString GetQTHGrid();
bool QTHSpecified();
void SetQTHSpecified(bool flag);

struct State {
    bool QTHSpecified = false;
    QString QTHGrid;
    bool UpdatingQTHDialog = false;
};
State& GetState();
void ResetForTests();

}  // namespace DXQTHModule
