// Rotator control joined to the main window, the world map, the command
// server, the configuration window's Rotator Control tab and its band
// boxes. Each rotator call is filled once, in the lowest struct of its
// callers: the band rule in WorldMap::PlotPeers, the antenna turn in
// MainWindow::PositionSeams, the antenna path in RotorTab::Seams.
#include "app/wiring/Wiring.h"

#include "mainwindow/MainHooks.h"
#include "mainwindow/PositionSelection.h"
#include "messaging/DDEClient.h"
#include "rotator/RotorBands.h"
#include "rotator/RotorControl.h"
#include "settings/RotorTabSeams.h"
#include "settings/TarvelConfig.h"
#include "worldmap/PlotPeers.h"

namespace Wiring {

void WireRotator() {
    MainWindow::Hooks& main = MainWindow::GetHooks();
    main.issueDelayedRotorCommand = [] { TarvelModule::IssueDelayedRotorCommand(); };
    MainWindow::PositionSeams& turn = MainWindow::GetPositionSeams();
    turn.moveRotor = [](int heading) { TarvelModule::MoveRotor(heading); };
    // Ctrl on the SP or LP button stops the antenna.
    turn.stopRotor = [] { TarvelModule::StopRotor(); };

    WorldMap::GetPlotPeers().rotorBandIndex = [](const QString& kHz) { return TarvelModule::RotorBandIndex(kHz); };

    TarvelConfigHooks& config = TarvelConfig::GetHooks();
    config.updateAntPath = [] { DDEClient::Load()->UpdateAntPath(); };
    // InitializeRotor loads section "Rotor" and TerminateRotor saves it.
    config.rotorKeysOwnedElsewhere = true;

    RotorTab::Seams& tab = RotorTab::GetSeams();
    tab.ignoreRotorControls = [] { return TarvelModule::IgnoreRotorControls(); };
    tab.openRotorPort = [] { TarvelModule::OpenRotorPort(); };
    tab.closeRotorPort = [] { TarvelModule::CloseRotorPort(); };
    tab.setAntPath = [](int heading, int path, bool show) { TarvelModule::SetAntPath(heading, path, show); };
    tab.setRotorModel = [](int model) { TarvelModule::SetRotorModel(model); };
    tab.setRotorPort = [](int port) { TarvelModule::SetRotorPort(port); };
    tab.setRotorPortSpeed = [](int index) { TarvelModule::SetRotorPortSpeed(index); };
    tab.setRotorPortParity = [](int index) { TarvelModule::SetRotorPortParity(index); };
    tab.setRotorPortWordlen = [](int index) { TarvelModule::SetRotorPortWordlen(index); };
    tab.setRotorPortStopbits = [](int index) { TarvelModule::SetRotorPortStopbits(index); };
    tab.updateRotorPortSettings = [] { TarvelModule::UpdateRotorPortSettings(); };
    tab.setRotorSpeed = [](int speed) { TarvelModule::SetRotorSpeed(speed); };
    tab.setHygainRotorOptions = [] { TarvelModule::SetHygainRotorOptions(); };
}

}  // namespace Wiring
