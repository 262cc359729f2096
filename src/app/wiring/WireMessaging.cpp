#include "app/wiring/Wiring.h"

#include "core/Common.h"
#include "mainwindow/MainHooks.h"
#include "messaging/ADIF.h"
#include "messaging/DDEClient.h"
#include "messaging/DDEServer.h"
#include "messaging/DDEServerModule.h"
#include "messaging/Messaging.h"
#include "platform/Bus.h"
#include "platform/MessageSink.h"
#include "platform/ProgramFolder.h"
#include "reference/ReferenceHooks.h"
#include "settings/TarvelConfig.h"
#include "worldmap/WorldMapLinks.h"

#include <QLineEdit>

namespace Wiring {
namespace {

// A second copy of the program finds the bus served by the first, which
// keeps it: the operator is told once, as the log is, that the suite's
// programs reach the other copy and never this one.
void TellIfServedByAnotherCopy() {
    const QString app = Platform::AppName();
    if (!Platform::Bus::Served(app, QStringLiteral("DDEServer"))) return;
    Common::ErrorLog(QStringLiteral("bus: %1.DDEServer is served by another copy of %1; this copy serves no topic, "
                                    "and the suite's programs reach the other copy")
                         .arg(app));
    Platform::MessageSink::Show(
        QStringLiteral("Another copy of %1 is running already. The other programs of the suite reach that copy; "
                       "they cannot reach this one.")
            .arg(app),
        app, Platform::MessageSink::Buttons::Ok, Platform::MessageSink::Icon::Information);
}

}  // namespace

void WireMessaging() {
    MainWindow::Hooks& h = MainWindow::GetHooks();
    h.initializeLogIntake = [] { ADIF::Initialize(); };
    h.loadDDEServer = [] {
        TellIfServedByAnotherCopy();
        DDEServerModule::LoadServer();
        Messaging::ServeWindowTopics();
    };
    h.loadDDEClient = [] { DDEClientModule::LoadClient(); };
    h.connectPeers = [] { DDEClientModule::Initialize(); };
    h.announceStart = [] { DDEServerModule::AnnounceStart(); };
    h.terminateDDEClient = [] { DDEClientModule::Terminate(); };
    h.terminateDDEServer = [] {
        Messaging::CloseWindowTopics();
        DDEServerModule::Terminate();
    };
    h.keepFrequencyLink = [] { Messaging::KeepFrequencyLink(); };
    h.doLog = [] { ADIF::DoLog(); };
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
        Common::GuardVoid(QStringLiteral("DDEServerModule.FillReplyItems"), [&] { DDEServerModule::FillReplyItems(prefix); });
    };
    r.doLookup = [](const QString& call) { DDEServerModule::DoLookup(call); };

    WorldMap::Links& w = WorldMap::GetLinks();
    w.plotQueuedCount = [] { return DDEServerModule::GetPlotQueuedCount(); };
    w.doRotate = [](bool shortPath) { DDEServerModule::DoRotate(shortPath); };
    w.requestPrediction = [] { DDEClientModule::RequestPrediction(); };
}

}  // namespace Wiring
