/*
 * Turns typed angles, a grid square, a pointer position, decimal degrees or a map coordinate into
 * the designated position shared through TarvelModule. A route writes CurrentPosition or
 * CurrentCoord, derives the other from it, and then designateFromCoord sets the flags, updates the
 * panel and redraws the map. Routes that replace the whole selection empty the panel first,
 * because the later steps fill some of it again. SelectBearing is the exception: it marks a
 * direction without a location.
 */
#include "mainwindow/PositionSelection.h"

#include "core/Angles.h"
#include "core/Common.h"
#include "core/DXGridModule.h"
#include "core/GreatCircle.h"
#include "mainwindow/DisplayModule.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TarvelMain.h"
#include "platform/LoadTime.h"
#include "settings/TarvelConfig.h"
#include "core/GeodesyState.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

namespace MainWindow {
PositionSeams& GetPositionSeams() {
    return Platform::MadeAtLoad<PositionSeams>::Get();
}
}  // namespace MainWindow

namespace TarvelModule {
namespace {

// Map units fit a signed 16-bit integer, the largest being 21600. The starting 0, 0 is the map's
// corner at 180 W, 90 N.
struct EarthMouse {
    int16_t x = 0, y = 0;
};
// One point for the whole program, made on the first call. SetEarthMouse writes it and
// SelectMouseLocation reads it later, so the pointer must be stored before the selection.
EarthMouse& earthMouse() {
    static EarthMouse m;
    return m;
}

// Which writer clears: the rows of the selection clear differ only here.
enum class Writer { Bearing, Grid, LatLong, Pointer };

// Half to even, as the platform's rounding of a single-precision value.
int16_t roundEven(double v) { return int16_t(std::nearbyint(float(v))); }

// Without a main window this returns quietly, and a caller such as AtlasClick still goes on to
// designate. The latitude and longitude boxes are not emptied here.
void selectionClear(Writer writer) {
    TarvelMain* w = TarvelMain::Find();
    if (!w) return;
    TarvelMainControls& c = w->controls();
    ResetLotW();
    c.Prefix->clear();
    w->SetComboNoClick(c.DXCC, QString());
    w->SetComboNoClick(c.CountryCombo, QString());
    // For a bare bearing the headings are the selection itself, and SelectBearing computes no new
    // ones to replace them.
    if (writer != Writer::Bearing) {
        c.ShortPath->clear();
        c.Longpath->clear();
    }
    c.Distance->clear();
    c.LPDistance->clear();
    // The square is what a grid selection was made from, so its box keeps it.
    if (writer != Writer::Grid) c.SelGrid->clear();
    for (QLineEdit* box : {c.Location, c.IOTA, c.Map, c.Search, c.Continent, c.CQ, c.ITU, c.TimeZone}) box->clear();
    c.LocationFrame->setTitle(QStringLiteral("Location"));
    ResetIotaStatusBox();
    c.DXCCMapCmd->setEnabled(false);
    // These three buttons need a point on the earth, and a bearing gives only a direction.
    const bool point = writer != Writer::Bearing;
    for (QPushButton* b : {c.SpotCmd, c.MapQuestCmd, c.GoogleCmd}) b->setEnabled(point);
    TarvelModule::SetDistanceKind(true);
}

// Steps 2 to 6 of the designate steps, CurrentCoord already set.
void designateFromCoord(bool refreshOnly = false) {
    // The redraw must stay last, so that the map is drawn with the flags, the panel and the vector
    // already up to date.
    TarvelModule::CurrentLocationSelected() = true;
    UpdateSelectedPosition();
    TarvelModule::ComputeVector();
    TarvelModule::CurrentBearingSelected() = true;
    // Only DisplayInfo asks for this hook; the other routes go through paintEarthMap.
    if (refreshOnly) TarvelModule::GetGeodesyHooks().refreshEarthMap();
    else TarvelConfig::GetHooks().paintEarthMap();
}

// CurrentPosition must be written before this call. Routes that start from a map coordinate call
// designateFromCoord directly, so their coordinate is not computed again from the angles.
void designate(bool refreshOnly = false) {
    TarvelModule::CurrentCoord() = TarvelModule::GetCoordinates(TarvelModule::CurrentPosition());
    designateFromCoord(refreshOnly);
}

void focusCallsign(bool onlyWhenVisible = false) {
    TarvelMain* w = TarvelMain::Find();
    if (!w || (onlyWhenVisible && !w->isVisible())) return;
    w->SafeFocus(w->controls().Prefix, false);
}

// Works on the magnitude and rounds to whole minutes: 12.345 gives 12 degrees and 20.7 minutes,
// stored as 21.
Angle angleOfDegrees(double value) {
    const float v = float(value);
    const float m = std::fabs(v);
    int deg = int(std::trunc(m));
    int min = int(std::nearbyint((m - float(deg)) * 60.0f));
    // Within half a minute below a whole degree: carried, so the text never
    // reads 60 minutes.
    if (min >= 60) {
        // For example, 12.9999 gives 12 degrees and 59.994 minutes, which rounds to 60 and becomes
        // 13 degrees 0 minutes.
        deg += 1;
        min -= 60;
    }
    // The sign travels separately because zero degrees cannot carry it: -0.5 becomes 0 degrees, 30
    // minutes, sign -1.
    return MinutesAngle(int16_t(deg), int16_t(min), int16_t(v > 0 ? 1 : (v < 0 ? -1 : 0)));
}

// The typed position, or why the texts give none.
QString readLatLong(const QString& latText, const QString& longText, Position& out) {
    QString refusal;
    // Beyond the axis or with 60 minutes or more, a text is refused like
    // one that is no angle: the position never falls to the equator unsaid.
    const std::optional<Angle> lat = ReadQthAngle(latText, true, &refusal);
    // Latitude is judged first, so when both texts are bad only its refusal is reported.
    if (!lat) return refusal;
    const std::optional<Angle> lon = ReadQthAngle(longText, false, &refusal);
    if (!lon) return refusal;
    // Written only once both texts have read, so a refusal leaves the caller's position untouched.
    out = Position{*lat, *lon};
    return {};
}

void designateTyped(const Position& typed) {
    TarvelModule::CurrentPosition() = typed;
    designate();
}

}  // namespace

// Rounds when storing, so readers get whole units: 1234.5 is kept as 1234 and 1235.5 as 1236.
void SetEarthMouse(double x, double y) {
    earthMouse().x = roundEven(x);
    earthMouse().y = roundEven(y);
}
int16_t EarthMouseX() { return earthMouse().x; }
int16_t EarthMouseY() { return earthMouse().y; }
void ResetEarthMouseForTests() { earthMouse() = EarthMouse{}; }

// Latitude is negated because the stored angle counts south as positive, like the map's y axis.
// 51.5, -0.25 becomes 51 degrees 30 minutes with sign -1, and 0 degrees 15 minutes with sign -1.
Position PositionOfDegrees(double latitude, double longitude) {
    return Position{angleOfDegrees(-latitude), angleOfDegrees(longitude)};
}

QString LatLongRefusal(const QString& latText, const QString& longText) {
    Position unused;
    return readLatLong(latText, longText, unused);
}

QString SelectLatLong() {
    return Common::Guard(QStringLiteral("TarvelModule.SelectLatLong"), []() -> QString {
        TarvelMain* w = TarvelMain::Find();
        if (!w) return {};
        Position typed;
        const QString refused =
            readLatLong(w->controls().SelectedLatitude->text(), w->controls().SelectedLongitude->text(), typed);
        if (!refused.isEmpty()) return refused;
        // Clearing waits until both texts have read; any earlier, a refused entry would already
        // have wiped the panel.
        selectionClear(Writer::LatLong);
        designateTyped(typed);
        focusCallsign();
        return {};
    });
}

// Leaves the other panel fields and the focus alone, and drops a refusal silently; LatLongRefusal
// gives the reason to a caller that needs it.
void ShowLatLong(const QString& latText, const QString& longText) {
    Common::GuardVoid(QStringLiteral("TarvelModule.ShowLatLong"), [&] {
        Position shown;
        if (readLatLong(latText, longText, shown).isEmpty()) designateTyped(shown);
    });
}

void SelectGridSquare(const QString& theSquare) {
    Common::GuardVoid(QStringLiteral("TarvelModule.SelectGridSquare, theSquare = ") + theSquare, [&] {
        selectionClear(Writer::Grid);
        // Writes straight into the shared position, from which designate then derives the map
        // coordinate.
        DXGridModule::GetGridLocation(theSquare, TarvelModule::CurrentPosition());
        designate();
        focusCallsign();
    });
}

void SelectBearing() {
    Common::GuardVoid(QStringLiteral("TarvelModule.SelectBearing"), [] {
        selectionClear(Writer::Bearing);
        TarvelModule::CurrentBearingSelected() = true;
        // The old position and coordinate keep their values; this flag is what says they are no
        // longer selected. The repaint is called here because the designate steps are not run.
        TarvelModule::CurrentLocationSelected() = false;
        TarvelConfig::GetHooks().paintEarthMap();
    });
}

void SelectMouseLocation(bool setFocus) {
    Common::GuardVoid(QStringLiteral("TarvelModule.SelectMouseLocation"), [&] {
        selectionClear(Writer::Pointer);
        MapCoord& coord = TarvelModule::CurrentCoord();
        // Moves the origin from the map's corner to its centre, at 60 units a degree. A pointer at
        // 16200, 2700 gives 5400, -2700, which is 90 E, 45 N.
        coord.Xoffset = int16_t(earthMouse().x - 10800);
        coord.Yoffset = int16_t(earthMouse().y - 5400);
        GetPosition(coord, TarvelModule::CurrentPosition());
        designateFromCoord();
        // The focus moves only if the window is visible, and only when the caller asks for it.
        if (setFocus) focusCallsign(true);
    });
}

void AtlasClick(double latitude, double longitude) {
    Common::GuardVoid(QStringLiteral("TarvelModule.AtlasClick"), [&] {
        selectionClear(Writer::Pointer);
        TarvelModule::CurrentPosition() = PositionOfDegrees(latitude, longitude);
        designate();
    });
}

// Does not clear the panel, so entity and location texts already there survive the new position.
void SelectLocation(const MapCoord& theCoord) {
    Common::GuardVoid(QStringLiteral("TarvelModule.SelectLocation, theCoord.Xoffset = %1, theCoord.Yoffset = %2")
                          .arg(theCoord.Xoffset)
                          .arg(theCoord.Yoffset),
                      [&] {
                          TarvelModule::CurrentCoord() = theCoord;
                          GetPosition(theCoord, TarvelModule::CurrentPosition());
                          designateFromCoord();
                          focusCallsign();
                      });
}

// Fills in the entity texts itself instead of clearing the panel. Without a main window it
// designates nothing.
void DisplayInfo(const QString& dxccPrefix, const QString& entityName, const QString& regionText, double latitude,
                 double longitude) {
    Common::GuardVoid(QStringLiteral("TarvelModule.DisplayInfo"), [&] {
        TarvelMain* w = TarvelMain::Find();
        if (!w) return;
        TarvelMainControls& c = w->controls();
        w->SetComboNoClick(c.DXCC, dxccPrefix);
        w->SetComboNoClick(c.CountryCombo, entityName);
        c.Location->setText(regionText);
        TarvelModule::CurrentPosition() = PositionOfDegrees(latitude, longitude);
        designate(true);
        // The editor passes no map name: the Country button would show the
        // previous entity's picture under this one's name.
        c.DXCCMapCmd->setEnabled(false);
    });
}

}  // namespace TarvelModule
