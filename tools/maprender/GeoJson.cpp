/*
 * Walks GeoJSON text from feature to polygon to ring, building one shape per feature and stopping
 * at the first thing that does not fit. The ring and polygon readers answer only true or false;
 * ParseZones turns that into a reason naming the zone, and ReadZoneFile puts the path in front.
 * Shapes gather in a local list that is moved to the caller after the last feature has passed.
 */
#include "GeoJson.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace MapRender {
namespace {

bool Fail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

// Positions come longitude first, and values after the second are ignored. Latitude must lie
// within +-90, but longitude is left unchecked because zone rings may run past +-180. On false the
// ring may be half filled, so the caller drops it.
bool ReadRing(const QJsonArray& points, Ring& ring) {
    for (const QJsonValue& pv : points) {
        const QJsonArray p = pv.toArray();
        if (p.size() < 2 || !p[0].isDouble() || !p[1].isDouble()) return false;
        const double lat = p[1].toDouble();
        if (lat < -90.0 || lat > 90.0) return false;
        ring.push_back({p[0].toDouble(), lat});
    }
    return ring.size() >= 3;
}

bool ReadPolygon(const QJsonArray& rings, Polygon& polygon) {
    for (const QJsonValue& r : rings) {
        Ring ring;
        if (!ReadRing(r.toArray(), ring)) return false;
        polygon.rings.push_back(std::move(ring));
    }
    return !polygon.rings.empty();
}

}  // namespace

bool ParseZones(const QByteArray& json, const QString& numberKey, const QString& labelKey,
                std::vector<Shape>& out, QString* error) {
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (doc.isNull()) return Fail(error, "not JSON: " + parseError.errorString());
    const QJsonObject root = doc.object();
    if (root.value("type").toString() != "FeatureCollection") return Fail(error, "not a feature collection");

    std::vector<Shape> shapes;
    for (const QJsonValue& fv : root.value("features").toArray()) {
        const QJsonObject feature = fv.toObject();
        const QJsonObject properties = feature.value("properties").toObject();
        const QJsonObject geometry = feature.value("geometry").toObject();
        Shape shape;
        shape.number = properties.value(numberKey).toInt();
        // toInt gives 0 for a missing or non-numeric property, so this one test also catches
        // those.
        if (shape.number <= 0) return Fail(error, "a feature has no zone number " + numberKey);
        shape.name = properties.value("name").toString();
        const QJsonArray label = properties.value(labelKey).toArray();
        // The label property is latitude first, unlike the coordinates, hence the swap: [50, 10]
        // becomes lon 10, lat 50. With any other count the zone stays without a label.
        if (label.size() == 2) {
            shape.hasLabel = true;
            shape.label = {label[1].toDouble(), label[0].toDouble()};
        }
        const QString type = geometry.value("type").toString();
        const QJsonArray coordinates = geometry.value("coordinates").toArray();
        const QString where = QString("zone %1").arg(shape.number);
        if (type == "Polygon") {
            Polygon polygon;
            if (!ReadPolygon(coordinates, polygon)) return Fail(error, where + ": bad polygon");
            shape.polygons.push_back(std::move(polygon));
        } else if (type == "MultiPolygon") {
            for (const QJsonValue& pv : coordinates) {
                Polygon polygon;
                if (!ReadPolygon(pv.toArray(), polygon)) return Fail(error, where + ": bad polygon");
                shape.polygons.push_back(std::move(polygon));
            }
        } else {
            return Fail(error, where + ": geometry " + type + " is not a polygon");
        }
        shapes.push_back(std::move(shape));
    }
    // A missing or empty "features" array ends up here, since toArray then gives no elements.
    if (shapes.empty()) return Fail(error, "no zones");
    out = std::move(shapes);
    return true;
}

bool ReadZoneFile(const QString& path, const QString& numberKey, const QString& labelKey,
                  std::vector<Shape>& out, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return Fail(error, "cannot read " + path);
    QString why;
    if (!ParseZones(file.readAll(), numberKey, labelKey, out, &why)) return Fail(error, path + ": " + why);
    return true;
}

}  // namespace MapRender
