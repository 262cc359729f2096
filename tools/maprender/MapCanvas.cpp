/*
 * Projects rings of degrees to pixels and gathers them into painter paths, thinning out points
 * that fall too close together. IdRaster paints such paths as plain numbers, later ones over
 * earlier ones, and can then be asked what lies at a pixel or which areas touch. ColourIndices
 * takes that neighbour table, or one made elsewhere, and picks a colour index for each id.
 */
#include "MapCanvas.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

namespace MapRender {
namespace {

constexpr double kShifts[] = {-360.0, 0.0, 360.0};
constexpr double kEdgeLat = 89.99;   // the data closes polar caps at +-89.999
constexpr double kCutLon = 179.99;   // and cuts rings along +-180

// Points closer than this to the last one drawn add nothing at the picture's
// resolution; the zone data is far denser than a pixel.
constexpr double kMinStepPx = 0.25;

// Callers compare with the last point drawn, not the last one read, so many tiny steps still add
// up to a line once they reach a quarter pixel.
bool Near(const QPointF& a, const QPointF& b) {
    return std::abs(a.x() - b.x()) < kMinStepPx && std::abs(a.y() - b.y()) < kMinStepPx;
}

// Whether a ring moved by `shift` degrees reaches the picture at all.
bool Visible(const Ring& ring, double shift) {
    // Reads the first point, so callers must rule out an empty ring beforehand. A ring from 170 to
    // 190 shows at shift 0 and again at -360 (as -190 to -170), but not at +360.
    double minLon = ring.front().lon, maxLon = minLon;
    for (const LonLat& p : ring) {
        minLon = std::min(minLon, p.lon);
        maxLon = std::max(maxLon, p.lon);
    }
    return maxLon + shift > -180.0 && minLon + shift < 180.0;
}

// Both ends must lie at the same pole; an edge that merely arrives at the pole is still drawn.
bool AlongBorder(const LonLat& a, const LonLat& b) {
    return (a.lat >= kEdgeLat && b.lat >= kEdgeLat) || (a.lat <= -kEdgeLat && b.lat <= -kEdgeLat);
}

}  // namespace

// Nothing is clamped: longitudes past +-180 give x outside the picture, and the painter cuts them
// off. On a picture 720 wide, longitude 0 falls on x = 360.
QPointF MapCanvas::ToPixel(double lon, double lat) const {
    return {(lon + 180.0) / 360.0 * size_.width(), (90.0 - lat) / 180.0 * size_.height()};
}

void MapCanvas::AddRing(QPainterPath& path, const Ring& ring, double shift) const {
    if (ring.size() < 3 || !Visible(ring, shift)) return;
    QPointF last = ToPixel(ring.front().lon + shift, ring.front().lat);
    path.moveTo(last);
    for (size_t i = 1; i < ring.size(); ++i) {
        const QPointF p = ToPixel(ring[i].lon + shift, ring[i].lat);
        if (Near(p, last)) continue;
        path.lineTo(p);
        last = p;
    }
    path.closeSubpath();
}

QPainterPath MapCanvas::FillPath(const Polygon& polygon) const {
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (double shift : kShifts)
        for (const Ring& ring : polygon.rings) AddRing(path, ring, shift);
    return path;
}

QPainterPath MapCanvas::FillPath(const Shape& shape) const {
    // The polygons of one shape do not overlap, so odd-even over all of them
    // keeps their holes.
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (const Polygon& polygon : shape.polygons)
        for (double shift : kShifts)
            for (const Ring& ring : polygon.rings) AddRing(path, ring, shift);
    return path;
}

QPainterPath MapCanvas::FillPath(const Ring& ring) const {
    QPainterPath path;
    for (double shift : kShifts) AddRing(path, ring, shift);
    return path;
}

// Works like a pen that is lifted at each edge along the border and set down again at the start of
// the next edge to be drawn.
QPainterPath MapCanvas::OutlinePath(const Shape& shape) const {
    QPainterPath path;
    for (double shift : kShifts) {
        for (const Polygon& polygon : shape.polygons) {
            for (const Ring& ring : polygon.rings) {
                if (ring.size() < 2 || !Visible(ring, shift)) continue;
                bool open = false;
                QPointF last;
                for (size_t i = 0; i < ring.size(); ++i) {
                    const LonLat& a = ring[i];
                    // The modulo adds the edge from the last point back to the first. If the ring
                    // already repeats its first point, that edge has no length and Near drops it.
                    const LonLat& b = ring[(i + 1) % ring.size()];
                    if (AlongBorder(a, b)) {
                        open = false;
                        continue;
                    }
                    if (!open) {
                        last = ToPixel(a.lon + shift, a.lat);
                        path.moveTo(last);
                        open = true;
                    }
                    const QPointF p = ToPixel(b.lon + shift, b.lat);
                    if (Near(p, last)) continue;
                    path.lineTo(p);
                    last = p;
                }
            }
        }
    }
    return path;
}

// The loop bound is written as i + 1 < size so that an empty arc does not wrap the unsigned size
// below zero.
QPainterPath MapCanvas::ArcPath(const Ring& arc) const {
    QPainterPath path;
    bool open = false;
    QPointF last;
    for (size_t i = 0; i + 1 < arc.size(); ++i) {
        const LonLat& a = arc[i];
        const LonLat& b = arc[i + 1];
        // The raw data is not unwrapped, so a step from 179 to -179 would otherwise draw a line
        // across the whole picture.
        const bool cut = std::abs(b.lon - a.lon) > 180.0 ||
                         (std::abs(a.lon) >= kCutLon && std::abs(b.lon) >= kCutLon) || AlongBorder(a, b);
        if (cut) {
            open = false;
            continue;
        }
        if (!open) {
            last = ToPixel(a);
            path.moveTo(last);
            open = true;
        }
        const QPointF p = ToPixel(b);
        // Keep an arc's last point, so that arcs still meet end to end.
        if (Near(p, last) && i + 2 < arc.size()) continue;
        path.lineTo(p);
        last = p;
    }
    return path;
}

// Black reads back as id 0, so pixels never painted count as belonging to nothing.
IdRaster::IdRaster(QSize size) : image_(size, QImage::Format_RGB32) { image_.fill(Qt::black); }

// The id's low byte goes into red and the next into green, which holds ids up to 65535: 300 is
// stored as red 44, green 1. Antialiasing must stay off, because a blended edge colour would read
// back as some unrelated id.
void IdRaster::Fill(const QPainterPath& path, int id) {
    QPainter painter(&image_);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillPath(path, QColor(id & 0xFF, (id >> 8) & 0xFF, 0));
}

void IdRaster::Fill(const QPainterPath& path, const QPainterPath& clip, int id) {
    QPainter painter(&image_);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setClipPath(clip);
    painter.fillPath(path, QColor(id & 0xFF, (id >> 8) & 0xFF, 0));
}

int IdRaster::At(int x, int y) const {
    const int w = image_.width();
    if (y < 0 || y >= image_.height() || w == 0) return 0;
    // The second modulo handles negative x: with w = 720, -1 gives 719. The zero width test above
    // must come first.
    x = ((x % w) + w) % w;
    const QRgb c = reinterpret_cast<const QRgb*>(image_.constScanLine(y))[x];
    return qRed(c) | (qGreen(c) << 8);
}

int IdRaster::AtLonLat(double lon, double lat) const {
    const double x = (lon + 180.0) / 360.0 * image_.width();
    const double y = (90.0 - lat) / 180.0 * image_.height();
    // Latitude -90 would land one row below the picture, so it is held to the last row; longitude
    // 180 wraps to column 0 in At.
    return At(int(std::floor(x)), std::min(int(std::floor(y)), image_.height() - 1));
}

std::map<int, std::set<int>> IdRaster::Neighbours() const {
    std::map<int, std::set<int>> out;
    // Links are entered both ways, so looking right and down from each pixel is enough to find all
    // contacts.
    auto link = [&out](int a, int b) {
        if (a == b || a == 0 || b == 0) return;
        out[a].insert(b);
        out[b].insert(a);
    };
    for (int y = 0; y < image_.height(); ++y) {
        for (int x = 0; x < image_.width(); ++x) {
            const int id = At(x, y);
            link(id, At(x + 1, y));
            if (y + 1 < image_.height()) link(id, At(x, y + 1));
        }
    }
    return out;
}

std::map<int, int> ColourIndices(const std::set<int>& ids,
                                 const std::map<int, std::set<int>>& neighbours, int paletteSize) {
    auto degree = [&neighbours](int id) {
        const auto it = neighbours.find(id);
        return it == neighbours.end() ? 0 : int(it->second.size());
    };
    std::vector<int> order(ids.begin(), ids.end());
    // The ids arrive in ascending order from the set, and the stable sort keeps that order among
    // equals.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return degree(a) > degree(b); });

    std::map<int, int> colour;
    std::vector<int> uses(size_t(std::max(paletteSize, 1)), 0);
    for (int id : order) {
        // Only neighbours that already have a colour count here; later ones will take this choice
        // into account in their turn.
        std::vector<int> clashes(uses.size(), 0);
        const auto it = neighbours.find(id);
        if (it != neighbours.end())
            for (int n : it->second) {
                const auto c = colour.find(n);
                if (c != colour.end()) ++clashes[size_t(c->second)];
            }
        // Fewest clashing neighbours first, then the least used colour, so
        // the palette spreads evenly over the map.
        size_t best = 0;
        // With clashes {1, 0, 0} and uses {3, 2, 1} the choice moves from 0 to 1 for fewer
        // clashes, then to 2 for fewer uses. Full ties keep the lower index.
        for (size_t c = 1; c < uses.size(); ++c)
            if (clashes[c] < clashes[best] || (clashes[c] == clashes[best] && uses[c] < uses[best])) best = c;
        colour[id] = int(best);
        ++uses[best];
    }
    return colour;
}

}  // namespace MapRender
