#pragma once
// What the world-map picture shows, as data: one entry per map layer, in
// map-picture units (0..21600 eastwards from 180 W, 0..10800 southwards from
// 90 N). The paint pipeline fills a scene; the picture's paint event only
// draws it, layer by layer in the fixed order of LayerId.
#include <QPolygonF>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace WorldMap {

// The drawing order; ties cannot occur, each layer has its own place.
enum class LayerId : int { GrayLine, Aurora, Path, Contacts, Plot, Sun, Markers, Count };
constexpr int kLayerCount = int(LayerId::Count);
// Layers below this one change only with the time step or the selection;
// the renderer caches them together with the bitmap.
constexpr LayerId kFirstDynamicLayer = LayerId::Contacts;

constexpr double kMapWidthUnits = 21600;
constexpr double kMapHeightUnits = 10800;

// Colours are 0x00BBGGRR, as the settings store them.
struct Disk {
    QPointF centre;
    double radius = 0;  // map units
    quint32 fill = 0;
    quint32 outline = 0;
    bool operator==(const Disk&) const = default;
};

// A polyline (or a single point when it has one vertex).
struct Stroke {
    QPolygonF points;
    quint32 color = 0;
    double widthPx = 1;
    bool operator==(const Stroke&) const = default;
};

struct Label {
    QPointF anchor;  // left end of the base line, map units
    QString text;
    bool operator==(const Label&) const = default;
};

struct LayerData {
    QPolygonF area;          // a filled area (the night side)
    quint32 areaColor = 0;
    std::vector<Stroke> strokes;
    std::vector<Disk> disks;
    std::vector<Label> labels;
    bool operator==(const LayerData&) const = default;
    bool empty() const { return area.isEmpty() && strokes.empty() && disks.empty() && labels.empty(); }
};

struct MapScene {
    std::array<LayerData, kLayerCount> layers;
    LayerData& operator[](LayerId id) { return layers[std::size_t(id)]; }
    const LayerData& operator[](LayerId id) const { return layers[std::size_t(id)]; }
    bool operator==(const MapScene&) const = default;
    // True when the layers below the dynamic ones are equal.
    bool staticLayersEqual(const MapScene& other) const;
};

inline bool MapScene::staticLayersEqual(const MapScene& other) const {
    for (int i = 0; i < int(kFirstDynamicLayer); ++i)
        if (!(layers[std::size_t(i)] == other.layers[std::size_t(i)])) return false;
    return true;
}

}  // namespace WorldMap
