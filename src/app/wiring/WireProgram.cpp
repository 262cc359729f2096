/*
 * Connects the main window's end hook to the shutdown sequence and installs test hooks as the
 * environment asks.
 */
#include "app/wiring/Wiring.h"

#include "app/Program.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TestHooks.h"

namespace Wiring {

void WireProgram(TarvelMain& window) {
    TarvelMain* w = &window;
    MainWindow::Hooks& h = MainWindow::GetHooks();
    h.programEnd = [w] { Program::Form_Unload(*w); };
    MainWindow::InstallTestHooksFromEnvironment(&window);
}

}  // namespace Wiring
