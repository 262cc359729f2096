#pragma once
// Writes a small log database of the logging program: the table "Progress"
// keyed by "CountryCode" with its 20 fields, one row per entity. Tests,
// benchmarks and the end-to-end scripts (through progress-log-fixture) use it.
#include <QString>
#include <QStringList>
#include <vector>

struct ProgressRowFixture {
    QString countryCode;       // entity number, as text
    QString prefix;            // DXCC prefix
    bool valid = true;
    QString bandModes;         // the 44-letter status string (may be damaged on purpose)
    // Band (160M..2M) and mode (PHONE, CW, RTTY, PSK) letters; empty: the best
    // letter of the string's row or column, as the logging program keeps them.
    QStringList bandLetters;   // 11 or empty
    QStringList modeLetters;   // 4 or empty
};

struct ProgressLogShape {
    bool withTable = true;          // false: no "Progress" table at all
    bool keyedByCountryCode = true; // false: no primary key
    QString dropField;              // a field left out ("" none)
    QString indexOnCountryCode;     // an index of this name on CountryCode ("" none)
    bool wal = false;               // the file is left in WAL mode
};

// Creates the file (which must not exist); false with a reason on failure.
bool WriteProgressLog(const QString& path, const std::vector<ProgressRowFixture>& rows,
                      const ProgressLogShape& shape = {}, QString* error = nullptr);

// The status string of band column b (3..13) and mode column m (14..17) set,
// the others blank: for building rows letter by letter.
QString StatusWith(std::initializer_list<std::pair<int, char>> positions);
int StatusPosition(int bandColumn, int modeColumn);

// count rows (all when count <= 0) from the DXCC table of a reference
// database, each with a status string that varies with the entity's place
// in the table; empty when the database cannot be read.
std::vector<ProgressRowFixture> RowsFromReference(const QString& dxccDatabase, int count = 0);
