#include "app/wiring/Wiring.h"

#include "mainwindow/MainHooks.h"
#include "mainwindow/TestHooks.h"

#include <QCoreApplication>

namespace Wiring {

void WireProgram(TarvelMain& window) {
    MainWindow::GetHooks().endProcess = [](int exitCode) { QCoreApplication::exit(exitCode); };
    MainWindow::InstallTestHooksFromEnvironment(&window);
}

}  // namespace Wiring
