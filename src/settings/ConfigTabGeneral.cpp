// Tab 0 "General": QTH panel, distance unit, magnetic pole, options,
// guidance and browser, callsign background colours, database versions.
#include "core/Angles.h"
#include "core/Common.h"
#include "core/CommonText.h"
#include "core/CommonWindows.h"
#include "core/DXQTHModule.h"
#include "core/GeodesyState.h"
#include "core/GreatCircle.h"
#include "core/MagneticPole.h"
#include "platform/MessageSink.h"
#include "platform/ProgramFolder.h"
#include "platform/SettingsStore.h"
#include "settings/ColorSwatch.h"
#include "settings/KeyFilter.h"
#include "settings/ConfigWidgets.h"
#include "core/SettingsLayout.h"
#include "settings/TarvelConfig.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

using namespace ConfigWidgets;

// Creates the tab's controls, keeps the ones needed later in members and places the frames in a
// grid of two columns. Nothing is connected here; connectGeneralHandlers uses those members as
// they stand, so it has to run after this method.
void TarvelConfig::buildGeneralTab(QWidget* tab) {
    auto* grid = new QGridLayout(tab);

    // QTH with its origin area.
    QTHFrame = Frame(tab, ControlName(QStringLiteral("QTHFrame")), QStringLiteral("QTH"));
    {
        auto* v = new QVBoxLayout(QTHFrame);
        auto* form = new QFormLayout;
        Latitude = Text(QTHFrame, ConfigBoxes::Latitude, QStringLiteral("latitude of your QTH (e.g. 42 23' N)"), true);
        Longitude = Text(QTHFrame, ConfigBoxes::Longitude,
                         QStringLiteral("longitude of your QTH (e.g. 122 13' W)"), true);
        form->addRow(Label(QTHFrame, QStringLiteral("Latitude")), Latitude);
        form->addRow(Label(QTHFrame, QStringLiteral("Longitude")), Longitude);
        v->addLayout(form);
        auto* buttons = new QHBoxLayout;
        SetCmd = Button(QTHFrame, ControlName(QStringLiteral("SetCmd")), QStringLiteral("Position"),
                        QStringLiteral("set the currently selected position on the world map to be your QTH latitude "
                                       "and longitude"));
        RecallCmd = Button(QTHFrame, ControlName(QStringLiteral("RecallCmd")), QStringLiteral("Recall"),
                           QStringLiteral("set your QTH latitude and longitude from the previously-saved position"));
        StoreCmd = Button(QTHFrame, ControlName(QStringLiteral("StoreCmd")), QStringLiteral("Save"),
                          QStringLiteral("save your QTH latitude and longitude for use by subsequent Tarvel sessions"));
        for (QPushButton* b : {SetCmd, RecallCmd, StoreCmd}) buttons->addWidget(b);
        v->addLayout(buttons);
        auto* location = Frame(QTHFrame, ControlName(QStringLiteral("QTHLocationFrame")), QStringLiteral("Location"));
        location->setToolTip(QStringLiteral("After you Plot a prefix, this setting is used by the Origin filter to "
                                            "determine whether the plot should be displayed"));
        // A button's place in this list is the number connectGeneralHandlers passes to
        // SetQTHLocation, so "EU" is 5. Inserting or reordering a caption would change what the
        // buttons after it mean. The list of explanations has the same order and must stay in
        // step.
        Options(QTHLocationButton, location, ConfigBoxes::QTHLocationButton,
                {"Unknown", "NAE", "NAM", "NAW", "SA", "EU", "AF", "AS", "OC"},
                {"", "North American East", "North American Midwest", "North American West", "South America",
                 "Europe", "Africa", "Asia", "Oceania"});
        auto* areas = new QGridLayout(location);
        // Button 0 exists so that code can select "Unknown", but it stays out of sight: the
        // operator can pick an area and cannot click back to none.
        QTHLocationButton[0]->setVisible(false);
        // Buttons 1 to 8 fill two rows of four: i = 4 gives row 0, column 3, and i = 5 gives row
        // 1, column 0.
        for (int i = 1; i <= 8; ++i) areas->addWidget(QTHLocationButton[i], (i - 1) / 4, (i - 1) % 4);
        v->addWidget(location);
    }
    // Spans rows 0 and 1 of the left column, because the options and the DX units stand one above
    // the other beside it.
    grid->addWidget(QTHFrame, 0, 0, 2, 1);

    auto* options = Frame(tab, ControlName(QStringLiteral("OptionsFrame")), QStringLiteral("Options"));
    {
        auto* v = new QVBoxLayout(options);
        BoldProgressDataCheck = Check(options, ConfigBoxes::BoldProgressDataCheck,
                                      QStringLiteral("Display Progress data in bold font"));
        OpenPrevLogCheck = Check(options, ConfigBoxes::OpenPrevLogCheck, QStringLiteral("Open most recent log"),
                                 QStringLiteral("when checked and Corvath isn't running, open the most recent log "
                                                "opened when Corvath and Tarvel were both running"));
        DualMonitorCheck = Check(options, ConfigBoxes::DualMonitorCheck, QStringLiteral("Use Dual Monitors"),
                                 QStringLiteral("when checked, windows that resided on the secondary monitor during "
                                                "the previous session will be restored to the secondary monitor on "
                                                "startup"));
        LogDebugInfo = Check(options, ConfigBoxes::LogDebugInfo, QStringLiteral("Log debugging information"),
                             QStringLiteral("check to log debugging information into errorlog.txt"));
        for (QWidget* w : {static_cast<QWidget*>(BoldProgressDataCheck), static_cast<QWidget*>(OpenPrevLogCheck),
                           static_cast<QWidget*>(DualMonitorCheck), static_cast<QWidget*>(LogDebugInfo)})
            v->addWidget(w);
    }
    grid->addWidget(options, 0, 1);

    DistanceFrame = Frame(tab, ControlName(QStringLiteral("DistanceFrame")), QStringLiteral("DX Units"));
    {
        Options(DistanceUnitsButton, DistanceFrame, ConfigBoxes::DistanceUnitsButton, {"Miles", "Kilometers"});
        auto* h = new QHBoxLayout(DistanceFrame);
        h->addWidget(DistanceUnitsButton[0]);
        h->addWidget(DistanceUnitsButton[1]);
        h->addStretch();
    }
    grid->addWidget(DistanceFrame, 1, 1);

    auto* pole = Frame(tab, ControlName(QStringLiteral("MagPoleFrame")), QStringLiteral("Magnetic Pole Position"));
    {
        auto* form = new QFormLayout(pole);
        MagPoleLatitude = Text(pole, ConfigBoxes::MagPoleLatitude, QString(), true);
        MagPoleLongitude = Text(pole, ConfigBoxes::MagPoleLongitude, QString(), true);
        form->addRow(Label(pole, QStringLiteral("Latitude")), MagPoleLatitude);
        form->addRow(Label(pole, QStringLiteral("Longitude")), MagPoleLongitude);
    }
    grid->addWidget(pole, 2, 0);

    // The doubled ampersand shows as one; in a Qt caption a single one would mark the next
    // character as a shortcut.
    auto* colors = Frame(tab, ControlName(QStringLiteral("BackgroundColorFrame")), QStringLiteral("Search && DXCC Background Colors"));
    {
        auto* form = new QFormLayout(colors);
        const char* const labels[2] = {"Normal", "LotW"};
        const char* const tips[2] = {"background color for callsigns not known to QSL via LotW",
                                     "background color for callsigns known to QSL via LotW"};
        // Index 0 is the colour for callsigns not known to QSL via LotW, 1 for those that are.
        // BackgroundSwatch_Click uses the same index for the CallsignBackground entry and the
        // stored key, so the order must not change.
        for (int i = 0; i < 2; ++i) {
            BackgroundSwatch[i] = Named(new ColorSwatch(colors), ArrayName(ConfigBoxes::BackgroundSwatch, i),
                                        QString::fromLatin1(tips[i]));
            form->addRow(Label(colors, QString::fromLatin1(labels[i]), QString::fromLatin1(tips[i])),
                         BackgroundSwatch[i]);
        }
    }
    grid->addWidget(colors, 2, 1);

    auto* guidance = Frame(tab, ControlName(QStringLiteral("GuidanceFrame")), QStringLiteral("Guidance"));
    {
        auto* v = new QVBoxLayout(guidance);
        TooltipsCheckbox = Check(guidance, ConfigBoxes::TooltipsCheckbox, QStringLiteral("Show control explanations"),
                                 QStringLiteral("when checked, explanations like this one appear when the mouse "
                                                "lingers over a control"));
        v->addWidget(TooltipsCheckbox);
        v->addWidget(Label(guidance, QStringLiteral("Help, MapQuest, and Google Maps browser")));
        auto* h = new QHBoxLayout;
        BrowserPathname = Text(guidance, ConfigBoxes::BrowserPathname,
                               QStringLiteral("if empty, your system's default browser is used to view online help "
                                              "page, MapQuest, and Google Maps"));
        BrowserSelectCmd = Button(guidance, ControlName(QStringLiteral("BrowserSelectCmd")), QStringLiteral("Select"),
                                  QStringLiteral("click to select the browser with which you wish to view online help "
                                                 "pages"));
        h->addWidget(BrowserPathname, 1);
        h->addWidget(BrowserSelectCmd);
        v->addLayout(h);
    }
    grid->addWidget(guidance, 3, 0, 1, 2);

    auto* versions = Frame(tab, ControlName(QStringLiteral("DatabaseVersionsFrame")), QStringLiteral("Database Versions"));
    {
        auto* g = new QGridLayout(versions);
        // The version labels start blank, as building the tab reads no database. The sunken frame
        // and minimum width set below keep them visible while they have no text.
        DXCCDatabaseVersion = Label(versions, QString(), QStringLiteral("DXCC Database version"),
                                    ControlName(QStringLiteral("DXCCDatabaseVersion")));
        IOTADatabaseVersion = Label(versions, QString(), QStringLiteral("IOTA Database version"),
                                    ControlName(QStringLiteral("IOTADatabaseVersion")));
        LotWDatabaseVersion = Label(versions, QString(), QStringLiteral("LotW Callsign Database date of last update"),
                                    ControlName(QStringLiteral("LotWDatabaseVersion")));
        const std::pair<const char*, QLabel*> rows[3] = {
            {"DXCC", DXCCDatabaseVersion}, {"IOTA", IOTADatabaseVersion}, {"LotW Callsigns", LotWDatabaseVersion}};
        for (int r = 0; r < 3; ++r) {
            g->addWidget(Label(versions, QString::fromLatin1(rows[r].first)), r, 0);
            rows[r].second->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            rows[r].second->setMinimumWidth(110);
            g->addWidget(rows[r].second, r, 1);
        }
        g->setColumnStretch(1, 1);
    }
    grid->addWidget(versions, 4, 0);

    {
        auto* v = new QVBoxLayout;
        HelpCmd = Button(tab, ControlName(QStringLiteral("HelpCmd")), QStringLiteral("Help"), QStringLiteral("display online help"));
        ShowErrorLogCmd = Button(tab, ControlName(QStringLiteral("ShowErrorLogCmd")), QStringLiteral("Display Error Log"));
        v->addStretch();
        v->addWidget(HelpCmd);
        v->addWidget(ShowErrorLogCmd);
        grid->addLayout(v, 4, 1);
    }
    // Row 5 holds no control and takes the spare height, so a taller window leaves the frames
    // packed at the top. The two columns share spare width equally.
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
}

// Stores one key at the moment its control changes. The caller gets no result: after a failed
// write, whatever the handler changed in memory stays in force, and the error log receives the
// key's path and the store's reason.
void TarvelConfig::saveOnChange(const SettingsLayout::Key& key, const QString& value) {
    // A file the store never replaces is logged once by the store, not once per key.
    if (!SettingsLayout::Write(key, value) && !Platform::SettingsStore::SavesRefused(Platform::AppName()))
        Common::ErrorLog(QStringLiteral("TarvelConfig: could not save ") + key.Path() + QStringLiteral(": ") +
                         QString::fromUtf8(Platform::SettingsStore::LastSaveFailure().what()));
}

// The handlers of this tab that later subsystems fill in do nothing through
// an empty hook; those that only save their key are complete here.
void TarvelConfig::connectGeneralHandlers() {
    // Check boxes are stored as "1" or "0". The handlers that use this lambda capture it by value,
    // because it is a local that is gone when their signal fires.
    auto checkText = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };

    // Passes on both texts as they stand after each edit, complete or not, and also when code sets
    // a box. Typing alone does not apply the position; that is left to ApplyQTHBox.
    auto qthChanged = [this] {
        Common::GuardVoid(QStringLiteral("TarvelConfig.Latitude_Change"), [&] {
            GetHooks().qthTextChanged(Latitude->text(), Longitude->text());
        });
    };
    connect(Latitude, &QLineEdit::textChanged, this, qthChanged);
    connect(Longitude, &QLineEdit::textChanged, this, qthChanged);
    KeyFilter::Install(Latitude, KeyFilter::Kind::Latitude);
    KeyFilter::Install(Longitude, KeyFilter::Kind::Longitude);
    // Enter and leaving the box apply it, edited or not.
    connect(Latitude, &QLineEdit::returnPressed, this, [this] { ApplyQTHBoxLater(true); });
    connect(Longitude, &QLineEdit::returnPressed, this, [this] { ApplyQTHBoxLater(false); });
    // QLineEdit emits editingFinished for Enter as well as for leaving the box. While the box
    // still has the focus it was Enter, which the returnPressed connection has already taken, so
    // this one acts on leaving.
    connect(Latitude, &QLineEdit::editingFinished, this, [this] {
        if (!Latitude->hasFocus()) ApplyQTHBoxLater(true);
    });
    connect(Longitude, &QLineEdit::editingFinished, this, [this] {
        if (!Longitude->hasFocus()) ApplyQTHBoxLater(false);
    });
    connect(SetCmd, &QPushButton::clicked, this, &TarvelConfig::SetCmd_Click);
    connect(RecallCmd, &QPushButton::clicked, this, &TarvelConfig::RecallCmd_Click);
    connect(StoreCmd, &QPushButton::clicked, this, &TarvelConfig::StoreCmd_Click);
    connect(BrowserSelectCmd, &QPushButton::clicked, this, &TarvelConfig::BrowserSelectCmd_Click);
    for (int i = 0; i < 2; ++i)
        connect(BackgroundSwatch[i], &ColorSwatch::clicked, this, [this, i] { BackgroundSwatch_Click(i); });
    connect(HelpCmd, &QPushButton::clicked, this, [] { Common::InvokeHelp(QStringLiteral("Configuration.htm")); });
    connect(ShowErrorLogCmd, &QPushButton::clicked, this, &TarvelConfig::ShowErrorLogCmd_Click);
    // Both swatch handlers reach the dialog through this member, so another chooser can be put in
    // its place. Cancel yields an invalid QColor: the result is false and the caller's colour
    // stays untouched.
    chooseColor = [this](quint32& color) {
        const QColor c = QColorDialog::getColor(SettingsLayout::ColorFromValue(color), this);
        if (!c.isValid()) return false;
        color = SettingsLayout::ValueFromColor(c);
        return true;
    };
    // Cancel returns an empty string, which BrowserSelectCmd_Click takes as no change.
    chooseProgram = [this](const QString& folder) {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Select the browser"), folder,
                                            QStringLiteral("Application (*)"));
    };

    // Runs from 0, so the hidden "Unknown" button is connected too and selecting it in code
    // reaches SetQTHLocation like the others.
    for (int i = 0; i <= 8; ++i)
        connect(QTHLocationButton[i], &QRadioButton::toggled, this, [this, i](bool on) {
            // A change of choice emits toggled twice, off for the old button and on for the new
            // one. Acting on the second alone handles the change once and with the new index.
            if (!on) return;
            Common::GuardVoid(QStringLiteral("TarvelConfig.QTHLocationButton_Click"), [&] {
                TarvelModule::SetQTHLocation(int16_t(i));
            });
        });
    for (int i = 0; i < 2; ++i)
        connect(DistanceUnitsButton[i], &QRadioButton::toggled, this, [this](bool on) {
            // As with the areas, the button going off is skipped, so a change from miles to
            // kilometres updates the unit once.
            if (!on) return;
            Common::GuardVoid(QStringLiteral("TarvelConfig.DistanceUnitsButton_Click"), [&] {
                TarvelModule::UpdateDistanceUnit();
            });
        });

    // The pole moves and is saved when the operator leaves a box or presses
    // Enter, never on a half-typed text ("40" on the way to "40 14' N"); a
    // text that is no position of its axis is refused with a word and the
    // box shows again the pole in force.
    auto poleFinished = [this](SettingsKeys::Id key, QLineEdit* box) {
        Common::GuardVoid(QStringLiteral("TarvelConfig.%1_LostFocus").arg(box->objectName()), [&] {
            const SettingsLayout::Key& k = SettingsLayout::Get(key);
            QString refusal;
            // The key tells which axis the text is read for. An accepted text is stored as typed,
            // not reformatted, and the store comes before UpdateMagneticPolePosition, which is
            // handed no value.
            if (TarvelModule::ReadQthAngle(box->text(), key == SettingsKeys::MagneticPoleLatitude, &refusal)) {
                saveOnChange(k, box->text());
                TarvelModule::UpdateMagneticPolePosition();
                return;
            }
            // The blocker lives until Show has returned. After Enter the box still has the focus,
            // and losing it to the message would emit editingFinished and start this handler
            // again. It also keeps setText from being reported as an edit.
            const QSignalBlocker quiet(box);
            box->setText(SettingsLayout::Read(k));
            Platform::MessageSink::Show(refusal, QStringLiteral("Tarvel"));
        });
    };
    // One connection per box is enough, since editingFinished comes for Enter and for leaving
    // alike.
    connect(MagPoleLatitude, &QLineEdit::editingFinished, this,
            [=, this] { poleFinished(SettingsKeys::MagneticPoleLatitude, MagPoleLatitude); });
    connect(MagPoleLongitude, &QLineEdit::editingFinished, this,
            [=, this] { poleFinished(SettingsKeys::MagneticPoleLongitude, MagPoleLongitude); });

    // Passes the new state to the progress grid at once; this handler itself writes no key.
    connect(BoldProgressDataCheck, &QCheckBox::toggled, this, [this](bool on) {
        Common::GuardVoid(QStringLiteral("TarvelConfig.BoldProgressDataCheck_Click"), [&] {
            GetHooks().formatProgressGrid(on);
        });
    });
    // The choice is stored before the log is opened, so it is kept even if opening fails.
    // Switching the box on opens the log right away, also when code does it; switching it off just
    // saves.
    connect(OpenPrevLogCheck, &QCheckBox::toggled, this, [=, this](bool on) {
        Common::GuardVoid(QStringLiteral("TarvelConfig.OpenPrevLogCheck_Click"), [&] {
            saveOnChange(SettingsLayout::Get(SettingsKeys::OpenPrevLog), checkText(on));
            if (on) GetHooks().openPrevLog();
        });
    });
    connect(DualMonitorCheck, &QCheckBox::toggled, this, [this](bool on) {
        Common::GuardVoid(QStringLiteral("TarvelConfig.DualMonitorCheck_Click"), [&] {
            Common::SetDualMonitor(on);
        });
    });
    // The new state takes effect first and is stored second, so a write that fails still leaves
    // the session logging as the box shows.
    connect(LogDebugInfo, &QCheckBox::toggled, this, [=, this](bool on) {
        Common::GuardVoid(QStringLiteral("TarvelConfig.LogDebugInfo_Click"), [&] {
            Common::SetDebug(on);
            saveOnChange(SettingsLayout::Get(SettingsKeys::DiagMode), checkText(on));
        });
    });
    // Two separate steps: the explanations appear or vanish now, and SaveTooltipSetting gets the
    // same state whichever way the box went.
    connect(TooltipsCheckbox, &QCheckBox::toggled, this, [this](bool on) {
        Common::GuardVoid(QStringLiteral("TarvelConfig.TooltipsCheckbox_Click"), [&] {
            if (on) Common::RestoreTooltips();
            else Common::HideTooltips();
            Common::SaveTooltipSetting(on);
        });
    });
    // Each edit sets and stores the path, without waiting for Enter, so a half-typed path is
    // stored until the next keystroke replaces it. Emptying the box is a valid choice and is
    // stored as well.
    connect(BrowserPathname, &QLineEdit::textChanged, this, [=, this](const QString& text) {
        Common::GuardVoid(QStringLiteral("TarvelConfig.BrowserPathnameChange"), [&] {
            Common::SetBrowserPathname(text);
            saveOnChange(SettingsLayout::Get(SettingsKeys::BrowserPathname), text);
        });
    });
}

// Applies the text of one box to the QTH, true for latitude and false for longitude. It is reached
// through ApplyWaitingQTHBoxes, never straight from a signal, so the box has finished its own
// event handling by then.
void TarvelConfig::ApplyQTHBox(bool latitude) {
    Common::GuardVoid(latitude ? QStringLiteral("TarvelConfig.Latitude_LostFocus") : QStringLiteral("TarvelConfig.Longitude_LostFocus"), [&] {
        // While the dialog is being filled from the QTH, the box holds the program's text and not
        // the operator's; applying it would feed a value back in the middle of that update.
        if (DXQTHModule::GetState().UpdatingQTHDialog) return;
        QLineEdit* box = latitude ? Latitude : Longitude;
        // Text that is no angle of this axis is refused and the operator told
        // why: the parser's 0 would move the QTH to the equator or the prime
        // meridian, and minutes of 60 or more would roll into the next degree.
        QString refusal;
        const std::optional<Angle> angle = TarvelModule::ReadQthAngle(box->text(), latitude, &refusal);
        // A refused text calls neither update below. An accepted one changes its own axis alone: a
        // new latitude passes nothing to UpdateQTHLongitude.
        if (!angle) box->setText(QStringLiteral("0"));
        else if (latitude) TarvelModule::UpdateQTHLatitude(*angle);
        else TarvelModule::UpdateQTHLongitude(*angle);
        DXQTHModule::UpdateQTHPosition();
        // Shown last, because a dialog can run the event loop: the box and the position are
        // settled before other handlers get a turn.
        if (!angle) Platform::MessageSink::Show(refusal, QStringLiteral("Tarvel"));
    });
}

// Puts the apply off until control is back in the event loop, and merges requests. Enter followed
// at once by leaving the box asks twice but applies once, because the second call finds the flag
// set.
void TarvelConfig::ApplyQTHBoxLater(bool latitude) {
    bool& waiting = latitude ? latitudeApplyWaiting_ : longitudeApplyWaiting_;
    if (waiting) return;
    waiting = true;
    // The slot serves both axes. If latitude and longitude are both waiting, two timers run: the
    // first applies both boxes and the second finds both flags clear and does nothing.
    QTimer::singleShot(0, this, &TarvelConfig::ApplyWaitingQTHBoxes);
}

// Runs from the timer and also directly from the three position buttons. Each flag is cleared
// before its box is applied, so a request that arrives during the apply, for instance while its
// message is open, sets the flag again and is not lost.
void TarvelConfig::ApplyWaitingQTHBoxes() {
    if (std::exchange(latitudeApplyWaiting_, false)) ApplyQTHBox(true);
    if (std::exchange(longitudeApplyWaiting_, false)) ApplyQTHBox(false);
}

// An edit still waiting is applied first. Left to its timer, it would run after DesignateQth and
// could act on a position that has just been replaced.
void TarvelConfig::SetCmd_Click() {
    ApplyWaitingQTHBoxes();
    Common::GuardVoid(QStringLiteral("TarvelConfig.SetCmd_Click"), [] { TarvelModule::DesignateQth(); });
}

// Replaces the QTH by the saved one and settles which place is selected on the map afterwards. A
// waiting edit is applied first, so the old QTH noted below already includes it.
void TarvelConfig::RecallCmd_Click() {
    ApplyWaitingQTHBoxes();
    Common::GuardVoid(QStringLiteral("TarvelConfig.RecallCmd_Click"), [] {
        // These three must be read before LoadQTHData, since the steps after it move the QTH and
        // the old place could no longer be told.
        const MapCoord oldQth = TarvelModule::GetCoordinates(TarvelModule::GetQthPosition());
        const MapCoord oldCurrent = TarvelModule::GetCoordinates(TarvelModule::GetCurrentPosition());
        const bool selected = TarvelModule::IsCurrentLocationSelected();
        // When there is nothing to load, the boxes, the position and the selection all stay as
        // they are.
        if (!DXQTHModule::LoadQTHData()) return;
        DXQTHModule::UpdateQTHDialog();
        DXQTHModule::UpdateQTHPosition();
        const MapCoord recalled = TarvelModule::GetCoordinates(TarvelModule::GetQthPosition());
        // Places are compared by their map offsets, not by their angles, so two positions that
        // share both offsets count as one.
        const auto same = [](const MapCoord& a, const MapCoord& b) { return a.Xoffset == b.Xoffset && a.Yoffset == b.Yoffset; };
        // The selection should not end up on the new QTH. With QTH A and selection B, recalling B
        // swaps them and selects A, while recalling C keeps B. With no selection, recalling C
        // selects the old QTH A, and recalling A selects nothing.
        if (selected) TarvelModule::GetGeodesyHooks().selectLocation(same(recalled, oldCurrent) ? oldQth : oldCurrent);
        else if (!same(recalled, oldQth)) TarvelModule::GetGeodesyHooks().selectLocation(oldQth);
        // Needed in every case, as the QTH may have moved even where no selection was made.
        TarvelModule::GetGeodesyHooks().refreshEarthMap();
    });
}

// Saves the QTH for later sessions after asking. Waiting edits are applied first, so a coordinate
// typed just before the click is part of what is tested and saved.
void TarvelConfig::StoreCmd_Click() {
    ApplyWaitingQTHBoxes();
    Common::GuardVoid(QStringLiteral("TarvelConfig.StoreCmd_Click"), [] {
        using namespace Platform::MessageSink;
        if (!DXQTHModule::QTHSpecified()) {
            Show(QStringLiteral("You must specify a QTH location before you can save it"), QStringLiteral("Tarvel"));
            return;
        }
        // The position is brought up to date before the question, so it stays updated even when
        // the answer is No.
        DXQTHModule::UpdateQTHPosition();
        const Answer a = Show(QStringLiteral("Save the current QTH position for use by subsequent Tarvel  sessions?"),
                              QStringLiteral("Tarvel"), Buttons::YesNo, Icon::Question, Answer::Yes);
        // Any answer other than Yes leaves the previously saved position in place.
        if (a == Answer::Yes) DXQTHModule::SaveQTHData();
    });
}

void TarvelConfig::BrowserSelectCmd_Click() {
    Common::GuardVoid(QStringLiteral("TarvelConfig.BrowserSelectCmd_Click"), [&] {
        // An empty std::function throws when called, so a chooser that was never set is treated as
        // nothing to do.
        if (!chooseProgram) return;
        // A chooser that fails is a Cancel: nothing changed, nothing to report.
        QString file;
        Common::BestEffort(QStringLiteral("TarvelConfig.BrowserSelectCmd_Click, chooser"),
                           [&] { file = chooseProgram(Common::ContainingDirectory(Platform::ProgramFolder())); });
        if (file.isEmpty()) return;  // Cancel changes nothing
        // Setting the text below runs the textChanged handler, which sets and stores the path too,
        // but only when the text differs. The direct calls also cover choosing the file that the
        // box already shows.
        Common::SetBrowserPathname(file);
        BrowserPathname->setText(file);
        saveOnChange(SettingsLayout::Get(SettingsKeys::BrowserPathname), BrowserPathname->text());
    });
}

// Lets the operator choose one of the two callsign background colours. The swatch, the copy in
// CallsignBackground and the stored key are changed together and have to stay equal.
void TarvelConfig::BackgroundSwatch_Click(int index) {
    Common::GuardVoid(QStringLiteral("TarvelConfig.BackgroundSwatch_Click"), [&] {
        // Checked before the index reaches the arrays. The error is raised inside the guard, so it
        // is handled under this handler's name.
        if (index < 0 || index > 1) Common::Raise(Common::kSubscriptOutOfRange);
        // The chooser gets this copy by reference: it opens on the present colour and overwrites
        // the copy on success. Cancel returns false before the swatch or the settings are touched.
        quint32 color = BackgroundSwatch[std::size_t(index)]->ColorValue();
        if (!chooseColor || !chooseColor(color)) return;
        BackgroundSwatch[std::size_t(index)]->SetColorValue(color);
        CallsignBackground[std::size_t(index)] = color;
        // Stored as a decimal number in the settings' 0x00BBGGRR order: pure red, 0x0000FF,
        // becomes "255" and pure blue, 0xFF0000, becomes "16711680".
        saveOnChange(SettingsLayout::Get(SettingsKeys::CallsignBackground, index), QString::number(color));
        // Comes last, so the check runs with the new colour already in CallsignBackground and in
        // the swatch.
        GetHooks().checkLotW();
    });
}

// Same course as BackgroundSwatch_Click, but both indexes lead to a single colour and a single
// key, so the index is merely checked.
void TarvelConfig::DXSwatch_Click(int index) {
    Common::GuardVoid(QStringLiteral("TarvelConfig.DXSwatch_Click"), [&] {
        if (index < 0 || index > 1) Common::Raise(Common::kSubscriptOutOfRange);
        quint32 color = DXSwatch[0]->ColorValue();  // both show the one plot colour
        if (!chooseColor || !chooseColor(color)) return;
        GetHooks().setDXColor(color);
        // The value is read back from the swatch and not taken from the local, so the hook has to
        // have updated swatch 0 by now; a setDXColor that leaves the swatch alone would get the
        // former colour stored.
        saveOnChange(SettingsLayout::Get(SettingsKeys::DXColor), QString::number(DXSwatch[0]->ColorValue()));
        repaintEarthMap();
    });
}

// Opens the error log with the program the system has for it; this window does not read the file.
void TarvelConfig::ShowErrorLogCmd_Click() {
    Common::GuardVoid(QStringLiteral("TarvelConfig.ShowErrorLogCmd_Click"), [] {
        const QString path = Common::ErrorLogPathname();
        // The existence test comes first, so the shell is not asked to open a missing file. A log
        // that was never written and a failed open give the same message, which names the path.
        if (!QFileInfo::exists(path) || !Common::RunShellExecute(QStringLiteral("Open"), path))
            Platform::MessageSink::Show(QStringLiteral("unable to display the error log ") + path, QStringLiteral("Tarvel"));
    });
}
