#include "CountryMap.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <unordered_map>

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

double wrapLon(double lon) {
    while (lon > 180.0) lon -= 360.0;
    while (lon < -180.0) lon += 360.0;
    return lon;
}

// Ground distance from the point to the nearest vertex of a part; skips the
// vertices when the part's box is already farther than `limitKm`.
double distanceToPart(const CountryRings::Part& part, LonLat p, double limitKm) {
    const double latGap = std::max({0.0, part.minLat - p.lat, p.lat - part.maxLat});
    if (latGap * 111.2 > limitKm) return 1e9;
    double best = 1e9;
    for (const LonLat& q : part.ring) best = std::min(best, GroundKm(p, q));
    return best;
}

// Vertices of the parts taken so far, in cells of one degree, so that the
// distance of another part to them is found without comparing every pair.
class VertexCells {
public:
    void Add(const Ring& ring) {
        for (const LonLat& q : ring) cells_[key(cellLat(q.lat), cellLon(q.lon))].push_back(q);
    }
    // Whether any vertex of the ring lies within km of a stored vertex.
    bool Near(const Ring& ring, double km) const {
        const int latReach = int(std::ceil(km / 111.2)) + 1;
        for (const LonLat& q : ring) {
            const int la = cellLat(q.lat);
            const int lonReach = std::min(180, int(std::ceil(km / (111.2 * std::max(0.05, cosd(std::min(89.0, std::abs(q.lat) + latReach)))))) + 1);
            for (int dy = -latReach; dy <= latReach; ++dy)
                for (int dx = -lonReach; dx <= lonReach; ++dx) {
                    const auto it = cells_.find(key(la + dy, ((cellLon(q.lon) + dx) % 360 + 360) % 360));
                    if (it == cells_.end()) continue;
                    for (const LonLat& v : it->second)
                        if (GroundKm(q, v) <= km) return true;
                }
        }
        return false;
    }

private:
    static int cellLat(double lat) { return int(std::floor(lat)); }
    static int cellLon(double lon) { return int(std::floor(wrapLon(lon) + 180.0)) % 360; }
    static long long key(int lat, int lon) { return (long long)(lat + 1000) * 1000 + lon; }
    std::unordered_map<long long, std::vector<LonLat>> cells_;
};

}  // namespace

double GroundKm(LonLat a, LonLat b) {
    const double r = kPi / 180.0;
    const double dLat = (b.lat - a.lat) * r, dLon = (b.lon - a.lon) * r;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(a.lat * r) * std::cos(b.lat * r) * std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2 * 6371.0 * std::asin(std::min(1.0, std::sqrt(h)));
}

QRgb EntityLandColour() { return kEntity.rgb(); }

CountryRings PrepareCountryRings(const MapData& data) {
    CountryRings out;
    for (size_t c = 0; c < data.countryShapes.size(); ++c) {
        for (const Polygon& polygon : data.countryShapes[c].polygons) {
            int outline = -1;
            for (size_t r = 0; r < polygon.rings.size(); ++r) {
                if (polygon.rings[r].size() < 3) continue;
                // The first ring kept is the outline, the rest its holes.
                CountryRings::Part part;
                part.country = int(c);
                part.outer = outline < 0;
                part.ring = polygon.rings[r];  // unwrapped when read (ShapeFromGeometry)
                part.minLon = part.maxLon = part.ring.front().lon;
                part.minLat = part.maxLat = part.ring.front().lat;
                for (const LonLat& p : part.ring) {
                    part.minLon = std::min(part.minLon, p.lon);
                    part.maxLon = std::max(part.maxLon, p.lon);
                    part.minLat = std::min(part.minLat, p.lat);
                    part.maxLat = std::max(part.maxLat, p.lat);
                }
                // A strip along the pole with no ground in it: the data gives
                // Antarctica one as its outline and the coast as its "hole".
                if (part.maxLat - part.minLat < 0.01) continue;
                if (part.outer) outline = int(out.parts.size());
                part.outerPart = outline;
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

EntityLand EntityLandAt(const CountryRings& rings, LonLat point, double reachKm, double chainKm) {
    EntityLand land;
    int first = -1;
    // A point at the pole itself lies on the data's edge: it is tested a
    // little way off.
    CountryAt(rings, {point.lon, std::clamp(point.lat, -89.5, 89.5)}, &first);
    const bool held = first >= 0;
    if (first < 0) {
        double best = reachKm;
        for (size_t i = 0; i < rings.parts.size(); ++i) {
            if (!rings.parts[i].outer) continue;
            const double d = distanceToPart(rings.parts[i], point, best);
            if (d <= best) {
                best = d;
                first = int(i);
            }
        }
    }
    if (first < 0) return land;
    land.country = rings.parts[size_t(first)].country;
    // From land holding the point, only land no larger joins it: Corsica
    // keeps to itself, not France; a point between islands takes the group.
    const auto size = [](const CountryRings::Part& p) {
        return (p.maxLon - p.minLon) * lonFactor((p.minLat + p.maxLat) / 2) * (p.maxLat - p.minLat);
    };
    const double firstSize = size(rings.parts[size_t(first)]);
    std::vector<int> candidates;
    for (size_t i = 0; i < rings.parts.size(); ++i) {
        const CountryRings::Part& p = rings.parts[i];
        if (int(i) == first || !p.outer || p.country != land.country) continue;
        if (held && size(p) > firstSize) continue;
        candidates.push_back(int(i));
    }
    VertexCells taken;
    land.parts.push_back(first);
    taken.Add(rings.parts[size_t(first)].ring);
    for (bool grew = true; grew;) {
        grew = false;
        for (auto it = candidates.begin(); it != candidates.end();) {
            if (taken.Near(rings.parts[size_t(*it)].ring, chainKm)) {
                land.parts.push_back(*it);
                taken.Add(rings.parts[size_t(*it)].ring);
                it = candidates.erase(it);
                grew = true;
            } else {
                ++it;
            }
        }
    }
    for (int i : land.parts) {
        const CountryRings::Part& part = rings.parts[size_t(i)];
        const double centre = (part.minLon + part.maxLon) / 2;
        double shift = 0;
        for (double s : kShifts)
            if (std::abs(centre + s - point.lon) < std::abs(centre + shift - point.lon)) shift = s;
        land.shifts.push_back(shift);
    }
    return land;
}

Region RegionFor(const CountryRings& rings, LonLat point, double minimumDegrees) {
    const EntityLand land = EntityLandAt(rings, point);
    Region r{point.lon, point.lon, point.lat, point.lat};
    for (size_t k = 0; k < land.parts.size(); ++k) {
        const CountryRings::Part& part = rings.parts[size_t(land.parts[k])];
        const double shift = land.shifts[k];
        if (k == 0) r = {part.minLon + shift, part.maxLon + shift, part.minLat, part.maxLat};
        r.lonMin = std::min(r.lonMin, part.minLon + shift);
        r.lonMax = std::max(r.lonMax, part.maxLon + shift);
        r.latMin = std::min(r.latMin, part.minLat);
        r.latMax = std::max(r.latMax, part.maxLat);
    }
    // The point too, when it lies off the coast.
    r = {std::min(r.lonMin, point.lon), std::max(r.lonMax, point.lon), std::min(r.latMin, point.lat),
         std::max(r.latMax, point.lat)};
    // A margin of a sixth on every side, in ground degrees.
    const double factor = lonFactor((r.latMin + r.latMax) / 2);
    double width = r.Width() * factor, height = r.Height();
    // An island of a few km would vanish under the mark in the usual floor:
    // a closer view, down to 2 degrees, keeps it a few pixels across.
    if (!land.parts.empty()) minimumDegrees = std::clamp(std::max(width, height) * 16, std::min(2.0, minimumDegrees), minimumDegrees);
    width = std::max(width * 4 / 3, minimumDegrees);
    height = std::max(height * 4 / 3, minimumDegrees * 2 / 3);
    // At most a continent; a picture no taller than wide, no more than twice as wide.
    // A long land (Cuba) makes the picture taller rather than lose its ends.
    width = std::min(width, 70.0);
    height = std::min(height, 45.0);
    width = std::max(width, height);
    height = std::max(height, width / 2);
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

    const EntityLand land = EntityLandAt(rings, point);
    std::vector<bool> marked(rings.parts.size(), false);
    for (int i : land.parts) marked[size_t(i)] = true;
    QPainter painter(&big);
    painter.setRenderHint(QPainter::Antialiasing);
    // Fills per country (holes by odd-even), then every outline.
    std::vector<QPainterPath> fills(rings.parts.empty() ? 0 : size_t(rings.parts.back().country + 1));
    QPainterPath entityFill;
    entityFill.setFillRule(Qt::OddEvenFill);
    QPainterPath entityDots;
    QPainterPath outlines;
    for (const CountryRings::Part& part : rings.parts) {
        // A hole goes with its outline, so an enclave inside the marked land stays unmarked.
        const bool isEntity = marked[size_t(part.outerPart)];
        for (double shift : kShifts) {
            if (part.maxLon + shift < region.lonMin || part.minLon + shift > region.lonMax ||
                part.maxLat < region.latMin || part.minLat > region.latMax)
                continue;
            QPolygonF poly;
            poly.reserve(int(part.ring.size()));
            for (const LonLat& q : part.ring) poly << toPixel(q.lon + shift, q.lat);
            QPainterPath& fill = isEntity ? entityFill : fills[size_t(part.country)];
            fill.setFillRule(Qt::OddEvenFill);
            fill.addPolygon(poly);
            fill.closeSubpath();
            outlines.addPolygon(poly);
            outlines.closeSubpath();
            // An atoll of the entity smaller than a pixel or two still shows, as a dot.
            const QRectF box = poly.boundingRect();
            if (isEntity && part.outer && std::min(box.width(), box.height()) < 3.0 * kScale)
                entityDots.addEllipse(box.center(), 2.0 * kScale, 2.0 * kScale);
        }
    }
    for (const QPainterPath& fill : fills)
        if (!fill.isEmpty()) painter.fillPath(fill, kLand);
    QPen line(kBorder, 1.0 * kScale);
    line.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(outlines, line);
    // The entity's land over the lines, with a fine coast of its own: a small
    // island stays its colour instead of a dot of border.
    painter.fillPath(entityFill, kEntity);
    QPen fine(kBorder, 0.5 * kScale);
    fine.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(entityFill, fine);
    painter.fillPath(entityDots, kEntity);
    painter.strokePath(entityDots, fine);
    entityFill.addPath(entityDots);
    // The position: a red disc in a white ring with a cross, seen on land and
    // sea; an open ring round land too small to show beside the disc.
    const QPointF at = toPixel(point.lon, point.lat);
    const QRectF landBox = entityFill.boundingRect();
    const bool smallLand = !entityFill.isEmpty() && std::max(landBox.width(), landBox.height()) < 24.0 * kScale;
    const double arm = smallLand ? 9.0 : 6.0;
    if (smallLand) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, 3.0 * kScale));
        painter.drawEllipse(at, 7.0 * kScale, 7.0 * kScale);
        painter.setPen(QPen(kMark, 1.5 * kScale));
        painter.drawEllipse(at, 7.0 * kScale, 7.0 * kScale);
    } else {
        painter.setPen(QPen(Qt::white, 2.0 * kScale));
        painter.setBrush(kMark);
        painter.drawEllipse(at, 4.0 * kScale, 4.0 * kScale);
    }
    painter.setPen(QPen(kMark, 1.0 * kScale));
    painter.drawLine(at - QPointF((arm + 4) * kScale, 0), at - QPointF(arm * kScale, 0));
    painter.drawLine(at + QPointF(arm * kScale, 0), at + QPointF((arm + 4) * kScale, 0));
    painter.drawLine(at - QPointF(0, (arm + 4) * kScale), at - QPointF(0, arm * kScale));
    painter.drawLine(at + QPointF(0, arm * kScale), at + QPointF(0, (arm + 4) * kScale));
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
