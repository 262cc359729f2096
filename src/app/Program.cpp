// The program's start-up and shutdown, step by step in their order, and the
// display module's own start-up and shutdown among them.
#include "app/Program.h"

#include "core/Common.h"
#include "core/CommonWindows.h"
#include "core/DXQTHModule.h"
#include "core/GeodesyState.h"
#include "core/LocaleInfo.h"
#include "core/MagneticPole.h"
#include "core/SettingsLayout.h"
#include "core/SolarPositionModule.h"
#include "mainwindow/DXCCMap.h"
#include "mainwindow/DisplayModule.h"
#include "mainwindow/FirstRunPlacement.h"
#include "mainwindow/SunriseSunset.h"
#include "mainwindow/TarvelMain.h"
#include "messaging/ADIF.h"
#include "messaging/DDEClient.h"
#include "messaging/DDEServerModule.h"
#include "messaging/Messaging.h"
#include "platform/AbruptExit.h"
#include "platform/Bus.h"
#include "platform/MessageSink.h"
#include "platform/ProgramFolder.h"
#include "platform/SettingsStore.h"
#include "platform/ShutdownHold.h"
#include "reference/DXCCRecordsets.h"
#include "reference/DXCCdata.h"
#include "reference/DXCCdataModule.h"
#include "rotator/RotorControl.h"
#include "settings/TarvelConfig.h"
#include "worldmap/DXEarth.h"
#include "worldmap/LoggedQSOs.h"
#include "worldmap/PlotForm.h"
#include "worldmap/ProgressLog.h"
#include "worldmap/StatusString.h"
#include "worldmap/WorldMapModule.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

namespace {

// A step of 1..10 degrees; anything else stored gives the default.
int readStep(SettingsKeys::Id key) { return SettingsLayout::ToNumber(SettingsLayout::Read(SettingsLayout::Get(key))); }

// The shutdown unloads a small window (saving its place) and hides it; the
// program's window owner destroys it once the shutdown is over.
template <class Window>
void unloadAndHide() {
    if (Window* w = Window::Find()) {
        w->Form_Unload();
        if (!Platform::AbruptExit::Running()) w->close();
    }
}

// One copy of the program serves all of its topics: a second copy finds the
// application's lock held by the first and serves none until that copy ends,
// when it takes them all. True when another copy serves them; the log says so.
bool ClaimTheBus() {
    const QString app = Platform::AppName();
    QString error;
    const Platform::Bus::Claim claim = Platform::Bus::ClaimApplication(app, &error);
    if (claim == Platform::Bus::Claim::Failed) Common::ErrorLog(QStringLiteral("bus: ") + error);
    if (claim != Platform::Bus::Claim::Waiting) return false;
    Common::ErrorLog(QStringLiteral("bus: %1 is served by another copy of %1; this copy serves no topic until "
                                    "that copy ends, and the suite's programs reach the other copy meanwhile")
                         .arg(app));
    return true;
}

// The operator is told once.
void TellAnotherCopyServes() {
    const QString app = Platform::AppName();
    Platform::MessageSink::Show(
        QStringLiteral("Another copy of %1 is running already. The other programs of the suite reach that copy; "
                       "they reach this one once that copy ends.")
            .arg(app),
        app, Platform::MessageSink::Buttons::Ok, Platform::MessageSink::Icon::Information);
}

}  // namespace

namespace Program {

void Form_Load(TarvelMain& window) {
    if (!window.Form_Load()) return;  // the window's own first state; the start runs once
    LocaleInfo::Initialize();
    Common::Initialize();
    // A damaged value reads as the default, silently.
    const bool diagMode = SettingsLayout::ToNumber(SettingsLayout::Read(SettingsLayout::Get(SettingsKeys::DiagMode).With(
                              SettingsLayout::Damaged::Default))) == 1;
    Common::SetDebug(diagMode);

    int& state = window.LoadProgress();
    state = 0;
    // A close asked for inside a step waits for it; the start stops at its next check.
    const Platform::ShutdownHold work;
    const auto stopped = [&window] { return window.ShutdownAsked() || window.ProcessEnded(); };
    try {
        Common::NoteWindowLoaded(&window);  // the first window loaded, before the ones it loads
        TarvelModule::HoldEarthMapShow(true);
        TarvelModule::InitializeEarthMapVisibility();
        window.RestorePlacement();
        DXEarth::Load();
        state = 1;
        window.controls().ProgressFrame->setEnabled(false);
        TarvelModule::SetLogOpen(false);
        state = 2;
        TarvelModule::AdjustWindowSize();
        state = 3;
        TarvelConfig* config = window.LoadConfigWindow();
        state = 4;
        if (config->LogDebugInfo && config->LogDebugInfo->isChecked() != diagMode)
            config->LogDebugInfo->setChecked(diagMode);
        // The sunrise/sunset window is made and loaded on its first use; its
        // tooltips follow the switch as if it were made here.
        Common::NoteWindowLoadDeferred(QStringLiteral("SunriseSunset"));
        state = 100;

        DXCCdata* database = window.MakeDatabaseWindow();
        if (database->Load(DXCCdata::Binding::OnDemand) != DXCCdata::LoadResult::Ok || stopped()) return;
        state = 5;
        MainWindow::PlaceBesideMainOnFirstShow(DXCCMap::Load(), &window, 3);
        state = 6;
        ProgressTableDefinitions::Initialize();
        state = 8;
        TarvelModule::Initialize();
        state = 9;
        DXCCdataModule::InitializeDXCCRecordsets(TarvelModule::LookupRecordsets());
        state = 10;
        DXCCdataModule::InitializeDXCCRecordsets(TarvelModule::SpareRecordsets());
        state = 11;
        ADIF::Initialize();  // the DDE server's cursor groups
        window.controls().DDELogTimer->setInterval(1);
        window.controls().DDELogTimer->stop();
        state = 12;
        if (!Common::InitializeTooltips() && config->TooltipsCheckbox) config->TooltipsCheckbox->setChecked(false);
        state = 13;
        config->ScheduleEntityOverides();
        Platform::PumpEvents();
        if (stopped()) return;
        state = 14;
        const bool anotherCopyServes = ClaimTheBus();
        DDEServerModule::LoadServer();
        Messaging::ServeWindowTopics();
        state = 15;
        DDEClientModule::LoadClient();
        state = 16;
        DDEClientModule::Initialize();  // links to Galvin, Tessaly, Brindle
        state = 17;
        DDEServerModule::AnnounceStart();  // start announcements to the suite
        state = 18;
        TarvelModule::InitializeWorldMaps();
        state = 19;
        window.SetInitializationComplete();
        TarvelModule::OpenPrevLog();
        state = 20;
        if (stopped()) return;
        window.RestoreWindowState();
        state = 21;
        window.StartQTHCheck();
        // After the window is shown, from the event loop: the topics wait
        // meanwhile, and are taken if that copy ends before anyone clicks.
        if (anotherCopyServes)
            QTimer::singleShot(0, &window, [stopped] {
                if (!stopped()) TellAnotherCopyServes();
            });
    } catch (...) {
        Common::ReportCurrentException(QStringLiteral("TarvelMain.Form_Load, state = ") + QString::number(state));
    }
}

void Form_Unload(TarvelMain& window) {
    // Each step's failure neither stops the shutdown nor shows.
    const QString location = QStringLiteral("TarvelMain.Form_Unload");
    if (Platform::AbruptExit::Running()) Common::ErrorLog(QStringLiteral("Tarvel ends: ") + Platform::AbruptExit::Reason());

    Common::BestEffort(location, [] { TarvelModule::TerminateWorldMaps(); });
    Common::BestEffort(location, [&] { window.SavePlacement(); });
    Common::BestEffort(location, [] { DDEClientModule::Terminate(); });
    Common::BestEffort(location, [] {
        Messaging::CloseWindowTopics();  // then the server, which announces the stop
        DDEServerModule::Terminate();
    });
    // Served no more: a copy that waits takes the bus now, not after the
    // saves below (which may wait seconds for a lock another program holds).
    Common::BestEffort(location, [] { Platform::Bus::ReleaseApplication(Platform::AppName()); });
    Common::BestEffort(location, [] {
        if (TarvelModule::GetDisplayState().initialized) TarvelModule::Terminate();
    });
    Common::BestEffort(location, [] { unloadAndHide<DXCCMap>(); });
    Common::BestEffort(location, [] { DXEarth::Unload(); });
    Common::BestEffort(location, [&] { window.UnloadDatabaseWindow(); });
    Common::BestEffort(location, [] { unloadAndHide<SunriseSunset>(); });
    Common::BestEffort(location, [] { PlotForm::Unload(); });
    Common::BestEffort(location, [&] {
        if (window.ConfigLoaded()) TarvelConfig::Unload();
    });
    Common::BestEffort(location, [] { Platform::SettingsStore::FinishPendingSaves(); });
    Common::BestEffort(location, [] { Common::Terminate(); });
}

}  // namespace Program

namespace TarvelModule {

void Initialize() {
    int state = 0;
    try {
        DisplayState& s = GetDisplayState();
        TarvelMain* w = TarvelMain::Find();

        s.interopCaption.clear();
        ResetWorldMapState();  // paint and gray-line flags, empty spot table
        SaveCurrentPrefix(QString());
        state = 1;
        s.pathStep = readStep(SettingsKeys::PathStep);
        state = 2;
        s.terminatorStep = readStep(SettingsKeys::TerminatorStep);
        s.stepsLoaded = true;
        state = 3;
        if (w) w->controls().K->setText(SettingsLayout::Read(SettingsLayout::Get(SettingsKeys::Kindex)));
        s.kIndexLoaded = true;
        CurrentLocationSelected() = false;
        CurrentBearingSelected() = false;
        state = 4;
        NoSelectedPosition();
        state = 5;
        UpdateCaption();
        state = 6;
        s.solarUpdatePeriod = 120;
        s.solarUpdateCount = 0;
        state = 7;
        ComputeSolarPosition(UTC::CurrentTime());
        state = 8;
        ClearInfo();
        state = 9;
        InitializeProgressGrid();
        state = 12;
        InitializeRotor();
        state = 13;
        SetMagneticPolePosition();
        state = 14;
        ResetLoggedQSOsLoaded();
        if (TarvelConfig* config = TarvelConfig::Find(); config && config->PlotKind[0])
            config->PlotKind[0]->setChecked(true);
        InitPlot();
        state = 15;
        LoadAwardGoals();
        state = 16;
        InitializeLoggedQSOTables();
        state = 17;
        s.initialized = true;
        if (w) w->StartClock();
    } catch (...) {
        Common::ReportCurrentException(QStringLiteral("TarvelModule.Initialize, state = ") + QString::number(state));
    }
}

void Terminate() {
    Common::GuardVoid(QStringLiteral("TarvelModule.Terminate"), [] {
        DisplayState& s = GetDisplayState();
        TerminateRotor();
        SaveCurrentPrefix(QString());
        if (LogOpen()) CloseLog();
        // Only what the start read is written back: a start that stopped
        // half-way must not overwrite good settings with defaults.
        QList<QPair<SettingsLayout::Key, QString>> values;
        if (s.stepsLoaded) {
            values.append({SettingsLayout::Get(SettingsKeys::PathStep), QString::number(s.pathStep)});
            values.append({SettingsLayout::Get(SettingsKeys::TerminatorStep), QString::number(s.terminatorStep)});
        }
        TarvelMain* w = TarvelMain::Find();
        if (s.kIndexLoaded && w) values.append({SettingsLayout::Get(SettingsKeys::Kindex), w->controls().K->text()});
        SettingsLayout::WriteAtClose(values);
    });
}

}  // namespace TarvelModule
