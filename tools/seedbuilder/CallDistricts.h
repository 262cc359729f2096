#pragma once
// Call districts: an entity whose call's digit (or prefix) names a region
// gets one location per district, at the population-weighted centre of the
// district's towns, with the offset of the zone where most of them live.
// The tables under data/districts give each district its prefixes and its
// admin-1 regions (by the names of admin1Codes.txt).
#include "CallAreaPlaces.h"
#include "CountryFile.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace Seed {

struct DistrictRegion {
    QString code;            // admin-1 code within the country ("CT")
    double northOf = -91.0;  // only the region's towns north of this latitude
    double southOf = 91.0;   // and south of this one (one region, two districts)
};

struct District {
    QString label;            // "W1", named in the location ("United States W1")
    QStringList prefixes;     // concrete prefixes, wildcards expanded
    std::vector<DistrictRegion> regions;
    QStringList standIns;     // tzdata zones whose principal towns stand in where no town is
};

struct DistrictTable {
    QString file;             // for messages
    QString entity;           // DXCC prefix of the entity ("K")
    QString country;          // ISO 3166 alpha-2 code of its towns
    std::vector<District> districts;
};

// admin1Codes.txt: "US.CT<TAB>Connecticut<TAB>Connecticut<TAB>..." as
// country -> region name (either spelling) -> code.
using Admin1Codes = QHash<QString, QHash<QString, QString>>;
bool ParseAdmin1Codes(const QString& text, Admin1Codes& out);
// The file read and parsed; fails when it names no region.
bool LoadAdmin1Codes(const QString& file, Admin1Codes& out, QString* error);

// One table:
//   entity K US                     DXCC prefix and country code
//   stems AA AB ... K K% N N% W W%  the prefixes a district digit follows
//   W1 | 1 | Connecticut; Maine     label | prefixes | regions [| stand-in zones]
// A district's prefixes are digits or a digit and letters ("9M", each stem
// followed by it) or prefixes written out (wildcards of the prefix lists
// allowed); a prefix given more than a digit on one line wins over the same
// prefix made from a digit alone on another. A
// region may end "north of 52" or "south of 52". Lines starting "#" are
// comments; the table's source is named in them.
bool ParseDistrictTable(const QString& text, const QString& file,
                        const Admin1Codes& admin1, DistrictTable& out, QString* error);

// Every *.txt table of `folder` with the regions of admin1Codes.txt.
bool LoadDistrictTables(const QString& folder, const Admin1Codes& admin1, std::vector<DistrictTable>& out,
                        QString* error);

// The zones of admin-1 regions: country -> region code -> its zones.
using RegionZones = QHash<QString, QHash<QString, QStringList>>;

// region-zones.txt: "RU | Asia/Barnaul | Altai Krai; Altay" lines, the
// regions by their names in admin1Codes.txt; a region of several zones is
// on several lines. Lines starting "#" are comments; the table's source is
// named in them.
bool ParseRegionZones(const QString& text, const QString& file,
                      const Admin1Codes& admin1, RegionZones& out, QString* error);

// Every town of 15,000 of a country of `zones` takes its region's zone,
// which the towns table may carry stale (Gorno-Altaysk on Omsk's time, Lhasa
// on Xinjiang's); of a region of several zones, its own when it is one of
// them, else the one whose principal town is nearest. Fails on a town whose
// region the table lacks and on a zone the system's time-zone data lacks.
// One report line per country, with the towns whose zone changed.
bool ApplyRegionZones(const RegionZones& zones, PlaceSources& sources, QStringList& report, QString* error);

// Both, from the table and the regions of admin1Codes.txt.
bool LoadRegionZones(const QString& file, const Admin1Codes& admin1, PlaceSources& sources, QStringList& report,
                     QString* error);

// The towns of 15,000 people or more in a district's regions (inside their
// latitude bounds); or, with `principal`, the zones' principal towns there
// and those of its stand-in zones.
std::vector<const Town*> DistrictTowns(const District& d, const QString& country, const PlaceSources& sources,
                                       bool principal = false);

// Gives each district its rows: the entity's prefixes (of its own row and of
// its rows split by zones) that fall in the district move there with their
// zones, and each district prefix that a call resolves to the entity today
// (and to no other) is added with the zones it takes now. One row per zone
// pair of a district, each at its towns inside those zones. Rows left
// without prefixes go. `entityTowns` gets, per entity, its districts' towns.
void ApplyDistricts(std::vector<MasterRow>& rows, const std::vector<DistrictTable>& tables,
                    const PlaceSources& sources, QStringList& report,
                    QHash<QString, std::vector<const Town*>>& entityTowns);

}  // namespace Seed
