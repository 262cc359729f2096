// The outside world map: the provider (the null one on this platform, which
// reports "not installed"), its grid-square files and its click event,
// joined to the command handlers, the main window's DX Atlas timer and the
// designation of a clicked point.
#include "app/wiring/Wiring.h"

#include "core/Angles.h"
#include "core/GeodesyState.h"
#include "mainwindow/MainHooks.h"
#include "messaging/MessagingSeams.h"
#include "worldmap/DXAtlasForm.h"
#include "worldmap/DXAtlasGrid.h"
#include "worldmap/OuterMap.h"
#include "worldmap/WorldMapLinks.h"

namespace Wiring {

void WireOuterMap() {
    DXAtlasModule::SetProvider(nullptr);  // the null provider: there is no outside map here

    Messaging::Seams& seams = Messaging::GetSeams();
    seams.dxAtlasShow = [](bool show) { DXAtlasModule::Provider().Show(show); };
    seams.dxAtlasClearGrid = [] { DXAtlasModule::ClearGrid(); };
    seams.dxAtlasCreateGridFiles = [] { DXAtlasModule::CreateGridFiles(); };

    MainWindow::GetHooks().updateDXAtlasGridProgress = [] { DXAtlasModule::UpdateGridProgress(); };

    // A click on the outside map designates its point, as a click on the built-in one does.
    WorldMap::GetLinks().atlasClick = [](float latitude, float longitude) {
        TarvelModule::GetGeodesyHooks().selectLocation(
            TarvelModule::GetCoordinates(DXAtlasModule::PositionOfDegrees(latitude, longitude)));
    };
}

}  // namespace Wiring
