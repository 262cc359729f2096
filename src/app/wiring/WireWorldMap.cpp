/*
 * Lets the main window, the configuration window and the geodesy code drive the world map through
 * hooks. Work on the open window looks it up at each call, while painting, colours and the spot
 * table go to module functions.
 */
#include "app/wiring/Wiring.h"

#include "core/GeodesyState.h"
#include "mainwindow/MainHooks.h"
#include "settings/TarvelConfig.h"
#include "worldmap/DXEarth.h"
#include "worldmap/PaintPipeline.h"
#include "worldmap/SpotTable.h"
#include "worldmap/WorldMapModule.h"

namespace Wiring {

void WireWorldMap() {
    MainWindow::Hooks& h = MainWindow::GetHooks();
    h.showHeldWorldMap = [] { return TarvelModule::HoldEarthMapShow(false); };
    // A caption sent while no map window is found is lost; it must be sent again for a later one.
    h.setWorldMapCaption = [](const QString& caption) {
        if (DXEarth* map = DXEarth::Find()) map->setWindowTitle(caption);
    };
    h.showWorldMap = [] { TarvelModule::ShowChosenWorldMap(); };
    h.clearSpotTable = [] { TarvelModule::ClearSpotTable(); };

    TarvelConfigHooks& c = TarvelConfig::GetHooks();
    c.paintEarthMap = [] { TarvelModule::PaintEarthMap(); };
    c.setDXColor = [](quint32 color) { TarvelModule::SetDXColor(color); };
    c.updateMap = [] {
        if (DXEarth* map = DXEarth::Find()) map->UpdateMap();
    };
    // These three are static calls, so no window is looked up here first.
    c.mirrorPlotKind = [](int index) { DXEarth::MirrorPlotKind(index); };
    c.mirrorProgressFilter = [](int n, bool checked) { DXEarth::MirrorProgressFilter(n, checked); };
    c.mirrorQSOsCheck = [](bool checked) { DXEarth::MirrorQSOsCheck(checked); };

    TarvelModule::GetGeodesyHooks().refreshEarthMap = [] { TarvelModule::RefreshEarthMap(); };
}

}  // namespace Wiring
