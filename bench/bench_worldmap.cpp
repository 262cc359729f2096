// One paint of the world-map picture at twice its window size (1208 x 608):
// with gray line, auroral ovals, a path and 512 labelled spots, static layers
// cached; the same picture with no overlays as the floor; and the overlays
// with the static cache rebuilt every time, for comparison.
#include "core/Angles.h"
#include "worldmap/GeoMag.h"
#include "worldmap/GrayLine.h"
#include "worldmap/MapLayers.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

const QSize kPicture(1208, 608);

// Takes north and east as positive, but Position counts south as positive, so only the latitude
// changes sign: 42.4 north is stored as the angle of -42.4 degrees.
Position at(double latNorth, double lonEast) {
    Position p;
    p.Latitude = TarvelModule::DegreesToAngle(float(-latNorth));
    p.Longitude = TarvelModule::DegreesToAngle(float(lonEast));
    return p;
}

QImage baseMap() {
    const QString built = QStringLiteral(TARVEL_OUTPUT_DIR "/Maps/world.bmp");
    QImage img;
    // A missing or unreadable bitmap falls through to a flat 600 x 300 fill, so the benchmark
    // still runs, but on a different source picture.
    if (QFileInfo::exists(built) && img.load(built)) return img;
    img = QImage(600, 300, QImage::Format_RGB32);
    img.fill(QColor(150, 190, 230));
    return img;
}

WorldMap::MapScene overlayScene() {
    using WorldMap::LayerId;
    WorldMap::MapScene s;
    const Position sun = at(23.0, -45.0);
    s[LayerId::GrayLine].area = TarvelModule::TerminatorPolygon(sun, 5, true);
    s[LayerId::GrayLine].areaColor = 207 + 207 * 256 + 207 * 65536;
    for (QPolygonF& p : GeoMagModule::AuroralOvals(at(82.3, -113.4), sun, 4))
        s[LayerId::Aurora].strokes.push_back({std::move(p), 16711935, 1});
    float maxLat = 0;
    s[LayerId::Path].strokes.push_back(
        {TarvelModule::PathPolyline(at(42.4, -71.1), 33, 5, at(82.3, -113.4), maxLat), 16711680, 1});
    auto& plot = s[LayerId::Plot];
    for (int i = 0; i < 512; ++i) {
        // Map units are minutes of arc from the top left: 71.1 west, 42.4 north is (180 - 71.1) *
        // 60 = 6534 across and (90 - 42.4) * 60 = 2856 down, the marker below. The remainders
        // scatter the spots repeatably: i = 30 gives 21990 - 21600 = 390 across.
        const QPointF c(std::fmod(i * 733.0, 21600), 600 + std::fmod(i * 379.0, 9600));
        plot.disks.push_back({c, 60, 255, 255});
        plot.labels.push_back({c + QPointF(90, 60), QStringLiteral("DX%1ABC").arg(i)});
    }
    s[LayerId::Sun].disks.push_back({QPointF(8100, 3960), 130, 65535, 0});
    s[LayerId::Markers].disks.push_back({QPointF(6534, 2856), 60, 0, 0});
    return s;
}

void paintLoop(benchmark::State& state, const WorldMap::MapScene& scene, bool rebuildStatic) {
    WorldMap::MapRenderer renderer;
    renderer.setBaseMap(baseMap());
    QImage target(kPicture, QImage::Format_ARGB32_Premultiplied);
    {
        // This untimed paint fills the static cache before measuring. The braces end its painter,
        // since an image takes one active painter at a time.
        QPainter warm(&target);
        renderer.render(warm, kPicture, 1, scene);
    }
    for (auto _ : state) {
        // Inside the timed loop, so the rebuild counts towards the result.
        if (rebuildStatic) renderer.invalidate();
        QPainter p(&target);
        renderer.render(p, kPicture, 1, scene);
        p.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}

// The scene is built once, before the loop, so computing its polygons is not timed.
void BM_PaintWithOverlays(benchmark::State& state) { paintLoop(state, overlayScene(), false); }
void BM_PaintNoOverlays(benchmark::State& state) { paintLoop(state, WorldMap::MapScene{}, false); }
void BM_PaintWithOverlaysUncached(benchmark::State& state) { paintLoop(state, overlayScene(), true); }

BENCHMARK(BM_PaintWithOverlays)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintNoOverlays)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintWithOverlaysUncached)->Unit(benchmark::kMillisecond);

}  // namespace
