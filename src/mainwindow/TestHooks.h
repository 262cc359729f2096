#pragma once
// Only when TARVEL_TEST_HOOKS=1: the main window writes what its panel shows
// to "TestState.txt" in the program folder a few times a second, so the
// end-to-end tests can check a lookup without reading pixels.
class TarvelMain;

namespace MainWindow {
void InstallTestHooksFromEnvironment(TarvelMain* window);
}
