// The main window's lifecycle: its own part of the start-up and of the
// shutdown (the sequences are Program::Form_Load and Form_Unload in app/),
// the window events and the timers.
#include "core/GeodesyState.h"
#include "mainwindow/TarvelMain.h"
#include "mainwindow/FirstRunPlacement.h"
#include "mainwindow/GetQTH.h"

#include "core/Common.h"
#include "core/CommonWindows.h"
#include "core/DXQTHModule.h"
#include "core/SettingsLayout.h"
#include "mainwindow/ControlColors.h"
#include "mainwindow/DisplayModule.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/SecondTicker.h"
#include "platform/AbruptExit.h"
#include "platform/Controls.h"
#include "platform/LoadTime.h"
#include "platform/NativeWindow.h"
#include "platform/ShutdownHold.h"
#include "platform/Twips.h"
#include "platform/WindowSlot.h"
#include "reference/CallbookAccess.h"
#include "reference/DXCCdata.h"
#include "reference/DXCCdataModule.h"
#include "settings/TarvelConfig.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QWindow>
#include <functional>

namespace {


constexpr int kTwipsPerPixel = Platform::Twips::kPerPixel;  // window positions are kept in twips

// A damaged number reads as the key's default, silently.
int settingAsInt(const SettingsLayout::Key& k) {
    return SettingsLayout::ToNumber(SettingsLayout::Read(k.With(SettingsLayout::Damaged::Default)));
}
// This window's place; where none is stored, where it is now.
SettingsLayout::Key placement(const char* suffix, int now) {
    return SettingsLayout::WindowPlacementKey(QStringLiteral("TarvelMain"), QLatin1String(suffix))
        .With(QString::number(now));
}

int windowStateNumber(Qt::WindowStates s) {
    if (s & Qt::WindowMinimized) return 1;
    if (s & Qt::WindowMaximized) return 2;
    return 0;
}

Qt::WindowState windowStateOf(int n) {
    if (n == 1) return Qt::WindowMinimized;
    if (n == 2) return Qt::WindowMaximized;
    return Qt::WindowNoState;
}

// Calls back once, at the first expose of a window that shows it.
class FirstExposeWatch : public QObject {
public:
    FirstExposeWatch(QWindow* window, std::function<void()> exposed)
        : QObject(window), exposed_(std::move(exposed)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed() && exposed_) {
            const std::function<void()> exposed = std::move(exposed_);
            exposed_ = nullptr;
            exposed();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> exposed_;
};

}  // namespace


QWidget* TarvelMain::Box(MainBoxes::Id box) {
    const TarvelMain* w = Find();
    return w ? Platform::Controls::Find(w, MainBoxes::ObjectName(box)) : nullptr;
}

QString TarvelMain::ShownText(MainBoxes::Id box) { return Platform::Controls::ShownText(Box(box)); }

void TarvelMain::SetShownText(MainBoxes::Id box, const QString& text) {
    Platform::Controls::SetShownText(Box(box), text);
}

TarvelMain::TarvelMain(QWidget* parent) : QMainWindow(parent) {
    slot().Hold(this);
    setObjectName(QStringLiteral("TarvelMain"));
    setWindowTitle(QStringLiteral("Tarvel Info"));
    // A fixed single border: the layout sizes the window, the operator does not.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    buildControls();
    connectControls();
    // Its window destroyed by another client, the program ends as a close ends it.
    Platform::OnNativeWindowDestroyed(this, [this] { close(); });
}

TarvelMain::~TarvelMain() {
    stopAllTimers();
    if (dxccData_) dxccData_->deleteLater();
    dxccData_ = nullptr;
    slot().Release(this);
}

void TarvelMain::stopAllTimers() {
    c_.ClockTimer->stop();
    for (QTimer* t : {c_.GetQTHTimer, c_.SpotDisplayTimer, c_.DXAtlasTimer, c_.RotorCommandTimer, c_.ShutdownTimer,
                      c_.DDELogTimer})
        t->stop();
}

void TarvelMain::StartClock() { c_.ClockTimer->start(); }

// ---- Start-up ----

bool TarvelMain::ShutdownHeld() const { return Platform::ShutdownHold::Held(); }

// The window's own first state, the first step of the start (Program::Form_Load
// in app/, which runs above every layer).
bool TarvelMain::Form_Load() {
    if (loadStarted_) return false;
    loadStarted_ = true;
    // Before the progress number exists.
    inResize_ = initializationDone_ = suppressComboClick_ = false;
    rotateShift_ = goShift_ = prefixShift_ = plotShift_ = 0;
    c_.LockCmd->show();
    c_.UnlockCmd->hide();
    c_.LockLED->hide();
    c_.ShutdownTimer->stop();
    c_.SpotDisplayTimer->stop();
    c_.SpotDisplayTimer->setInterval(15000);
    return true;
}

void TarvelMain::RestorePlacement() {
    c_.DXAtlasTimer->stop();
    c_.DXAtlasTimer->setInterval(1000);
    firstClockTickDone_ = false;

    setWindowState(Qt::WindowNoState);
    const int leftTwips = settingAsInt(placement("Left", x() * kTwipsPerPixel));
    const int topTwips = settingAsInt(placement("Top", y() * kTwipsPerPixel));
    move(Common::ReasonableLeft(leftTwips) / kTwipsPerPixel, Common::ReasonableTop(topTwips) / kTwipsPerPixel);
    positionRestored_ = true;
    savedWindowState_ = settingAsInt(placement("Windowstate", windowStateNumber(windowState())));
    measureTitleHeight();
}

TarvelConfig* TarvelMain::LoadConfigWindow() {
    TarvelConfig* config = TarvelConfig::Load();
    configLoaded_ = true;
    MainWindow::PlaceBesideMainOnFirstShow(config, this, 0);
    return config;
}

DXCCdata* TarvelMain::MakeDatabaseWindow() {
    if (!dxccData_) {
        dxccData_ = new DXCCdata();
        MainWindow::PlaceBesideMainOnFirstShow(dxccData_, this, 2);
    }
    databaseLoaded_ = true;
    return dxccData_;
}

void TarvelMain::RestoreWindowState() { setWindowState(windowStateOf(savedWindowState_)); }

void TarvelMain::StartQTHCheck() {
    c_.GetQTHTimer->setInterval(1000);
    c_.GetQTHTimer->start();
}

void TarvelMain::FinishStart() {
    showHeldWindows();
    finishDeferredWork();
}

QWidget* TarvelMain::showHeldWindows() {
    if (heldShown_ || !loadStarted_ || shuttingDown_) return nullptr;
    heldShown_ = true;
    QWidget* shown = nullptr;
    {
        const Platform::ShutdownHold work;
        Common::GuardVoid(QStringLiteral("TarvelMain.FinishStart"),
                          [&] { shown = MainWindow::GetHooks().showHeldWorldMap(); });
    }
    return shuttingDown_ ? nullptr : shown;  // a shutdown meanwhile closed it
}

void TarvelMain::finishDeferredWork() {
    if (startFinished_ || !loadStarted_ || shuttingDown_) return;
    startFinished_ = true;
    const Platform::ShutdownHold work;
    Common::GuardVoid(QStringLiteral("TarvelMain.FinishStart"), [&] {
        if (TarvelConfig* config = TarvelConfig::Find(); configLoaded_ && config) config->EnsureEntityOverides();
        if (dxccData_) dxccData_->EnsureBound();
    });
}

// Once this window is on the screen: the world map comes, and the rest of
// the work once that window is on the screen too.
void TarvelMain::queueFinishStart() {
    if (finishQueued_ || startFinished_) return;
    finishQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        QWidget* map = showHeldWindows();
        QWindow* window = map && map->isVisible() && !map->isMinimized() ? map->windowHandle() : nullptr;
        if (window && !window->isExposed()) {
            new FirstExposeWatch(window, [this] { QTimer::singleShot(0, this, &TarvelMain::finishDeferredWork); });
        } else {
            QTimer::singleShot(0, this, &TarvelMain::finishDeferredWork);
        }
    });
}

// The window's first expose paints it and puts it on the screen before the
// event loop turns again: the rest of the start goes then. Shown minimized,
// it is exposed only when restored, and the start does not wait; nor does
// it wait for ever for an expose that does not come.
void TarvelMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (finishQueued_ || startFinished_) return;
    if (isMinimized() || !windowHandle()) {
        queueFinishStart();
        return;
    }
    if (!exposeWatch_) {
        exposeWatch_ = new FirstExposeWatch(windowHandle(), [this] { queueFinishStart(); });
        QTimer::singleShot(kFinishStartAtTheLatestMs, this, &TarvelMain::FinishStart);
    }
}

// The non-client height: Qt knows it from the frame once the window system
// has one; before that it is 0, as the layout does not depend on it.
void TarvelMain::measureTitleHeight() {
    inResize_ = true;
    titleHeight_ = (frameGeometry().height() - geometry().height()) * kTwipsPerPixel;
    inResize_ = false;
}

// ---- Shutdown ----

void TarvelMain::Form_Unload(int exitCode) {
    // A callbook lookup waiting for its answer gives up now; once the event
    // loop has been told to end, its wait would never end otherwise.
    CallbookAccess::EndWaitForShutdown();
    if (shuttingDown_) return;  // a second request while shutting down
    // Ending abruptly, the work under way never resumes: the shutdown runs now.
    const bool abrupt = Platform::AbruptExit::Running();
    if (Platform::ShutdownHold::Held() && !abrupt) {
        if (unloadAfterFinish_ < 0) unloadAfterFinish_ = exitCode;
        Platform::ShutdownHold::Defer([window = QPointer<TarvelMain>(this)] {
            if (window) window->Form_Unload(window->unloadAfterFinish_);
        });
        return;
    }
    shuttingDown_ = true;
    stopAllTimers();
    MainWindow::GetHooks().programEnd();  // the steps, above every layer (Program::Form_Unload)
    shutdownDone_ = true;
    EndProcess(exitCode);
}

void TarvelMain::SavePlacement() {
    if (positionRestored_) Common::SaveWindowPosition(this);
}

void TarvelMain::UnloadDatabaseWindow() {
    if (dxccData_ && databaseLoaded_) dxccData_->Unload();
}

void TarvelMain::EndProcess(int exitCode) {
    if (exitCode_ >= 0) return;
    exitCode_ = exitCode;
    stopAllTimers();
    if (!Platform::AbruptExit::Running()) hide();
    // The last step of shutdown: the event loop ends.
    MainWindow::TestSeams().endProcess.Call(QCoreApplication::exit, exitCode);
}

void TarvelMain::closeEvent(QCloseEvent* event) {
    if (!shuttingDown_) Form_Unload(0);
    if (shutdownDone_) event->accept();
    else event->ignore();
}

// ---- Window events ----

void TarvelMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) Form_Resize();
    else if (event->type() == QEvent::ActivationChange && isActiveWindow()) Form_Activate();
}

void TarvelMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

void TarvelMain::Form_Resize() {
    if (inResize_ || shuttingDown_) return;
    inResize_ = true;
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{inResize_};
    Common::GuardVoid(QStringLiteral("TarvelMain.Form_Resize"), [this] {
        MainWindow::GetHooks().setMainWindowState(QString::number(windowStateNumber(windowState())));
        TarvelModule::UpdateCaption();
    });
}

void TarvelMain::Form_Activate() {
    Common::GuardVoid(QStringLiteral("TarvelMain.Form_Activate"), [this] { c_.Prefix->setFocus(); });
}

// ---- Timers ----

void TarvelMain::ClockTimer_Timer() {
    Common::GuardVoid(QStringLiteral("TarvelMain.ClockTimer_Timer"), [this] {
        MainWindow::Hooks& hooks = MainWindow::GetHooks();
        Common::BestEffort(QStringLiteral("TarvelMain.ClockTimer_Timer"), [&] { hooks.keepFrequencyLink(); });
        // Lookups move to a DXCC.mdb replaced or rewritten meanwhile, or
        // readable again; damage to the reference files is told.
        // Each on its own: a failure of one never stops the other's look.
        Common::GuardVoid(QStringLiteral("TarvelMain.ClockTimer_Timer"), [] { DXCCdataModule::FollowTheFile(); });
        Common::GuardVoid(QStringLiteral("TarvelMain.ClockTimer_Timer"), [] { DXCCdataModule::WatchReferenceFiles(); });
        if (!firstClockTickDone_) {
            if (const TarvelConfig* config = TarvelConfig::Find();
                config && config->WorldMapNativeButton && config->WorldMapNativeButton->isChecked())
                TarvelConfig::GetHooks().paintEarthMap();
            firstClockTickDone_ = true;
        } else {
            TarvelModule::CheckSolarUpdate();
        }
        TarvelModule::UpdateCaption();
        if (!c_.UnlockCmd->isHidden()) c_.LockLED->setVisible(c_.LockLED->isHidden());
    });
}

void TarvelMain::GetQTHTimer_Timer() {
    c_.GetQTHTimer->stop();
    Common::GuardVoid(QStringLiteral("TarvelMain.GetQTHTimer_Timer"), [] {
        if (!DXQTHModule::QTHSpecified()) MainWindow::ShowQTHPrompt();
    });
}

void TarvelMain::SpotDisplayTimer_Timer() {
    c_.SpotDisplayTimer->stop();
    Common::GuardVoid(QStringLiteral("TarvelMain.SpotDisplayTimer_Timer"),
                      [] { TarvelModule::GetGeodesyHooks().refreshEarthMap(); });
}

void TarvelMain::DXAtlasTimer_Timer() {
    c_.DXAtlasTimer->stop();
    Common::GuardVoid(QStringLiteral("TarvelMain.DXAtlasTimer_Timer"), [] {
        MainWindow::Hooks& hooks = MainWindow::GetHooks();
        TarvelConfig::GetHooks().paintEarthMap();
        if (const TarvelConfig* config = TarvelConfig::Find();
            config && config->UpdateGridCheck && config->UpdateGridCheck->isChecked())
            hooks.updateDXAtlasGridProgress();
    });
}

void TarvelMain::RotorCommandTimer_Timer() {
    c_.RotorCommandTimer->stop();
    Common::GuardVoid(QStringLiteral("TarvelMain.RotorCommandTimer_Timer"),
                      [] { MainWindow::GetHooks().issueDelayedRotorCommand(); });
}

void TarvelMain::ShutdownTimer_Timer() {
    c_.ShutdownTimer->stop();
    Form_Unload(0);
}

void TarvelMain::DDELogTimer_Timer() {
    c_.DDELogTimer->stop();
    Common::GuardVoid(QStringLiteral("TarvelMain.DDELogTimer_Timer"),
                      [] { MainWindow::GetHooks().doLog(); });
}

void TarvelMain::connectControls() {
    connect(c_.ClockTimer, &SecondTicker::tick, this, &TarvelMain::ClockTimer_Timer);
    connect(c_.GetQTHTimer, &QTimer::timeout, this, &TarvelMain::GetQTHTimer_Timer);
    connect(c_.SpotDisplayTimer, &QTimer::timeout, this, &TarvelMain::SpotDisplayTimer_Timer);
    connect(c_.DXAtlasTimer, &QTimer::timeout, this, &TarvelMain::DXAtlasTimer_Timer);
    connect(c_.RotorCommandTimer, &QTimer::timeout, this, &TarvelMain::RotorCommandTimer_Timer);
    connect(c_.ShutdownTimer, &QTimer::timeout, this, &TarvelMain::ShutdownTimer_Timer);
    connect(c_.DDELogTimer, &QTimer::timeout, this, &TarvelMain::DDELogTimer_Timer);
    connectSearchControls();
    connectMapButtons();
    connectPositionFields();
}
