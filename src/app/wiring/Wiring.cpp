#include "app/wiring/Wiring.h"

#include "mainwindow/MainHooks.h"
#include "mainwindow/TarvelMain.h"
#include "mainwindow/TestHooks.h"
#include "messaging/Messaging.h"
#include "worldmap/WorldMapModule.h"

#include <QCoreApplication>

namespace Wiring {

void WireAll(TarvelMain& window) {
    MainWindow::GetHooks().endProcess = [](int exitCode) { QCoreApplication::exit(exitCode); };
    MainWindow::InstallTestHooksFromEnvironment(&window);
    // The later subsystems fill the main window's seams before start-up runs.
    WorldMap::InstallHooks();
    Messaging::InstallHooks();
    WireProgress();
    WireOuterMap();
}

}  // namespace Wiring
