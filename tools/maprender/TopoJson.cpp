/*
 * Reads a TopoJSON topology, in which borders are stored once as arcs and polygons refer to them
 * by number, and turns its geometries into plain rings. ParseTopology decodes the arcs first and
 * then checks each polygon's references against their count. RingFromArcs and ArcUseCounts index
 * the arcs without a further check, so they need geometries that belong to the topology passed
 * along with them.
 */
#include "TopoJson.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace MapRender {
namespace {

bool Fail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

// A negative reference means the arc is run backwards and holds the complement of its index, so
// that arc 0 can be reversed too: -1 is arc 0, -3 is arc 2.
int ArcIndex(int ref) { return ref >= 0 ? ref : ~ref; }

// Refuses an empty ring as well as a reference beyond the arcs.
bool ReadRing(const QJsonArray& refs, int arcCount, std::vector<int>& ring) {
    for (const QJsonValue& v : refs) {
        if (!v.isDouble()) return false;
        const int ref = v.toInt();
        if (ArcIndex(ref) >= arcCount) return false;
        ring.push_back(ref);
    }
    return !ring.empty();
}

// A ring that is not an array reads as an empty one and so fails in ReadRing. Rings keep their
// file order.
bool ReadPolygon(const QJsonArray& rings, int arcCount, std::vector<std::vector<int>>& polygon) {
    for (const QJsonValue& r : rings) {
        std::vector<int> ring;
        if (!ReadRing(r.toArray(), arcCount, ring)) return false;
        polygon.push_back(std::move(ring));
    }
    return true;
}

// Geometries may nest in collections; only polygons matter here.
bool ReadGeometry(const QJsonObject& g, int arcCount, std::vector<TopoGeometry>& out) {
    const QString type = g.value("type").toString();
    if (type == "GeometryCollection") {
        // Children are added to the same flat list, so the nesting is lost; one bad child makes
        // the whole object fail.
        for (const QJsonValue& child : g.value("geometries").toArray())
            if (!ReadGeometry(child.toObject(), arcCount, out)) return false;
        return true;
    }
    TopoGeometry geometry;
    const QJsonValue id = g.value("id");
    // Ids may be text or numbers and are kept as text: 4 becomes "4", while "004" keeps its zeros.
    geometry.id = id.isString() ? id.toString() : id.isDouble() ? QString::number(id.toInt()) : QString();
    geometry.name = g.value("properties").toObject().value("name").toString();
    const QJsonArray arcs = g.value("arcs").toArray();
    if (type == "Polygon") {
        std::vector<std::vector<int>> polygon;
        if (!ReadPolygon(arcs, arcCount, polygon)) return false;
        geometry.polygons.push_back(std::move(polygon));
    } else if (type == "MultiPolygon") {
        for (const QJsonValue& p : arcs) {
            std::vector<std::vector<int>> polygon;
            if (!ReadPolygon(p.toArray(), arcCount, polygon)) return false;
            geometry.polygons.push_back(std::move(polygon));
        }
    } else {
        return true;  // points, lines and empty geometries draw nothing
    }
    out.push_back(std::move(geometry));
    return true;
}

}  // namespace

// The caller's topology is replaced only at the end, so a failure leaves it untouched.
bool ParseTopology(const QByteArray& json, Topology& out, QString* error) {
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (doc.isNull()) return Fail(error, "not JSON: " + parseError.errorString());
    const QJsonObject root = doc.object();
    if (root.value("type").toString() != "Topology") return Fail(error, "not a TopoJSON topology");

    double scaleX = 1.0, scaleY = 1.0, translateX = 0.0, translateY = 0.0;
    const bool quantized = root.contains("transform");
    if (quantized) {
        const QJsonObject t = root.value("transform").toObject();
        const QJsonArray s = t.value("scale").toArray();
        const QJsonArray tr = t.value("translate").toArray();
        if (s.size() != 2 || tr.size() != 2) return Fail(error, "bad transform");
        scaleX = s[0].toDouble();
        scaleY = s[1].toDouble();
        translateX = tr[0].toDouble();
        translateY = tr[1].toDouble();
    }

    Topology topology;
    for (const QJsonValue& a : root.value("arcs").toArray()) {
        Ring arc;
        // The running sums start again at zero for each arc. With scale 0.5 and translation -180,
        // stored x values 10 and 3 add up to 10 and 13 and give the longitudes -175 and -173.5.
        double x = 0.0, y = 0.0;
        for (const QJsonValue& pv : a.toArray()) {
            const QJsonArray p = pv.toArray();
            if (p.size() < 2) return Fail(error, "bad arc point");
            if (quantized) {
                // Quantized arcs store the first point and then differences.
                x += p[0].toDouble();
                y += p[1].toDouble();
                arc.push_back({x * scaleX + translateX, y * scaleY + translateY});
            } else {
                arc.push_back({p[0].toDouble(), p[1].toDouble()});
            }
        }
        // With at least one point in each arc, RingFromArcs can step over the first one without
        // running past the end.
        if (arc.empty()) return Fail(error, "empty arc");
        topology.arcs.push_back(std::move(arc));
    }

    const QJsonObject objects = root.value("objects").toObject();
    // Known only now, which is why the arcs have to be read before the objects.
    const int arcCount = int(topology.arcs.size());
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        std::vector<TopoGeometry> geometries;
        if (!ReadGeometry(it.value().toObject(), arcCount, geometries))
            return Fail(error, "object " + it.key() + " refers to a missing arc");
        topology.objects[it.key()] = std::move(geometries);
    }
    out = std::move(topology);
    return true;
}

bool ReadTopology(const QString& path, Topology& out, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return Fail(error, "cannot read " + path);
    QString why;
    // The parser's reason is caught in a local string so that the path can be put in front of it.
    if (!ParseTopology(file.readAll(), out, &why)) return Fail(error, path + ": " + why);
    return true;
}

// Joins the arcs in the order of their references. Arcs A-B-C and C-D-A become A-B-C-D-A: the
// shared C appears once, and the closing point stays in the ring.
Ring RingFromArcs(const Topology& topology, const std::vector<int>& arcRefs) {
    Ring ring;
    for (int ref : arcRefs) {
        const Ring& arc = topology.arcs[size_t(ArcIndex(ref))];
        // A copy, because reversing must not alter the arc that a neighbouring polygon may use in
        // the other direction.
        Ring part = arc;
        if (ref < 0) std::reverse(part.begin(), part.end());
        auto first = part.begin();
        if (!ring.empty()) ++first;  // same point as the previous arc's end
        ring.insert(ring.end(), first, part.end());
    }
    return ring;
}

Shape ShapeFromGeometry(const Topology& topology, const TopoGeometry& geometry) {
    Shape shape;
    shape.name = geometry.name;
    for (const auto& polygonRefs : geometry.polygons) {
        Polygon polygon;
        for (const auto& ringRefs : polygonRefs)
            polygon.rings.push_back(UnwrapRing(RingFromArcs(topology, ringRefs)));
        shape.polygons.push_back(std::move(polygon));
    }
    return shape;
}

// Counts how often the rings of one object use each arc, in either direction: references 4 and -5
// both count for arc 4. A border between two neighbours is thus counted twice, an outer edge such
// as a coast once. An unknown object gives zeros for all arcs.
std::vector<int> ArcUseCounts(const Topology& topology, const QString& object) {
    std::vector<int> counts(topology.arcs.size(), 0);
    const auto it = topology.objects.find(object);
    if (it == topology.objects.end()) return counts;
    for (const TopoGeometry& g : it->second)
        for (const auto& polygon : g.polygons)
            for (const auto& ring : polygon)
                for (int ref : ring) ++counts[size_t(ArcIndex(ref))];
    return counts;
}

}  // namespace MapRender
