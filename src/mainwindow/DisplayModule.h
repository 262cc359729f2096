#pragma once
// The display module: the main window's side of TarvelModule. It fills and
// blanks the entity panel, keeps the captions and the local time running,
// lays the window out and holds the module state that the world map, the
// entity panel and the rotator rely on.
//
// Every procedure reports an unexpected failure as "TarvelModule.<name>"
// and returns.
#include <QString>
#include <QVariant>
#include <functional>

struct DXCCRecordsets;

namespace TarvelModule {

// Module state set by Initialize; Terminate saves only what Initialize read
// (both in app/Program.h: the steps reach every layer).
struct DisplayState {
    QString interopCaption;
    int solarUpdatePeriod = 120;  // clock ticks between two sun computations
    int solarUpdateCount = 0;
    int pathStep = 5;             // degrees of longitude per drawn path step
    int terminatorStep = 5;
    bool stepsLoaded = false;     // pathStep and terminatorStep came from the settings
    bool kIndexLoaded = false;    // the K box holds the stored value
    bool initialized = false;
    QString currentDXCCID;        // General\CurrentDXCCID as last read or written
    bool currentDXCCIDKnown = false;
};
DisplayState& GetDisplayState();
void ResetDisplayStateForTests();

int GetPathStep();
int GetTerminatorStep();

// A field of the current row by name (Null as an invalid QVariant).
using FieldReader = std::function<QVariant(const QString& field)>;

// Entity display.
void UpdateInfo(DXCCRecordsets& group);
void UpdateInfoFromRows(const FieldReader& entity, const FieldReader& location);
void ClearInfo();
// The callsign box to that text, in the looked-up blue ("" empties it).
void SetCallsignBlue(const QString& text);
void SaveCurrentPrefix(const QString& countryCode);
QString MapFilename();
void CheckLotW();
void ResetLotW();

// Designated position shown in the panel.
void UpdateSelectedPosition();
void UpdatePosition(const QString& grid);

// Captions, clock and layout.
void UpdateCaption();
void UpdateLocalTime(double utc);
void CheckSolarUpdate();
void UpdateSolarPosition();
void AdjustWindowSize();
void SetInteropCaption(const QString& text);
QString GetInteropCaption();
void ErrorLogExists();

// "dd-mmm-yyyy hh:nn:ss" (withSeconds) or "dd-mmm-yyyy hh:nn" of a date value.
QString FormatDateTime(double dateValue, bool withSeconds);
QString FormatTimeOfDay(double dateValue);  // "hh:nn:ss"

}  // namespace TarvelModule
