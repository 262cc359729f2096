#pragma once
// Reading the country file (cty.csv) into Master rows: one row per entity
// and one per group of prefixes that override the entity's zones, position,
// continent or UTC offset.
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
    double latitude = 0;   // north positive
    double longitude = 0;  // east positive
};

struct Report {
    int entities = 0;
    int tokens = 0;
    int exactCalls = 0;
    int duplicates = 0;             // tokens already listed (without case)
    QStringList droppedRows;        // WAE-only rows with their token counts
    QStringList unplaced;           // tokens that fit no prefix list, with why
    QStringList badLines;
};

// Parses the whole file text; rows in file order.
std::vector<MasterRow> ParseCountryFile(const QString& text, int prefixFieldSize, Report& report);

}  // namespace Seed
