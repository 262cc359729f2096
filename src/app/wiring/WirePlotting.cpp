// Plotting: the main window's "clear spots", the Plot button and the plot
// dialog plot, and spot activation reaches the transceiver, Faldric and the
// callbook program. The solar-position choice of the configuration window
// waits for the main window's start-up.
#include "app/wiring/Wiring.h"

#include "mainwindow/MainHooks.h"
#include "mainwindow/TarvelMain.h"
#include "messaging/DDEClient.h"
#include "settings/TarvelConfig.h"
#include "worldmap/PaintPipeline.h"
#include "worldmap/PlotCommands.h"
#include "worldmap/PlotForm.h"
#include "worldmap/PlotPeers.h"
#include "worldmap/SpotTable.h"

#include <QLineEdit>

namespace Wiring {

namespace {

QString clientBox(QLineEdit* DDEClient::*box) {
    const DDEClient* client = DDEClient::Find();
    return client ? (client->*box)->text() : QString();
}

void showPlotDialog() {
    PlotForm* dialog = PlotForm::Load();
    dialog->show();
    dialog->raise();
}

}  // namespace

void WirePlotting() {
    MainWindow::Hooks& h = MainWindow::GetHooks();
    h.spotCurrentPosition = [] { TarvelModule::SpotCurrentPosition(); };
    h.showPlotDialog = [] { showPlotDialog(); };

    TarvelConfig::GetHooks().startupComplete = [] {
        TarvelMain* w = TarvelMain::Find();
        return w && w->InitializationComplete();
    };

    WorldMap::PlotPeers& p = WorldMap::GetPlotPeers();
    p.transceiverConnected = [] { return DDEClient::Find() && DDEClientModule::ServerConnected(0); };
    p.transceiverFrequency = [] { return clientBox(&DDEClient::Freq); };
    p.transceiverMode = [] { return clientBox(&DDEClient::Mode); };
    p.sendSoundcardNewEntry = [](const QString& frequency, const QString& split, const QString& mode,
                                 const QString& callsign, const QString& logMode, int rotate, const QString& prefix,
                                 const QString& grid) {
        return DDEClientModule::SendSoundcardNewEntry(frequency, split, mode, callsign, logMode, rotate, prefix, grid);
    };
    p.sendXcvrFreqMode = [](const QString& frequency, const QString& mode) {
        DDEClientModule::SendXcvrFreqMode(frequency, mode);
    };
    p.xcvrSplit = [](const QString& frequency) { DDEClientModule::XCVRSplit(frequency); };
}

}  // namespace Wiring
