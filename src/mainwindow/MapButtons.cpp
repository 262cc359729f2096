// The map frame's buttons and "Sun": the world map, the country map, the
// plot, the two web maps of the designated position and the sunrise/sunset
// table. What "World" opens (the built-in window or the outside map) is the
// world map's choice.
#include "core/Common.h"
#include "core/CommonWindows.h"
#include "core/DXQTHModule.h"
#include "mainwindow/DXCCMap.h"
#include "mainwindow/DisplayModule.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/PositionSelection.h"
#include "mainwindow/SunriseSunset.h"
#include "mainwindow/TarvelMain.h"
#include "platform/MessageSink.h"
#include "settings/TarvelConfig.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>

#include <cstdlib>

namespace {

const QString kGoogleBase = QStringLiteral("https://maps.google.com");
const QString kMapQuestBase = QStringLiteral("https://www.mapquest.com");

// North and east positive decimal degrees of an angle, in single precision.
float signedDegrees(const Angle& a, int sign) {
    // Dividing by 60.0 and 3600.0 keeps the fractions that integer division would lose, and
    // rounding to single precision comes last: 42 degrees 23 minutes with sign 1 gives about
    // 42.38333, with sign -1 the negative of it.
    return float((a.Minutes / 60.0 + a.Degrees + a.Seconds / 3600.0) * sign);
}

// The platform's general conversion of a single: at most seven significant
// digits, no grouping, "." as the decimal point whatever the locale.
QString numberText(float v) { return QString::number(double(v), 'g', 7); }

// Degrees with the sign of the hemisphere, also below one degree ("-0").
QString signedWholeDegrees(const Angle& a, bool negative) {
    // The integer 0 cannot carry a sign, so the minus is added as text: 0 degrees 27 minutes west
    // gives "-0", while an angle of zero in all three parts gives "0". The parts must be
    // magnitudes, as wholeSeconds delivers them.
    return (negative && (a.Degrees != 0 || a.Minutes != 0 || a.Seconds != 0) ? QStringLiteral("-") : QString()) +
           QString::number(a.Degrees);
}

// Degrees, minutes and seconds of an angle's magnitude with the seconds
// within 0..59: a grid corner keeps its half minute as -30 or +30 seconds
// beside a rounded minute.
Angle wholeSeconds(const Angle& a) {
    // Everything is put into seconds and split again, which carries negative seconds into the
    // minutes. 42 degrees, 23 minutes and -30 seconds make 152550 seconds, which split into 42, 22
    // and 30. The hemisphere is not lost, as the copy below keeps Sign.
    const int total = std::abs(a.Degrees * 3600 + a.Minutes * 60 + a.Seconds);
    Angle out = a;
    out.Degrees = int16_t(total / 3600);
    out.Minutes = int16_t(total / 60 % 60);
    out.Seconds = int16_t(total % 60);
    return out;
}

// Without a configuration window, or with its browser box empty, the address itself is opened and
// the system picks the program; otherwise the named browser is started with the address as its
// argument. On failure the message includes the address.
void openAddress(const QString& address) {
    const TarvelConfig* config = TarvelConfig::Find();
    const QString browser = config && config->BrowserPathname ? config->BrowserPathname->text() : QString();
    const bool opened = browser.isEmpty() ? Common::RunShellExecute(QStringLiteral("Open"), address)
                                          : Common::RunShellExecute(QStringLiteral("Open"), browser, address);
    if (!opened)
        Platform::MessageSink::Show(QStringLiteral("No web browser could be started to show ") + address,
                                    QStringLiteral("Tarvel"));
}

}  // namespace

void TarvelMain::connectMapButtons() {
    connect(c_.EarthMapCmd, &QPushButton::clicked, this, &TarvelMain::EarthMapCmd_Click);
    connect(c_.ClearSpotsCmd, &QPushButton::clicked, this, &TarvelMain::ClearSpotsCmd_Click);
    connect(c_.DXCCMapCmd, &QPushButton::clicked, this, &TarvelMain::DXCCMapCmd_Click);
    connect(c_.SpotCmd, &QPushButton::clicked, this, &TarvelMain::SpotCmd_Click);
    connect(c_.MapQuestCmd, &QPushButton::clicked, this, &TarvelMain::MapQuestCmd_Click);
    connect(c_.GoogleCmd, &QPushButton::clicked, this, &TarvelMain::GoogleCmd_Click);
    connect(c_.SunCmd, &QPushButton::clicked, this, &TarvelMain::SunCmd_Click);
    // The clicked signal carries no modifier keys, yet SpotCmd_Click depends on them, so this
    // window also watches the button's events.
    c_.SpotCmd->installEventFilter(this);
}

void TarvelMain::EarthMapCmd_Click() {
    Common::GuardVoid(QStringLiteral("TarvelMain.EarthMapCmd_Click"), [this] {
        Common::DebugLog(QStringLiteral("TarvelMain.EarthMapCmd_Click"));
        MainWindow::GetHooks().showWorldMap();
        // Focus is asked for after the map call, so that Prefix gets it once the map has been
        // dealt with.
        SafeFocus(c_.Prefix, true);
    });
}

void TarvelMain::ClearSpotsCmd_Click() {
    Common::GuardVoid(QStringLiteral("TarvelMain.ClearSpotsCmd_Click"),
                      [] { MainWindow::GetHooks().clearSpotTable(); });
}

void TarvelMain::DXCCMapCmd_Click() {
    // Read outside the try block because the handler below puts the path in its log entry.
    const QString path = TarvelModule::MapFilename();
    try {
        if (!path.isEmpty()) {
            // A picture can fail in two ways: with a returned text, which is logged before focus
            // still goes to Prefix, or with an exception, which skips the focus step. An empty
            // path shows nothing and only moves the focus.
            const QString problem = DXCCMap::Load()->ShowPicture(path, c_.CountryCombo->currentText());
            if (!problem.isEmpty()) Common::ErrorLog(QStringLiteral("Unable to display map file: ") + path + u' ' + problem);
        }
        SafeFocus(c_.Prefix, true);
    } catch (...) {
        Common::ErrorLog(QStringLiteral("Unable to display map file: ") + path + QStringLiteral(" - ") +
                         Platform::ReadError().Text());
    }
}

void TarvelMain::SpotCmd_MouseDown(int shift) { plotShift_ = shift; }

void TarvelMain::SpotCmd_Click() {
    Common::GuardVoid(QStringLiteral("TarvelMain.SpotCmd_Click"), [this] {
        MainWindow::Hooks& hooks = MainWindow::GetHooks();
        // Bit 2 is Ctrl in the mask that SpotCmd_MouseDown stored: Ctrl with Shift is 3 and opens
        // the dialog, Shift alone is 1 and plots.
        if (plotShift_ & 2) hooks.showPlotDialog();
        else hooks.spotCurrentPosition();
    });
}

QString TarvelMain::GoogleAddress(const Position& p, const QString& callsign, int zoom) {
    // Latitude is stored with 1 for south, the reverse of what the web map expects, hence the
    // minus; longitude already has east positive. Sign 0 is replaced by 1, since multiplying by it
    // would wipe out the degrees.
    const QString lat = numberText(signedDegrees(p.Latitude, -(p.Latitude.Sign == 0 ? 1 : p.Latitude.Sign)));
    const QString lon = numberText(signedDegrees(p.Longitude, p.Longitude.Sign == 0 ? 1 : p.Longitude.Sign));
    const QString call = callsign.trimmed();
    // The callsign is percent-encoded because it may hold characters with a meaning in an address:
    // "A/B" becomes "A%2FB". A blank one adds no label at all.
    const QString label =
        call.isEmpty() ? QString() : QStringLiteral("+(") + QString::fromLatin1(QUrl::toPercentEncoding(call)) + u')';
    const QString address = kGoogleBase + QStringLiteral("/?q=") + lat + u',' + lon + label + QStringLiteral("&z=") +
                            QString::number(zoom) + QStringLiteral("&t=h");
    // Strict parsing keeps the escapes made above as they are; an address it rejects comes back as
    // empty text.
    return QUrl(address, QUrl::StrictMode).toString(QUrl::FullyEncoded);
}

QString TarvelMain::MapQuestAddress(const Position& pos, int zoom) {
    // Degrees, minutes and seconds go out as separate fields, so they are first brought to
    // magnitudes within range; the sign is then carried by the degrees alone.
    const Position p{wholeSeconds(pos.Latitude), wholeSeconds(pos.Longitude)};
    const QString address =
        kMapQuestBase + QStringLiteral("/maps/map.adp?latlongtype=degrees&latdeg=") +
        signedWholeDegrees(p.Latitude, p.Latitude.Sign == 1) + QStringLiteral("&latmin=") +
        QString::number(p.Latitude.Minutes) + QStringLiteral("&latsec=") + QString::number(p.Latitude.Seconds) +
        QStringLiteral("&longdeg=") + signedWholeDegrees(p.Longitude, p.Longitude.Sign == -1) +
        QStringLiteral("&longmin=") + QString::number(p.Longitude.Minutes) + QStringLiteral("&longsec=") +
        QString::number(p.Longitude.Seconds) + QStringLiteral("&zoom=") + QString::number(zoom);
    return QUrl(address, QUrl::StrictMode).toString(QUrl::FullyEncoded);
}

void TarvelMain::GoogleCmd_Click() {
    Common::GuardVoid(QStringLiteral("TarvelMain.GoogleCmd_Click"), [this] {
        const TarvelConfig* config = TarvelConfig::Find();
        // The zoom comes from the configuration window while it exists, else it is 10;
        // MapQuestCmd_Click does the same with 1.
        const int zoom = config ? config->GetGoogleZoom() : 10;
        openAddress(GoogleAddress(TarvelModule::GetCurrentPosition(), c_.Prefix->text(), zoom));
        SafeFocus(c_.Prefix, true);
    });
}

void TarvelMain::MapQuestCmd_Click() {
    Common::GuardVoid(QStringLiteral("TarvelMain.MapQuestCmd_Click"), [this] {
        const TarvelConfig* config = TarvelConfig::Find();
        const int zoom = config ? config->GetMapQuestZoom() : 1;
        openAddress(MapQuestAddress(TarvelModule::GetCurrentPosition(), zoom));
        SafeFocus(c_.Prefix, true);
    });
}

void TarvelMain::SunCmd_Click() {
    Common::GuardVoid(QStringLiteral("TarvelMain.SunCmd_Click"), [this] {
        // Focus moves first here, unlike in the other handlers, so that the table's window is
        // raised after it.
        SafeFocus(c_.Prefix, true);
        SunriseSunset* sun = SunriseSunset::Load();
        sun->show();
        // Brings the window back to its normal size if it was minimised or maximised, which show()
        // alone would not do.
        sun->setWindowState(Qt::WindowNoState);
        sun->raise();
        // Runs on each press, so a window that was already open is calculated anew as well.
        sun->CalcCmd_Click();
    });
}
