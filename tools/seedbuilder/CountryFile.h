#pragma once
// Reading the country file (cty.csv) into Master rows: one row per entity,
// one per group of prefixes that override the entity's zones, position,
// continent or UTC offset, and one per WAE-only row ("*IT9") of the entity's
// number, which holds that row's prefixes and exact calls.
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace Seed {

struct MasterRow {
    QString dxccPrefix;
    int sort = 1;
    int countryCode = 0;
    QStringList prefixes;  // exact callsigns written "=CALL"
    QString name;
    QString location;
    QString continent;
    int cqZone = 0;
    int ituZone = 0;
    double timeZone = 0;   // hours, positive west
    double fileTimeZone = 0;  // the country file's, for the list of changed offsets
    QString offsetTown, offsetZone;  // where timeZone came from, when it was set here
    double latitude = 0;   // north positive
    double longitude = 0;  // east positive
    // A location that splits the entity by zones and took the entity's own
    // position (and UTC offset) from the file: it is placed in its zones.
    bool placeFromZones = false;
    bool offsetFromZone = false;
    bool district = false;  // a call district's row, placed at its towns
};

struct Report {
    int entities = 0;
    int tokens = 0;
    int exactCalls = 0;
    int duplicates = 0;             // tokens already listed (without case)
    QStringList joinedRows;         // WAE-only rows given to the entity of their number
    QStringList droppedRows;        // WAE-only rows whose number no entity has
    QStringList unplaced;           // tokens that fit no prefix list, with why
    QStringList badLines;
};

// A Master location name made of name: without apostrophes, at most 56
// characters, and not yet in taken (compared without case; " 2", " 3", ...
// added when it is); taken gets it.
QString UniqueLocation(const QString& name, QSet<QString>& taken);

// Parses the whole file text; rows in file order.
std::vector<MasterRow> ParseCountryFile(const QString& text, int prefixFieldSize, Report& report);

}  // namespace Seed
