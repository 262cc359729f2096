#include "app/wiring/Wiring.h"

#include "mainwindow/TestHooks.h"

namespace Wiring {

void WireProgram(TarvelMain& window) {
    MainWindow::InstallTestHooksFromEnvironment(&window);
}

}  // namespace Wiring
