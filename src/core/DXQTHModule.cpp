/*
 * Keeps the station's position, with its map coordinate, decimal longitude and grid square, in
 * step across the geodesy state, the settings, the configuration boxes and the map. A load passes
 * through repair and range check to SetQthPosition, which derives the map values, and then to
 * UpdateQTHDialog, which derives the grid square and fills the boxes. A change to one axis leaves
 * the map coordinate and grid square behind until UpdateQTHPosition runs. Apart from repairs made
 * while loading, nothing reaches the settings until SaveQTHData is called.
 */
#include "core/DXQTHModule.h"

#include "core/Angles.h"
#include "core/Common.h"
#include "core/DXGridModule.h"
#include "core/GeodesyState.h"
#include "core/SettingsLayout.h"
#include "platform/MessageSink.h"
#include "platform/ShutdownHold.h"

#include <QCoreApplication>
#include <QList>
#include <QPair>

namespace TarvelModule {
namespace {
// Sign -1 makes the result negative, and 0 counts as positive: 73 degrees 45 minutes with sign -1
// gives 45 / 60 + 73 = 73.75, returned as -73.75. Seconds do not enter, so the value can differ
// slightly from the exact position.
double longitudeDegrees(const Angle& a) {
    const double v = a.Minutes / 60.0 + a.Degrees;
    return a.Sign == -1 ? -v : v;
}
}  // namespace

Position GetQthPosition() { return Geodesy().QTHPosition; }

void SetQthPosition(const Position& pos) {
    Common::GuardVoid(QStringLiteral("TarvelModule.SetQthPosition"), [&] {
        GeodesyState& st = Geodesy();
        Common::DebugLog(QStringLiteral("TarvelModule.SetQthPosition: QTH Position = ") + LatitudeString(pos) +
                         QStringLiteral(", ") + LongitudeString(pos));
        st.QTHPosition = pos;
        // Computed from the position just stored, so the coordinate and the position describe the
        // same place once this returns.
        GetCoordinates(st.QTHPosition, st.QTHCoord);
        Common::DebugLog(QStringLiteral("TarvelModule.SetQthPosition: QTH Coordinates = %1, %2")
                             .arg(st.QTHCoord.Xoffset)
                             .arg(st.QTHCoord.Yoffset));
        st.QTHLongitudeDegrees = longitudeDegrees(st.QTHPosition.Longitude);
    });
}

void UpdateQTHLatitude(const Angle& a) { Geodesy().QTHPosition.Latitude = a; }

// The decimal longitude is refreshed with the angle, because it is a separate copy that would
// otherwise keep the old value.
void UpdateQTHLongitude(const Angle& a) {
    GeodesyState& st = Geodesy();
    st.QTHPosition.Longitude = a;
    st.QTHLongitudeDegrees = longitudeDegrees(a);
}

void DesignateQth() {
    Common::GuardVoid(QStringLiteral("TarvelModule.DesignateQth"), [] {
        GeodesyState& st = Geodesy();
        if (!st.CurrentLocationSelected) {
            Platform::MessageSink::Show(QStringLiteral("No selected position on world map"),
                                        QStringLiteral("Set QTH from world map"));
            return;
        }
        // Must come before the QTH is overwritten. It is computed afresh from the position because
        // QTHCoord may lag after a change to one axis.
        const MapCoord oldQth = GetCoordinates(st.QTHPosition);
        // Coordinate and position are taken over as a pair and not recomputed, so CurrentCoord has
        // to belong to CurrentPosition.
        st.QTHCoord = st.CurrentCoord;
        st.QTHPosition = st.CurrentPosition;
        st.QTHLongitudeDegrees = longitudeDegrees(st.QTHPosition.Longitude);
        // The hook receives the former QTH's coordinate when the state already holds the new QTH.
        TarvelModule::GetGeodesyHooks().selectLocation(oldQth);
        TarvelModule::GetGeodesyHooks().updateCaption();
        DXQTHModule::UpdateQTHDialog();
        TarvelModule::GetGeodesyHooks().refreshEarthMap();
    });
}

Position GetCurrentPosition() { return Geodesy().CurrentPosition; }
bool IsCurrentLocationSelected() { return Geodesy().CurrentLocationSelected; }
// Only the flag is cleared; CurrentPosition and CurrentCoord keep their last values, so check the
// flag before using them. The texts in the main window are emptied separately by
// NoSelectedPosition.
void NoSelectedLocation() { Geodesy().CurrentLocationSelected = false; }

void NoSelectedPosition() {
    Common::GuardVoid(QStringLiteral("TarvelModule.NoSelectedPosition"), [] {
        TarvelModule::GetGeodesyHooks().setMainText(MainBoxes::SelectedLatitude, QString());
        TarvelModule::GetGeodesyHooks().setMainText(MainBoxes::SelectedLongitude, QString());
    });
}

void SetCurrentBearingSelected() { Geodesy().CurrentBearingSelected = true; }
void SetQTHLocation(int16_t area) { Geodesy().QTHLocation = area; }
int16_t GetQTHLocation() { return Geodesy().QTHLocation; }

}  // namespace TarvelModule

namespace DXQTHModule {
namespace {

// Built at first use and shared by all functions of this namespace. ResetForTests assigns over the
// same object, so references from GetState stay valid.
State& state() {
    static State s;
    return s;
}

// A stored value as a 16-bit whole number; a damaged one raises type
// mismatch (13) or overflow (6) for the caller's guard to report.
int16_t storedInt16(SettingsKeys::Id key) { return SettingsLayout::ReadInt(SettingsLayout::Get(key)); }

// Seconds beyond a minute are no grid corner's: read as 0.
int16_t storedSeconds(SettingsKeys::Id key) {
    // Negative seconds are legitimate: the corner 41 43.5' is held as 44 minutes and -30 seconds,
    // since its minutes are rounded to even.
    const int16_t v = SettingsLayout::ReadInt(SettingsLayout::Get(key));
    return v >= -59 && v <= 59 ? v : int16_t(0);
}

void debugValues(const Position& p) {
    if (!Common::DebugEnabled()) return;
    Common::DebugLog(QStringLiteral("   QTH.Latitude.Degrees = %1").arg(p.Latitude.Degrees));
    Common::DebugLog(QStringLiteral("   QTH.Latitude.Minutes = %1").arg(p.Latitude.Minutes));
    Common::DebugLog(QStringLiteral("   QTH.Latitude.Sign = %1").arg(p.Latitude.Sign));
    Common::DebugLog(QStringLiteral("   QTH.Longitude.Degrees = %1").arg(p.Longitude.Degrees));
    Common::DebugLog(QStringLiteral("   QTH.Longitude.Minutes = %1").arg(p.Longitude.Minutes));
    Common::DebugLog(QStringLiteral("   QTH.Longitude.Sign = %1").arg(p.Longitude.Sign));
}

using Repairs = QList<QPair<SettingsLayout::Key, QString>>;

// Negative degrees mean the other hemisphere; a sign beyond -1..1 is read
// by its direction. Both are written back.
void repairHemisphere(Angle& a, SettingsKeys::Id degKey, SettingsKeys::Id signKey, Repairs& repairs) {
    // A negative degree value decides the sign whatever sign was stored: -33 with sign 1 becomes
    // 33 with sign -1. GetGridSquare reads -1 as north for a latitude and as west for a longitude.
    if (a.Degrees < 0) {
        a.Degrees = int16_t(-a.Degrees);  // -32768 cannot occur: it would have read as overflow below
        a.Sign = -1;
        repairs.append({SettingsLayout::Get(degKey), QString::number(a.Degrees)});
        repairs.append({SettingsLayout::Get(signKey), QString::number(a.Sign)});
    } else if (a.Sign < -1 || a.Sign > 1) {
        a.Sign = int16_t(a.Sign < 0 ? -1 : 1);
        repairs.append({SettingsLayout::Get(signKey), QString::number(a.Sign)});
    }
}

// The stored seconds belong to the stored minutes: a repaired angle is whole minutes.
void repairMinutes(Angle& a, SettingsKeys::Id key, SettingsKeys::Id secondsKey, const char* axis, Repairs& repairs) {
    // 60 is let through here because checkDegrees carries it later; 61 or -1 is replaced by 0.
    if (a.Minutes >= 0 && a.Minutes <= 60) return;
    a = TarvelModule::MinutesAngle(a.Degrees, 0, a.Sign);
    repairs.append({SettingsLayout::Get(key), QStringLiteral("0")});
    repairs.append({SettingsLayout::Get(secondsKey), QStringLiteral("0")});
    Common::ErrorLog(QStringLiteral("Saved QTH position error: illegal %1 minutes value; now set to 0")
                         .arg(QLatin1String(axis)));
}

// 60 minutes are accepted as stored and carried into the degrees, so that
// the range check sees the real angle (90 60' is beyond the pole).
void checkDegrees(Angle& a, int limit, const char* axis) {
    // 45 60' becomes 46 0'. The carry has to precede the limit test: 90 60' becomes 91 0', fails
    // the limit of 90 and ends as 0 0'.
    if (a.Minutes == 60) {
        a.Degrees = int16_t(a.Degrees + 1);
        a.Minutes = 0;
    }
    if (a.Degrees <= limit) return;
    // Only the degrees are dropped; the minutes and sign stay, so latitude 95 30' becomes 0 30'.
    a = TarvelModule::MinutesAngle(0, a.Minutes, a.Sign);
    Common::ErrorLog(QStringLiteral("Saved QTH position error: illegal %1 degrees value; now set to 0")
                         .arg(QLatin1String(axis)));
}

}  // namespace

State& GetState() { return state(); }
void ResetForTests() { state() = State{}; }

bool LoadQTHData() {
    return Common::Guard(
        QStringLiteral("DXQTHModule.LoadQTHData"),
        []() -> bool {
            // All eight values are read into a local position before anything is applied, so one
            // that fails to convert leaves the current QTH untouched.
            Position p;
            p.Latitude.Degrees = storedInt16(SettingsKeys::LatDeg);
            p.Latitude.Minutes = storedInt16(SettingsKeys::LatMin);
            p.Latitude.Sign = storedInt16(SettingsKeys::LatSign);
            p.Longitude.Degrees = storedInt16(SettingsKeys::LonDeg);
            p.Longitude.Minutes = storedInt16(SettingsKeys::LonMin);
            p.Longitude.Sign = storedInt16(SettingsKeys::LonSign);
            p.Latitude.Seconds = storedSeconds(SettingsKeys::LatSec);
            p.Longitude.Seconds = storedSeconds(SettingsKeys::LonSec);
            Common::DebugLog(QStringLiteral("DXQTHModule.LoadQTHData"));
            debugValues(p);

            Repairs repairs;
            repairHemisphere(p.Latitude, SettingsKeys::LatDeg, SettingsKeys::LatSign, repairs);
            repairHemisphere(p.Longitude, SettingsKeys::LonDeg, SettingsKeys::LonSign, repairs);
            repairMinutes(p.Latitude, SettingsKeys::LatMin, SettingsKeys::LatSec, "latitude", repairs);
            repairMinutes(p.Longitude, SettingsKeys::LonMin, SettingsKeys::LonSec, "longitude", repairs);
            // One write for every repair, so a crash never leaves half of them.
            if (!SettingsLayout::WriteAll(repairs))
                SettingsLayout::ReportWriteFailure(QStringLiteral("DXQTHModule.LoadQTHData"));

            // Both degrees must be 1000. This test has to precede checkDegrees, which would turn
            // the marker into 0 degrees and make it look like a real QTH. A single 1000 is treated
            // as out of range.
            if (p.Latitude.Degrees == 1000 && p.Longitude.Degrees == 1000) {
                state().QTHSpecified = false;
            } else {
                // These corrections are not added to the repairs, so the settings keep the old
                // values until SaveQTHData writes the position.
                checkDegrees(p.Latitude, 90, "latitude");
                checkDegrees(p.Longitude, 180, "longitude");
                // The position goes in first, because UpdateQTHDialog reads it back from the
                // geodesy state.
                TarvelModule::SetQthPosition(p);
                UpdateQTHDialog();
                state().QTHSpecified = true;
            }
            TarvelModule::NoSelectedLocation();
            return true;
        },
        false);
}

void SaveQTHData() {
    Common::GuardVoid(QStringLiteral("DXQTHModule.SaveQTHData"), [] {
        // QTHSpecified is not consulted: whatever position the state holds is written, replacing a
        // stored 1000 marker.
        const Position& p = TarvelModule::Geodesy().QTHPosition;
        Common::DebugLog(QStringLiteral("DXQTHModule.SaveQTHData"));
        debugValues(p);
        const Repairs values{
            {SettingsLayout::Get(SettingsKeys::LatDeg), QString::number(p.Latitude.Degrees)},
            {SettingsLayout::Get(SettingsKeys::LatMin), QString::number(p.Latitude.Minutes)},
            {SettingsLayout::Get(SettingsKeys::LatSign), QString::number(p.Latitude.Sign)},
            {SettingsLayout::Get(SettingsKeys::LonDeg), QString::number(p.Longitude.Degrees)},
            {SettingsLayout::Get(SettingsKeys::LonMin), QString::number(p.Longitude.Minutes)},
            {SettingsLayout::Get(SettingsKeys::LonSign), QString::number(p.Longitude.Sign)},
            {SettingsLayout::Get(SettingsKeys::LatSec), QString::number(p.Latitude.Seconds)},
            {SettingsLayout::Get(SettingsKeys::LonSec), QString::number(p.Longitude.Seconds)},
        };
        if (!SettingsLayout::WriteAll(values))
            SettingsLayout::ReportWriteFailure(QStringLiteral("DXQTHModule.SaveQTHData"));
    });
}

void UpdateQTHDialog() {
    State& s = state();
    // Set and cleared outside the guarded block, so an error reported by the guard does not leave
    // the flag on and UpdateQTHPosition blocked.
    s.UpdatingQTHDialog = true;
    Common::GuardVoid(QStringLiteral("DXQTHModule.UpdateQTHDialog"), [&] {
        const Position& p = TarvelModule::Geodesy().QTHPosition;
        // Taken before the boxes are written, so their change handling cannot alter the position
        // first.
        s.QTHGrid = DXGridModule::GetGridSquare(p);
        TarvelModule::GetGeodesyHooks().setConfigText(ConfigBoxes::Latitude, TarvelModule::LatitudeString(p));
        TarvelModule::GetGeodesyHooks().setConfigText(ConfigBoxes::Longitude, TarvelModule::LongitudeString(p));
        // Events already waiting are handled while the flag is still on, so a call to
        // UpdateQTHPosition from them is ignored too.
        Platform::PumpEvents();
        s.QTHSpecified = true;
    });
    s.UpdatingQTHDialog = false;
}

void UpdateQTHPosition() {
    // Breaks the loop in which UpdateQTHPosition rewrites the boxes, their change handling runs,
    // and that calls back here.
    if (state().UpdatingQTHDialog) return;
    Common::GuardVoid(QStringLiteral("DXQTHModule.UpdateQTHPosition"), [] {
        // A copy, so the hooks called below cannot change the values being applied.
        const Position p = TarvelModule::Geodesy().QTHPosition;
        Common::DebugLog(QStringLiteral("DXQTHModule.UpdateQTHData"));
        debugValues(p);
        TarvelModule::NoSelectedLocation();
        TarvelModule::NoSelectedPosition();
        // Brings the map coordinate up to date after changes made through UpdateQTHLatitude or
        // UpdateQTHLongitude.
        TarvelModule::SetQthPosition(p);
        state().QTHSpecified = true;
        state().QTHGrid = DXGridModule::GetGridSquare(p);
        UpdateQTHDialog();
        TarvelModule::GetGeodesyHooks().updateCaption();
        TarvelModule::GetGeodesyHooks().refreshEarthMap();
    });
}

// Empty until first computed. The text is not cleared when QTHSpecified turns false, so ask
// QTHSpecified before relying on it.
QString GetQTHGrid() { return state().QTHGrid; }
bool QTHSpecified() { return state().QTHSpecified; }
// Setting false lasts only until the next UpdateQTHDialog, which turns the flag on again.
void SetQTHSpecified(bool flag) { state().QTHSpecified = flag; }

}  // namespace DXQTHModule
