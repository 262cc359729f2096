#pragma once
// The operator's logged QSOs on the map, at most one per cell of 30 by 30
// minutes of arc (720 x 360 cells): a QSO takes a cell that is empty or whose
// QSO has an equal or lower status rank, so the best status wins and a later
// QSO of equal rank replaces an earlier one. 5-degree blocks (72 x 36) flag
// where QSOs are, so redraws and resets visit only those.
//
// The cell table holds an index per cell into a pool of the QSOs in use, so
// an empty grid costs one megabyte, not one record per cell.
#include "core/Position.h"

#include <QString>
#include <cstdint>

struct DXCCRecordsets;

namespace TarvelModule {

struct PaintInputs;

constexpr int kLoggedQSOColumns = 720;
constexpr int kLoggedQSORows = 360;
constexpr int kLoggedQSOBlockColumns = 72;
constexpr int kLoggedQSOBlockRows = 36;

struct LoggedQSOCell {
    MapCoord Coord;  // the QSO's own point, not the cell centre
    QString Call;
    QString DXCCPrefix;
    QString DXCCName;
    QString Band;
    int16_t BandIndex = 0;
    QString Mode;
    int16_t ModeIndex = 0;
    QString Grid;
    QString Status;
    bool InUse = false;
    bool Visible = false;
};

// The cell of a map point: X / 30 + 360 and Y / 30 + 180, rounded half to
// even and held to the grid.
int LoggedQSOColumn(const MapCoord& point);
int LoggedQSORow(const MapCoord& point);

// Rank of a status letter: "W", "R" 1, "C" 2, "V" 3, anything else 0.
int16_t ProgressValue(const QString& status);
// The world map's status filters for the cell's QSO; false for an empty cell.
bool LoggedQSOIsOK(int column, int row);

void InitializeLoggedQSOTables();
void InitializeLoggedQSODisplay();
void PlotLoggedQSO(const QString& call, const QString& grid, const QString& prefix, const QString& band,
                   const QString& mode, const QString& status, DXCCRecordsets& group);
// Draws the cells the status filters of the inputs let through; after each
// event pump it reads them again through the inputs' afterPump and stops
// once the plot kind left "Logged QSOs".
void DisplayLoggedQSOs(const PaintInputs& in);
// The first in-use, visible cell found ring by ring (up to 10 cells away)
// around the point, or an empty cell.
LoggedQSOCell GetClosestLoggedQSOLocation(const MapCoord& point);
// The map's tooltip for the QSO under the pointer, "" when none.
QString LoggedQSOTip(const MapCoord& point);

bool LoggedQSOsLoaded();
void ResetLoggedQSOsLoaded();
// A copy of the cell (empty when not in use); for tests and the tooltip.
LoggedQSOCell LoggedQSOAt(int column, int row);
bool LoggedQSOBlockFlag(int blockColumn, int blockRow);
int LoggedQSOCellsInUse();

}  // namespace TarvelModule
