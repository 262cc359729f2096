#pragma once
// The map layers and the renderer that draws a scene with them.
//
// One class per layer; the renderer keeps them in the fixed order of
// LayerId. The bitmap and the layers below kFirstDynamicLayer (gray line,
// auroral ovals, path) are drawn once into a cached image keyed on the
// picture's size, device pixel ratio, bitmap and those layers' contents (so
// the gray line is redrawn only when the sun has moved a step); the dynamic
// layers are drawn over it in every paint.
#include "worldmap/MapScene.h"

#include <QHash>
#include <QImage>
#include <QSize>
#include <QStaticText>
#include <array>
#include <functional>
#include <memory>

class QPainter;

namespace WorldMap {

// Map units to pixels of the picture.
struct MapTransform {
    double kx = 1;
    double ky = 1;
    QPointF operator()(const QPointF& units) const { return {units.x() * kx, units.y() * ky}; }
};

// Antialiased disks painted once per size, colour and device-pixel ratio and
// then copied: 512 spots cost 512 copies, not 512 ellipse fills.
class DiskSprites {
public:
    // Draws a disk of radii rx, ry (pixels of the picture) centred at `at`.
    void draw(QPainter& painter, QPointF at, double rx, double ry, quint32 fill, quint32 outline);

private:
    struct Key {
        int rx8, ry8;  // radii in eighths of a device pixel
        quint32 fill, outline;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& k, size_t seed) { return qHashMulti(seed, k.rx8, k.ry8, k.fill, k.outline); }
    QHash<Key, QImage> sprites_;
    qreal dpr_ = 0;
};

class MapLayer {
public:
    virtual ~MapLayer() = default;
    virtual LayerId id() const = 0;
    virtual void draw(QPainter& painter, const MapTransform& t, const LayerData& data) const = 0;

protected:
    static void drawStrokes(QPainter& painter, const MapTransform& t, const LayerData& data);
    void drawDisks(QPainter& painter, const MapTransform& t, const LayerData& data) const;

private:
    mutable DiskSprites sprites_;
};

// The night side, darkened by AND with its gray so the map shows through.
class GrayLineLayer : public MapLayer {
public:
    LayerId id() const override { return LayerId::GrayLine; }
    void draw(QPainter& painter, const MapTransform& t, const LayerData& data) const override;
};
class AuroraLayer : public MapLayer {
public:
    LayerId id() const override { return LayerId::Aurora; }
    void draw(QPainter& painter, const MapTransform& t, const LayerData& data) const override;
};
class PathLayer : public MapLayer {
public:
    LayerId id() const override { return LayerId::Path; }
    void draw(QPainter& painter, const MapTransform& t, const LayerData& data) const override;
};
// Lines joining both parties of a QSO, over the disks at their far ends.
class ContactLayer : public MapLayer {
public:
    LayerId id() const override { return LayerId::Contacts; }
    void draw(QPainter& painter, const MapTransform& t, const LayerData& data) const override;
};
// Spot, logged-QSO and entity disks, then their labels.
class PlotLayer : public MapLayer {
public:
    LayerId id() const override { return LayerId::Plot; }
    void draw(QPainter& painter, const MapTransform& t, const LayerData& data) const override;

private:
    mutable QHash<QString, QStaticText> labels_;
    mutable qreal labelsDpr_ = 0;
};
class SunLayer : public MapLayer {
public:
    LayerId id() const override { return LayerId::Sun; }
    void draw(QPainter& painter, const MapTransform& t, const LayerData& data) const override;
};
// The QTH and the designated position.
class MarkerLayer : public MapLayer {
public:
    LayerId id() const override { return LayerId::Markers; }
    void draw(QPainter& painter, const MapTransform& t, const LayerData& data) const override;
};

class MapRenderer {
public:
    MapRenderer();
    // The map bitmap, scaled to the picture; a null image leaves it white.
    // `doubled` is the same picture at twice the size, drawn instead on
    // screens whose device-pixel ratio is above 1 (null: none).
    void setBaseMap(const QImage& bitmap, const QImage& doubled = QImage());
    // The same, each picture read only when first needed: the map is chosen
    // before its window first shows, and most screens never draw the twin,
    // which costs four times the picture's own to read.
    void setBaseMap(std::function<QImage()> loadBitmap, std::function<QImage()> loadDoubled);
    const QImage& baseMap() const;
    const QImage& doubledBaseMap() const;
    // Draws the whole picture of logical size into the painter.
    void render(QPainter& painter, const QSize& size, qreal devicePixelRatio, const MapScene& scene);
    // How often the cached static image was rebuilt.
    int staticRebuilds() const { return staticRebuilds_; }
    void invalidate() { cacheValid_ = false; }

private:
    void rebuildStatic(const QSize& size, qreal dpr, const MapScene& scene);

    std::array<std::unique_ptr<MapLayer>, kLayerCount> layers_;
    mutable QImage base_;
    mutable std::function<QImage()> loadBase_;
    mutable QImage doubled_;
    mutable std::function<QImage()> loadDoubled_;
    QImage cache_;
    QSize cacheSize_;
    qreal cacheDpr_ = 0;
    MapScene cachedStatic_;  // only the static layers are filled
    bool cacheValid_ = false;
    int staticRebuilds_ = 0;
};

}  // namespace WorldMap
