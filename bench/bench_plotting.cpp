// Plotting, measured on the real world-map window, spot table and paint
// pipeline (offscreen), with gray line, auroral ovals, a path and 512
// labelled spots:
//   BM_FullRebuildAt2x   the scene rebuilt from the spot table (PaintEarthMap:
//                        age and filter tests, labels, every layer) and the
//                        whole picture drawn at device-pixel ratio 2 with its
//                        cached bitmap-and-gray-line image rebuilt too;
//   BM_SceneRebuildAndDrawAt2x the same with that cached image kept, as on
//                        a repaint between two steps of the sun;
//   BM_DrawBuiltSceneAt2x the picture of an already built scene drawn at
//                        device-pixel ratio 2 (what a paint event costs);
//   BM_PlotBurst500      500 "plotgrid" commands taken by the command server
//                        and drained by the plot queue into the table; the
//                        counters say how many full scene rebuilds ran.
#include "app/wiring/Wiring.h"
#include "core/Angles.h"
#include "core/Common.h"
#include "core/GeodesyState.h"
#include "core/SolarPositionModule.h"
#include "messaging/DDEServer.h"
#include "messaging/DDEServerModule.h"
#include "platform/SettingsStore.h"
#include "settings/TarvelConfig.h"
#include "platform/Vb.h"
#include "worldmap/DXEarth.h"
#include "worldmap/GeoMag.h"
#include "worldmap/EarthMapPicture.h"
#include "worldmap/PaintPipeline.h"
#include "worldmap/PlotCommands.h"
#include "worldmap/SpotTable.h"
#include "worldmap/WorldMapLinks.h"
#include "worldmap/WorldMapModule.h"

#include "TempHome.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

using namespace TarvelModule;

Position at(double latNorth, double lonEast) {
    Position p;
    p.Latitude = DegreesToAngle(float(-latNorth));
    p.Longitude = DegreesToAngle(float(lonEast));
    return p;
}

// A private program folder and settings, the built map pictures, and the
// world map shown with every overlay on.
struct World {
    TempHome home;
    World() {
        const QString maps = home.programFolder() + QStringLiteral("/Maps/");
        for (const QString& name : QDir(QStringLiteral(TARVEL_OUTPUT_DIR "/Maps")).entryList({QStringLiteral("*.bmp")}))
            QFile::copy(QStringLiteral(TARVEL_OUTPUT_DIR "/Maps/") + name, maps + name);
        Platform::SettingsStore::DropCache();
        Common::Initialize();
        Wiring::WireWorldMap();
        WorldMap::TestSeams().startSpotDisplayTimer = [] {};
        WorldMap::GetLinks().plotQueuedCount = [] { return DDEServerModule::GetPlotQueuedCount(); };
        TarvelConfig* c = TarvelConfig::Load();
        c->WorldMapNativeButton->setChecked(true);
        c->DXAtlasDisplayLabelsCheck->setChecked(true);
        c->SpotLifetime->setText(QStringLiteral("24"));
        DXEarth* map = DXEarth::Load();
        map->show();
        map->PlotKind[0]->setChecked(true);
        map->AuroraEnabledCheck->setChecked(true);
        map->QSOsCheck->setChecked(true);
        QCoreApplication::processEvents();
        ComputeSolarPosition(UTC::CurrentTime());
        GeodesyState& g = Geodesy();
        g.QTHPosition = at(51.5, -0.1);
        g.QTHCoord = GetCoordinates(g.QTHPosition);
        g.CurrentPosition = at(-33.9, 151.2);
        g.CurrentCoord = GetCoordinates(g.CurrentPosition);
        g.CurrentLocationSelected = g.CurrentBearingSelected = true;
    }
};

World& world() {
    static World w;
    return w;
}

void fill512() {
    InitializeSpotTable();
    const QString now = Platform::Vb::ToDateTime(UTC::CurrentTime()).toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    for (int i = 0; i < kSpotSlots; ++i) {
        SpotValues v;
        v.BandIndex = 5;
        v.ModeIndex = 4;
        v.OriginIndex = 5;
        v.SysTime = UTC::CurrentTime();
        v.SpotCall = QStringLiteral("DX%1ABC").arg(i);
        v.Frequency = QStringLiteral("14025.0");
        v.QSXFrequency = i % 3 ? QString() : QStringLiteral("14027.0");
        v.SpotTime = now;
        AddSpot(at(std::fmod(i * 17.0, 150.0) - 70, std::fmod(i * 37.0, 340.0) - 170), v);
    }
}

void draw(QImage& target, bool rebuildCache) {
    WorldMap::MapRenderer& r = DXEarth::Load()->EarthMap->renderer();
    if (rebuildCache) r.invalidate();
    QPainter p(&target);
    r.render(p, QSize(604, 304), 2, Paint().shown);
}

QImage target2x() {
    QImage img(QSize(1208, 608), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(2);
    return img;
}

void BM_FullRebuildAt2x(benchmark::State& state) {
    world();
    fill512();
    QImage target = target2x();
    for (auto _ : state) {
        PaintEarthMap();
        draw(target, true);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["plotted"] = double(Paint().shown[WorldMap::LayerId::Plot].disks.size());
    state.counters["labels"] = double(Paint().shown[WorldMap::LayerId::Plot].labels.size());
}

// The common repaint: the scene rebuilt and drawn, while the bitmap with
// gray line, ovals and path stays cached (the sun has not moved a step).
void BM_SceneRebuildAndDrawAt2x(benchmark::State& state) {
    world();
    fill512();
    QImage target = target2x();
    PaintEarthMap();
    draw(target, true);
    for (auto _ : state) {
        PaintEarthMap();
        draw(target, false);
        benchmark::DoNotOptimize(target.constBits());
    }
}

void BM_DrawBuiltSceneAt2x(benchmark::State& state) {
    world();
    fill512();
    PaintEarthMap();
    QImage target = target2x();
    draw(target, true);
    for (auto _ : state) {
        draw(target, false);
        benchmark::DoNotOptimize(target.constBits());
    }
}

void BM_PlotBurst500(benchmark::State& state) {
    world();
    DDEServerModule::LoadServer();
    DDEServer* server = DDEServer::Load();
    static const char* const fields = "ABCDEFGHIJKLMNOPQR";
    double rebuilds = 0, refused = 0;
    for (auto _ : state) {
        state.PauseTiming();
        InitializeSpotTable();
        PaintEarthMap();
        for (int i = 0; i < 500; ++i) {
            const QString grid = QStringLiteral("%1%2%3%4")
                                     .arg(QLatin1Char(fields[i % 18]))
                                     .arg(QLatin1Char(fields[(i / 18) % 18]))
                                     .arg(i % 10)
                                     .arg((i / 10) % 10);
            if (!server->Form_LinkExecute(QStringLiteral("003plotgrid") + grid)) ++refused;
            if (DDEServerModule::GetPlotQueuedCount() >= DDEServerModule::kPlotQueueSize - 1) {
                state.ResumeTiming();
                DDEServerModule::Dequeue();  // the queue holds 256: a peer's burst is drained on the way
                state.PauseTiming();
            }
        }
        server->PlotQueueTimer->stop();
        const int before = Paint().completedPaints;
        state.ResumeTiming();
        // From the last command to the map settled: the drain, then every
        // pending paint of the picture.
        DDEServerModule::Dequeue();
        QCoreApplication::processEvents();
        state.PauseTiming();
        rebuilds += Paint().completedPaints - before;
        state.ResumeTiming();
    }
    state.counters["spots"] = SpotTable().Last;
    state.counters["full_rebuilds_per_burst"] = rebuilds / double(state.iterations());
    state.counters["refused"] = refused;
}

BENCHMARK(BM_FullRebuildAt2x)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneRebuildAndDrawAt2x)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawBuiltSceneAt2x)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotBurst500)->Unit(benchmark::kMillisecond);

}  // namespace
