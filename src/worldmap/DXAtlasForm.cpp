/*
 * Converts between positions and the outside map's degrees, and handles that map's click and
 * pointer events. Form_Load creates a second map object and binds its events here; Unload unbinds
 * and drops it. A click designates or activates a spot at once. A pointer move stores the point in
 * the shared FormState, hides the popup and restarts a single-shot timer, whose timeout looks up
 * the stored point and shows its text through OuterMap.
 */
#include "worldmap/DXAtlasForm.h"

#include "core/Angles.h"
#include "core/Common.h"
#include "mainwindow/PositionSelection.h"
#include "platform/ShutdownHold.h"
#include "platform/Twips.h"
#include "platform/Vb.h"
#include "settings/TarvelConfig.h"
#include "worldmap/EarthMapPicture.h"
#include "worldmap/EntityLocation.h"
#include "worldmap/LoggedQSOs.h"
#include "worldmap/OuterMap.h"
#include "worldmap/PaintPipeline.h"
#include "worldmap/ProgressLog.h"
#include "worldmap/ProgressPlot.h"
#include "worldmap/SpotActivation.h"
#include "worldmap/SpotTable.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QRadioButton>
#include <QTimer>

namespace DXAtlasModule {

// Position's latitude sign runs the other way from the map's, hence the minus: 45 degrees 30
// minutes with Sign -1 gives 45.5, with Sign 1 gives -45.5.
float GetLatitude(const Position& p) {
    return float((p.Latitude.Degrees + p.Latitude.Minutes / 60.0) * -p.Latitude.Sign);
}
// Longitude has the same sign on both sides: 73 degrees 15 minutes with Sign -1 gives -73.25.
float GetLongitude(const Position& p) {
    return float((p.Longitude.Degrees + p.Longitude.Minutes / 60.0) * p.Longitude.Sign);
}

// The inverse of the two functions above, so latitude alone changes sign; altering one direction
// without the other would mirror points across the equator.
Position PositionOfDegrees(float latitude, float longitude) {
    Position p;
    p.Latitude = TarvelModule::AngleOfDegrees(-double(latitude));
    p.Longitude = TarvelModule::AngleOfDegrees(double(longitude));
    return p;
}

}  // namespace DXAtlasModule

namespace DXAtlasForm {
namespace {

constexpr int kPopupDelayMs = 500;

std::function<int()>& keyStateReader() {
    static std::function<int()> reader;
    return reader;
}

// Null while no events are bound: before a load, after Unload and after a failed Form_Load.
std::unique_ptr<Atlas::Object>& eventObject() {
    static std::unique_ptr<Atlas::Object> object;
    return object;
}

// A button that does not exist counts as unchecked, so callers need no null test.
bool checked(QAbstractButton* b) { return b && b->isChecked(); }

bool labelsShown() {
    const TarvelConfig* config = TarvelConfig::Find();
    return config && checked(config->DXAtlasDisplayLabelsCheck);
}

MapCoord coordOf(float latitude, float longitude) {
    return TarvelModule::GetCoordinates(DXAtlasModule::PositionOfDegrees(latitude, longitude));
}

// Empty when no visible spot is close enough to be found, which keeps the popup hidden.
QString spotBody(const MapCoord& point) {
    const TarvelModule::SpotRecord s = TarvelModule::GetClosestVisibleSpot(point);
    if (!s.InUse) return {};
    const TarvelConfig* config = TarvelConfig::Find();
    const bool country = config && checked(config->SpotCountryCheck);
    const QString split = TarvelModule::SplitText(s);
    QString time;
    if (!s.SpotTime.isEmpty()) {
        double when = 0;
        // A time that is present but unreadable raises an error, which DisplayPopup catches, so no
        // popup shows for that spot; an empty time is just left out.
        if (!TarvelModule::ParseSpotTime(s.SpotTime, when)) Common::Raise(Common::kTypeMismatch);
        time = QLatin1Char(' ') + Platform::Vb::FormatDate(when, QStringLiteral("hhnn")) + QLatin1Char('Z');
    }
    return s.SpotCall + (country ? QStringLiteral("   ") + s.LocationName : QString()) + QLatin1Char(' ') +
           s.Frequency + split + QLatin1Char(' ') + TarvelModule::GetModeString(s.ModeIndex) + time +
           (s.Grid.isEmpty() ? QString() : QStringLiteral("   ") + s.Grid) + QStringLiteral(" SP: ") +
           QString::number(s.ShortPathBearing);
}

}  // namespace

FormState& State() {
    static FormState s;
    return s;
}

QTimer* PopupTimer() {
    // Built once, on first use, and owned by the application object, so a QCoreApplication must
    // exist before the first call.
    static QTimer* timer = [] {
        auto* t = new QTimer(QCoreApplication::instance());
        t->setObjectName(QStringLiteral("PopupTimer"));
        t->setSingleShot(true);
        t->setInterval(kPopupDelayMs);
        QObject::connect(t, &QTimer::timeout, t, [] { PopupTimer_Timer(); });
        return t;
    }();
    return timer;
}

void Form_Load() {
    // Unbinds an object left from an earlier load, so that one click is not handled twice.
    Unload();
    const bool bound = Common::IgnoreOnly<Atlas::CannotCreate>(QStringLiteral("DXAtlasForm.Form_Load"), [] {
        eventObject() = Atlas::Create();
        eventObject()->BindEvents({[](float lat, float lon) { Atlas_MapClicked(lat, lon); },
                                   [](float lat, float lon) { Atlas_mousemoved(lat, lon); }});
        return true;
    }, false);
    // An object created but not bound is dropped too, leaving either a bound object or none.
    if (!bound) eventObject().reset();
}

void Unload() {
    // The object is moved out first, so eventObject() is already null while the handlers are being
    // unbound; it is destroyed when this if statement ends.
    if (std::unique_ptr<Atlas::Object> object = std::move(eventObject()))
        Common::BestEffort(QStringLiteral("DXAtlasForm.Form_Unload"), [&] { object->BindEvents({}); });
    State() = FormState{};
    PopupTimer()->stop();
}

void SetKeyStateReader(std::function<int()> reader) { keyStateReader() = std::move(reader); }

void Atlas_MapClicked(float latitude, float longitude) {
    Common::GuardVoid(QStringLiteral("DXAtlasForm.Atlas_MapClicked"), [&] {
        // The mask keeps the Shift, Ctrl and Alt bits. Ctrl with Shift gives 3, which matches no
        // case below and so designates the point.
        const int keys = (keyStateReader() ? keyStateReader()() : WorldMap::ModifierMask()) & 7;
        // Exactly one key held activates the spot; none, or more than one, designates.
        int shift = -1;
        switch (keys) {
        case 2: shift = 2; break;  // Ctrl: short path
        case 4: shift = 4; break;  // Alt: long path
        case 1: shift = 0; break;  // Shift: no rotation
        default: break;
        }
        // 0 is a real argument to ActivateSpot (no rotation), so -1 marks the case where nothing
        // is activated.
        if (shift < 0) TarvelModule::AtlasClick(latitude, longitude);
        else TarvelModule::ActivateSpot(coordOf(latitude, longitude), shift);
    });
}

void Atlas_mousemoved(float latitude, float longitude) {
    Common::GuardVoid(QStringLiteral("DXAtlasForm.Atlas_mousemoved"), [&] {
        FormState& s = State();
        // Repeated events for an unmoved pointer must not restart the timer, or a resting pointer
        // might never get its popup.
        if (latitude == s.LastLatitude && longitude == s.LastLongitude) return;
        s.LastLatitude = latitude;
        s.LastLongitude = longitude;
        if (labelsShown()) return;
        QTimer* t = PopupTimer();
        // Each real move hides the popup and starts the full 500 ms again, so the popup waits for
        // the pointer to rest.
        t->stop();
        DXAtlasModule::Module().SetPopupVisibility(false);
        t->setInterval(kPopupDelayMs);
        t->start();
    });
}

void PopupTimer_Timer() {
    PopupTimer()->stop();
    Common::GuardVoid(QStringLiteral("DXAtlasForm.PopupTimer_Timer"), [] { DisplayPopup(); });
}

// The advance is measured in pixels and then scaled to twips by kPerPixel.
double TextWidthTwips(const QString& text) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(8.25);
    return QFontMetricsF(font).horizontalAdvance(text) * Platform::Twips::kPerPixel;
}

// The kinds are tried in order: spots, logged QSOs, entities. The last two need an open log;
// without one, without a configuration window or with no kind checked, the text is empty.
QString PopupBody(const MapCoord& point) {
    TarvelConfig* c = TarvelConfig::Find();
    if (!c) return {};
    if (checked(c->PlotKind[0])) return spotBody(point);
    if (checked(c->PlotKind[1])) {
        if (!TarvelModule::LogOpen()) return {};
        // The lookup finds only the cells on show.
        const TarvelModule::LoggedQSOCell q = TarvelModule::GetClosestLoggedQSOLocation(point);
        if (!q.InUse) return {};
        return q.Call + QLatin1Char(' ') + q.DXCCName + QLatin1Char(' ') + q.Band + QLatin1Char(' ') + q.Mode +
               (q.Grid.isEmpty() ? QString() : QLatin1Char(' ') + q.Grid);
    }
    if (checked(c->PlotKind[2])) {
        if (!TarvelModule::LogOpen()) return {};
        const TarvelModule::ProgressLocation p = TarvelModule::GetClosestProgressLocation(point);
        return p.Visible ? p.Prefix + QLatin1Char(' ') + p.DXCCName : QString();
    }
    return {};
}

void DisplayPopup() {
    OuterMap& outer = DXAtlasModule::Module();
    try {
        const FormState& s = State();
        const QString body = PopupBody(coordOf(s.LastLatitude, s.LastLongitude));
        if (!body.isEmpty()) {
            // The text and place are set before the popup is made visible, so it does not appear
            // with the previous contents. One blank pads each side.
            outer.SetPopupData(s.LastLatitude, s.LastLongitude, QLatin1Char(' ') + body + QLatin1Char(' '));
            outer.SetPopupVisibility(true);
        }
        Platform::PumpEvents();
    } catch (...) {
        // The first failure is reported, then the popup is hidden in a try of its own, so that a
        // second failure does not escape into the timer's handler.
        Common::ReportCurrentException(QStringLiteral("DXAtlasForm.DisplayPopup"));
        try {
            outer.SetPopupVisibility(false);
        } catch (...) {  // reported above; a popup that will not hide is left as it is
            Common::TraceIgnoredException(QStringLiteral("DXAtlasForm.DisplayPopup, hiding the popup"));
        }
    }
}

}  // namespace DXAtlasForm
