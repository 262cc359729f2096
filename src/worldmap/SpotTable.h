#pragma once
// The table of plotted spots and two-ended QSOs: a ring of 512 slots in which
// a new entry overwrites the oldest once the ring is full, the band, mode and
// origin codes of its entries, the filter and age tests, and the search for
// the visible entry nearest a map point.
//
// Slots are numbered 1..512 (index 0 exists and is never used). First is the
// slot of the oldest entry, Last of the newest; both are -1 when empty.
#include "core/Position.h"

#include <QString>
#include <array>
#include <cstdint>

namespace TarvelModule {

struct SpotRecord {
    bool InUse = false;
    bool Visible = false;      // passed the age and filter tests when last tested
    int16_t Kind = 0;          // 1 spot, 2 two-ended QSO
    MapCoord DXCoord;
    MapCoord OtherCoord;       // Kind 2 only
    int16_t BandIndex = 0;
    int16_t ModeIndex = 0;
    int16_t OriginIndex = 0;
    double SysTime = 0;        // date value given by the caller
    bool Persistent = false;   // never expires
    QString SpotCall;
    QString Frequency;         // kHz as received
    QString SpotTime;          // date-time text as received
    double SpotDate = 0;       // SpotTime read once, when stored (date value)
    bool Dated = false;        // SpotTime read as a date and time
    QString LocationName;
    QString ExtraText;
    QString DXCCPrefix;
    QString Grid;
    int16_t ShortPathBearing = 0;
    QString QSXFrequency;      // kHz; "" or 0 for none
};

constexpr int kSpotSlots = 512;

struct SpotTableState {
    std::array<SpotRecord, kSpotSlots + 1> slots;  // [1..512]
    int16_t First = -1;
    int16_t Last = -1;
};
SpotTableState& SpotTable();
// Start-up state: every slot unused and invisible, the ring empty.
void InitializeSpotTable();

// The values of one entry, in the order the adders take them.
struct SpotValues {
    int16_t BandIndex = 0;
    int16_t ModeIndex = 0;
    int16_t OriginIndex = 0;
    double SysTime = 0;
    bool Persistent = false;
    QString SpotCall, Frequency, SpotTime, LocationName, ExtraText, DXCCPrefix, Grid, QSXFrequency;
};

// A spot at the DX position. Dropped when it is older than the configured
// lifetime (unless persistent), when its position lies off the map or when it
// names a grid square that is not one; dropped with an error-log line when
// its frequency or split is not a number or its time not a date and time
// (a persistent spot may have no time). Draws its disk, or repaints when it
// overwrote an entry.
void AddSpot(const Position& dx, const SpotValues& values);
// A two-ended QSO; kept whatever its age, time text and filters, then
// repainted; dropped with an error-log line when a frequency is not a number.
void AddContact(const Position& dx, const Position& other, const SpotValues& values);
// Empties the ring (records stay as they are) and refreshes the map.
void ClearSpotTable();

// The slot the next entry goes to, moving First and Last.
int16_t NextSpotSlot();

// Filter test of a slot 1..512: its band, mode and origin checks are all set.
// Bands 12..16, known only from a frequency, use the check of code 0.
bool SpotIsOK(int slot);
// The filter checks as a value, read once for a paint: 0 clear, 1 ticked,
// 2 grayed per code; `passAll` when there is no configuration window.
struct SpotFilter {
    bool passAll = true;
    std::array<int8_t, 12> band{};
    std::array<int8_t, 33> mode{};
    std::array<int8_t, 9> origin{};
};
SpotFilter ReadSpotFilter();
// The filter test against checks already read.
bool SpotIsOK(int slot, const SpotFilter& filter);
// Age test of a spot time against now (date values), lifetime in hours:
// true when the spot is older than lifetime x 60 whole minutes. Throws
// Common::Error(13) when the text is not a date and time.
bool SpotExpired(const QString& spotTime, double lifetimeHours, double now);
// The same test on a time already read.
bool SpotDateExpired(double spotDate, double lifetimeHours, double now);
// A date-time text as the spots carry it, to a date value; false when it is
// none of the forms below.
bool ParseSpotTime(const QString& text, double& dateValue);
// The configured spot lifetime in hours (1 when it cannot be read).
double SpotLifetime();

// The visible entry nearest the point within 500 map units, newest first on
// ties; a record with InUse false when there is none.
SpotRecord GetClosestVisibleSpot(const MapCoord& point);
// Flat distance in map units, rounded half to even; no wrap at 180 degrees.
int32_t Distance(const MapCoord& a, const MapCoord& b);

int16_t GetBandIndex(const QString& text);
int16_t GetModeIndex(const QString& text);
int16_t GetOriginIndex(const QString& text);
QString GetModeString(int code);

// True when the position lies on the map (|lat| <= 90, |lon| <= 180,
// minutes below 60).
bool PositionOnMap(const Position& p);

}  // namespace TarvelModule
