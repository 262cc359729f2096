#include "CountryMap.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace MapRender {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kScale = 2;  // painted at twice the picture size, then scaled down
constexpr double kShifts[] = {-360.0, 0.0, 360.0};

const QColor kSea(188, 212, 234);
const QColor kLand(236, 230, 214);
const QColor kEntity(245, 210, 120);
const QColor kBorder(122, 104, 92);
const QColor kCoast(78, 104, 132);
const QColor kMark(220, 20, 20);

double cosd(double degrees) { return std::cos(degrees * kPi / 180.0); }

// Ground width of a degree of longitude at a latitude, never below that of
// 75 degrees, so polar regions stay a sensible shape.
double lonFactor(double lat) { return std::max(cosd(std::clamp(lat, -75.0, 75.0)), cosd(75.0)); }

bool ringHolds(const CountryRings::Part& part, double shift, LonLat p) {
    if (p.lon < part.minLon + shift || p.lon > part.maxLon + shift || p.lat < part.minLat || p.lat > part.maxLat)
        return false;
    QPolygonF poly;
    poly.reserve(int(part.ring.size()));
    for (const LonLat& q : part.ring) poly << QPointF(q.lon + shift, q.lat);
    return poly.containsPoint(QPointF(p.lon, p.lat), Qt::OddEvenFill);
}

}  // namespace

CountryRings PrepareCountryRings(const MapData& data) {
    CountryRings out;
    for (size_t c = 0; c < data.countryShapes.size(); ++c) {
        for (const Polygon& polygon : data.countryShapes[c].polygons) {
            for (size_t r = 0; r < polygon.rings.size(); ++r) {
                if (polygon.rings[r].size() < 3) continue;
                CountryRings::Part part;
                part.country = int(c);
                part.outer = r == 0;
                part.ring = UnwrapRing(polygon.rings[r]);
                part.minLon = part.maxLon = part.ring.front().lon;
                part.minLat = part.maxLat = part.ring.front().lat;
                for (const LonLat& p : part.ring) {
                    part.minLon = std::min(part.minLon, p.lon);
                    part.maxLon = std::max(part.maxLon, p.lon);
                    part.minLat = std::min(part.minLat, p.lat);
                    part.maxLat = std::max(part.maxLat, p.lat);
                }
                out.parts.push_back(std::move(part));
            }
        }
    }
    return out;
}

int CountryAt(const CountryRings& rings, LonLat point, int* outerPart) {
    // The smallest outline that holds the point: an island inside a lake of
    // a larger country counts as its own.
    int best = -1;
    double bestArea = 1e18;
    for (size_t i = 0; i < rings.parts.size(); ++i) {
        const CountryRings::Part& part = rings.parts[i];
        if (!part.outer) continue;
        for (double shift : kShifts) {
            if (!ringHolds(part, shift, point)) continue;
            const double area = (part.maxLon - part.minLon) * (part.maxLat - part.minLat);
            if (area < bestArea) {
                bestArea = area;
                best = int(i);
            }
        }
    }
    if (outerPart) *outerPart = best;
    return best < 0 ? -1 : rings.parts[size_t(best)].country;
}

Region RegionFor(const CountryRings& rings, LonLat point, double minimumDegrees) {
    int outer = -1;
    CountryAt(rings, point, &outer);
    Region r{point.lon, point.lon, point.lat, point.lat};
    if (outer >= 0) {
        const CountryRings::Part& part = rings.parts[size_t(outer)];
        // The land part, shifted to the point's side of the antimeridian.
        double shift = 0;
        for (double s : kShifts)
            if (point.lon >= part.minLon + s && point.lon <= part.maxLon + s) shift = s;
        r = {part.minLon + shift, part.maxLon + shift, part.minLat, part.maxLat};
    }
    // A margin of a sixth on every side, in ground degrees.
    const double factor = lonFactor((r.latMin + r.latMax) / 2);
    double width = r.Width() * factor, height = r.Height();
    width = std::max(width * 4 / 3, minimumDegrees);
    height = std::max(height * 4 / 3, minimumDegrees * 2 / 3);
    // At most a continent; a picture no taller than wide, no more than twice as wide.
    width = std::min(width, 70.0);
    height = std::min(height, 45.0);
    height = std::min(height, width);
    width = std::max(width, height);
    width = std::min(width, 2 * height);
    double lonCentre = (r.lonMin + r.lonMax) / 2, latCentre = (r.latMin + r.latMax) / 2;
    const double lonSpan = width / lonFactor(latCentre);
    // Keep the point inside, a tenth of the picture from every edge.
    lonCentre = std::clamp(lonCentre, point.lon - lonSpan * 0.4, point.lon + lonSpan * 0.4);
    latCentre = std::clamp(latCentre, point.lat - height * 0.4, point.lat + height * 0.4);
    latCentre = std::clamp(latCentre, -90 + height / 2, 90 - height / 2);
    return {lonCentre - lonSpan / 2, lonCentre + lonSpan / 2, latCentre - height / 2, latCentre + height / 2};
}

QImage RenderCountryMap(const CountryRings& rings, const Region& region, LonLat point, int maxSide) {
    const double groundWidth = region.Width() * lonFactor((region.latMin + region.latMax) / 2);
    const double aspect = groundWidth / region.Height();
    const QSize size = aspect >= 1 ? QSize(maxSide, std::max(1, int(std::lround(maxSide / aspect))))
                                   : QSize(std::max(1, int(std::lround(maxSide * aspect))), maxSide);
    QImage big(size * kScale, QImage::Format_RGB32);
    big.fill(kSea);
    const double sx = big.width() / region.Width(), sy = big.height() / region.Height();
    auto toPixel = [&](double lon, double lat) { return QPointF((lon - region.lonMin) * sx, (region.latMax - lat) * sy); };

    const int entity = CountryAt(rings, point);
    QPainter painter(&big);
    painter.setRenderHint(QPainter::Antialiasing);
    // Fills per country (holes by odd-even), then every outline.
    std::vector<QPainterPath> fills(rings.parts.empty() ? 0 : size_t(rings.parts.back().country + 1));
    QPainterPath outlines;
    for (const CountryRings::Part& part : rings.parts) {
        for (double shift : kShifts) {
            if (part.maxLon + shift < region.lonMin || part.minLon + shift > region.lonMax ||
                part.maxLat < region.latMin || part.minLat > region.latMax)
                continue;
            QPolygonF poly;
            poly.reserve(int(part.ring.size()));
            for (const LonLat& q : part.ring) poly << toPixel(q.lon + shift, q.lat);
            QPainterPath& fill = fills[size_t(part.country)];
            fill.setFillRule(Qt::OddEvenFill);
            fill.addPolygon(poly);
            fill.closeSubpath();
            outlines.addPolygon(poly);
            outlines.closeSubpath();
        }
    }
    for (size_t c = 0; c < fills.size(); ++c)
        if (!fills[c].isEmpty()) painter.fillPath(fills[c], int(c) == entity ? kEntity : kLand);
    QPen line(kBorder, 1.0 * kScale);
    line.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(outlines, line);
    // The position: a red disc in a white ring with a cross, seen on land and sea.
    const QPointF at = toPixel(point.lon, point.lat);
    painter.setPen(QPen(Qt::white, 2.0 * kScale));
    painter.setBrush(kMark);
    painter.drawEllipse(at, 4.0 * kScale, 4.0 * kScale);
    painter.setPen(QPen(kMark, 1.0 * kScale));
    painter.drawLine(at - QPointF(10 * kScale, 0), at - QPointF(6 * kScale, 0));
    painter.drawLine(at + QPointF(6 * kScale, 0), at + QPointF(10 * kScale, 0));
    painter.drawLine(at - QPointF(0, 10 * kScale), at - QPointF(0, 6 * kScale));
    painter.drawLine(at + QPointF(0, 6 * kScale), at + QPointF(0, 10 * kScale));
    painter.setPen(QPen(kCoast, 1.0 * kScale));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(0.5 * kScale, 0.5 * kScale, big.width() - 1.0 * kScale, big.height() - 1.0 * kScale));
    painter.end();
    return big.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QList<QRgb> CountryMapPalette() {
    const QColor base[] = {kSea, kLand, kEntity, kBorder, kCoast, kMark, QColor(Qt::white)};
    QList<QRgb> out;
    for (const QColor& c : base) out << c.rgb();
    // Every pair blended in even steps: what an edge between the two becomes.
    const int steps = 10;
    for (size_t a = 0; a < std::size(base); ++a)
        for (size_t b = a + 1; b < std::size(base); ++b)
            for (int i = 1; i < steps; ++i) {
                const double t = double(i) / steps;
                out << qRgb(int(std::lround(base[a].red() * (1 - t) + base[b].red() * t)),
                            int(std::lround(base[a].green() * (1 - t) + base[b].green() * t)),
                            int(std::lround(base[a].blue() * (1 - t) + base[b].blue() * t)));
            }
    return out;  // 7 + 21 * 9 = 196 colours
}

}  // namespace MapRender
