// The display module's start-up and shutdown.
#include "mainwindow/DisplayModule.h"

#include "core/Common.h"
#include "core/DXQTHModule.h"
#include "core/GeodesyState.h"
#include "core/MagneticPole.h"
#include "core/SettingsLayout.h"
#include "core/SolarPositionModule.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TarvelMain.h"
#include "reference/ReferenceHooks.h"
#include "settings/TarvelConfig.h"

#include <QLineEdit>
#include <QRadioButton>

namespace TarvelModule {
namespace {

DisplayState& storage() {
    static DisplayState s;
    return s;
}

// A step of 1..10 degrees; anything else stored gives the default.
int readStep(SettingsKeys::Id key) { return SettingsLayout::ToNumber(SettingsLayout::Read(SettingsLayout::Get(key))); }

}  // namespace

DisplayState& GetDisplayState() { return storage(); }
void ResetDisplayStateForTests() { storage() = DisplayState{}; }
int GetPathStep() { return storage().pathStep; }
int GetTerminatorStep() { return storage().terminatorStep; }

void Initialize() {
    int state = 0;
    try {
        DisplayState& s = storage();
        MainWindow::Hooks& hooks = MainWindow::GetHooks();
        TarvelMain* w = TarvelMain::Find();

        s.interopCaption.clear();
        hooks.resetWorldMapState();
        SaveCurrentPrefix(QString());
        state = 1;
        s.pathStep = readStep(SettingsKeys::PathStep);
        state = 2;
        s.terminatorStep = readStep(SettingsKeys::TerminatorStep);
        s.stepsLoaded = true;
        state = 3;
        if (w) w->controls().K->setText(SettingsLayout::Read(SettingsLayout::Get(SettingsKeys::Kindex)));
        s.kIndexLoaded = true;
        TarvelModule::CurrentLocationSelected() = false;
        TarvelModule::CurrentBearingSelected() = false;
        state = 4;
        TarvelModule::NoSelectedPosition();
        state = 5;
        UpdateCaption();
        state = 6;
        s.solarUpdatePeriod = 120;
        s.solarUpdateCount = 0;
        state = 7;
        TarvelModule::ComputeSolarPosition(UTC::CurrentTime());
        state = 8;
        ClearInfo();
        state = 9;
        hooks.initializeProgressGrid();
        state = 12;
        hooks.initializeRotor();
        state = 13;
        TarvelModule::SetMagneticPolePosition();
        state = 14;
        hooks.resetLoggedQSOsLoaded();
        if (TarvelConfig* config = TarvelConfig::Find(); config && config->PlotKind[0])
            config->PlotKind[0]->setChecked(true);
        hooks.initPlot();
        state = 15;
        hooks.loadAwardGoals();
        state = 16;
        hooks.initializeLoggedQSOTables();
        state = 17;
        s.initialized = true;
        if (w) w->StartClock();
    } catch (...) {
        Common::ReportCurrentException(QStringLiteral("TarvelModule.Initialize, state = ") + QString::number(state));
    }
}

void Terminate() {
    Common::GuardVoid(QStringLiteral("TarvelModule.Terminate"), [] {
        DisplayState& s = storage();
        MainWindow::Hooks& hooks = MainWindow::GetHooks();
        hooks.terminateRotor();
        SaveCurrentPrefix(QString());
        if (hooks.logIsOpen()) Reference::GetHooks().closeLog();
        // Only what the start read is written back: a start that stopped
        // half-way must not overwrite good settings with defaults.
        QList<QPair<SettingsLayout::Key, QString>> values;
        if (s.stepsLoaded) {
            values.append({SettingsLayout::Get(SettingsKeys::PathStep), QString::number(s.pathStep)});
            values.append({SettingsLayout::Get(SettingsKeys::TerminatorStep), QString::number(s.terminatorStep)});
        }
        TarvelMain* w = TarvelMain::Find();
        if (s.kIndexLoaded && w) values.append({SettingsLayout::Get(SettingsKeys::Kindex), w->controls().K->text()});
        SettingsLayout::WriteAll(values);
    });
}

}  // namespace TarvelModule
