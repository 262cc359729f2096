#pragma once
// Draws the seven map pictures of the world-map window from the data under
// data/: each is painted at twice its size; scaled down smoothly it is the
// 1x picture, kept as it is the picture for screens of device-pixel ratio 2,
// so thin lines and small labels stay crisp on both.
#include "GeoJson.h"
#include "GeoShapes.h"
#include "MapCanvas.h"
#include "MapTables.h"
#include "TopoJson.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <vector>

namespace MapRender {

struct MapData {
    Topology countries;               // world-atlas/countries-50m.json
    std::vector<Shape> countryShapes; // its "countries" object, in file order
    Topology land;                    // world-atlas/land-50m.json
    std::vector<Shape> landShapes;
    std::vector<Shape> cqZones;       // zones/cqzones.geojson
    std::vector<Shape> ituZones;      // zones/ituzones.geojson
    ContinentTable continents;        // world-atlas/continents.txt
    RegionTable regions;              // ituregions.txt
};

// Reads every file from the data folder. False with a reason when a file is
// missing or malformed, or when the tables name a country the data lacks or
// leave a country without continent.
bool LoadMapData(const QString& dataDir, MapData& out, QString* error);

// Zone numbers painted over the picture, one id per pixel; the zone maps and
// the zone check draw from the same raster.
IdRaster ZoneRaster(const std::vector<Shape>& zones, QSize size);
// Continent of every pixel of land: ContinentCodeOf(id) gives its code
// ("NA", "SA", "EU", "AF", "AS", "OC", "AN"); 0 for the sea.
IdRaster ContinentRaster(const MapData& data, QSize size);
QString ContinentCodeOf(int id);
// ITU region (1..3) of every pixel.
IdRaster RegionRaster(const MapData& data, QSize size);

// Each Render* paints the picture of `size` at twice that size.
QImage RenderCountries(const MapData& data, QSize size);                     // "world.bmp"
QImage RenderContinents(const MapData& data, QSize size, bool antarctica);   // "continents7/6.bmp"
QImage RenderZones(const MapData& data, const std::vector<Shape>& zones, QSize size);  // "cqzones/ituzones.bmp"
QImage RenderRegions(const MapData& data, QSize size);                       // "ituregions.bmp"
QImage RenderGridFields(const MapData& data, QSize size);                    // "gridfields.bmp"

// A twice-size picture scaled down smoothly to `size`.
QImage ScaledPicture(const QImage& doubled, QSize size);

// The Maidenhead field (two letters AA..RR) holding a point.
QString GridField(double lon, double lat);

}  // namespace MapRender
