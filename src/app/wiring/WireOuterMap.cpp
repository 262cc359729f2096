// The outside world map: its automation objects (none can be created on this
// platform, so it reports "not installed") and its grid-square progress,
// joined to the main window.
#include "app/wiring/Wiring.h"

#include "mainwindow/MainHooks.h"
#include "worldmap/DXAtlasGrid.h"
#include "worldmap/OuterMap.h"

namespace Wiring {

void WireOuterMap() {
    DXAtlasModule::SetObjectFactory(nullptr);  // the default: no object can be created here

    MainWindow::GetHooks().updateDXAtlasGridProgress = [] { DXAtlasModule::UpdateGridProgress(); };
}

}  // namespace Wiring
