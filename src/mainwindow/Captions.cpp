// The captions that run as a clock, the local time of the designated
// position, the two-minute sun refresh and the main window's stacked layout.
#include "core/Angles.h"
#include "core/DXQTHModule.h"
#include "core/GeodesyState.h"
#include "core/Common.h"
#include "core/SolarPositionModule.h"
#include "mainwindow/DesignGeometry.h"
#include "mainwindow/DisplayModule.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/SunriseSunset.h"
#include "mainwindow/TarvelMain.h"
#include "platform/Vb.h"
#include "reference/DXCCdataModule.h"
#include "settings/TarvelConfig.h"

#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <cmath>

namespace TarvelModule {

// Date values count in days, with the time as the fraction. In these patterns nn stands for the
// minutes, because mm would be the month.
QString FormatDateTime(double dateValue, bool withSeconds) {
    return Platform::Vb::FormatDate(dateValue, withSeconds ? QStringLiteral("dd-mmm-yyyy hh:nn:ss")
                                                           : QStringLiteral("dd-mmm-yyyy hh:nn"));
}

QString FormatTimeOfDay(double dateValue) { return Platform::Vb::FormatDate(dateValue, QStringLiteral("hh:nn:ss")); }

// Rebuilds the captions from one reading of the clock, so that the main window's title, the
// sunrise caption and the local time agree to the second. The main and the configuration window
// may each be absent; the world map's caption is set regardless.
void UpdateCaption() {
    Common::GuardVoid(QStringLiteral("TarvelModule.UpdateCaption"), [] {
        const double now = UTC::CurrentTime();
        const QString t = FormatDateTime(now, true);
        // Empty until a solar time has been computed. It goes into the world map's caption alone,
        // since that is the time the sun's position there belongs to, which may differ from the
        // present.
        const QString solar = TarvelModule::SolarTimeValid()
                                  ? QStringLiteral(" @ ") + FormatDateTime(TarvelModule::SolarTime(), false) +
                                        QStringLiteral(" Z")
                                  : QString();
        QString version = DXCCdataModule::GetDXCCDatabaseSetting(QStringLiteral("version"));
        // Anything but n or N counts as modified, a missing setting that reads as empty included.
        // Version 12 with the setting y is shown as "12+".
        if (DXCCdataModule::GetDXCCDatabaseSetting(QStringLiteral("modified")).compare(QLatin1String("n"),
                                                                                       Qt::CaseInsensitive) != 0)
            version += QLatin1Char('+');

        TarvelMain* w = TarvelMain::Find();
        if (w) w->controls().DXCCFrame->setTitle(QStringLiteral("DXCC (database version ") + version + QLatin1Char(')'));
        if (TarvelConfig* config = TarvelConfig::Find(); config && config->DXCCDatabaseVersion)
            config->DXCCDatabaseVersion->setText(version);

        const Position qth = TarvelModule::QTHPosition();
        const QString qlat = TarvelModule::LatitudeString(qth);
        const QString qlon = TarvelModule::LongitudeString(qth);
        const QString programVersion = Common::Version();
        const QString interop = GetDisplayState().interopCaption;
        MainWindow::Hooks& hooks = MainWindow::GetHooks();
        const QString worldMap = QStringLiteral("Tarvel World Map ") + programVersion + solar +
                                 QStringLiteral("   (QTH: ") + qlat + QStringLiteral(", ") + qlon +
                                 QStringLiteral(", ") + DXQTHModule::GetQTHGrid() + QLatin1Char(')');
        // An existing error log adds its path to the main and map captions. The sunrise caption is
        // written in the other branch alone.
        if (Common::GetErrorLogExists()) {
            const QString log = Common::ErrorLogPathname();
            if (w)
                w->setWindowTitle(QStringLiteral("Tarvel Info ") + programVersion + QStringLiteral(" @ ") + t +
                                  QStringLiteral(" Z - see error log in ") + log + QLatin1Char(' ') + interop);
            // The map keeps its QTH; the error log is named after it.
            hooks.setWorldMapCaption(worldMap + QStringLiteral(" - see error log in ") + log);
        } else {
            if (w)
                w->setWindowTitle(QStringLiteral("Tarvel Info ") + programVersion + QStringLiteral(" @ ") + t +
                                  QStringLiteral(" Z ") + interop);
            hooks.setWorldMapCaption(worldMap);
            SunriseSunset::Show(SunriseSunset::Shown::Caption, QStringLiteral("Tarvel Sunrise/Sunset @ ") +
                                                                  FormatTimeOfDay(now) + QStringLiteral(" Z  (QTH: ") +
                                                                  qlat + QStringLiteral(", ") + qlon + QLatin1Char(')'));
        }
        UpdateLocalTime(now);  // reports its own failure
    });
}

// Shows the designated position's local time in the Location frame, from the time zone box and the
// UTC date value passed in.
void UpdateLocalTime(double utc) {
    Common::GuardVoid(QStringLiteral("TarvelModule.UpdateLocalTime"), [&] {
        TarvelMain* w = TarvelMain::Find();
        if (!w) return;
        TarvelMainControls& c = w->controls();
        // Reset first, so that an empty time zone box leaves the plain title and not the time of
        // an earlier position.
        c.LocationFrame->setTitle(QStringLiteral("Location"));
        if (c.TimeZone->text().isEmpty()) return;
        // The zone is the hours to subtract from UTC, so zones east of Greenwich are negative. For
        // -5.5, whole is 5 and sign is -1, which gives -5 hours and -30 minutes; subtracting them
        // puts local time 5 h 30 min ahead of UTC.
        const float tz = float(Platform::Vb::Val(c.TimeZone->text()));
        const float whole = std::trunc(std::fabs(tz));
        const float sign = tz < 0 ? -1.0f : (tz > 0 ? 1.0f : 0.0f);
        const double hours = std::nearbyint(whole * sign);
        // Rounded to whole minutes because the fraction is held in a float: a zone typed as 3.3
        // must give 18 minutes and not a hair more or less, which could shift the seconds shown.
        const double minutes = std::nearbyint(sign * (std::fabs(tz) - whole) * 60.0f);
        const double local = utc - hours / 24.0 - minutes / 1440.0;
        c.LocationFrame->setTitle(QStringLiteral("Location @ ") + FormatDateTime(local, true) +
                                  QStringLiteral(" local"));
    });
}

void CheckSolarUpdate() {
    Common::GuardVoid(QStringLiteral("TarvelModule.CheckSolarUpdate"), [] {
        DisplayState& s = GetDisplayState();
        // Counts calls, not time, so the real interval depends on how often the caller runs this.
        // With a period of 3, two calls just count and the third updates. The count is reset
        // before the update, so a failed one waits a full period too.
        if (++s.solarUpdateCount >= s.solarUpdatePeriod) {
            s.solarUpdateCount = 0;
            UpdateSolarPosition();
        }
    });
}

// Moves the sun to the present and redraws the map, provided the first update mode button is
// checked. In the other modes, or without a configuration window, the computed position stays as
// it is.
void UpdateSolarPosition() {
    Common::GuardVoid(QStringLiteral("TarvelModule.UpdateSolarPosition"), [] {
        const TarvelConfig* config = TarvelConfig::Find();
        if (!config) return;
        QRadioButton* current = config->SolarUpdateModeButton[0];
        if (!current || !current->isChecked()) return;
        // Must precede the refresh, which would otherwise draw the map with the old position.
        TarvelModule::ComputeSolarPosition(UTC::CurrentTime());
        TarvelModule::GetGeodesyHooks().refreshEarthMap();
    });
}

// Stacks the frames from top to bottom in twips and then fits the window around them. Every
// position is read back from controls placed earlier, so the order of the steps matters. The
// progress frame takes up room only while it is enabled.
void AdjustWindowSize() {
    Common::GuardVoid(QStringLiteral("TarvelModule.AdjustWindowSize"), [] {
        using namespace DesignGeometry;
        TarvelMain* w = TarvelMain::Find();
        if (!w) return;
        TarvelMainControls& c = w->controls();
        // The search frame's top margin sets the spacing for the whole layout. With a top of 120
        // and a height of 1500, half is 60 and the location frame goes to 120 + 1500 + 60 = 1680.
        const int gap = Twips(c.SearchFrame).top();
        const int half = gap / 2;

        SetTop(c.DXCCFrame, Twips(c.SearchFrame).top());
        const int locationTop = Twips(c.SearchFrame).top() + Twips(c.SearchFrame).height() + half;
        SetTop(c.LocationFrame, locationTop);
        SetTop(c.BeamFrame, locationTop);
        const int belowLocation = locationTop + Twips(c.LocationFrame).height() + half;
        // Enabled is the setting and visible the result: the frame is shown or hidden here to
        // match. Its height has to be set before the map frame is placed, because that position is
        // computed from it.
        if (c.ProgressFrame->isEnabled()) {
            SetTop(c.ProgressFrame, belowLocation);
            SetHeight(c.ProgressFrame, Twips(c.ProgressGrid).top() + Twips(c.ProgressGrid).height() + half);
            SetTop(c.MapFrame, Twips(c.ProgressFrame).top() + Twips(c.ProgressFrame).height() + half);
            c.ProgressFrame->show();
        } else {
            SetTop(c.MapFrame, belowLocation);
            c.ProgressFrame->hide();
        }

        // EarthMapCmd's top is relative to the map frame, so the frame's own top is added to bring
        // the buttons outside it level with that one.
        const int sunTop = Twips(c.MapFrame).top() + Twips(c.EarthMapCmd).top();
        for (QWidget* b : {static_cast<QWidget*>(c.SunCmd), static_cast<QWidget*>(c.LockCmd),
                           static_cast<QWidget*>(c.UnlockCmd), static_cast<QWidget*>(c.ConfigCmd)})
            SetTop(b, sunTop);
        SetTop(c.LockLED, sunTop - Twips(c.LockLED).height() - gap);
        // The clear space between two stacked buttons inside the map frame, reused so that the
        // second row outside keeps the same pitch. Tops of 300 and 780 with a height of 375 give
        // 780 - 300 - 375 = 105.
        const int rowSpacing = Twips(c.GoogleCmd).top() - Twips(c.MapQuestCmd).top() - Twips(c.MapQuestCmd).height();
        const int secondRow = sunTop + Twips(c.SunCmd).height() + rowSpacing;
        for (QWidget* b : {static_cast<QWidget*>(c.QRZLookupCmd), static_cast<QWidget*>(c.DXCCdataCmd),
                           static_cast<QWidget*>(c.HelpCmd)})
            SetTop(b, secondRow);

        // The design's sizes count the title bar and the borders; Qt sizes the
        // client area, which keeps one gap below the map frame and one margin
        // right of the heading frame.
        const int clientHeight = Twips(c.MapFrame).top() + Twips(c.MapFrame).height() + gap;
        const int clientWidth = Twips(c.BeamFrame).left() + Twips(c.BeamFrame).width() + 2 * Twips(c.SearchFrame).left();
        w->setFixedSize(ToPixels(clientWidth), ToPixels(clientHeight));
        // AntPath lies right of the visible width; only peers read it.
        c.AntPath->setGeometry(ToPixels(clientWidth) + 10, 0, 10, 10);
    });
}

// Stores the text ready for appending, with a leading blank and brackets: "X" becomes " [X]" and
// an empty text removes the note. The title itself changes at the next UpdateCaption.
void SetInteropCaption(const QString& text) {
    Common::GuardVoid(QStringLiteral("TarvelModule.SetInteropCaption"), [&] {
        GetDisplayState().interopCaption = text.isEmpty() ? QString() : QStringLiteral(" [") + text + QLatin1Char(']');
    });
}

// Returns the stored form with its blank and brackets, not the bare text given to
// SetInteropCaption.
QString GetInteropCaption() { return GetDisplayState().interopCaption; }

void ErrorLogExists() {}

}  // namespace TarvelModule
