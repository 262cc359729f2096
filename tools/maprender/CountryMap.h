#pragma once
// The country-map pictures: one small map per DXCC entity, its region with
// the countries, borders and coasts around it and its position marked.
#include "GeoShapes.h"
#include "MapRenderer.h"

#include <QImage>
#include <QRectF>
#include <vector>

namespace MapRender {

// The countries as rings ready to draw: unwrapped across the antimeridian,
// each with its bounding box; built once for every picture.
struct CountryRings {
    struct Part {
        int country = 0;  // index into MapData::countryShapes
        bool outer = true;
        int outerPart = 0;  // index of its polygon's outline (itself for an outline)
        Ring ring;
        double minLon = 0, maxLon = 0, minLat = 0, maxLat = 0;
    };
    std::vector<Part> parts;
};
CountryRings PrepareCountryRings(const MapData& data);

// Longitude and latitude bounds of a picture; lonMin may be below -180 or
// lonMax above 180 near the antimeridian.
struct Region {
    double lonMin = 0, lonMax = 0, latMin = 0, latMax = 0;
    double Width() const { return lonMax - lonMin; }
    double Height() const { return latMax - latMin; }
};

// The index of the country whose land holds the point, -1 at sea; the
// outline of that land (the island or mainland part) in outerPart.
int CountryAt(const CountryRings& rings, LonLat point, int* outerPart = nullptr);

// An entity's land: the outline holding its point, or else the nearest one
// within `reachKm` (a point just off the coast, an island too small for the
// data), together with every outline of the same country that lies within
// `chainKm` of one already taken (the rest of an island group, the islands
// off a coast); from an outline holding the point, only outlines no larger
// than it (an island does not take its country's mainland). Empty when no land is in reach. Each outline comes with the
// shift of 0 or +-360 degrees that brings it beside the point.
struct EntityLand {
    std::vector<int> parts;      // outlines, the first the one holding or nearest the point
    std::vector<double> shifts;  // one per part
    int country = -1;            // their country, -1 without land
};
constexpr double kLandReachKm = 400.0;
constexpr double kLandChainKm = 300.0;
EntityLand EntityLandAt(const CountryRings& rings, LonLat point, double reachKm = kLandReachKm,
                        double chainKm = kLandChainKm);

// Great-circle distance in km.
double GroundKm(LonLat a, LonLat b);

// The region shown for an entity: its land (EntityLandAt) framed whole with
// a margin, at least `minimumDegrees` of ground across (small islands), at
// most a continent's width, the point always well inside.
Region RegionFor(const CountryRings& rings, LonLat point, double minimumDegrees = 6.0);

// The picture of a region with the entity's land (EntityLandAt) marked:
// width at most maxSide pixels, the height from the region's ground shape.
QImage RenderCountryMap(const CountryRings& rings, const Region& region, LonLat point, int maxSide = 360);

// The colour that marks the entity's land, kept exact by the GIF palette.
QRgb EntityLandColour();

// The colours of those pictures and the blends their antialiased edges
// make, at most 256: a GIF palette that keeps them exact.
QList<QRgb> CountryMapPalette();

}  // namespace MapRender
