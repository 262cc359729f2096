#pragma once
// Reader of the zone files: GeoJSON feature collections of polygons, each
// feature carrying its zone number and a label position [lat, lon].
#include "GeoShapes.h"

#include <QString>
#include <vector>

namespace MapRender {

// Reads every Polygon and MultiPolygon feature. `numberKey` names the
// property with the zone number, `labelKey` the one with [lat, lon]. Rings are
// kept as they stand: zone rings already run on past +-180 where a zone
// crosses the date line. False with a reason on a missing or malformed file,
// or a feature without a positive zone number; `out` is then unchanged.
bool ReadZoneFile(const QString& path, const QString& numberKey, const QString& labelKey,
                  std::vector<Shape>& out, QString* error);
bool ParseZones(const QByteArray& json, const QString& numberKey, const QString& labelKey,
                std::vector<Shape>& out, QString* error);

}  // namespace MapRender
