#pragma once
// A small reader of TopoJSON topologies (quantized, delta-encoded arcs shared
// between geometries), enough for the Natural Earth files under data/.
#include "GeoShapes.h"

#include <QString>
#include <map>
#include <vector>

namespace MapRender {

// One polygon or multipolygon geometry. Each ring is a list of arc
// references: i is arc i forwards, ~i (that is -i-1) arc i backwards.
struct TopoGeometry {
    QString id;
    QString name;  // properties.name, empty when absent
    std::vector<std::vector<std::vector<int>>> polygons;
};

struct Topology {
    std::vector<Ring> arcs;  // decoded to degrees
    std::map<QString, std::vector<TopoGeometry>> objects;
};

// Reads a topology file. False (with a reason) when the file is missing, is
// not a topology, or refers to an arc it does not hold; `out` is then left
// unchanged.
bool ReadTopology(const QString& path, Topology& out, QString* error);
// The same from the file's bytes.
bool ParseTopology(const QByteArray& json, Topology& out, QString* error);

// Joins a ring's arcs; the shared end point of consecutive arcs is kept once.
Ring RingFromArcs(const Topology& topology, const std::vector<int>& arcRefs);

// A geometry as drawable polygons, each ring unwrapped (UnwrapRing).
Shape ShapeFromGeometry(const Topology& topology, const TopoGeometry& geometry);

// How many ring references of the object's geometries use each arc: 1 for a
// coast, 2 for a border between two of them.
std::vector<int> ArcUseCounts(const Topology& topology, const QString& object);

}  // namespace MapRender
