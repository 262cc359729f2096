// The map painter's readers and geometry: TopoJSON decoding, rings across
// the antimeridian and round the pole, and rasters that wrap round.
#include "GeoJson.h"
#include "MapCanvas.h"
#include "TopoJson.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace MapRender;

namespace {

// Two quantized arcs meeting at (2,2); scale 0.5, translate (-10, 20).
// Arc 0: (0,0) (2,0) (2,2); arc 1: (2,2) (0,2) (0,0); -2 and -1 are arcs
// 1 and 0 backwards.
const char* kSquareTopology = R"({
  "type": "Topology",
  "transform": {"scale": [0.5, 0.5], "translate": [-10, 20]},
  "arcs": [[[0, 0], [2, 0], [0, 2]], [[2, 2], [-2, 0], [0, -2]]],
  "objects": {"things": {"type": "GeometryCollection", "geometries": [
    {"type": "Polygon", "id": 7, "properties": {"name": "Square"}, "arcs": [[0, 1]]},
    {"type": "MultiPolygon", "id": "008", "arcs": [[[-2, -1]]]},
    {"type": "Point", "coordinates": [1, 1]}
  ]}}
})";

// Every later check indexes into the parsed topology, so the parse and the sizes use ASSERT, which
// ends the test before a missing arc or shape is read.
TEST(TopoJsonTest, DecodesQuantizedDeltaArcsAndJoinsRings) {
    Topology t;
    QString error;
    ASSERT_TRUE(ParseTopology(kSquareTopology, t, &error)) << error.toStdString();
    ASSERT_EQ(t.arcs.size(), 2u);
    // Deltas add up: arc 0 ends at quantized (2,2) = (-9, 21).
    EXPECT_DOUBLE_EQ(t.arcs[0].back().lon, -9.0);
    EXPECT_DOUBLE_EQ(t.arcs[0].back().lat, 21.0);
    EXPECT_DOUBLE_EQ(t.arcs[1].back().lon, -10.0);
    EXPECT_DOUBLE_EQ(t.arcs[1].back().lat, 20.0);

    const auto& things = t.objects.at("things");
    ASSERT_EQ(things.size(), 2u) << "the point draws nothing and is left out";
    // Ids come out as text whichever way the JSON gives them: the number 7 becomes "7", and the
    // string "008" keeps its leading zeros. Code that compares ids must therefore compare strings.
    EXPECT_EQ(things[0].id, "7");
    EXPECT_EQ(things[0].name, "Square");
    EXPECT_EQ(things[1].id, "008");

    // A negative reference is the bitwise complement of an arc index, so ~1 is -2 and ~0 is -1.
    // Backwards, arc 1 gives (0,0) (0,2) (2,2) and arc 0 gives (2,2) (2,0) (0,0). The shared (2,2)
    // is dropped once, which leaves 3 + 3 - 1 = 5 points.
    const struct {
        const char* name;
        std::vector<int> refs;
        std::vector<std::pair<double, double>> expected;
    } cases[] = {
        {"forwards", {0, 1}, {{-10, 20}, {-9, 20}, {-9, 21}, {-10, 21}, {-10, 20}}},
        {"backwards", {~1, ~0}, {{-10, 20}, {-10, 21}, {-9, 21}, {-9, 20}, {-10, 20}}},
    };
    for (const auto& c : cases) {
        const Ring ring = RingFromArcs(t, c.refs);
        ASSERT_EQ(ring.size(), c.expected.size()) << c.name << ": shared end points are kept once";
        for (size_t i = 0; i < ring.size(); ++i) {
            EXPECT_DOUBLE_EQ(ring[i].lon, c.expected[i].first) << c.name << " point " << i;
            EXPECT_DOUBLE_EQ(ring[i].lat, c.expected[i].second) << c.name << " point " << i;
        }
    }
    // The polygon uses arcs 0 and 1 forwards and the multipolygon uses the same two backwards. A
    // reversed reference has to count for the arc it reverses, so each arc is used twice.
    EXPECT_EQ(ArcUseCounts(t, "things"), (std::vector<int>{2, 2}));
}

TEST(TopoJsonTest, RejectsBadInputAndLeavesTheResultAlone) {
    // The two missing-arc topologies hold a single arc, so only the references 0 and -1 are valid.
    // 3 is past the end, and -3 means arc 2 backwards, which a check of the plain index alone
    // would not catch.
    const struct {
        const char* name;
        const char* json;
    } cases[] = {
        {"not JSON", "{"},
        {"not a topology", R"({"type": "FeatureCollection", "features": []})"},
        {"missing arc", R"({"type": "Topology", "arcs": [[[0,0],[1,1]]],
            "objects": {"o": {"type": "Polygon", "arcs": [[3]]}}})"},
        {"missing reversed arc", R"({"type": "Topology", "arcs": [[[0,0],[1,1]]],
            "objects": {"o": {"type": "Polygon", "arcs": [[-3]]}}})"},
        {"bad transform", R"({"type": "Topology", "transform": {"scale": [1]}, "arcs": [], "objects": {}})"},
    };
    for (const auto& c : cases) {
        Topology t;
        // This arc marks the caller's old content. A failed parse that cleared the result would
        // leave 0 arcs, and one that added to it would leave 2.
        t.arcs.push_back({{1, 2}});
        QString error;
        EXPECT_FALSE(ParseTopology(c.json, t, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_EQ(t.arcs.size(), 1u) << c.name;
    }
}

TEST(GeoJsonTest, ReadsZonesAndRefusesFeaturesWithoutNumber) {
    // "z" and "at" are the property names handed to ParseZones for the zone number and the label
    // position. They are arguments because the reader does not fix these names itself.
    const char* good = R"({"type": "FeatureCollection", "features": [
      {"type": "Feature", "properties": {"z": 3, "at": [10, 20]},
       "geometry": {"type": "Polygon", "coordinates": [[[170, 0], [195, 0], [195, 10], [170, 10], [170, 0]]]}}]})";
    std::vector<Shape> zones;
    QString error;
    ASSERT_TRUE(ParseZones(good, "z", "at", zones, &error)) << error.toStdString();
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_EQ(zones[0].number, 3);
    EXPECT_TRUE(zones[0].hasLabel);
    // The label property is read as latitude then longitude, so [10, 20] is 10 N 20 E. The ring
    // coordinates in the same feature go the other way round, longitude first.
    EXPECT_DOUBLE_EQ(zones[0].label.lat, 10.0);
    EXPECT_DOUBLE_EQ(zones[0].label.lon, 20.0);
    EXPECT_DOUBLE_EQ(zones[0].polygons[0].rings[0][1].lon, 195.0) << "rings past 180 are kept as they are";

    const char* noNumber = R"({"type": "FeatureCollection", "features": [
      {"type": "Feature", "properties": {},
       "geometry": {"type": "Polygon", "coordinates": [[[0, 0], [1, 0], [1, 1], [0, 0]]]}}]})";
    const char* badLatitude = R"({"type": "FeatureCollection", "features": [
      {"type": "Feature", "properties": {"z": 1},
       "geometry": {"type": "Polygon", "coordinates": [[[0, 0], [1, 95], [1, 1], [0, 0]]]}}]})";
    // The vector still holds the zone from the good text, so a size of 1 after each failure shows
    // that nothing was added or cleared. The second text fails on its latitude of 95, past the
    // limit of 90.
    for (const char* json : {noNumber, badLatitude}) {
        EXPECT_FALSE(ParseZones(json, "z", "at", zones, &error));
        EXPECT_EQ(zones.size(), 1u);
    }
}

TEST(UnwrapRingTest, CrossingsAndPolarCaps) {
    // An island cut by the antimeridian becomes one continuous ring.
    const Ring island = UnwrapRing({{178, -16}, {-179, -16}, {-179, -18}, {178, -18}, {178, -16}});
    // As given, the step from 178 to -179 is 357 degrees. Unwrapped it is 3 degrees, and no step
    // may reach half a turn.
    for (size_t i = 1; i < island.size(); ++i)
        EXPECT_LT(std::abs(island[i].lon - island[i - 1].lon), 180.0) << "step " << i;
    // -179 + 360 = 181: the ring keeps going east from 178 instead of jumping back across the map.
    EXPECT_DOUBLE_EQ(island[1].lon, 181.0);
    EXPECT_EQ(island.size(), 5u) << "no pole closure for a ring that does not go round";

    // A ring round the south pole, as the atlas gives Antarctica: closed over
    // the pole so that filling covers the cap.
    const Ring cap = UnwrapRing({{-180, -70}, {-60, -65}, {60, -68}, {180, -70}, {180, -89.999},
                                 {-180, -89.999}, {-180, -70}});
    // The size is unsigned, so without this check a ring of fewer than three points would make
    // size() - 3 wrap to a huge index.
    ASSERT_GE(cap.size(), 3u);
    // The two points before the last must lie on the pole itself. The atlas's own edge at -89.999
    // is not enough, as EXPECT_DOUBLE_EQ allows only rounding error.
    EXPECT_DOUBLE_EQ(cap[cap.size() - 2].lat, -90.0);
    EXPECT_DOUBLE_EQ(cap[cap.size() - 3].lat, -90.0);

    // The same round the north pole closes at the top.
    const Ring arctic = UnwrapRing({{-180, 80}, {-60, 82}, {60, 81}, {180, 80}, {-180, 80}});
    // The longitudes run a full 360 degrees from -180 to 180, which is what tells a polar ring
    // from an island, whose steps add up to 0. With latitudes of 80 to 82 the nearer pole is the
    // north one.
    EXPECT_DOUBLE_EQ(arctic[arctic.size() - 2].lat, 90.0);
}

TEST(MapCanvasTest, ShapesPastTheDateLineLandOnBothEdges) {
    // A zone given from 170 E to 195 E (= 165 W), as the zone files do.
    Shape zone;
    zone.number = 5;
    zone.polygons.push_back({{{{170, 0}, {195, 0}, {195, 10}, {170, 10}, {170, 0}}}});
    // One pixel per degree. The zone is 25 degrees wide, so 10 columns fall at the east edge and
    // the other 15 have to appear at the west edge.
    const QSize size(360, 180);
    IdRaster raster(size);
    // The zone number itself is what gets written into the raster; pixels outside the path keep 0,
    // which the last two cases expect.
    raster.Fill(MapCanvas(size).FillPath(zone), zone.number);
    const struct {
        double lon, lat;
        int id;
    } cases[] = {
        {175, 5, 5},   // east of the date line
        {-170, 5, 5},  // the part past 180, drawn on the west edge
        {-160, 5, 0},  // beyond the zone
        {175, 15, 0},  // north of it
    };
    for (const auto& c : cases) EXPECT_EQ(raster.AtLonLat(c.lon, c.lat), c.id) << c.lon << ", " << c.lat;
    // Only one id was painted. The two halves of the zone are the same id, and the empty
    // background of 0 does not count as a neighbour.
    EXPECT_TRUE(raster.Neighbours().empty());
}

TEST(MapCanvasTest, ArcsAreBrokenAtTheAntimeridianAndAtCuts) {
    // At one pixel per degree a width in pixels equals a span in degrees, so the coast from 10 to
    // 20 E measures 10.
    const MapCanvas canvas(QSize(360, 180));
    const struct {
        const char* name;
        Ring arc;
        double maxWidthPx;
    } cases[] = {
        {"jump across the map", {{179, 0}, {-179, 0}}, 0.0},
        {"cut along 180", {{180, 10}, {180, -10}}, 0.0},
        {"south border", {{-100, -89.999}, {100, -89.999}}, 0.0},
        {"an ordinary coast", {{10, 0}, {20, 0}}, 10.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(canvas.ArcPath(c.arc).boundingRect().width(), c.maxWidthPx) << c.name;
}

TEST(ColourIndicesTest, NeighboursGetDifferentColours) {
    // A wheel: a hub touching five rim ids that touch their two rim neighbours.
    std::map<int, std::set<int>> n;
    // Both directions are stored, since the check below walks each id's own set of neighbours.
    auto link = [&n](int a, int b) {
        n[a].insert(b);
        n[b].insert(a);
    };
    // The rim closes on itself: 6 links back to 2, which makes a cycle of five.
    for (int r = 2; r <= 6; ++r) {
        link(1, r);
        link(r, r == 6 ? 2 : r + 1);
    }
    // A cycle of odd length needs three colours, and the hub, which touches the whole rim, needs a
    // fourth. Four is thus the smallest number that can work, and a careless choice of colours
    // would run out.
    const std::map<int, int> colour = ColourIndices({1, 2, 3, 4, 5, 6}, n, 4);
    for (const auto& [a, others] : n)
        for (int b : others) EXPECT_NE(colour.at(a), colour.at(b)) << a << " and " << b;
    EXPECT_EQ(colour, ColourIndices({1, 2, 3, 4, 5, 6}, n, 4)) << "the same every build";
}

}  // namespace
