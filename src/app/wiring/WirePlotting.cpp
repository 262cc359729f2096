// Plotting: the peers' plot commands and "clearspots" reach the spot table,
// the command handlers reach the world-map window, the Plot button and the
// plot dialog plot, a double click on a spot activates it, and activation
// reaches the transceiver, Faldric, the logger, the callbook program and the
// rotator. The solar-position choice of the configuration window waits for
// the main window's start-up.
#include "app/wiring/Wiring.h"

#include "mainwindow/MainHooks.h"
#include "mainwindow/TarvelMain.h"
#include "messaging/DDEClient.h"
#include "messaging/MessagingSeams.h"
#include "settings/TarvelConfig.h"
#include "worldmap/DXEarth.h"
#include "worldmap/PaintPipeline.h"
#include "worldmap/PlotCommands.h"
#include "worldmap/PlotForm.h"
#include "worldmap/PlotPeers.h"
#include "worldmap/SpotActivation.h"
#include "worldmap/SpotTable.h"
#include "worldmap/WorldMapLinks.h"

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
    Messaging::Seams& m = Messaging::GetSeams();
    m.plotLocation = [](const QString& location, DXCCRecordsets& group) { TarvelModule::PlotLocation(location, group); };
    m.plotFullLocation = [](const QString& prefix, const QString& location, const QString& band, const QString& mode,
                            const QString& origin, DXCCRecordsets& group) {
        TarvelModule::PlotFullLocation(prefix, location, band, mode, origin, group);
    };
    // rest: callsign, frequency, spot time, extra text, prefix, grid, other grid, QSX.
    m.plotFullCall = [](const QString& location, const QString& band, const QString& mode, const QString& origin,
                        DXCCRecordsets& group, const QStringList& rest) {
        const auto at = [&](int i) { return rest.value(i); };
        TarvelModule::PlotFullCall(location, band, mode, origin, group, at(0), at(1), at(2), at(3), at(4), at(5),
                                   at(6), at(7));
    };
    m.plotGrid = [](const QString& grid) { TarvelModule::PlotGrid(grid); };
    m.updateSpotDiameter = [] { TarvelModule::UpdateSpotDiameter(); };
    // Every window lives for the run: a map the operator closed is loaded
    // again (hidden) for the handlers that set its controls.
    m.worldMapWindow = []() -> QWidget* { return DXEarth::Load(); };

    MainWindow::Hooks& h = MainWindow::GetHooks();
    h.spotCurrentPosition = [] { TarvelModule::SpotCurrentPosition(); };
    h.showPlotDialog = [] { showPlotDialog(); };
    h.unloadPlotDialog = [] { PlotForm::Unload(); };

    WorldMap::GetLinks().activateSpot = [](const MapCoord& coord, int shift) { TarvelModule::ActivateSpot(coord, shift); };

    TarvelConfig::GetHooks().startupComplete = [] {
        TarvelMain* w = TarvelMain::Find();
        return w && w->InitializationComplete();
    };

    WorldMap::PlotPeers& p = WorldMap::GetPlotPeers();
    p.transceiverConnected = [] { return DDEClient::Find() && DDEClientModule::ServerConnected(0); };
    p.transceiverFrequency = [] { return clientBox(&DDEClient::Freq); };
    p.transceiverMode = [] { return clientBox(&DDEClient::Mode); };
    // The band rule and the antenna belong to rotator control, which fills
    // the messaging side's seams of the same names.
    p.rotorBandIndex = [](const QString& frequency) { return Messaging::GetSeams().rotorBandIndex(frequency); };
    p.setAntPath = [](int heading, int path, bool show) { Messaging::GetSeams().setAntPath(heading, path, show); };
    p.moveRotor = [](int heading) { Messaging::GetSeams().moveRotor(heading); };
    p.sendSoundcardNewEntry = [](const QString& frequency, const QString& split, const QString& mode,
                                 const QString& callsign, const QString& logMode, int rotate, const QString& prefix,
                                 const QString& grid) {
        return DDEClientModule::SendSoundcardNewEntry(frequency, split, mode, callsign, logMode, rotate, prefix, grid);
    };
    p.sendXcvrFreqMode = [](const QString& frequency, const QString& mode) {
        DDEClientModule::SendXcvrFreqMode(frequency, mode);
    };
    p.xcvrSplit = [](const QString& frequency) { DDEClientModule::XCVRSplit(frequency); };
    p.requestQSLInfo = [](const QString& callsign) { DDEClientModule::RequestQSLInfo(callsign); };
}

}  // namespace Wiring
