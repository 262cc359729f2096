#pragma once
// Positions and UTC offsets of the locations that split an entity by zones
// ("United States (CQ 3, ITU 6)"): the country file gives them the entity's
// own centre, so each is moved to the centre of the entity's land inside its
// CQ and ITU zone, with the standard offset of the nearest time zone of the
// entity's country.
#include "CountryFile.h"

#include "CountryMap.h"
#include "MapRenderer.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace Seed {

struct TimeZoneEntry {
    QStringList countries;  // ISO 3166 alpha-2 codes
    double lat = 0, lon = 0;
    QString name;           // "America/Los_Angeles"
};

struct PlaceSources {
    MapRender::MapData map;
    MapRender::CountryRings rings;
    QStringList countryCodes;            // alpha-2 per country shape, "" when unknown
    std::vector<TimeZoneEntry> timeZones;
};

// The country and zone shapes under dataDir, the time-zone table (zone1970.tab
// or zone.tab) and the ISO 3166 table (iso_3166-1.json) that gives the
// country shapes' numbers their codes.
bool LoadPlaceSources(const QString& dataDir, const QString& zoneTable, const QString& isoCodes, PlaceSources& out,
                      QString* error);

bool ParseZoneTable(const QString& text, std::vector<TimeZoneEntry>& out);

// Standard offset of a time zone in hours east of UTC; false when the
// system's time-zone data lacks it.
bool StandardOffsetHours(const QString& zone, double& hoursEast);

struct Placement {
    bool placed = false;
    bool onLand = false;  // false: the zones' overlap nearest the entity (a ship's call)
    double lat = 0, lon = 0;
    QString timeZone;     // the zone whose offset was taken, "" when kept
    double offsetWest = 0;
};

// Where a location of the entity at `entityPoint` within zones cq and itu lies.
Placement PlaceInZones(const PlaceSources& sources, MapRender::LonLat entityPoint, int cq, int itu);

// Moves every row marked placeFromZones; one report line per row.
void PlaceCallAreas(std::vector<MasterRow>& rows, const PlaceSources& sources, QStringList& report);

}  // namespace Seed
