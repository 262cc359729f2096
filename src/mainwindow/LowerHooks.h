#pragma once
// Fills the calls that the shared services, the configuration window and the
// reference databases make up into the main window.
class TarvelMain;

namespace MainWindow {
void InstallLowerHooks(TarvelMain* window);
}
