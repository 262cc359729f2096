/*
 * Turns a scene's map units into pixels and paints it in two passes. render compares the size,
 * pixel ratio and static layers with those kept from the last rebuild; on a difference
 * rebuildStatic redraws the cached image, running a pending bitmap loader if it needs that
 * picture. The cached image is painted first, then the dynamic layers go straight onto the
 * caller's painter. Layers share drawStrokes and drawDisks, and their const draw methods fill
 * mutable sprite and label caches that are dropped when the pixel ratio changes.
 */
#include "worldmap/MapLayers.h"

#include "core/SettingsLayout.h"

#include <QPaintDevice>
#include <algorithm>
#include <cmath>
#include <vector>

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstring>

namespace WorldMap {

void MapLayer::drawStrokes(QPainter& painter, const MapTransform& t, const LayerData& data) {
    painter.setBrush(Qt::NoBrush);
    for (const Stroke& s : data.strokes) {
        QPen pen(SettingsLayout::ColorFromValue(s.color), s.widthPx);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        // A polyline of one vertex has no segment to draw; as a point, the round cap makes it a
        // dot as wide as the pen.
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

void DiskSprites::draw(QPainter& painter, QPointF at, double rx, double ry, quint32 fill, quint32 outline) {
    const qreal dpr = painter.device()->devicePixelRatioF();
    // The key holds device-pixel radii but not the ratio, while the outline width and the stored
    // image's own ratio depend on it, so sprites of another ratio cannot be reused.
    if (dpr != dpr_) {
        sprites_.clear();
        dpr_ = dpr;
    }
    // Rounding to eighths lets nearly equal radii share a sprite: rx 3.3 at ratio 2 gives 52.8, so
    // rx8 is 53 and the disk is drawn with a radius of 6.625 device pixels.
    const Key key{int(std::lround(rx * dpr * 8)), int(std::lround(ry * dpr * 8)), fill, outline};
    auto it = sprites_.find(key);
    if (it == sprites_.end()) {
        // Device pixels, with a pixel of room for the antialiased edge.
        const double drx = key.rx8 / 8.0, dry = key.ry8 / 8.0;
        const QSize size(int(std::ceil(2 * drx)) + 3, int(std::ceil(2 * dry)) + 3);
        QImage sprite(size, QImage::Format_ARGB32_Premultiplied);
        sprite.fill(Qt::transparent);
        QPainter p(&sprite);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setBrush(SettingsLayout::ColorFromValue(fill));
        if (outline == fill) p.setPen(Qt::NoPen);
        else p.setPen(QPen(SettingsLayout::ColorFromValue(outline), dpr));
        p.drawEllipse(QPointF(size.width() / 2.0, size.height() / 2.0), drx, dry);
        p.end();
        // Set only after painting, because the ellipse above is given in device pixels; from here
        // on the image draws at its logical size.
        sprite.setDevicePixelRatio(dpr);
        // Clearing has to come before the insert, or the iterator used below would be left
        // dangling.
        if (sprites_.size() > 64) sprites_.clear();  // sizes and colours change rarely
        it = sprites_.insert(key, sprite);
    }
    // The sprite's centre on a device pixel's corner.
    const QSizeF logical = QSizeF(it->size()) / dpr;
    // A whole device pixel for the corner avoids resampling the sprite. With x 10.3, ratio 2 and a
    // sprite 17 pixels wide, 10.3 - 4.25 = 6.05 becomes 12.1 device pixels, rounded to 12, so the
    // corner is at 6.
    const QPointF corner(std::round((at.x() - logical.width() / 2) * dpr) / dpr,
                         std::round((at.y() - logical.height() / 2) * dpr) / dpr);
    painter.drawImage(corner, *it);
}

void MapLayer::drawDisks(QPainter& painter, const MapTransform& t, const LayerData& data) const {
    for (const Disk& d : data.disks) {
        // A one-pixel outline of the fill colour is half a pixel more disk.
        const double grow = d.outline == d.fill ? 0.5 : 0;
        // The axes scale separately, so a disk becomes an ellipse unless the picture is 2:1. At
        // 720 x 360 both factors are 1/30: radius 60 gives 2 pixels, or 2.5 when outline and fill
        // match.
        sprites_.draw(painter, t(d.centre), d.radius * t.kx + grow, d.radius * t.ky + grow, d.fill, d.outline);
    }
}

void GrayLineLayer::draw(QPainter& painter, const MapTransform& t, const LayerData& data) const {
    if (data.area.isEmpty()) return;
    QPolygonF px;
    px.reserve(data.area.size());
    for (const QPointF& p : data.area) px << t(p);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The AND works bit by bit on what is already painted, so the bitmap must be there first: gray
    // C0C0C0 leaves white as C0C0C0 and black as black.
    painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    painter.setPen(Qt::NoPen);
    painter.setBrush(SettingsLayout::ColorFromValue(data.areaColor));
    painter.drawPolygon(px, Qt::OddEvenFill);
    painter.restore();
}

void AuroraLayer::draw(QPainter& painter, const MapTransform& t, const LayerData& data) const {
    drawStrokes(painter, t, data);
}

void PathLayer::draw(QPainter& painter, const MapTransform& t, const LayerData& data) const {
    drawStrokes(painter, t, data);
    // Disks come second here so that they cover the line where they meet.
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
    // Laid out for the device's scale, or every draw would lay it out again.
    const qreal dpr = painter.device()->devicePixelRatioF();
    if (dpr != labelsDpr_) {
        labels_.clear();
        labelsDpr_ = dpr;
    }
    for (const Label& l : data.labels) {
        auto it = labels_.find(l.text);
        if (it == labels_.end()) {
            QStaticText text(l.text);
            text.setTextFormat(Qt::PlainText);  // calls come from peers: never markup
            text.setPerformanceHint(QStaticText::AggressiveCaching);
            text.prepare(QTransform::fromScale(dpr, dpr), font);
            it = labels_.insert(l.text, text);
        }
        // Static text is placed by its top left corner but the anchor lies on the base line, hence
        // the lift by the font's pixel size.
        painter.drawStaticText(t(l.anchor) - QPointF(0, 9), *it);
    }
    // Checked after the loop, so one scene with more labels than this still finds its repeated
    // texts while drawing.
    if (labels_.size() > 4096) labels_.clear();  // old calls are not kept forever
}

void SunLayer::draw(QPainter& painter, const MapTransform& t, const LayerData& data) const {
    drawDisks(painter, t, data);
}

void MarkerLayer::draw(QPainter& painter, const MapTransform& t, const LayerData& data) const {
    drawDisks(painter, t, data);
}

namespace {
// One case per layer id and no default: a new id without its layer does not
// build (-Wswitch).
std::unique_ptr<MapLayer> makeLayer(LayerId id) {
    switch (id) {
    case LayerId::GrayLine: return std::make_unique<GrayLineLayer>();
    case LayerId::Aurora: return std::make_unique<AuroraLayer>();
    case LayerId::Path: return std::make_unique<PathLayer>();
    case LayerId::Contacts: return std::make_unique<ContactLayer>();
    case LayerId::Plot: return std::make_unique<PlotLayer>();
    case LayerId::Sun: return std::make_unique<SunLayer>();
    case LayerId::Markers: return std::make_unique<MarkerLayer>();
    case LayerId::Count: break;
    }
    return nullptr;
}
}  // namespace

MapRenderer::MapRenderer() {
    // The array index is the LayerId value, which makes index order the drawing order; the draw
    // loops use the pointers without a null check.
    for (int i = 0; i < kLayerCount; ++i) {
        layers_[std::size_t(i)] = makeLayer(LayerId(i));
        Q_ASSERT(layers_[std::size_t(i)] && layers_[std::size_t(i)]->id() == LayerId(i));
    }
}

namespace {
// In the cache's own format, so that a rebuild copies rather than converts.
QImage inCacheFormat(const QImage& image) {
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

// Runs a pending loader once, into `image`.
void loadPending(std::function<QImage()>& load, QImage& image) {
    if (!load) return;
    const std::function<QImage()> run = std::move(load);
    // Cleared before the run, so a loader that yields a null image is not tried again until
    // setBaseMap supplies a new one.
    load = nullptr;
    image = inCacheFormat(run());
}
}  // namespace

void MapRenderer::setBaseMap(const QImage& bitmap, const QImage& doubled) {
    base_ = inCacheFormat(bitmap);
    doubled_ = inCacheFormat(doubled);
    // A loader left pending would later overwrite the images just set.
    loadBase_ = loadDoubled_ = nullptr;
    cacheValid_ = false;
}

void MapRenderer::setBaseMap(std::function<QImage()> loadBitmap, std::function<QImage()> loadDoubled) {
    // Must come first: it empties both images, drops old loaders and invalidates the cache, and
    // would wipe loaders stored before it.
    setBaseMap(QImage());
    loadBase_ = std::move(loadBitmap);
    loadDoubled_ = std::move(loadDoubled);
}

const QImage& MapRenderer::baseMap() const {
    loadPending(loadBase_, base_);
    return base_;
}

const QImage& MapRenderer::doubledBaseMap() const {
    loadPending(loadDoubled_, doubled_);
    return doubled_;
}

void MapRenderer::rebuildStatic(const QSize& size, qreal dpr, const MapScene& scene) {
    const QSize physical(qRound(size.width() * dpr), qRound(size.height() * dpr));
    // The test order keeps the doubled picture unread at ratio 1, and the plain one unread when
    // the doubled one is used. The call to doubledBaseMap also fills doubled_ before the reference
    // is bound to it.
    const QImage& bitmap = dpr > 1 && !doubledBaseMap().isNull() ? doubled_ : baseMap();
    // One buffer for the run: a fresh image per rebuild was mostly page faults.
    if (cache_.size() != physical || cache_.format() != QImage::Format_RGB32) cache_ = QImage(physical, QImage::Format_RGB32);
    if (!bitmap.isNull() && bitmap.size() == physical && bitmap.bytesPerLine() == cache_.bytesPerLine()) {
        std::memcpy(cache_.bits(), bitmap.constBits(), size_t(bitmap.sizeInBytes()));  // its own size: no scaling
    } else {
        cache_.fill(Qt::white);
    }
    // Must precede the painter, which then works in logical pixels; the copy above worked on raw
    // ones.
    cache_.setDevicePixelRatio(dpr);
    QPainter p(&cache_);
    if (!bitmap.isNull() && bitmap.size() != physical) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), bitmap);
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    const MapTransform t{size.width() / kMapWidthUnits, size.height() / kMapHeightUnits};
    // Starting empty drops the previous copy; only static layers are stored below, for
    // staticLayersEqual to compare with the next scene.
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
    // Size and ratio are both compared, since 720 wide at ratio 2 and 1440 wide at ratio 1 need
    // equally many pixels but different pen widths.
    if (!cacheValid_ || cacheSize_ != size || cacheDpr_ != dpr || !cachedStatic_.staticLayersEqual(scene))
        rebuildStatic(size, dpr, scene);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), cache_);
    // Layers leave their pen, brush and font set on the painter; the restore gives the caller its
    // own back.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const MapTransform t{size.width() / kMapWidthUnits, size.height() / kMapHeightUnits};
    for (int i = int(kFirstDynamicLayer); i < kLayerCount; ++i)
        layers_[std::size_t(i)]->draw(painter, t, scene.layers[std::size_t(i)]);
    painter.restore();
}

}  // namespace WorldMap
