/*
 * Keeps logged QSOs on a grid of half-degree map cells, at most one per cell, and draws those
 * whose status passes the filter. PlotLoggedQSO turns a grid square or the entity's main location
 * into a cell. A cell holds an index into pool, and statusClass and visible run parallel to pool,
 * so all must be cleared together. DisplayLoggedQSOs walks the flagged blocks of ten by ten cells
 * and notes in visible what it drew; the closest-QSO search behind the tip finds only cells marked
 * there.
 */
#include "worldmap/LoggedQSOs.h"

#include "core/Angles.h"
#include "core/Common.h"
#include "core/DXGridModule.h"
#include "mainwindow/TarvelMain.h"
#include "reference/DXCCRecordsets.h"
#include "settings/TarvelConfig.h"
#include "worldmap/DXAtlasGrid.h"
#include "worldmap/DXEarth.h"
#include "worldmap/EntityLocation.h"
#include "worldmap/EventPump.h"
#include "worldmap/OuterMap.h"
#include "worldmap/PaintPipeline.h"
#include "worldmap/SpotTable.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <vector>

namespace TarvelModule {
namespace {

// The map is 21600 units wide for 360 degrees, so a unit is one minute of arc and a cell half a
// degree.
constexpr int kCellMinutes = 30;
constexpr int kNoQSO = -1;

struct GridState {
    int16_t cellWidth = kCellMinutes;  // LoggedQSOCellSize
    int16_t cellHeight = kCellMinutes;
    // Made by the first QSO placed (1 MB of pages the start need not touch);
    // until then every cell reads as holding none.
    std::vector<int32_t> cells;
    std::vector<LoggedQSOCell> pool;  // the QSOs in use; cells index into it
    // Beside the pool, one byte each, so a redraw never reads the records:
    std::vector<uint8_t> statusClass;  // StatusClass of the QSO's status
    // Copies handed out take their Visible from here; the functions below do not maintain that
    // field in the pool records.
    std::vector<uint8_t> visible;      // drawn by the last drawing of its cell
    // A nonzero byte marks a block in which a cell was filled, which lets redraw and release pass
    // over the rest of the grid.
    std::vector<uint8_t> blocks = std::vector<uint8_t>(size_t(kLoggedQSOBlockColumns) * kLoggedQSOBlockRows, 0);
    bool loaded = false;  // LoggedQSOsLoaded
    bool empty = true;    // no cell written since the last clearing (1 MB to fill)
};

GridState& grid() {
    static GridState g;
    return g;
}

size_t cellIndex(int column, int row) { return size_t(row) * kLoggedQSOColumns + size_t(column); }
// Does no range check: column and row must be inside the grid, which the callers ensure by
// checking, clamping or looping within it.
int32_t cellAt(int column, int row) {
    const auto& cells = grid().cells;
    return cells.empty() ? kNoQSO : cells[cellIndex(column, row)];
}
// Allocates the whole grid on first use, unlike cellAt, so code that only reads should go through
// cellAt.
int32_t& cellSlot(int column, int row) {
    auto& cells = grid().cells;
    if (cells.empty()) cells.assign(size_t(kLoggedQSOColumns) * kLoggedQSORows, kNoQSO);
    return cells[cellIndex(column, row)];
}
uint8_t& blockAt(int bx, int by) { return grid().blocks[size_t(by) * kLoggedQSOBlockColumns + size_t(bx)]; }

// The status filter a letter answers to; "Other" always passes.
enum StatusClass : uint8_t { Unworked, Worked, Confirmed, Verified, Other };
// The order of the enum matters: passes reads status box c + 1, so Confirmed, with value 2,
// answers to box 3.
uint8_t classOf(const QString& s) {
    if (s.isEmpty()) return Unworked;
    if (s == QLatin1String("W") || s == QLatin1String("R")) return Worked;
    if (s == QLatin1String("C")) return Confirmed;
    if (s == QLatin1String("V")) return Verified;
    return Other;
}

// Whether the world map's status boxes let a class through.
bool passes(uint8_t c, const ProgressInputs& in) { return c == Other || in.status[std::size_t(c) + 1]; }

void clearPool() {
    grid().pool.clear();
    grid().statusClass.clear();
    grid().visible.clear();
}

// The pointer goes stale when the pool grows or is cleared, so it must not be kept across an added
// QSO or an event pump.
LoggedQSOCell* recordAt(int column, int row) {
    const int32_t i = cellAt(column, row);
    return i == kNoQSO ? nullptr : &grid().pool[size_t(i)];
}

int roundHalfEven(double v) { return int(std::nearbyint(v)); }

bool plotKind(int k) {
    const DXEarth* map = DXEarth::Find();
    return map && map->PlotKind[size_t(k)]->isChecked();
}

// A null button counts as unchecked, so callers need no test of their own.
bool checked(QAbstractButton* b) { return b && b->isChecked(); }

bool outerMapChosen() {
    const TarvelConfig* config = TarvelConfig::Find();
    return config && checked(config->WorldMapDXAtlasButton);
}
bool updateGridChecked() {
    const TarvelConfig* config = TarvelConfig::Find();
    return config && checked(config->UpdateGridCheck);
}

// Column c is centred on c x 30 and does not begin there, because LoggedQSOColumn rounds to the
// nearest cell: column 360 gives x 10800, the middle of the map.
QPointF cellCentre(int column, int row) { return {double(column) * kCellMinutes, double(row) * kCellMinutes}; }

void drawDisk(int column, int row) {
    PaintState& s = Paint();
    DrawingLayer(WorldMap::LayerId::Plot)
        .disks.push_back({cellCentre(column, row), double(s.LoggedQSODiameter), s.DXColor, s.DXColor});
}

// Each call starts the second over, so a quick run of QSOs holds the timeout back until the run
// pauses.
void restartOuterMapTimer() {
    TarvelMain* w = TarvelMain::Find();
    if (!w) return;
    QTimer* t = w->controls().DXAtlasTimer;
    t->stop();
    t->setInterval(1000);
    t->start();
}

// Releases every cell of the flagged blocks; afterwards no cell is in use.
void releaseFlaggedBlocks() {
    for (int bx = 0; bx < kLoggedQSOBlockColumns; ++bx)
        for (int by = 0; by < kLoggedQSOBlockRows; ++by) {
            if (!blockAt(bx, by)) continue;
            blockAt(bx, by) = 0;
            for (int k = 0; k < 10; ++k)
                for (int l = 0; l < 10; ++l) cellSlot(10 * bx + k, 10 * by + l) = kNoQSO;
        }
    // Relies on PlotLoggedQSO flagging the block of every cell it fills: the loop has then reset
    // each used cell, and no index into the emptied pool remains.
    clearPool();
}

}  // namespace

int LoggedQSOColumn(const MapCoord& point) {
    // Offset 0 is the middle of the map and gives column 360; an offset of 100 gives 363.33 and
    // column 363. The clamp keeps points on or beyond an edge inside the grid.
    return std::clamp(roundHalfEven(point.Xoffset / double(grid().cellWidth) + 360), 0, kLoggedQSOColumns - 1);
}
int LoggedQSORow(const MapCoord& point) {
    // Halves go to the even row, so an offset of 45 (181.5) and one of 75 (182.5) both give row
    // 182.
    return std::clamp(roundHalfEven(point.Yoffset / double(grid().cellHeight) + 180), 0, kLoggedQSORows - 1);
}

// Ranks QSOs that compete for one cell. An unknown letter ranks with no status at all, although
// classOf keeps the two apart for the filter.
int16_t ProgressValue(const QString& status) {
    if (status == QLatin1String("W") || status == QLatin1String("R")) return 1;
    if (status == QLatin1String("C")) return 2;
    if (status == QLatin1String("V")) return 3;
    return 0;
}

bool LoggedQSOIsOK(int column, int row) {
    if (column < 0 || column >= kLoggedQSOColumns || row < 0 || row >= kLoggedQSORows) return false;
    const LoggedQSOCell* cell = recordAt(column, row);
    if (!cell) return false;
    // Uses the filter boxes as they stand now, while DisplayLoggedQSOs goes by the inputs handed
    // to the paint.
    return passes(classOf(cell->Status), ReadProgressInputs());
}

void InitializeLoggedQSOTables() {
    GridState& g = grid();
    g.cellWidth = kCellMinutes;
    g.cellHeight = kCellMinutes;
    // Nothing was written since the last clearing, so the large fill is skipped. Once allocated,
    // cells keeps its memory.
    if (!g.empty) {
        std::fill(g.blocks.begin(), g.blocks.end(), 0);
        std::fill(g.cells.begin(), g.cells.end(), kNoQSO);
        g.empty = true;
    }
    clearPool();
    g.loaded = false;
}

void InitializeLoggedQSODisplay() {
    Common::GuardVoid(QStringLiteral("TarvelModule.InitializeLoggedQSODisplay"), [] {
        // Frees cells and pool but leaves loaded as it is, unlike InitializeLoggedQSOTables.
        releaseFlaggedBlocks();
        DXEarth::Load()->PlotKind[1]->setChecked(true);
        if (TarvelConfig* config = TarvelConfig::Find(); config && config->PlotKind[1])
            config->PlotKind[1]->setChecked(true);
        Paint().shown[WorldMap::LayerId::Plot] = {};
        PaintEarthMap();
    });
}

void PlotLoggedQSO(const QString& call, const QString& gridSquare, const QString& prefix, const QString& band,
                   const QString& mode, const QString& status, DXCCRecordsets& group) {
    Common::GuardVoid(QStringLiteral("TarvelModule.PlotLoggedQSO"), [&] {
        Common::DebugLog(QStringLiteral("TarvelModule.PlotLoggedQSO"));
        QString name;
        // Needed even with a grid square: it supplies the entity name and leaves the recordset on
        // the row EntityPrimeLocation reads below. A QSO with an unknown prefix is dropped.
        if (!SeekEntity(group, prefix, name)) return;
        Position position;
        bool placed = false;
        if (!gridSquare.isEmpty()) {
            // A square that is no locator leaves the position as given: such a
            // QSO goes to its entity's main location instead.
            Position corner;
            // Serves as a marker: Degrees holds a magnitude and the direction is in Sign, so a
            // located corner does not have -1 here.
            corner.Latitude.Degrees = -1;
            DXGridModule::GetGridLocation(gridSquare, corner);
            placed = corner.Latitude.Degrees != -1;
            if (placed) position = corner;
            if (outerMapChosen() && updateGridChecked()) DXAtlasModule::RecordGridProgress(gridSquare, status);
        }
        if (!placed && !EntityPrimeLocation(group, position)) return;
        const MapCoord point = GetCoordinates(position);
        const int column = LoggedQSOColumn(point);
        const int row = LoggedQSORow(point);
        LoggedQSOCell* cell = recordAt(column, row);
        // Equal rank replaces, so the later of two equals wins. A cell holding C keeps it against
        // W (1 against 2), but takes another C or a V.
        if (!cell || ProgressValue(status) >= ProgressValue(cell->Status)) {
            if (!cell) {
                grid().empty = false;
                // The index is read before the pool grows, so it names the record appended on the
                // next line. All three vectors must grow together to stay parallel.
                cellSlot(column, row) = int32_t(grid().pool.size());
                grid().pool.emplace_back();
                grid().statusClass.push_back(Unworked);
                grid().visible.push_back(0);
                cell = &grid().pool.back();
            }
            cell->Call = call;
            cell->DXCCPrefix = prefix;
            cell->Band = band;
            cell->Mode = mode;
            cell->Grid = gridSquare;
            cell->Status = status;
            grid().statusClass[size_t(cellAt(column, row))] = classOf(status);
            cell->DXCCName = name;
            cell->BandIndex = GetBandIndex(band);
            cell->ModeIndex = GetModeIndex(mode);
            cell->Coord = point;
            cell->InUse = true;
            // Column 363, row 182 flags block (36, 18). Without the flag both the redraw and the
            // release would miss this cell.
            blockAt(column / 10, row / 10) = 1;
            if (plotKind(1)) {
                const size_t index = size_t(cellAt(column, row));
                grid().statusClass[index] = classOf(status);
                // Marked at once, so the tip finds the QSO before the next full redraw.
                grid().visible[index] = LoggedQSOIsOK(column, row);
                if (grid().visible[index]) {
                    drawDisk(column, row);
                    if (!Paint().PaintInProgress && Paint().sceneChanged) Paint().sceneChanged();
                    // Comes after the record is complete, because handled events may change the
                    // grid; cell and index must not be used beyond this point.
                    PumpEventsSometimes();
                }
            }
            grid().loaded = true;
        }
        if (plotKind(1) && DXAtlasModule::Enabled()) restartOuterMapTimer();
    });
}

void DisplayLoggedQSOs(const PaintInputs& paintInputs) {
    Common::DebugLog(QStringLiteral("TarvelModule.DisplayLoggedQSOs start"));
    OuterMap& outer = DXAtlasModule::Module();
    PaintInputs in = paintInputs;  // read again after the pumps
    try {
        const DXAtlasModule::Batch batch;
        // Labels are built only for an outside map that shows them.
        const bool outerShown = outer.Shown();
        const PaintState& s = Paint();
        GridState& g = grid();
        std::vector<WorldMap::Disk>& disks = DrawingLayer(WorldMap::LayerId::Plot).disks;
        // Room for the case that every QSO passes the filter, so the loop does not regrow the
        // list.
        disks.reserve(disks.size() + grid().pool.size());
        const auto pumped = [&] {
            if (!PumpEventsSometimes()) return false;
            // The callback can update the copy, so a filter or plot kind changed during a pump
            // applies to the cells still to come.
            if (in.afterPump) in.afterPump(in);
            return true;
        };
        for (int bx = 0; bx < kLoggedQSOBlockColumns; ++bx)
            for (int by = 0; by < kLoggedQSOBlockRows; ++by) {
                pumped();
                if (!blockAt(bx, by)) continue;
                for (int k = 0; k < 10; ++k)
                    for (int l = 0; l < 10; ++l) {
                        const int column = 10 * bx + k, row = 10 * by + l;
                        // Read afresh for each cell, since a pump in between may have cleared or
                        // refilled the grid.
                        const int32_t index = cellAt(column, row);
                        if (index == kNoQSO) continue;
                        const bool pass = passes(g.statusClass[size_t(index)], in.progress);
                        // Written for refused QSOs too, so one that was drawn earlier and is now
                        // filtered out no longer answers the tip.
                        g.visible[size_t(index)] = pass;
                        if (!pass) continue;
                        // The layer is fetched again for each disk, so the loop does not depend on
                        // a reference surviving a pump.
                        DrawingLayer(WorldMap::LayerId::Plot)
                            .disks.push_back({cellCentre(column, row), double(s.LoggedQSODiameter), s.DXColor, s.DXColor});
                        if (outerShown) {
                            const LoggedQSOCell& cell = g.pool[size_t(index)];
                            outer.SetSpot(cell.Coord, cell.Call,
                                          cell.Call + QLatin1Char(' ') + cell.Band + QLatin1Char(' ') + cell.Mode +
                                              QLatin1Char(' ') + cell.Grid,
                                          in.labelDetails);
                        }
                        // A change of plot kind can only come from a pump.
                        if (pumped() && in.plotKindNow != 1) return;
                    }
            }
    } catch (...) {
        Common::ReportCurrentException(QStringLiteral("TarvelModule.DisplayLoggedQSOs"));
        return;
    }
    Common::DebugLog(QStringLiteral("TarvelModule.DisplayLoggedQSOs complete"));
}

LoggedQSOCell GetClosestLoggedQSOLocation(const MapCoord& point) {
    const auto visibleCopy = [](const LoggedQSOCell& c) {
        LoggedQSOCell copy = c;
        copy.Visible = true;
        return copy;
    };
    // The same mapping as LoggedQSOColumn and LoggedQSORow, since 10800 / 30 = 360 and 5400 / 30 =
    // 180. It stays unclamped here because the ring bounds below are clamped.
    const int c = roundHalfEven((point.Xoffset + 10800) / double(grid().cellWidth));
    const int r = roundHalfEven((point.Yoffset + 5400) / double(grid().cellHeight));
    const auto found = [](int x, int y) -> const LoggedQSOCell* {
        const int32_t index = cellAt(x, y);
        return index != kNoQSO && grid().visible[size_t(index)] ? &grid().pool[size_t(index)] : nullptr;
    };
    // Searches square rings outward, each by its top row, bottom row, left and right column, and
    // takes the first hit. Nearness thus goes by ring and not by true distance. Ring 10 is 300 map
    // units out, which is 5 degrees.
    for (int n = 0; n <= 10; ++n) {
        // Clamping folds a ring that passes an edge onto that edge; the search does not continue
        // on the opposite side of the map.
        const int x0 = std::clamp(c - n, 0, kLoggedQSOColumns - 1), x1 = std::clamp(c + n, 0, kLoggedQSOColumns - 1);
        const int y0 = std::clamp(r - n, 0, kLoggedQSORows - 1), y1 = std::clamp(r + n, 0, kLoggedQSORows - 1);
        for (int x = x0; x <= x1; ++x)
            if (auto* cell = found(x, y0)) return visibleCopy(*cell);
        // Ring 0 is a single cell, already tested.
        if (n == 0) continue;
        for (int x = x0; x <= x1; ++x)
            if (auto* cell = found(x, y1)) return visibleCopy(*cell);
        for (int y = y0; y <= y1; ++y)
            if (auto* cell = found(x0, y)) return visibleCopy(*cell);
        for (int y = y0; y <= y1; ++y)
            if (auto* cell = found(x1, y)) return visibleCopy(*cell);
    }
    return {};
}

QString LoggedQSOTip(const MapCoord& point) {
    const LoggedQSOCell c = GetClosestLoggedQSOLocation(point);
    // InUse tells a found QSO from the empty record returned when no ring had a visible one.
    if (!c.InUse) return {};
    QString tip = c.Call + QLatin1Char(' ') + c.DXCCName + QLatin1Char(' ') + c.Band + QLatin1Char(' ') + c.Mode;
    if (!c.Grid.isEmpty()) tip += QLatin1Char(' ') + c.Grid;
    return tip;
}

bool LoggedQSOsLoaded() { return grid().loaded; }
// Resets the flag only; the cells and their QSOs stay.
void ResetLoggedQSOsLoaded() { grid().loaded = false; }

LoggedQSOCell LoggedQSOAt(int column, int row) {
    if (column < 0 || column >= kLoggedQSOColumns || row < 0 || row >= kLoggedQSORows) return {};
    const int32_t index = cellAt(column, row);
    if (index == kNoQSO) return {};
    // Returned by value, so the caller's record is unaffected when the pool later grows or is
    // cleared.
    LoggedQSOCell copy = grid().pool[size_t(index)];
    copy.Visible = grid().visible[size_t(index)];
    return copy;
}

bool LoggedQSOBlockFlag(int bx, int by) {
    return bx >= 0 && bx < kLoggedQSOBlockColumns && by >= 0 && by < kLoggedQSOBlockRows && blockAt(bx, by);
}

// Each used cell owns one pool record, and a replacing QSO reuses it, so the pool size is the cell
// count.
int LoggedQSOCellsInUse() { return int(grid().pool.size()); }

}  // namespace TarvelModule
