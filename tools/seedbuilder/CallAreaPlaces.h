#pragma once
// Positions and UTC offsets of the locations that split an entity by zones
// ("United States (CQ 3, ITU 6)"): the country file gives them the entity's
// own centre, so each is moved to the centre of the entity's land inside its
// CQ and ITU zone. And every location's offset: the standard offset of the
// time zone where most of its people live, by the towns of 15,000 people.
#include "CountryFile.h"

#include "CountryMap.h"
#include "MapRenderer.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace Seed {

// A town of 15,000 people or more, or a time zone's principal town.
struct Town {
    QString name;
    QString country;  // ISO 3166 alpha-2 code
    double lat = 0, lon = 0;
    QString zone;     // "America/Los_Angeles"
    QString admin1;   // the admin-1 region's code ("CT", "08"); a zone's principal town: its nearest town's
    double population = 0;  // 0 for a zone's principal town
    QStringList places;     // a zone's principal town: the places zone1970.tab names for the zone ("Crozet")
};

// Rings cut by one parallel: the longitudes where their edges cross it,
// sorted, so a point of that parallel is inside when an odd number lie west
// of it. The rings of one set never overlap (a zone's parts, one country's
// islands), so odd-even over all of them is the set's inside.
struct RingSet {
    struct Ring {
        const MapRender::Ring* points;
        double minLat, maxLat;
    };
    std::vector<Ring> rings;
    double minLon = 1e9, maxLon = -1e9, minLat = 1e9, maxLat = -1e9;
    void Add(const MapRender::Ring& r);
    std::vector<double> Cut(double lat) const;
    bool Holds(MapRender::LonLat p) const;
};
// Whether a cut of a ring set holds the longitude (or it shifted by 360).
bool Inside(const std::vector<double>& cut, double lon);
// The parts of zone `number`.
RingSet ZoneSet(const std::vector<MapRender::Shape>& zones, int number);

// Each sample of the overlap of two zones, row by row: each(lat, lon), the
// longitude in the CQ zone's frame (it may run past +-180).
void ForEachOverlapSample(const RingSet& cq, const RingSet& itu, const std::function<void(double, double)>& each);

// The centre of points on the sphere, each of its weight: the point of the
// set nearest their weighted mean direction, so it always lies where they lie.
MapRender::LonLat CentreOf(const std::vector<MapRender::LonLat>& points, const std::vector<double>& weights = {});

// Of towns, the standard offset most of their people live under, its zone
// of most people and that zone's largest town; false when none has people
// (a zone's principal town counts only when `principalCounts`).
bool MostPeoplesZone(const std::vector<const Town*>& towns, QString& zone, QString& town, bool principalCounts = false);

// The zone most of the towns' people live in, and the population-weighted
// centre of the towns on its offset, so the place keeps the time it is given
// (a district of Volgograd's and Ulyanovsk's oblasts lies among the first
// when it takes their time); a zone's principal towns weigh one each when
// they are all there is. Not placed without towns.
struct TownsCentre {
    bool placed = false;
    bool onOffset = false;  // the zone's offset is known: offsetWest holds it
    MapRender::LonLat at;
    QString zone, town;     // the zone of most people and its largest town
    double offsetWest = 0;  // hours, positive west
};
TownsCentre CentreOfTowns(const std::vector<const Town*>& towns);

struct PlaceSources {
    MapRender::MapData map;
    MapRender::CountryRings rings;
    QStringList countryCodes;            // alpha-2 per country shape, "" when unknown
    std::vector<Town> towns;
    QHash<QString, std::vector<const Town*>> townsByCountry;  // into towns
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

// Standard offset of a time zone in hours east of UTC, from now on (from
// `from`, for tests); false when the system's time-zone data lacks it.
bool StandardOffsetHours(const QString& zone, double& hoursEast, const QDateTime& from = QDateTime());

struct Placement {
    bool placed = false;
    bool onLand = false;  // false: the zones' overlap nearest the entity (a ship's call)
    double lat = 0, lon = 0;
    QString timeZone;     // the zone whose offset was taken, "" when kept
    QString town;         // the town it came from (the largest of its people, or the nearest)
    double offsetWest = 0;
};

// Where a location of the entity at `entityPoint` within zones cq and itu lies.
Placement PlaceInZones(const PlaceSources& sources, MapRender::LonLat entityPoint, int cq, int itu);

// The towns of 15,000 people or more on a land (of its country).
std::vector<const Town*> TownsOnLand(const PlaceSources& sources, const MapRender::EntityLand& land);

// A location that holds its own place (an entity's, a WAE-only row's) takes
// the offset of the zone where most of its people live: the towns of the
// land holding its point, or for an entity with call districts, of its
// districts; with none of its country's towns there, of the people around
// it, by its land's coast, or the offset tzdata gives its land's country;
// with none of these it keeps the country file's.
void OffsetsOfPeople(std::vector<MasterRow>& rows, const PlaceSources& sources,
                     const QHash<QString, std::vector<const Town*>>& entityTowns);

// A location that kept the country file's offset (a lone island, a reef)
// takes the zone tzdata names it under: the zone of a place in zone1970.tab
// that its name begins with (Crozet: Asia/Dubai), else, for a lone island
// of `loneIslands` (location -> ISO 3166 code), the one standard offset
// zone1970.tab gives that country (Minami Torishima, Japan's: Asia/Tokyo).
// One report line per location that keeps the file's offset.
void OffsetsTzdataNames(std::vector<MasterRow>& rows, const PlaceSources& sources,
                        const QHash<QString, QString>& loneIslands, QStringList& report);

// "Minami Torishima | JP" lines; "#" starts a comment. False, with the
// line's number in *badLine, for a line of another form.
bool ParseLoneIslands(const QString& text, QHash<QString, QString>& out, int* badLine = nullptr);
// A data table's lines that say something (not blank, no "#" comment),
// trimmed, each with its number and where an error names it ("file:N: ").
struct DataLine {
    int number;
    QString line;
    QString where;
};
std::vector<DataLine> DataLines(const QString& text, const QString& file = QString());

// Moves every row marked placeFromZones, with the offset of most of the
// entity's towns inside its zones (else of the nearest town); one at sea
// takes its entity's offset, so OffsetsOfPeople runs first. A row of an
// entity with call districts lies at its districts' towns inside its zones,
// among those of the offset most of them keep, where there are any (European
// Russia's calls of CQ 17 and ITU 20 in Komi, not in Asiatic Russia's part of
// the one shape), else with the one district whose prefixes carry its zones
// (Asiatic Russia's of CQ 19 and ITU 24 at Magadan, UA0I's). One report line
// per row.
void PlaceCallAreas(std::vector<MasterRow>& rows, const PlaceSources& sources,
                    const QHash<QString, std::vector<const Town*>>& entityTowns, QStringList& report);

// One line per row whose UTC offset differs from the country file's, with
// the town and zone it came from.
QStringList ChangedOffsets(const std::vector<MasterRow>& rows);

}  // namespace Seed
