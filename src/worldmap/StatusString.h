#pragma once
// The layout of a log's "Progress" table as this program knows it, the
// award status letters, the 44-letter status string (eleven bands for each of
// the modes Phone, CW, RTTY and PSK) and the 12 x 5 progress grid that shows
// one entity's string.
//
// Columns are numbered 0..19 as the table's fields: 3..13 the bands 160M..2M,
// 14..17 the modes PHONE, CW, RTTY, PSK, 18 BANDMODES.
#include <QString>
#include <cstdint>

class QTableWidget;

namespace ProgressTableDefinitions {

constexpr int kFieldCount = 20;
constexpr int kFirstBandColumn = 3;
constexpr int kLastBandColumn = 13;
constexpr int kFirstModeColumn = 14;
constexpr int kLastModeColumn = 17;
constexpr int kStatusColumn = 18;

// Fills the three tables below (once at start-up).
void Initialize();
// Field name, declared size and engine type code (10 text, 1 Boolean) of a
// column; "" and 0 outside 0..19.
QString ProgressFieldName(int column);
int ProgressFieldSize(int column);
int ProgressFieldType(int column);

}  // namespace ProgressTableDefinitions

namespace StatusString {

constexpr int kLength = 44;

// The blank status string: 44 blanks.
QString Initialize();
// 1-based position of a band and mode column pair in the string:
// (band - 2) + (mode - 14) x 11; -1, reported, when it overflows 16 bits.
int16_t ProgressOffset(int bandColumn, int modeColumn);
// The letter of a band and mode pair; "" (unworked) for a position beyond 44
// and for every position of a string that is not 44 characters long. A
// position below 1 is reported and gives "".
QString GetProgress(const QString& status, int bandColumn, int modeColumn);
// "160M".."2M" for the band columns, "" for any other.
QString BandProgressName(int column);

// Lays out a progress grid: headings, widths, the heading background and the
// data cells' bold font.
void FormatGrid(QTableWidget* grid, bool bold);
// Shows a status string in a laid-out grid: letters with their colours, and
// the white highlight on award goals that lack a confirmation. A string of
// another length than 44, not blank, shows every cell empty, highlighted so.
void UpdateGrid(QTableWidget* grid, const QString& status);

}  // namespace StatusString
