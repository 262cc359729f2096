/*
 * Routes calls from the main window, the configuration window, the reference databases and the
 * world map to the bus client, the command server and the ADIF log. Only single fields are set,
 * because the other wiring functions fill the rest of these shared structs.
 */
#include "app/wiring/Wiring.h"

#include "core/Common.h"
#include "mainwindow/MainHooks.h"
#include "messaging/ADIF.h"
#include "messaging/DDEClient.h"
#include "messaging/DDEServer.h"
#include "messaging/DDEServerModule.h"
#include "messaging/Messaging.h"
#include "reference/ReferenceHooks.h"
#include "settings/TarvelConfig.h"
#include "worldmap/WorldMapLinks.h"

#include <QLineEdit>

namespace Wiring {

void WireMessaging() {
    MainWindow::Hooks& h = MainWindow::GetHooks();
    h.keepFrequencyLink = [] { Messaging::KeepFrequencyLink(); };
    h.doLog = [] { ADIF::DoLog(); };
    // With no server window found the state is dropped, and nothing here keeps it for one that
    // opens later.
    h.setMainWindowState = [](const QString& state) {
        if (DDEServer* server = DDEServer::Find()) server->MainWindowState->setText(state);
    };
    h.sendProgressFilter = [](const QString& prefix, const QString& column, const QString& row) {
        DDEClientModule::SendProgressFilter(prefix, column, row);
    };
    h.executeOnLogger = [](const QString& command) { DDEClientModule::ExecuteOnLogger(command); };

    TarvelConfig::GetHooks().requestQSLInfo = [](const QString& call) { DDEClientModule::RequestQSLInfo(call); };

    Reference::Hooks& r = Reference::GetHooks();
    r.fillReplyItems = [](const QString& prefix) {
        // The inner lambda holds prefix by reference, so it has to run before this hook returns.
        Common::GuardVoid(QStringLiteral("DDEServerModule.FillReplyItems"), [&] { DDEServerModule::FillReplyItems(prefix); });
    };
    r.doLookup = [](const QString& call) { DDEServerModule::DoLookup(call); };

    WorldMap::Links& w = WorldMap::GetLinks();
    w.plotQueuedCount = [] { return DDEServerModule::GetPlotQueuedCount(); };
    w.doRotate = [](bool shortPath) { DDEServerModule::DoRotate(shortPath); };
    w.requestPrediction = [] { DDEClientModule::RequestPrediction(); };
}

}  // namespace Wiring
