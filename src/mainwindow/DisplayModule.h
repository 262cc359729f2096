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

// The entity the panel was last filled with, as the database rows gave it:
// the boxes can change after the fill (a blanking leaves the zones, the
// operator types a code, a beacon or a callbook reply writes zones). Every
// fill and blanking counts in serial; shown is false from a blanking, or from
// the start of a fill until the fill has written the entity's boxes.
struct ShownEntity {
    quint64 serial = 0;
    bool shown = false;
    QString dxccPrefix, dxccID, continent, cq, itu, iota;
};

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
    ShownEntity shownEntity;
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
const ShownEntity& LastShownEntity();
// The panel no longer shows a looked-up entity (a peer's beacon filled it).
void ForgetShownEntity();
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
