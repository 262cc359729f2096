// The outside world map: its automation objects (none can be created on this
// platform, so it reports "not installed") and its grid-square files, joined
// to the command handlers and the main window's DX Atlas timer.
#include "app/wiring/Wiring.h"

#include "mainwindow/MainHooks.h"
#include "messaging/MessagingSeams.h"
#include "worldmap/DXAtlasGrid.h"
#include "worldmap/OuterMap.h"

namespace Wiring {

void WireOuterMap() {
    DXAtlasModule::SetObjectFactory(nullptr);  // the default: no object can be created here

    Messaging::Seams& seams = Messaging::GetSeams();
    seams.dxAtlasShow = [](bool show) { DXAtlasModule::Module().Show(show); };
    seams.dxAtlasClearGrid = [] { DXAtlasModule::ClearGrid(); };
    seams.dxAtlasCreateGridFiles = [] { DXAtlasModule::CreateGridFiles(); };

    MainWindow::GetHooks().updateDXAtlasGridProgress = [] { DXAtlasModule::UpdateGridProgress(); };
}

}  // namespace Wiring
