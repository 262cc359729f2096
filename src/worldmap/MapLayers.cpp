#include "worldmap/MapLayers.h"

#include <QPaintDevice>
#include <algorithm>
#include <cmath>
#include <vector>

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace WorldMap {

QColor ColorOf(quint32 bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

void MapLayer::drawStrokes(QPainter& painter, const MapTransform& t, const LayerData& data) {
    painter.setBrush(Qt::NoBrush);
    for (const Stroke& s : data.strokes) {
        QPen pen(ColorOf(s.color), s.widthPx);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        if (s.points.size() == 1) {
            painter.drawPoint(t(s.points.front()));
            continue;
        }
        QPolygonF px;
        px.reserve(s.points.size());
        for (const QPointF& p : s.points) px << t(p);
        painter.drawPolyline(px);
    }
}

namespace {

// Past this many disks a layer stamps each filled disk from an image drawn
// once per colour and size: a blit is many times cheaper than an
// antialiased ellipse, and a disk a few pixels wide placed to the nearest
// pixel looks the same. Smaller layers (spots) keep exact placement.
constexpr size_t kStampedDisks = 256;

struct DiskStamp {
    QImage image;
    QPointF offset;  // from the centre to the image's top left
};

DiskStamp makeStamp(quint32 fill, double rx, double ry, qreal dpr) {
    const int w = int(std::ceil(2 * rx)) + 2, h = int(std::ceil(2 * ry)) + 2;
    DiskStamp stamp;
    stamp.image = QImage(QSize(w, h) * dpr, QImage::Format_ARGB32_Premultiplied);
    stamp.image.setDevicePixelRatio(dpr);
    stamp.image.fill(Qt::transparent);
    QPainter p(&stamp.image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ColorOf(fill));
    p.drawEllipse(QPointF(w / 2.0, h / 2.0), rx, ry);
    stamp.offset = QPointF(-w / 2.0, -h / 2.0);
    return stamp;
}

}  // namespace

void MapLayer::drawDisks(QPainter& painter, const MapTransform& t, const LayerData& data) {
    QPen pen;
    pen.setWidthF(1);
    const bool stamped = data.disks.size() > kStampedDisks;
    struct Stamped {
        quint32 fill;
        double rx, ry;
        DiskStamp stamp;
    };
    std::vector<Stamped> stamps;  // a layer holds a few colours and sizes at most
    for (const Disk& d : data.disks) {
        if (d.outline == d.fill) {
            // A one-pixel outline of the fill colour is half a pixel more disk;
            // filling alone is much cheaper with antialiasing.
            const double rx = d.radius * t.kx + 0.5, ry = d.radius * t.ky + 0.5;
            if (stamped) {
                auto it = std::find_if(stamps.begin(), stamps.end(), [&](const Stamped& s) {
                    return s.fill == d.fill && s.rx == rx && s.ry == ry;
                });
                if (it == stamps.end()) {
                    stamps.push_back({d.fill, rx, ry, makeStamp(d.fill, rx, ry, painter.device()->devicePixelRatioF())});
                    it = stamps.end() - 1;
                }
                const QPointF at = t(d.centre) + it->stamp.offset;
                painter.drawImage(QPointF(std::round(at.x()), std::round(at.y())), it->stamp.image);
                continue;
            }
            painter.setBrush(ColorOf(d.fill));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(t(d.centre), rx, ry);
            continue;
        }
        painter.setBrush(ColorOf(d.fill));
        pen.setColor(ColorOf(d.outline));
        painter.setPen(pen);
        painter.drawEllipse(t(d.centre), d.radius * t.kx, d.radius * t.ky);
    }
}

void GrayLineLayer::draw(QPainter& painter, const MapTransform& t, const LayerData& data) const {
    if (data.area.isEmpty()) return;
    QPolygonF px;
    px.reserve(data.area.size());
    for (const QPointF& p : data.area) px << t(p);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ColorOf(data.areaColor));
    painter.drawPolygon(px, Qt::OddEvenFill);
    painter.restore();
}

void AuroraLayer::draw(QPainter& painter, const MapTransform& t, const LayerData& data) const {
    drawStrokes(painter, t, data);
}

void PathLayer::draw(QPainter& painter, const MapTransform& t, const LayerData& data) const {
    drawStrokes(painter, t, data);
    drawDisks(painter, t, data);
}

void ContactLayer::draw(QPainter& painter, const MapTransform& t, const LayerData& data) const {
    drawDisks(painter, t, data);
    drawStrokes(painter, t, data);
}

void PlotLayer::draw(QPainter& painter, const MapTransform& t, const LayerData& data) const {
    drawDisks(painter, t, data);
    if (data.labels.empty()) return;
    QFont font = painter.font();
    font.setPixelSize(9);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (const Label& l : data.labels) {
        auto it = labels_.find(l.text);
        if (it == labels_.end()) {
            QStaticText text(l.text);
            text.setPerformanceHint(QStaticText::AggressiveCaching);
            text.prepare(QTransform(), font);
            it = labels_.insert(l.text, text);
        }
        painter.drawStaticText(t(l.anchor) - QPointF(0, 9), *it);
    }
    if (labels_.size() > 4096) labels_.clear();  // old calls are not kept forever
}

void SunLayer::draw(QPainter& painter, const MapTransform& t, const LayerData& data) const {
    drawDisks(painter, t, data);
}

void MarkerLayer::draw(QPainter& painter, const MapTransform& t, const LayerData& data) const {
    drawDisks(painter, t, data);
}

MapRenderer::MapRenderer() {
    layers_[std::size_t(LayerId::GrayLine)] = std::make_unique<GrayLineLayer>();
    layers_[std::size_t(LayerId::Aurora)] = std::make_unique<AuroraLayer>();
    layers_[std::size_t(LayerId::Path)] = std::make_unique<PathLayer>();
    layers_[std::size_t(LayerId::Contacts)] = std::make_unique<ContactLayer>();
    layers_[std::size_t(LayerId::Plot)] = std::make_unique<PlotLayer>();
    layers_[std::size_t(LayerId::Sun)] = std::make_unique<SunLayer>();
    layers_[std::size_t(LayerId::Markers)] = std::make_unique<MarkerLayer>();
}

void MapRenderer::setBaseMap(const QImage& bitmap) {
    base_ = bitmap;
    cacheValid_ = false;
}

void MapRenderer::rebuildStatic(const QSize& size, qreal dpr, const MapScene& scene) {
    const QSize physical(qRound(size.width() * dpr), qRound(size.height() * dpr));
    cache_ = QImage(physical, QImage::Format_ARGB32_Premultiplied);
    cache_.setDevicePixelRatio(dpr);
    cache_.fill(Qt::white);
    QPainter p(&cache_);
    if (!base_.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), base_);
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    const MapTransform t{size.width() / kMapWidthUnits, size.height() / kMapHeightUnits};
    cachedStatic_ = {};
    for (int i = 0; i < int(kFirstDynamicLayer); ++i) {
        layers_[std::size_t(i)]->draw(p, t, scene.layers[std::size_t(i)]);
        cachedStatic_.layers[std::size_t(i)] = scene.layers[std::size_t(i)];
    }
    cacheSize_ = size;
    cacheDpr_ = dpr;
    cacheValid_ = true;
    ++staticRebuilds_;
}

void MapRenderer::render(QPainter& painter, const QSize& size, qreal dpr, const MapScene& scene) {
    if (size.isEmpty()) return;
    if (!cacheValid_ || cacheSize_ != size || cacheDpr_ != dpr || !cachedStatic_.staticLayersEqual(scene))
        rebuildStatic(size, dpr, scene);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), cache_);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const MapTransform t{size.width() / kMapWidthUnits, size.height() / kMapHeightUnits};
    for (int i = int(kFirstDynamicLayer); i < kLayerCount; ++i)
        layers_[std::size_t(i)]->draw(painter, t, scene.layers[std::size_t(i)]);
    painter.restore();
}

}  // namespace WorldMap
