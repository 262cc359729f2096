#include "app/wiring/Wiring.h"

#include "core/GeodesyState.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TarvelMain.h"
#include "settings/TarvelConfig.h"
#include "worldmap/DXEarth.h"
#include "worldmap/PaintPipeline.h"
#include "worldmap/SpotTable.h"
#include "worldmap/WorldMapLinks.h"
#include "worldmap/WorldMapModule.h"

#include <QTimer>

namespace Wiring {
namespace {

// The main window's timers, when there is a main window.
QTimer* mainTimer(QTimer* TarvelMainControls::*member) {
    TarvelMain* w = TarvelMain::Find();
    return w ? w->controls().*member : nullptr;
}

void fillLinksToTheMainWindow() {
    WorldMap::Links& l = WorldMap::GetLinks();
    l.mainMinimized = [] {
        TarvelMain* w = TarvelMain::Find();
        return w && w->isMinimized();
    };
    l.mainWindow = []() -> QWidget* { return TarvelMain::Find(); };
    l.startSpotDisplayTimer = [] {
        if (QTimer* t = mainTimer(&TarvelMainControls::SpotDisplayTimer); t && !t->isActive()) t->start();
    };
    l.stopSpotDisplayTimer = [] {
        if (QTimer* t = mainTimer(&TarvelMainControls::SpotDisplayTimer)) t->stop();
    };
    l.startDXAtlasTimer = [] {
        QTimer* t = mainTimer(&TarvelMainControls::DXAtlasTimer);
        if (!t) return;
        t->setInterval(1000);
        if (!t->isActive()) t->start();
    };
}

}  // namespace

void WireWorldMap() {
    MainWindow::Hooks& h = MainWindow::GetHooks();
    h.resetWorldMapState = [] { TarvelModule::ResetWorldMapState(); };
    h.initializeEarthMapVisibility = [] { TarvelModule::InitializeEarthMapVisibility(); };
    h.loadWorldMapWindow = [] { DXEarth::Load(); };
    h.holdWorldMapShow = [](bool hold) -> QWidget* { return TarvelModule::HoldEarthMapShow(hold); };
    h.initPlot = [] { TarvelModule::InitPlot(); };
    h.initializeWorldMaps = [] { TarvelModule::InitializeWorldMaps(); };
    h.terminateWorldMaps = [] { TarvelModule::TerminateWorldMaps(); };
    h.setWorldMapCaption = [](const QString& caption) {
        if (DXEarth* map = DXEarth::Find()) map->setWindowTitle(caption);
    };
    h.unloadWorldMapWindow = [] { DXEarth::Unload(); };
    h.showWorldMap = [] { TarvelModule::ShowChosenWorldMap(); };
    h.clearSpotTable = [] { TarvelModule::ClearSpotTable(); };

    TarvelConfigHooks& c = TarvelConfig::GetHooks();
    c.paintEarthMap = [] { TarvelModule::PaintEarthMap(); };
    c.setDXColor = [](quint32 color) { TarvelModule::SetDXColor(color); };
    c.updateMap = [] {
        if (DXEarth* map = DXEarth::Find()) map->UpdateMap();
    };
    c.plotMirror = []() -> PlotControlMirror* { return DXEarth::Find(); };

    TarvelModule::GetGeodesyHooks().refreshEarthMap = [] { TarvelModule::RefreshEarthMap(); };
    fillLinksToTheMainWindow();
}

}  // namespace Wiring
