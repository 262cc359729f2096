/*
 * Keeps the plotted spots and QSOs in a ring of slots shared by this file's functions through one
 * static state. A new entry has its texts, age and position checked first and only then claims a
 * slot, so a refused one costs no older entry. Its time text is parsed once on storing, which lets
 * later age tests work on a number. The filter is read from the configuration's check boxes as a
 * value and compared with the codes in the record. The search for the nearest entry walks the ring
 * from newest to oldest and trusts the Visible flag instead of testing again.
 */
#include "worldmap/SpotTable.h"

#include "core/Angles.h"
#include "core/Common.h"
#include "core/Frequency.h"
#include "core/DXGridModule.h"
#include "core/GreatCircle.h"
#include "core/PlotVocabulary.h"
#include "platform/Bus.h"
#include "platform/RepeatLimiter.h"
#include "platform/Vb.h"
#include "settings/TarvelConfig.h"
#include "worldmap/DXEarth.h"
#include "worldmap/OuterMap.h"
#include "worldmap/PaintPipeline.h"
#include "worldmap/WorldMapLinks.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLineEdit>
#include <QLocale>
#include <QTimeZone>
#include <cmath>

namespace TarvelModule {
namespace {

// Built on first use and kept until the program ends, so references into the slots stay valid;
// their content changes when the ring comes round.
SpotTableState& storage() {
    static SpotTableState s;
    return s;
}

// A check box's state as the filter reads it: 0 clear, 1 ticked, 2 grayed.
template <std::size_t N>
std::array<int8_t, N> checkValues(const std::array<QCheckBox*, N>& boxes) {
    // The index in the array is the code the check stands for. A missing box stays 0 and thus
    // blocks its code.
    std::array<int8_t, N> values{};
    for (std::size_t i = 0; i < N; ++i) {
        if (!boxes[i]) continue;
        switch (boxes[i]->checkState()) {
        case Qt::Checked: values[i] = 1; break;
        case Qt::PartiallyChecked: values[i] = 2; break;
        default: break;
        }
    }
    return values;
}

// A code outside the array reads as 0, so an entry with an unknown code fails the filter.
template <std::size_t N>
int checkValue(const std::array<int8_t, N>& values, int code) {
    return code < 0 || code >= int(N) ? 0 : values[std::size_t(code)];
}

// The filter check of a band code: bands 12..16 (below 160m, 60m, 4m, 70cm,
// above 70cm) have no check of their own and go with "?".
int bandFilterBox(int band) { return band >= 12 && band <= 16 ? 0 : band; }

// Rounding to seconds comes first: a date value meant as 12:01:00 can lie a hair below it as a
// double, and flooring alone would put it in minute 12:00.
int64_t wholeMinutes(double dateValue) {
    const double seconds = std::nearbyint(dateValue * 86400.0);
    return int64_t(std::floor(seconds / 60.0));
}

// A closed map shows no spots (and is not made again to ask).
bool plotsSpots() {
    const DXEarth* map = DXEarth::Find();
    return map && map->PlotKind[0] && map->PlotKind[0]->isChecked();
}

// Fills a slot that may still hold an older entry, so SpotDate is set to 0 when the time does not
// read; otherwise the old date would remain. Visible and OtherCoord are not touched here.
void writeSlot(SpotRecord& r, int16_t kind, const Position& dx, const SpotValues& v) {
    r.InUse = true;
    r.Kind = kind;
    r.DXCoord = GetCoordinates(dx);
    r.BandIndex = v.BandIndex;
    r.ModeIndex = v.ModeIndex;
    r.OriginIndex = v.OriginIndex;
    r.SysTime = v.SysTime;
    r.Persistent = v.Persistent;
    r.SpotCall = v.SpotCall;
    r.Frequency = v.Frequency;
    r.SpotTime = v.SpotTime;
    r.Dated = ParseSpotTime(v.SpotTime, r.SpotDate);
    if (!r.Dated) r.SpotDate = 0;
    r.LocationName = v.LocationName;
    r.ExtraText = v.ExtraText;
    r.DXCCPrefix = v.DXCCPrefix;
    r.Grid = v.Grid;
    r.QSXFrequency = v.QSXFrequency;
    r.ShortPathBearing = ShortPath(dx);
}

// A point that cannot be drawn where it belongs is not stored at all: it
// would otherwise show at the map's centre or edge.
bool plottable(const Position& p, const SpotValues& v, const QString& procedure) {
    // An empty grid is accepted, since the position alone places the disk; a grid that is given
    // must be a real square.
    if (PositionOnMap(p) && (v.Grid.isEmpty() || DXGridModule::IsGridSquare(v.Grid))) return true;
    Common::DebugLog(Platform::Bus::Printable(
        QStringLiteral("TarvelModule.%1: %2 not plotted, no valid position (grid \"%3\")").arg(procedure, v.SpotCall, v.Grid),
        400));
    return false;
}

// A text a peer sent that the spot cannot carry: the spot is left out and
// the error log says why, with the text made printable.
bool textsRead(const SpotValues& v, bool timeRequired, const QString& procedure) {
    // The checks form one chain, so a spot with several bad texts is reported for the first:
    // frequency, then split, then time. An empty time is a fault only when timeRequired is set.
    QString problem, what;
    double when = 0;
    if (!FrequencyReads(v.Frequency)) {
        what = QStringLiteral("frequency");
        problem = QStringLiteral("frequency ") + NotAFrequency(v.Frequency);
    } else if (!FrequencyReads(v.QSXFrequency, true)) {
        what = QStringLiteral("split frequency");
        problem = QStringLiteral("split frequency ") + NotAFrequency(v.QSXFrequency);
    } else if ((timeRequired || !v.SpotTime.isEmpty()) && !ParseSpotTime(v.SpotTime, when)) {
        what = QStringLiteral("time");
        problem = QStringLiteral("time \"%1\" is not a date and time").arg(v.SpotTime);
    }
    if (problem.isEmpty()) return true;
    // The first text names just the procedure and the kind of fault, the second the spot itself,
    // so spots with the same fault share the first text.
    Platform::PeerInputLimiter().Log(
        QStringLiteral("TarvelModule.%1: spots left out for a bad %2").arg(procedure, what),
        Platform::Bus::Printable(QStringLiteral("TarvelModule.%1: %2 left out, %3").arg(procedure, v.SpotCall, problem), 400),
        Common::ErrorLog);
    return false;
}

// With plots still queued the repaint is left to the display timer; otherwise it is done at once.
void repaintSoon() {
    if (WorldMap::GetLinks().plotQueuedCount() > 0) WorldMap::StartSpotDisplayTimer();
    else RefreshEarthMap();
}

}  // namespace

SpotTableState& SpotTable() { return storage(); }

// Resets the flags as well as the ring's ends; the other fields keep their content, which InUse
// false marks as void.
void InitializeSpotTable() {
    SpotTableState& t = storage();
    for (SpotRecord& r : t.slots) {
        r.InUse = false;
        r.Visible = false;
    }
    t.First = t.Last = -1;
}

// Moves Last on by one and pushes First ahead when the ring is full. With First 1 and Last 512 the
// next entry takes slot 1 and First becomes 2; the one after takes slot 2 and First becomes 3. The
// caller must fill the returned slot, since the ring counts it from now on.
int16_t NextSpotSlot() {
    SpotTableState& t = storage();
    if (t.First == -1) {
        t.First = t.Last = 1;
        return 1;
    }
    // Either a single entry or a ring that has wrapped. First equals the new Last only when
    // wrapped, and then the oldest entry gives way; with First 512 it moves on to 1.
    if (t.First >= t.Last) {
        t.Last = int16_t(t.Last + 1);
        if (t.Last == t.First) t.First = t.First == kSpotSlots ? 1 : int16_t(t.First + 1);
        return t.Last;
    }
    // The first wrap: Last returns to slot 1, which still belongs to the oldest entry while First
    // is 1.
    if (t.Last >= kSpotSlots) {
        t.Last = 1;
        if (t.First == 1) t.First = 2;
        return 1;
    }
    t.Last = int16_t(t.Last + 1);
    return t.Last;
}

// Degrees and minutes are magnitudes here, so negative ones are refused. 90 degrees 0 minutes
// passes as a latitude, 90 degrees 1 minute does not, and 10 degrees 75 minutes fails although its
// sum would lie on the map.
bool PositionOnMap(const Position& p) {
    auto degrees = [](const Angle& a) { return a.Degrees + a.Minutes / 60.0 + a.Seconds / 3600.0; };
    const Angle& la = p.Latitude;
    const Angle& lo = p.Longitude;
    if (la.Degrees < 0 || la.Minutes < 0 || lo.Degrees < 0 || lo.Minutes < 0) return false;
    if (la.Minutes >= 60 || lo.Minutes >= 60) return false;
    return degrees(la) <= 90 && degrees(lo) <= 180;
}

// The fixed forms are tried with English month names before the system's own, so 3/4/2024 is 4
// March even on a day-first system. A text like 25/12/2024 fits none of them and is left to the
// system's formats. On failure dateValue is not changed.
bool ParseSpotTime(const QString& text, double& dateValue) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    static const char* const kForms[] = {
        "yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm", "yyyy-MM-ddThh:mm:ss", "yyyy-MM-ddThh:mm:ssZ",
        "yyyy-MM-ddThh:mm",    "yyyy-MM-dd",       "dd-MMM-yyyy hh:mm:ss", "dd-MMM-yyyy hh:mm",
        "d-MMM-yyyy hh:mm",    "M/d/yyyy h:mm:ss AP", "M/d/yyyy h:mm AP", "M/d/yyyy H:mm:ss",
        "M/d/yyyy H:mm",       "M/d/yyyy",
    };
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    for (const char* form : kForms) {
        QDateTime dt = english.toDateTime(t, QString::fromLatin1(form));
        if (dt.isValid()) {
            // The clock reading is kept and merely labelled UTC; converting from local time
            // instead would shift the spot's age by the zone's offset.
            dt = QDateTime(dt.date(), dt.time(), QTimeZone::utc());
            dateValue = Platform::Vb::DateValue(dt);
            return true;
        }
    }
    for (QLocale::FormatType f : {QLocale::ShortFormat, QLocale::LongFormat}) {
        QDateTime dt = QLocale::system().toDateTime(t, f);
        if (dt.isValid()) {
            dt = QDateTime(dt.date(), dt.time(), QTimeZone::utc());
            dateValue = Platform::Vb::DateValue(dt);
            return true;
        }
    }
    return false;
}

// Raises on an unreadable time, so AddSpot lets textsRead refuse such a spot first.
bool SpotExpired(const QString& spotTime, double lifetimeHours, double now) {
    double when = 0;
    if (!ParseSpotTime(spotTime, when)) Common::Raise(Common::kTypeMismatch);
    return SpotDateExpired(when, lifetimeHours, now);
}

// Compares whole minutes, and the limit itself is not yet expired. With a lifetime of 1 hour, a
// spot of 12:00:59 is kept at 13:00:59 (age 60) and expires at 13:01:00 (age 61).
bool SpotDateExpired(double spotDate, double lifetimeHours, double now) {
    const int64_t age = wholeMinutes(now) - wholeMinutes(spotDate);
    return double(age) > lifetimeHours * 60;
}

double SpotLifetime() {
    return Common::Guard(
        QStringLiteral("TarvelModule.SpotLifetime"),
        [] {
            const TarvelConfig* config = TarvelConfig::Find();
            if (!config || !config->SpotLifetime) return 1.0;
            const QString text = config->SpotLifetime->text();
            // As the box reads it: a text that is no number, or a negative
            // one (the box refuses both when left), keeps the default hour.
            const double v = Platform::Vb::ReadTypedNumber(text).value.value_or(text.trimmed().isEmpty() ? 0.0 : 1.0);
            return std::isfinite(v) && v >= 0 ? v : 1.0;
        },
        1.0);
}

SpotFilter ReadSpotFilter() {
    SpotFilter f;
    const TarvelConfig* c = TarvelConfig::Find();
    if (!c) return f;
    // The three asserts tie the filter's arrays to the configuration's boxes: adding a box without
    // widening the array stops the build.
    static_assert(std::tuple_size_v<decltype(f.band)> == std::tuple_size_v<decltype(c->SpotCheck)>);
    static_assert(std::tuple_size_v<decltype(f.mode)> == std::tuple_size_v<decltype(c->ModeCheck)>);
    static_assert(std::tuple_size_v<decltype(f.origin)> == std::tuple_size_v<decltype(c->OriginCheck)>);
    f.passAll = false;
    f.band = checkValues(c->SpotCheck);
    f.mode = checkValues(c->ModeCheck);
    f.origin = checkValues(c->OriginCheck);
    return f;
}

bool SpotIsOK(int slot) { return SpotIsOK(slot, ReadSpotFilter()); }

bool SpotIsOK(int slot, const SpotFilter& filter) {
    return Common::Guard(QStringLiteral("TarvelModule.SpotIsOK"), [&] {
        if (slot < 1 || slot > kSpotSlots) return false;
        const SpotRecord& r = storage().slots[std::size_t(slot)];
        if (!r.InUse) return false;
        if (filter.passAll) return true;
        // All three checks must be non-zero, so a grayed box lets its code through just as a
        // ticked one does.
        return checkValue(filter.band, bandFilterBox(r.BandIndex)) != 0 && checkValue(filter.mode, r.ModeIndex) != 0 &&
               checkValue(filter.origin, r.OriginIndex) != 0;
    });
}

void AddSpot(const Position& dx, const SpotValues& v) {
    Common::GuardVoid(QStringLiteral("TarvelModule.AddSpot"), [&] {
        if (Common::DebugEnabled()) {
            Common::DebugLog(QStringLiteral("TarvelModule.AddSpot, time = %1Z, SpotCall = %2, SpotTime = %3, SysTime =%4")
                                 .arg(Platform::Vb::FormatDate(UTC::CurrentTime(), QStringLiteral("hh:nn:ss")),
                                      Platform::Bus::Printable(v.SpotCall), Platform::Bus::Printable(v.SpotTime),
                                      Platform::Vb::FormatDate(v.SysTime, QStringLiteral("dd-mmm-yyyy hh:nn:ss"))));
        }
        // A persistent spot may lack a time, but a time it does carry must read.
        if (!textsRead(v, !v.Persistent, QStringLiteral("AddSpot"))) return;
        const double lifetime = SpotLifetime();
        if (!v.Persistent && SpotExpired(v.SpotTime, lifetime, UTC::CurrentTime())) return;
        if (!plottable(dx, v, QStringLiteral("AddSpot"))) return;
        const int16_t slot = NextSpotSlot();
        SpotRecord& r = storage().slots[std::size_t(slot)];
        const bool overwrote = r.InUse;
        writeSlot(r, 1, dx, v);
        // SpotIsOK looks at the slot's record, so this has to follow writeSlot.
        r.Visible = SpotIsOK(slot);
        if (!r.Visible || !plotsSpots()) return;
        if (overwrote) {
            repaintSoon();  // the old disk must go
            return;
        }
        // A fresh slot hides no older disk, so drawing the one new disk is enough and a full
        // repaint is spared.
        DrawSpotNow(r.DXCoord, Paint().DXColor);
        if (DXAtlasModule::Enabled()) WorldMap::StartDXAtlasTimer();
    });
}

void AddContact(const Position& dx, const Position& other, const SpotValues& v) {
    Common::GuardVoid(QStringLiteral("TarvelModule.AddContact"), [&] {
        // A QSO is kept whatever its time: only its frequencies must read.
        SpotValues frequencies = v;
        // The time is emptied in a copy for the check only; the record below gets the text as
        // received.
        frequencies.SpotTime.clear();
        if (!textsRead(frequencies, false, QStringLiteral("AddContact"))) return;
        if (!plottable(dx, v, QStringLiteral("AddContact")) || !PositionOnMap(other)) return;
        const int16_t slot = NextSpotSlot();
        SpotRecord& r = storage().slots[std::size_t(slot)];
        writeSlot(r, 2, dx, v);
        // Overrides what the caller passed: a QSO is not stored as persistent.
        r.Persistent = false;
        r.OtherCoord = GetCoordinates(other);
        repaintSoon();
    });
}

// Only the ends are reset. The records keep InUse, so a visible spot that refills such a slot
// makes AddSpot repaint instead of drawing a single disk.
void ClearSpotTable() {
    Common::GuardVoid(QStringLiteral("TarvelModule.ClearSpotTable"), [] {
        storage().First = storage().Last = -1;
        RefreshEarthMap();
    });
}

int32_t Distance(const MapCoord& a, const MapCoord& b) {
    const int16_t dx = int16_t(a.Xoffset - b.Xoffset);
    const int16_t dy = int16_t(a.Yoffset - b.Yoffset);
    return int32_t(std::nearbyint(std::sqrt(double(dx) * dx + double(dy) * dy)));
}

SpotRecord GetClosestVisibleSpot(const MapCoord& point) {
    return Common::Guard(QStringLiteral("TarvelModule.GetClosestVisibleSpot"), [&] {
        const SpotTableState& t = storage();
        if (t.First == -1) return SpotRecord{};
        int best = -1;
        int32_t minimum = 43200;
        int slot = t.Last;
        // The count bounds the walk to one round even if First were not met.
        for (int visited = 0; visited < kSpotSlots; ++visited) {
            const SpotRecord& r = t.slots[std::size_t(slot)];
            if (r.InUse && r.Visible) {
                const int32_t d = Distance(point, r.DXCoord);
                // Strictly less keeps the entry met first, which on equal distances is the newer
                // one.
                if (d < minimum) {
                    minimum = d;
                    best = slot;
                }
            }
            if (slot == t.First) break;
            // Going back from slot 1 leads to 512, as index 0 holds no entry.
            slot = slot == 1 ? kSpotSlots : slot - 1;
        }
        if (best < 0 || minimum > 500) return SpotRecord{};
        return t.slots[std::size_t(best)];
    });
}

// These narrow the vocabulary's codes to the 16-bit fields of the records.
int16_t GetBandIndex(const QString& text) { return int16_t(PlotVocabulary::BandIndex(text)); }
int16_t GetModeIndex(const QString& text) { return int16_t(PlotVocabulary::ModeIndex(text)); }
int16_t GetOriginIndex(const QString& text) { return int16_t(PlotVocabulary::OriginIndex(text)); }
QString GetModeString(int code) { return PlotVocabulary::ModeString(code); }

}  // namespace TarvelModule
