// The entity panel: one DXCC entity and one of its locations, taken from the
// current rows of a cursor group, shown in the main window and made the
// designated position.
#include "core/Angles.h"
#include "core/DXGridModule.h"
#include "core/GeodesyState.h"
#include "core/Common.h"
#include "core/GreatCircle.h"
#include "mainwindow/ControlColors.h"
#include "mainwindow/DisplayModule.h"
#include "mainwindow/IotaSelection.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TarvelMain.h"
#include "platform/ProgramFolder.h"
#include "core/SettingsLayout.h"
#include "reference/DXCCRecordsets.h"
#include "reference/DXCCdataModule.h"
#include "settings/TarvelConfig.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <iterator>

namespace TarvelModule {
namespace {

constexpr quint32 kDefaultNormalBackground = 16777215;  // white
// In 0x00BBGGRR order 65535 is 0x00FFFF: red and green full, blue zero.
constexpr quint32 kDefaultLotWBackground = 65535;       // yellow

// A field as text; Null, a missing field or a closed cursor read as "".
QString fieldText(const FieldReader& row, const QString& name) {
    // The database error is caught per field, so one bad column blanks one box and the rest of the
    // fill goes on.
    return Common::IgnoreOnly<Platform::DbError>(QStringLiteral("TarvelModule.UpdateInfo, field ") + name, [&] {
        const QVariant v = row(name);
        return v.isValid() && !v.isNull() ? v.toString() : QString();
    });
}

// Decimal degrees to an angle: whole degrees, minutes rounded half to even
// (60 can result, as 10.9999 gives 10 degrees 60 minutes), the sign of v.
void setAngle(Angle& a, float v) {
    // The sign is kept apart from the degrees: -0.5 becomes 0 degrees, 30 minutes, sign -1.
    // Carried by the whole degrees alone, it would be lost at zero.
    const float magnitude = std::fabs(v);
    const auto degrees = int16_t(std::trunc(magnitude));
    a = MinutesAngle(degrees, int16_t(std::nearbyint((magnitude - float(degrees)) * 60.0f)),
                     int16_t(v > 0 ? 1 : (v < 0 ? -1 : 0)));
}

// The text's number, false for text that is no number.
bool toFloat(const QString& text, float& out) {
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d)) return false;
    out = float(d);
    return true;
}

// Drops the key and the spaces after the bar: "AB|  North" has its bar at 2, the scan starts at 3
// and stops at 5, giving "North". Text without a bar is returned whole.
QString regionOf(const QString& location) {
    const int bar = location.indexOf(QLatin1Char('|'));
    if (bar < 0) return location;
    qsizetype first = bar + 1;
    while (first < location.size() && location.at(first) == QLatin1Char(' ')) ++first;
    return location.mid(first);
}

// Kind 1 is the LotW colour and 0 the normal one. Load is called only once Find has shown that the
// settings window exists; until then the defaults above answer.
quint32 backgroundColor(int kind) {
    if (!TarvelConfig::Find()) return kind == 1 ? kDefaultLotWBackground : kDefaultNormalBackground;
    return quint32(TarvelConfig::Load()->GetBackgroundColor(int16_t(kind)));
}

// The four controls that identify the station share one background. It goes through SetBackColor,
// so text already marked as edited or looked up stays readable on the new colour.
void colourCallsignControls(quint32 bgr) {
    TarvelMain* w = TarvelMain::Find();
    if (!w) return;
    TarvelMainControls& c = w->controls();
    const QColor colour = SettingsLayout::ColorFromValue(bgr);
    for (QWidget* control : {static_cast<QWidget*>(c.Prefix), static_cast<QWidget*>(c.DXCC),
                             static_cast<QWidget*>(c.CountryCombo), static_cast<QWidget*>(c.DXCCID)})
        ControlColors::SetBackColor(control, colour);
}

}  // namespace

void ResetIotaStatusBox() { ResetIotaStatus(); }

// Each reader holds its own shared pointer, so the recordset outlives any change to the group
// during the fill. A null recordset raises only when a field is read, which happens under the
// guard of UpdateInfoFromRows rather than here.
void UpdateInfo(DXCCRecordsets& group) {
    const auto reader = [](const std::shared_ptr<Platform::Recordset>& rs) -> FieldReader {
        return [rs](const QString& name) -> QVariant {
            if (!rs) Common::Raise(Common::kObjectVariableNotSet);
            return rs->Field(name);
        };
    };
    UpdateInfoFromRows(reader(group.EntityRecordset), reader(group.LocationRecordset));
}

// ForgetShownEntity runs first, even without a main window, so the serial counts this attempt. If
// a step throws before the record is written in step 9, the guard ends the fill and the entity
// stays marked as not shown, although some boxes may already hold new text.
void UpdateInfoFromRows(const FieldReader& entity, const FieldReader& location) {
    Common::GuardVoid(QStringLiteral("TarvelModule.UpdateInfo"), [&] {
        ForgetShownEntity();
        TarvelMain* w = TarvelMain::Find();
        if (!w) return;
        TarvelMainControls& c = w->controls();
        MainWindow::Hooks& hooks = MainWindow::GetHooks();

        // 1. Nothing selected, without the lists' click handling.
        w->SetComboNoClick(c.DXCC, QString());
        w->SetComboNoClick(c.CountryCombo, QString());
        c.Map->clear();
        c.Search->clear();
        c.DXCCID->clear();
        // The ID written next comes from a lookup, so a red left by an earlier edit has to go.
        ControlColors::SetTextColor(c.DXCCID, ControlColors::kLookedUp);

        // 2. Each field on its own: a Null leaves its control blank.
        const QString prefix = fieldText(entity, QStringLiteral("DXCCPrefix"));
        if (!prefix.isEmpty()) w->SetComboNoClick(c.DXCC, prefix);
        const QString name = fieldText(entity, QStringLiteral("DXCCName"));
        if (!name.isEmpty()) w->SetComboNoClick(c.CountryCombo, name);
        c.Map->setText(fieldText(entity, QStringLiteral("DXCCMap")));
        c.Search->setText(fieldText(entity, QStringLiteral("DXCCSearch")));
        const QString countryCode = fieldText(entity, QStringLiteral("CountryCode"));
        c.DXCCID->setText(countryCode);
        const QString locationText = fieldText(location, QStringLiteral("Location"));

        // 3.
        SaveCurrentPrefix(c.DXCCID->text());

        // 4. The region is what follows the location key's "|".
        c.Location->setText(regionOf(locationText));

        // 5, 6. The stored latitude is north-positive; the position's is south-positive.
        Position& current = TarvelModule::CurrentPosition();
        // Both coordinates are parsed before either is used, because step 7 needs the pair. A
        // stored latitude of 52.5 is negated and becomes 52 degrees, 30 minutes, sign -1. If one
        // is missing, only its box is cleared here: the previous angle stays in the shared
        // position.
        float lat = 0, lon = 0;
        const bool hasLat = toFloat(fieldText(location, QStringLiteral("Latitude")), lat);
        const bool hasLon = toFloat(fieldText(location, QStringLiteral("Longitude")), lon);
        if (hasLat) setAngle(current.Latitude, -lat);
        else c.SelectedLatitude->clear();
        if (hasLon) setAngle(current.Longitude, lon);
        else c.SelectedLongitude->clear();

        // 7.
        if (!hasLat || !hasLon) {
            // With half a position there is no distance, bearing or grid to show, so every derived
            // box is emptied and both flags go false, including when the other coordinate was
            // read.
            for (QLineEdit* box : {c.Distance, c.LPDistance, c.SelGrid, c.ShortPath, c.Longpath, c.MaxLat}) box->clear();
            TarvelModule::SetDistanceKind(true);
            TarvelModule::CurrentLocationSelected() = false;
            TarvelModule::CurrentBearingSelected() = false;
        } else {
            // ComputeVector takes no arguments and works from shared state, so the coordinates are
            // refreshed before it. The flags are raised last: an exception in the computation
            // leaves them as they were.
            TarvelModule::CurrentCoord() = TarvelModule::GetCoordinates(current);
            UpdateSelectedPosition();
            TarvelModule::ComputeVector();
            TarvelModule::CurrentLocationSelected() = true;
            TarvelModule::CurrentBearingSelected() = true;
        }

        // 8.
        const QString picture = MapFilename();
        // MapFilename reads the Map box, not the row, so this has to come after step 2 has filled
        // it. A name without a file on disk leaves the button disabled.
        c.DXCCMapCmd->setEnabled(!picture.isEmpty() && QFile::exists(picture));

        // 9. Zones, continent, time zone and IOTA, each on its own.
        const std::pair<QLineEdit*, const char*> boxes[] = {
            {c.CQ, "CQZone"}, {c.ITU, "ITUZone"}, {c.Continent, "Continent"}, {c.TimeZone, "Timezone"}};
        // The values are kept as read, since the boxes may be changed later. The indexes follow
        // the table above: 0 CQ, 1 ITU, 2 continent, 3 time zone.
        QString zones[std::size(boxes)];
        for (size_t i = 0; i < std::size(boxes); ++i) {
            zones[i] = fieldText(location, QLatin1String(boxes[i].second));
            // Clearing first makes a non-empty text count as a change even when it equals the old
            // one; setText with identical text emits no textChanged.
            boxes[i].first->clear();
            boxes[i].first->setText(zones[i]);
        }
        ResetIotaStatusBox();
        c.IOTA->clear();
        const QString iota = fieldText(location, QStringLiteral("Iota"));
        c.IOTA->setText(iota);
        ShownEntity& shown = GetDisplayState().shownEntity;
        // The members are filled by position, in the order continent, CQ, ITU, hence zones 2, 0,
        // 1; the time zone is not recorded. The serial is kept, as ForgetShownEntity has already
        // raised it: a fill that found 7 ends with 8 and shown true.
        shown = {shown.serial, true, prefix, countryCode, zones[2], zones[0], zones[1], iota};
        UpdateLocalTime(UTC::CurrentTime());  // reports its own failure

        // 10.
        hooks.updateProgressGrid();
        c.SpotCmd->setEnabled(true);
        c.MapQuestCmd->setEnabled(true);
        c.GoogleCmd->setEnabled(true);
        // The map is refreshed last, when the position, the flags and the panel all belong to the
        // new entity.
        TarvelModule::GetGeodesyHooks().refreshEarthMap();
    });
}

void SetCallsignBlue(const QString& text) {
    TarvelMain* w = TarvelMain::Find();
    if (!w) return;
    w->controls().Prefix->setText(text);
    ControlColors::SetTextColor(w->controls().Prefix, ControlColors::kLookedUp);
}

const ShownEntity& LastShownEntity() { return GetDisplayState().shownEntity; }

void ForgetShownEntity() {
    ShownEntity& shown = GetDisplayState().shownEntity;
    // The serial goes up on every call, even when nothing was shown, so comparing it with a
    // remembered value reveals any fill or blanking in between.
    shown = {shown.serial + 1, false, {}, {}, {}, {}, {}, {}};
}

void ClearInfo() {
    Common::GuardVoid(QStringLiteral("TarvelModule.ClearInfo"), [] {
        ForgetShownEntity();
        TarvelMain* w = TarvelMain::Find();
        // Comes before the window test, so the stored ID is blanked even with no main window. The
        // ID box, the zones, the continent, the time zone and the selected coordinates are not
        // cleared below.
        SaveCurrentPrefix(QString());
        if (!w) return;
        TarvelMainControls& c = w->controls();
        w->SetComboNoClick(c.DXCC, QString());
        w->SetComboNoClick(c.CountryCombo, QString());
        for (QLineEdit* box : {c.SelGrid, c.ShortPath, c.Longpath, c.Distance, c.LPDistance, c.Location, c.IOTA, c.Map,
                               c.Search})
            box->clear();
        ResetIotaStatusBox();
        TarvelModule::SetDistanceKind(true);
        for (QPushButton* b : {c.DXCCMapCmd, c.SpotCmd, c.MapQuestCmd, c.GoogleCmd}) b->setEnabled(false);
        ResetLotW();
    });
}

void SaveCurrentPrefix(const QString& countryCode) {
    Common::GuardVoid(QStringLiteral("TarvelModule.SaveCurrentPrefix"), [&] {
        // Every key typed blanks the panel; only a change is worth a write.
        DisplayState& s = GetDisplayState();
        const SettingsLayout::Key& key = SettingsLayout::Get(SettingsKeys::CurrentDXCCID);
        // The setting is read once; later calls compare against the copy in memory.
        if (!s.currentDXCCIDKnown) {
            s.currentDXCCID = SettingsLayout::Read(key);
            s.currentDXCCIDKnown = true;
        }
        if (s.currentDXCCID == countryCode) return;
        // The copy changes only after a successful write, so a failed one is tried again at the
        // next call with the same code.
        if (SettingsLayout::Write(key, countryCode)) s.currentDXCCID = countryCode;
    });
}

// An empty result means no window or no map name. The path is built without looking at the disk:
// "xy" gives "xy.gif" in the maps folder whether or not it exists, and the caller tests for it.
QString MapFilename() {
    return Common::Guard(QStringLiteral("TarvelModule.MapFilename"), []() -> QString {
        TarvelMain* w = TarvelMain::Find();
        if (!w) return {};
        const QString name = w->controls().Map->text().trimmed();
        if (name.isEmpty()) return {};
        return Platform::MapsFolder() + QLatin1Char('/') + name + QStringLiteral(".gif");
    });
}

void CheckLotW() {
    Common::GuardVoid(QStringLiteral("TarvelModule.CheckLotW"), [] {
        TarvelMain* w = TarvelMain::Find();
        if (!w) return;
        // Membership is looked up from the text now in the callsign box, so the box has to be
        // filled before this is called.
        const bool member = DXCCdataModule::QSLsViaLotW(w->controls().Prefix->text());
        colourCallsignControls(backgroundColor(member ? 1 : 0));
    });
}

void ResetLotW() {
    Common::GuardVoid(QStringLiteral("TarvelModule.ResetLotW"), [] { colourCallsignControls(backgroundColor(0)); });
}

void UpdateSelectedPosition() {
    Common::GuardVoid(QStringLiteral("TarvelModule.UpdateSelectedPosition"), [] {
        TarvelMain* w = TarvelMain::Find();
        if (!w) return;
        TarvelMainControls& c = w->controls();
        // Only formats the shared position. Callers change CurrentPosition first and run
        // ComputeVector themselves for distance and bearings.
        const Position& p = TarvelModule::CurrentPosition();
        c.SelectedLatitude->setText(TarvelModule::LatitudeString(p));
        c.SelectedLongitude->setText(TarvelModule::LongitudeString(p));
        c.SelGrid->setText(DXGridModule::GetGridSquare(p));
        c.SpotCmd->setEnabled(true);
        c.MapQuestCmd->setEnabled(true);
        c.GoogleCmd->setEnabled(true);
    });
}

void UpdatePosition(const QString& grid) {
    Common::GuardVoid(QStringLiteral("TarvelModule.UpdatePosition"), [&] {
        // A reference to the shared position: GetGridLocation writes straight into it, and the
        // coordinates, the boxes and the vector are then derived from it in that order. The
        // entity's name, zones and serial are left alone, so LastShownEntity still gives the last
        // lookup.
        Position& p = TarvelModule::CurrentPosition();
        DXGridModule::GetGridLocation(grid, p);
        TarvelModule::CurrentCoord() = TarvelModule::GetCoordinates(p);
        TarvelModule::CurrentLocationSelected() = true;
        UpdateSelectedPosition();
        TarvelModule::ComputeVector();
        TarvelModule::CurrentBearingSelected() = true;
        TarvelConfig::GetHooks().paintEarthMap();
    });
}

}  // namespace TarvelModule
