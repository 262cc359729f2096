/*
 * Starts and stops the bus server, the client and the topics of two windows in a fixed order, and
 * reopens a dropped frequency link. The window topics sit in one static pair of slots, so serving
 * them again creates just those whose slot is empty.
 */
#include "messaging/Messaging.h"
#include "platform/ProgramFolder.h"

#include "core/Common.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TarvelMain.h"
#include "messaging/ADIF.h"
#include "messaging/DDEClient.h"
#include "messaging/DDECommon.h"
#include "messaging/DDEServer.h"
#include "messaging/DDEServerModule.h"
#include "platform/Bus.h"
#include "platform/BusWindowTopic.h"
#include "reference/ReferenceHooks.h"
#include "settings/TarvelConfig.h"
#include "worldmap/WorldMapLinks.h"

#include <QLineEdit>
#include <QPointer>

namespace Messaging {
namespace {

// Each topic is a child of its window and dies with it; the QPointer then turns null, which frees
// the slot for a new window.
struct WindowTopics {
    QPointer<Platform::Bus::WindowTopic> main;
    QPointer<Platform::Bus::WindowTopic> config;
};
WindowTopics& windowTopics() {
    static WindowTopics t;
    return t;
}

void listen(QPointer<Platform::Bus::WindowTopic>& slot, QWidget* window, const QString& name) {
    if (slot || !window) return;
    slot = new Platform::Bus::WindowTopic(Platform::AppName(), window, name, window);
    // The bus calls the observer before it queues the frame's request, so FinishStart runs before
    // the request is answered. It is called again on each further frame.
    slot->SetObserver([](const Platform::Bus::Frame&) {
        if (TarvelMain* main = TarvelMain::Find()) main->FinishStart();
    });
    QString error;
    if (!slot->Listen(&error)) Common::ErrorLog(QStringLiteral("window topic ") + name + QStringLiteral(": ") + error);
}

}  // namespace

// Does nothing without a client, while server 0 is not connected, or when the link is open.
void KeepFrequencyLink() {
    DDEClient* client = DDEClient::Find();
    if (!client || !DDEClientModule::ServerConnected(0)) return;
    ClientLink* freq = client->LinkOf(QStringLiteral("Freq"));
    if (freq && !freq->IsOpen()) {
        freq->SetItem(QStringLiteral("FreqDisplay"));
        freq->SetTopic(QStringLiteral("CI-V Galvin|CIV_GalvinUI"));
        freq->Open(true);
    }
}

void ServeWindowTopics() {
    WindowTopics& t = windowTopics();
    listen(t.main, TarvelMain::Find(), QStringLiteral("TarvelMain"));
    if (TarvelConfig* config = TarvelConfig::Find()) listen(t.config, config, QStringLiteral("TarvelConfig"));
}

void CloseWindowTopics() {
    WindowTopics& t = windowTopics();
    delete t.main.data();
    delete t.config.data();
    t = WindowTopics{};
}

void Start() {
    ADIF::Initialize();
    DDEServerModule::LoadServer();
    DDEClientModule::LoadClient();
    DDEClientModule::Initialize();
    // Comes after the client is loaded, which is why DDEServerModule::Initialize, announcing right
    // after its own load, is not used here.
    DDEServerModule::AnnounceStart();
    ServeWindowTopics();
}

void Stop() {
    DDEClientModule::Terminate();
    CloseWindowTopics();
    DDEServerModule::Terminate();
}

}  // namespace Messaging
