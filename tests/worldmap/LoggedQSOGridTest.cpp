// The logged-QSO grid: which cell a point falls in, which QSO keeps a cell,
// where a QSO is placed, the status filters and the pointer lookup.
#include "AwardProgressFixture.h"

#include "core/Angles.h"
#include "core/DXGridModule.h"
#include "worldmap/EntityLocation.h"
#include "worldmap/EventPump.h"

#include "RecordingAtlas.h"

#include <QTimer>

using namespace TarvelModule;

namespace {

// Tests the grid that holds at most one logged QSO per half-degree cell, from entry through
// drawing to the pointer lookup. A test enters QSOs with plot, which passes the call, square,
// prefix and status to PlotLoggedQSO, then finds the cell again by turning the square into map
// coordinates and those into a column and row. SetUp selects the logged-QSO plot and switches all
// four status filters on, so a QSO is visible unless a test changes them. Filter changes show in
// the cells only after DisplayLoggedQSOs has run again with fresh inputs.
class LoggedQSOGridTest : public AwardProgressTest {
protected:
    void SetUp() override {
        AwardProgressTest::SetUp();
        map = DXEarth::Load();
        map->PlotKind[1]->setEnabled(true);
        map->PlotKind[1]->setChecked(true);
        for (int n = 1; n <= 4; ++n) map->ProgressFilter[size_t(n)]->setChecked(true);
    }
    void plot(const QString& call, const QString& grid, const QString& status, const QString& prefix = "DL") {
        // Band and mode are fixed; the tests expect them back as BandIndex 5 and ModeIndex 4, and
        // as "20m CW" in the tip.
        PlotLoggedQSO(call, grid, prefix, QStringLiteral("20m"), QStringLiteral("CW"), status, group);
    }
    static MapCoord pointOfGrid(const QString& grid) {
        Position p;
        // Gives the south-west corner of the square: JO31 is 51 N, 6 E, which becomes the offset
        // 360, -3060 from the map's centre, with north negative.
        DXGridModule::GetGridLocation(grid, p);
        return GetCoordinates(p);
    }
    LoggedQSOCell cellOf(const QString& grid) {
        const MapCoord p = pointOfGrid(grid);
        // Uses the same rounding as the grid itself. JO31 gives column (360 + 10800) / 30 = 372
        // and row (-3060 + 5400) / 30 = 78.
        return LoggedQSOAt(LoggedQSOColumn(p), LoggedQSORow(p));
    }
    DXEarth* map = nullptr;
};

}  // namespace

TEST(LoggedQSOCellRule, PointsFallInTheNearestCellHalvesToEven) {
    struct Case {
        int16_t x, y;
        int column, row;
    } cases[] = {
        {15, 0, 360, 180},      // 360.5 goes to the even neighbour
        {45, 0, 362, 180},      // 361.5 likewise
        {10800, 0, 719, 180},   // 180 E is held to the last column
        {-10800, 5400, 0, 359},
        {0, -5400, 360, 0},     // 90 N
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoggedQSOColumn({c.x, c.y}), c.column) << c.x;
        EXPECT_EQ(LoggedQSORow({c.x, c.y}), c.row) << c.y;
    }
}

TEST_F(LoggedQSOGridTest, TheBetterStatusKeepsTheCellAndEqualRankReplaces) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> qsos;  // call, status in order
        const char* keptCall;
    } cases[] = {
        {"equal rank replaces", {{"DL1A", "W"}, {"DL1B", "R"}}, "DL1B"},
        {"confirmed stays", {{"DL1A", "C"}, {"DL1B", "W"}}, "DL1A"},
        {"verified wins over everything", {{"DL1A", "W"}, {"DL1B", "V"}, {"DL1C", "C"}}, "DL1B"},
        {"F ranks like unworked", {{"DL1A", "F"}, {"DL1B", ""}}, "DL1B"},
    };
    for (const Case& c : cases) {
        // Each case needs an empty grid, or a confirmed QSO kept by one case would still hold JO31
        // in the next.
        InitializeLoggedQSOTables();
        for (auto [call, status] : c.qsos) plot(QString::fromLatin1(call), "JO31", QString::fromLatin1(status));
        EXPECT_EQ(cellOf("JO31").Call, c.keptCall) << c.name;
        // However many QSOs were entered, they share one cell, so the count stays at 1.
        EXPECT_EQ(LoggedQSOCellsInUse(), 1) << c.name;
    }
    // Looks at what the last case left behind, DL1B with an empty status, to check the details
    // stored with a QSO.
    const LoggedQSOCell kept = cellOf("JO31");
    EXPECT_EQ(kept.DXCCName, "Fed. Rep. of Germany");
    EXPECT_EQ(kept.BandIndex, 5);
    EXPECT_EQ(kept.ModeIndex, 4);
    EXPECT_TRUE(LoggedQSOsLoaded());
    const MapCoord p = pointOfGrid("JO31");
    // The flags cover blocks of 10 by 10 cells: column 372 and row 78 fall in block 37, 7.
    EXPECT_TRUE(LoggedQSOBlockFlag(LoggedQSOColumn(p) / 10, LoggedQSORow(p) / 10));
}

TEST_F(LoggedQSOGridTest, PlacedAtTheSquareOrTheEntityAndIgnoredWithoutAnEntity) {
    // The square is valid, but the prefix decides first: with no entity found, neither the cells
    // nor the loaded flag change.
    plot("NOONE", "JO31", "W", "ZZZZ");
    EXPECT_EQ(LoggedQSOCellsInUse(), 0) << "an unknown prefix changes nothing";
    EXPECT_FALSE(LoggedQSOsLoaded());

    plot("W1AW", "", "W", "K");
    Position k;
    // Latitudes are stored south-positive and longitudes east-positive, so this is 37.6 N, 91.87
    // W.
    k.Latitude = AngleOfDegrees(-37.6);
    k.Longitude = AngleOfDegrees(-91.87);
    const MapCoord kPoint = GetCoordinates(k);
    const LoggedQSOCell atEntity = LoggedQSOAt(LoggedQSOColumn(kPoint), LoggedQSORow(kPoint));
    EXPECT_EQ(atEntity.Call, "W1AW") << "no square: the entity's main location";
    // The cell keeps the QSO's own point and not its centre: the longitude gives about -5512,
    // while the centre of column 176 is at -5520.
    EXPECT_EQ(atEntity.Coord.Xoffset, kPoint.Xoffset);
    EXPECT_EQ(atEntity.Coord.Yoffset, kPoint.Yoffset);

    plot("DL1X", "JO62", "W");
    const LoggedQSOCell atSquare = cellOf("JO62");
    EXPECT_EQ(atSquare.Coord.Xoffset, pointOfGrid("JO62").Xoffset) << "south-west corner of the square";
    EXPECT_EQ(atSquare.Grid, "JO62");

    plot("DL2X", "not a square", "W");
    Position dl;
    dl.Latitude = AngleOfDegrees(-51.0);
    dl.Longitude = AngleOfDegrees(10.0);
    const MapCoord dlPoint = GetCoordinates(dl);
    EXPECT_EQ(LoggedQSOAt(LoggedQSOColumn(dlPoint), LoggedQSORow(dlPoint)).Call, "DL2X")
        << "a square that is no locator goes to the entity";
}

TEST_F(LoggedQSOGridTest, StatusFiltersAndTheRedraw) {
    // Five squares in five different cells, one for each status the filters know and one with a
    // letter they do not, so no QSO displaces another.
    plot("DL1A", "JO31", "");
    plot("DL1B", "JO62", "W");
    plot("DL1C", "JN58", "C");
    plot("DL1D", "JO40", "V");
    plot("DL1E", "JO50", "Q");
    for (int n = 1; n <= 4; ++n) map->ProgressFilter[size_t(n)]->setChecked(false);
    // Clears what was drawn while the QSOs were entered, so the disk count is that of the redraw
    // alone.
    Paint().shown = {};
    DisplayLoggedQSOs(ReadPlotInputs());
    EXPECT_EQ(Paint().shown[WorldMap::LayerId::Plot].disks.size(), 1u) << "only the unlisted letter passes";
    EXPECT_TRUE(cellOf("JO50").Visible);
    EXPECT_FALSE(cellOf("JO31").Visible);
    // Pairs each filter with the square of its status: 1 for an empty status, 2 for W, 3 for C and
    // 4 for V.
    const struct {
        int filter;
        const char* grid;
    } each[] = {{1, "JO31"}, {2, "JO62"}, {3, "JN58"}, {4, "JO40"}};
    for (auto e : each) {
        for (int n = 1; n <= 4; ++n) map->ProgressFilter[size_t(n)]->setChecked(n == e.filter);
        // The inputs are read again on each turn, since they carry the state of the check boxes
        // into the redraw.
        DisplayLoggedQSOs(ReadPlotInputs());
        const MapCoord p = pointOfGrid(e.grid);
        EXPECT_TRUE(LoggedQSOIsOK(LoggedQSOColumn(p), LoggedQSORow(p))) << e.filter;
        EXPECT_TRUE(cellOf(e.grid).Visible) << e.filter;
    }

    InitializeLoggedQSODisplay();
    EXPECT_EQ(LoggedQSOCellsInUse(), 0) << "a new plot releases the cells";
    EXPECT_TRUE(LoggedQSOsLoaded()) << "but keeps the loaded flag";
    EXPECT_TRUE(map->PlotKind[1]->isChecked());
}

TEST_F(LoggedQSOGridTest, PointerLookupSearchesTenCellsAround) {
    plot("DL1A", "JO31", "W");
    const LoggedQSOCell lone = cellOf("JO31");
    ASSERT_TRUE(lone.Visible);
    // The middle of the cell in map units, the reverse of the column and row rule: 372 * 30 -
    // 10800 = 360.
    const MapCoord centre{int16_t(LoggedQSOColumn(lone.Coord) * 30 - 10800), int16_t(LoggedQSORow(lone.Coord) * 30 - 5400)};
    // 300 units are ten cells and still within reach; the 330 of the next check are eleven and
    // find nothing.
    EXPECT_EQ(GetClosestLoggedQSOLocation({int16_t(centre.Xoffset + 300), centre.Yoffset}).Call, "DL1A");
    EXPECT_FALSE(GetClosestLoggedQSOLocation({int16_t(centre.Xoffset + 330), centre.Yoffset}).InUse);
    EXPECT_EQ(LoggedQSOTip(centre), "DL1A Fed. Rep. of Germany 20m CW JO31");
    // The QSO is a worked one, so switching off filter 2 and redrawing hides its cell, though the
    // cell stays in use.
    map->ProgressFilter[2]->setChecked(false);
    DisplayLoggedQSOs(ReadPlotInputs());
    EXPECT_EQ(LoggedQSOTip(centre), "") << "a cell not drawn is not found";
}

TEST_F(LoggedQSOGridTest, PointerLookupPrefersTheNearerRingThenTopBottomLeftRight) {
    const MapCoord jo31 = pointOfGrid("JO31");
    const int c = LoggedQSOColumn(jo31), r = LoggedQSORow(jo31);
    const auto centreOf = [](int column, int row) {
        return MapCoord{int16_t(column * 30 - 10800), int16_t(row * 30 - 5400)};
    };
    // A QSO in the given cell: the subsquare around the cell's centre.
    const auto plotAt = [&](const char* call, int column, int row) {
        Position p;
        GetPosition(centreOf(column, row), p);
        // The subsquare's south-west corner is at most 5 units west and 2.5 south of the centre,
        // within the 15 units that still round to this cell.
        plot(QString::fromLatin1(call), DXGridModule::GetGridSquare(p), "W");
        // A failed ASSERT inside a lambda leaves only the lambda; the test itself goes on.
        ASSERT_EQ(LoggedQSOAt(column, row).Call, QString::fromLatin1(call));
    };
    struct Cell {
        const char* call;
        int dx, dy;
    };
    struct Case {
        const char* name;
        std::vector<Cell> qsos;
        const char* found;
    } cases[] = {
        {"the nearer ring over the nearer distance", {{"RING2", 2, 0}, {"CORNER1", 1, 1}}, "CORNER1"},
        {"top before bottom", {{"BOTTOM", 0, 2}, {"TOP", 1, -2}}, "TOP"},
        {"bottom before left", {{"LEFT", -2, 0}, {"BOTTOM", 0, 2}}, "BOTTOM"},
        {"left before right", {{"RIGHT", 2, -1}, {"LEFT", -2, 1}}, "LEFT"},
        {"a side in increasing order", {{"EAST", 1, -2}, {"WEST", -1, -2}}, "WEST"},
    };
    for (const Case& k : cases) {
        InitializeLoggedQSOTables();
        for (const Cell& q : k.qsos) plotAt(q.call, c + q.dx, r + q.dy);
        EXPECT_EQ(GetClosestLoggedQSOLocation(centreOf(c, r)).Call, QString::fromLatin1(k.found)) << k.name;
    }
}

TEST_F(LoggedQSOGridTest, EveryQSOEnteredRestartsTheOuterMapTimerEvenOneThatLoses) {
    AtlasRecord outer;
    DXAtlasModule::SetObjectFactory(outer.factory());
    DXAtlasModule::Initialize();
    DXAtlasModule::Module().Show(true);
    ASSERT_TRUE(DXAtlasModule::Enabled());
    QTimer* timer = window->controls().DXAtlasTimer;
    plot("DL1V", "JO31", "V");
    EXPECT_TRUE(timer->isActive());
    // Stopped by hand, so that an active timer further down can only come from the second QSO.
    timer->stop();
    plot("DL1W", "JO31", "W");  // loses to the verified QSO in its cell
    EXPECT_EQ(cellOf("JO31").Call, "DL1V");
    EXPECT_TRUE(timer->isActive()) << "the outside map still shows the QSOs a second after the last one";
    EXPECT_EQ(timer->interval(), 1000);
    // The module and its factory outlast the test while the record is local to it, so both are put
    // back before it goes.
    DXAtlasModule::Module().Finalize();
    DXAtlasModule::SetObjectFactory(nullptr);
}

TEST_F(LoggedQSOGridTest, AChangeOfPlotKindDuringARedrawEndsItAfterTheNextQSO) {
    const MapCoord jo31 = pointOfGrid("JO31");
    const int c = LoggedQSOColumn(jo31), r = LoggedQSORow(jo31);
    for (int dx = 0; dx < 10; ++dx)
        for (int dy = 0; dy < 10; ++dy) {
            // Fills a block of ten by ten neighbouring cells, one QSO in each, so that a redraw
            // which ran on would leave far more than one disk.
            Position p;
            GetPosition(MapCoord{int16_t((c + dx) * 30 - 10800), int16_t((r + dy) * 30 - 5400)}, p);
            plot(QStringLiteral("DL%1").arg(dx * 10 + dy), DXGridModule::GetGridSquare(p), "W");
        }
    ASSERT_EQ(LoggedQSOCellsInUse(), 100);
    // Every pump turns the event loop: the change comes at the redraw's first turn.
    SetPumpSliceForTests(0);
    // Queued now, but run only when the event loop turns, which first happens inside
    // DisplayLoggedQSOs.
    QTimer::singleShot(0, map, [this] { map->PlotKind[0]->setChecked(true); });
    Paint().shown[WorldMap::LayerId::Plot] = {};
    DisplayLoggedQSOs(ReadPlotInputs());
    // The slice is a global setting, restored before the checks so that later tests pump as usual.
    SetPumpSliceForTests(kPumpSliceMs);
    EXPECT_TRUE(map->PlotKind[0]->isChecked());
    EXPECT_EQ(Paint().shown[WorldMap::LayerId::Plot].disks.size(), 1u) << "one QSO drawn after the change, then the end";
}

// The redraw takes its filters and plot kind from the inputs it is handed:
// it draws with no window loaded, and loads none.
TEST_F(LoggedQSOGridTest, TheRedrawDrawsFromTheInputsItIsHandedWithNoWindowLoaded) {
    plot("DL1A", "JO31", "");
    plot("DL1B", "JO62", "W");
    plot("DL1C", "JN58", "C");
    DXEarth::Unload();
    TarvelConfig::Unload();
    // The window is unloaded, so the pointer must not be used again. The checks below go through
    // cellOf, which does not need it.
    map = nullptr;
    PaintInputs in;
    // 1 is the index of the logged-QSO plot in PlotKind. Both fields get it, so the redraw sees no
    // change of kind.
    in.plotKind = in.plotKindNow = 1;
    in.progress.status[2] = true;  // worked only
    Paint().shown = {};
    DisplayLoggedQSOs(in);
    EXPECT_EQ(DXEarth::Find(), nullptr);
    EXPECT_EQ(TarvelConfig::Find(), nullptr);
    EXPECT_EQ(Paint().shown[WorldMap::LayerId::Plot].disks.size(), 1u);
    EXPECT_TRUE(cellOf("JO62").Visible);
    EXPECT_FALSE(cellOf("JO31").Visible);
    EXPECT_FALSE(cellOf("JN58").Visible);
}
