#pragma once
// The small text tables under data/ that go with the geographic files: the
// continent of each country (world-atlas/continents.txt) and the ITU regions
// drawn from lines A, B and C (ituregions.txt).
#include "GeoShapes.h"

#include <QString>
#include <QStringList>
#include <map>
#include <vector>

namespace MapRender {

struct ContinentBox {
    QString continent;
    double lonMin, lonMax, latMin, latMax;
};
struct ContinentArea {
    QString continent;
    Ring area;  // straight edges on the map
};
struct CountryContinent {
    QString continent;                // of the whole country
    std::vector<ContinentBox> boxes;  // parts whose centre lies in a box
    std::vector<ContinentArea> areas; // the part of the country inside an area
};
struct ContinentTable {
    std::map<QString, CountryContinent> countries;  // by country name
    std::vector<std::pair<QString, LonLat>> labels;
    // The continent of one part of a country (its outer ring's centre decides).
    QString ContinentOf(const QString& country, const LonLat& partCentre) const;
};

bool ParseContinentTable(const QString& text, ContinentTable& out, QString* error);

struct RegionLine {
    Ring points;  // densified along great circles and parallels, longitudes continuous
};
// One painting step of the region map, in file order.
struct RegionStep {
    int region = 0;
    Ring area;             // a region between two lines, or an area; empty for countries
    QStringList countries; // countries whose whole territory takes the region
};
struct RegionTable {
    std::map<QString, RegionLine> lines;
    std::vector<RegionStep> steps;
    std::vector<std::pair<int, LonLat>> labels;
    int baseRegion = 3;  // what no step covers
};

// Vertices may be joined "by great circle arc" (the default) or along the
// parallel ("parallel" after the vertex); lines are sampled about every
// degree so that they can be drawn as polylines on the map.
bool ParseRegionTable(const QString& text, RegionTable& out, QString* error);

// Points of the great circle arc from a to b, a and b included, about one
// per `stepDeg` degrees of arc.
Ring GreatCircleArc(const LonLat& a, const LonLat& b, double stepDeg);

bool ReadTextFile(const QString& path, QString& text, QString* error);

}  // namespace MapRender
