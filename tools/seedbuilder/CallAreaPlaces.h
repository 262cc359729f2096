#pragma once
// Positions and UTC offsets of the locations that split an entity by zones
// ("United States (CQ 3, ITU 6)"): the country file gives them the entity's
// own centre, so each is moved to the centre of the entity's land inside its
// CQ and ITU zone, with the standard offset of the time zone of the nearest
// town of the entity's country.
#include "CountryFile.h"

#include "CountryMap.h"
#include "MapRenderer.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace Seed {

// A town of 15,000 people or more, or a time zone's principal town.
struct Town {
    QString name;
    QString country;  // ISO 3166 alpha-2 code
    double lat = 0, lon = 0;
    QString zone;     // "America/Los_Angeles"
};

struct PlaceSources {
    MapRender::MapData map;
    MapRender::CountryRings rings;
    QStringList countryCodes;            // alpha-2 per country shape, "" when unknown
    std::vector<Town> towns;
};

// The country and zone shapes under dataDir; the towns: those of the towns
// table (cities15000.txt: tab-separated, latitude and longitude in columns 5
// and 6, the country code in 9 and the time zone in 18, counted from 1) and
// the principal town of each zone of the time-zone table (zone1970.tab),
// whose zone a town of the towns table within 25 km takes; and
// the ISO 3166 table (iso_3166-1.json) that gives the country shapes'
// numbers their codes. Fails when the system's time-zone database lacks a
// zone a town names.
bool LoadPlaceSources(const QString& dataDir, const QString& townsTable, const QString& zoneTable,
                      const QString& isoCodes, PlaceSources& out, QString* error);

// Each adds its towns to out; false, with the line's number in *badLine, for
// a line that is not a town (one town per country of a zone's line).
bool ParseTowns(const QString& text, std::vector<Town>& out, int* badLine = nullptr);
bool ParseZoneTable(const QString& text, std::vector<Town>& out, int* badLine = nullptr);

// Standard offset of a time zone in hours east of UTC; false when the
// system's time-zone data lacks it.
bool StandardOffsetHours(const QString& zone, double& hoursEast);

struct Placement {
    bool placed = false;
    bool onLand = false;  // false: the zones' overlap nearest the entity (a ship's call)
    double lat = 0, lon = 0;
    QString timeZone;     // the zone whose offset was taken, "" when kept
    QString town;         // the nearest town of the country, whose zone that is
    double offsetWest = 0;
};

// Where a location of the entity at `entityPoint` within zones cq and itu lies.
Placement PlaceInZones(const PlaceSources& sources, MapRender::LonLat entityPoint, int cq, int itu);

// Moves every row marked placeFromZones; one report line per row, and one
// line in changedOffsets for each row whose UTC offset now differs from the
// country file's.
void PlaceCallAreas(std::vector<MasterRow>& rows, const PlaceSources& sources, QStringList& report,
                    QStringList& changedOffsets);

}  // namespace Seed
