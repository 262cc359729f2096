// The spot ring, its vocabularies, filters, age test and hover search.
#include "WorldMapFixture.h"

#include "core/Angles.h"
#include "platform/RepeatLimiter.h"
#include "worldmap/PlotCommands.h"

#include <QFile>
#include <QFileInfo>
#include <functional>

using namespace TarvelModule;

namespace {

// Drives the spot table through its free functions and checks which slot, coordinate, visibility
// or log line results. The first tests need no window: they cover ring arithmetic, text codes,
// distance and age. The fixture tests show the map, add spots or contacts, and read the shared
// table back; First is -1 while it is empty, and slots count from 1. Most of them depend on the
// fixture's fixed clock and on the filter boxes of the configuration window. The last test sends
// bad arguments in bulk and measures the error log.
struct RingRow {
    const char* note;
    int insertions;
    int slotOfLast;  // the slot the last insertion went to
    int first;
    int last;
};

// The ring holds 512 slots, so insertion n goes to slot ((n - 1) mod 512) + 1. Once it is full,
// First moves one past the slot just written: insertion 513 takes slot 1 and leaves First at 2,
// and insertion 1024 takes slot 512 and brings First back to 1.
TEST(SpotRing, InsertionMovesTheRingIndexes) {
    const RingRow rows[] = {
        {"first entry", 1, 1, 1, 1},
        {"second entry", 2, 2, 1, 2},
        {"full ring", 512, 512, 1, 512},
        {"513th overwrites slot 1", 513, 1, 2, 1},
        {"514th overwrites slot 2", 514, 2, 3, 2},
        {"1023rd", 1023, 511, 512, 511},
        {"1024th wraps First to 1", 1024, 512, 1, 512},
        {"1025th back in slot 1", 1025, 1, 2, 1},
    };
    for (const RingRow& r : rows) {
        // Each row starts from an empty ring, so its insertion count is absolute and not added to
        // the previous row's.
        InitializeSpotTable();
        int slot = 0;
        for (int i = 0; i < r.insertions; ++i) slot = NextSpotSlot();
        EXPECT_EQ(slot, r.slotOfLast) << r.note;
        EXPECT_EQ(SpotTable().First, r.first) << r.note;
        EXPECT_EQ(SpotTable().Last, r.last) << r.note;
    }
}

TEST(SpotVocabulary, TextsAndCodes) {
    struct Row {
        const char* text;
        int band, mode, origin;
    };
    // Each text goes through all three lookups, so a row also shows that a band is not taken for a
    // mode or an origin. Case does not matter, but a band needs its unit and no leading blank:
    // "160" and " 20m" both give 0, the code for unknown.
    const Row rows[] = {
        {"160M", 1, 0, 0}, {"160", 0, 0, 0}, {" 20m", 0, 0, 0}, {"2m", 11, 0, 0},
        {"psk", 0, 6, 0},  {"CHIP64", 0, 13, 0}, {"pactor3", 0, 28, 0}, {"Q15", 0, 31, 0},
        {"na-w", 0, 0, 3}, {"OC", 0, 0, 8}, {"?", 0, 0, 0}, {"", 0, 0, 0},
    };
    for (const Row& r : rows) {
        const QString t = QString::fromLatin1(r.text);
        EXPECT_EQ(GetBandIndex(t), r.band) << r.text;
        EXPECT_EQ(GetModeIndex(t), r.mode) << r.text;
        EXPECT_EQ(GetOriginIndex(t), r.origin) << r.text;
    }
    // Several spellings may share a code: "psk" gives 6 above, while code 6 reads back as PSK31.
    // Code 0 reads back as "?", but a code outside the list gives an empty string.
    EXPECT_EQ(GetModeString(6), QStringLiteral("PSK31"));
    EXPECT_EQ(GetModeString(0), QStringLiteral("?"));
    EXPECT_EQ(GetModeString(40), QString());
    // Codes 0 to 32 must survive the trip to text and back, so no two of them may share a display
    // text.
    for (int code = 0; code <= 32; ++code) EXPECT_EQ(GetModeIndex(GetModeString(code)), code) << code;
}

TEST(SpotDistance, FlatAndRoundedHalfToEven) {
    struct Row {
        MapCoord a, b;
        int expected;
    };
    // Coordinates are minutes of arc, so 180 degrees is 10800. The distance is plain Pythagoras on
    // them: 3 and 4 give 5, and two points either side of the date line are 21599 apart, not 1.
    const Row rows[] = {
        {{0, 0}, {3, 4}, 5},
        {{0, 0}, {0, 0}, 0},
        {{-10800, 0}, {10799, 0}, 21599},  // no wrap at the date line
        {{0, 0}, {1, 1}, 1},               // 1.414
        {{0, 0}, {300, 400}, 500},
    };
    for (const Row& r : rows) EXPECT_EQ(Distance(r.a, r.b), r.expected);
}

TEST(SpotAge, MinuteBoundariesAgainstTheLifetime) {
    // The 30 seconds matter: age is counted in minute boundaries crossed, not in elapsed seconds.
    // From 11:00 to 12:00:30 is 60 minutes and passes a lifetime of one hour, though 3630 seconds
    // have gone by. 11:59:59 is only 31 seconds old, yet one boundary back, so lifetime 0 drops
    // it.
    const double now = Platform::Vb::DateSerial(2024, 6, 21, 12, 0, 30);
    struct Row {
        const char* time;
        double lifetime;
        bool expired;
    };
    // Lifetimes are in hours and may be fractions: 1.5 allows 90 minutes, so 10:30 stays and 10:29
    // goes. The last two rows also cover other date notations.
    const Row rows[] = {
        {"2024-06-21 11:00", 1, false},     // exactly 60 minutes passes
        {"2024-06-21 10:59", 1, true},      // one more is dropped
        {"2024-06-21 12:00:59", 0, false},  // lifetime 0: the current minute
        {"2024-06-21 11:59:59", 0, true},
        {"2024-06-21 13:00", 0, false},     // later than now
        {"21-Jun-2024 10:30", 1.5, false},
        {"6/21/2024 10:29:00 AM", 1.5, true},
    };
    for (const Row& r : rows) EXPECT_EQ(SpotExpired(QString::fromLatin1(r.time), r.lifetime, now), r.expired) << r.time;
    // Text that is no date throws here. AddSpot, given such a time, leaves the table unchanged
    // instead, as a later test checks.
    EXPECT_THROW(SpotExpired(QStringLiteral("yesterday"), 1, now), Common::Error);
}

class SpotTableTest : public WorldMapTest {};

TEST_F(SpotTableTest, AddSpotStoresWhatItWasGiven) {
    shownMap();
    config()->SpotLifetime->setText(QStringLiteral("1"));
    SpotValues v = spot(QStringLiteral("K1ABC"));
    v.Grid = QStringLiteral("FN42");
    AddSpot(at(42.5, -71.5), v);
    // The first insertion into an empty table goes to slot 1; slot 0 is not used by the ring.
    const SpotRecord& r = SpotTable().slots[1];
    ASSERT_TRUE(r.InUse);
    EXPECT_TRUE(r.Visible);
    EXPECT_EQ(r.Kind, 1);
    // West and north are negative: -71.5 degrees times 60 is -4290, and 42.5 north gives -2550.
    // The centre of FN42 lies at 71 west, which would be -4260, so the stored point comes from the
    // position and not from the grid.
    EXPECT_EQ(r.DXCoord.Xoffset, -4290);
    EXPECT_EQ(r.DXCoord.Yoffset, -2550);
    EXPECT_EQ(r.SpotCall, QStringLiteral("K1ABC"));
}

TEST_F(SpotTableTest, SpotsThatCannotBePlacedAreNotStored) {
    shownMap();
    struct Row {
        const char* note;
        Position pos;
        const char* grid;
    };
    // These positions are altered after at() has built them, since at() splits a plain angle and
    // would not give 75 minutes.
    Position beyondPole = at(0, 0);
    beyondPole.Latitude.Degrees = 91;
    Position badMinutes = at(10, 10);
    badMinutes.Longitude.Minutes = 75;
    // The grid rows use a valid position, so only the grid can cause the refusal. Field letters
    // run from A to R, which rules out ZZ99.
    const Row rows[] = {
        {"latitude beyond the pole", beyondPole, ""},
        {"minutes beyond 59", badMinutes, ""},
        {"grid that is no grid", at(0, 0), "ZZ99"},
        {"grid with a blank", at(0, 0), "FN 4"},
    };
    for (const Row& r : rows) {
        InitializeSpotTable();
        SpotValues v = spot(QStringLiteral("X1X"));
        v.Grid = QString::fromLatin1(r.grid);
        AddSpot(r.pos, v);
        EXPECT_EQ(SpotTable().First, -1) << r.note;
        // The other end, at(10, 10), is valid: one bad end is enough to keep a contact out.
        AddContact(r.pos, at(10, 10), v);
        EXPECT_EQ(SpotTable().First, -1) << r.note;
    }
}

TEST_F(SpotTableTest, ExpiredOrUndatedSpotsLeaveTheTableAlone) {
    shownMap();
    config()->SpotLifetime->setText(QStringLiteral("1"));
    // The fixture's clock stands at 12:00, so 10:59 is 61 minutes old against a lifetime of 60.
    AddSpot(at(10, 10), spot(QStringLiteral("OLD"), QStringLiteral("2024-06-21 10:59")));
    AddSpot(at(10, 10), spot(QStringLiteral("BAD"), QStringLiteral("noon")));
    EXPECT_EQ(SpotTable().First, -1);
    SpotValues persistent = spot(QStringLiteral("KEEP"), QStringLiteral("2020-01-01 00:00"));
    persistent.Persistent = true;
    AddSpot(at(10, 10), persistent);
    // The persistent spot is years old but skips the age test. Last is 1, so the two refused spots
    // used up no slot.
    EXPECT_EQ(SpotTable().Last, 1);
    // A QSO is kept whatever its time.
    AddContact(at(10, 10), at(20, 20), spot(QStringLiteral("QSO"), QStringLiteral("noon")));
    EXPECT_EQ(SpotTable().Last, 2);
    EXPECT_EQ(SpotTable().slots[2].Kind, 2);
}

TEST_F(SpotTableTest, FilterChecksDecideVisibility) {
    shownMap();
    TarvelConfig* c = config();
    struct Row {
        const char* note;
        int band, mode, origin;
        QCheckBox* cleared;
        bool visible;
    };
    // Band codes 13 and 15 have no box of their own and share box 0. Codes past the end of a
    // vocabulary, such as band 17 or mode 33, are hidden even with every box ticked.
    const Row rows[] = {
        {"all set", 5, 4, 5, nullptr, true},
        {"band cleared", 5, 4, 5, c->SpotCheck[5], false},
        {"mode cleared", 5, 4, 5, c->ModeCheck[4], false},
        {"origin cleared", 5, 4, 5, c->OriginCheck[5], false},
        {"60m from a frequency uses the ? box", 13, 4, 5, nullptr, true},
        {"70cm with the ? box cleared", 15, 4, 5, c->SpotCheck[0], false},
        {"band code past the vocabulary", 17, 4, 5, nullptr, false},
        {"mode code past the vocabulary", 5, 33, 5, nullptr, false},
    };
    for (const Row& r : rows) {
        // All boxes are ticked again for each row, because the row before may have cleared one.
        for (QCheckBox* b : c->SpotCheck) b->setChecked(true);
        for (QCheckBox* b : c->ModeCheck) b->setChecked(true);
        for (QCheckBox* b : c->OriginCheck) b->setChecked(true);
        if (r.cleared) r.cleared->setChecked(false);
        InitializeSpotTable();
        SpotValues v = spot(QStringLiteral("F1"));
        v.BandIndex = int16_t(r.band);
        v.ModeIndex = int16_t(r.mode);
        v.OriginIndex = int16_t(r.origin);
        AddSpot(at(45, 2), v);
        EXPECT_EQ(SpotTable().slots[1].Visible, r.visible) << r.note;
        // AddSpot stores the filter's verdict in Visible; SpotIsOK works it out again from the
        // record and must agree.
        EXPECT_EQ(SpotIsOK(1), r.visible) << r.note;
    }
    c->SpotCheck[0]->setCheckState(Qt::PartiallyChecked);  // grayed passes too
    // Slot 1 still holds mode 33 from the last row, which would fail whatever the boxes say. Band
    // 0 then makes the grayed box the one that decides.
    SpotTable().slots[1].BandIndex = 0;
    SpotTable().slots[1].ModeIndex = 4;
    EXPECT_TRUE(SpotIsOK(1));
}

TEST_F(SpotTableTest, ClosestVisibleSpotNewestFirstWithin500) {
    shownMap();
    InitializeSpotTable();
    // Writes records straight into the ring, so a test can choose raw coordinates and visibility
    // without the filters, age test or painting of AddSpot.
    auto place = [](int16_t x, int16_t y, const char* call, bool visible = true) {
        const int slot = NextSpotSlot();
        SpotRecord& r = SpotTable().slots[std::size_t(slot)];
        r = SpotRecord{};
        r.InUse = true;
        r.Visible = visible;
        r.DXCoord = {x, y};
        r.SpotCall = QString::fromLatin1(call);
    };
    place(100, 0, "OLDER");
    place(-100, 0, "NEWER");   // same distance from the origin
    place(10, 0, "HIDDEN", false);
    place(0, 501, "FAR");
    // HIDDEN is nearest at 10 but is skipped. OLDER and NEWER tie at 100, and the later insertion
    // wins.
    EXPECT_EQ(GetClosestVisibleSpot({0, 0}).SpotCall, QStringLiteral("NEWER"));
    EXPECT_EQ(GetClosestVisibleSpot({0, 1001}).SpotCall, QStringLiteral("FAR"));   // exactly 500
    EXPECT_FALSE(GetClosestVisibleSpot({0, 1002}).InUse);                         // 501
    InitializeSpotTable();
    // With nothing in range the search still returns a record, so callers must look at InUse
    // before using it.
    EXPECT_FALSE(GetClosestVisibleSpot({0, 0}).InUse);

    // After the ring wrapped the search still visits every slot.
    for (int i = 0; i < 513; ++i) place(int16_t(5000 + i), 0, "FILL");
    // After 513 insertions Last is 1 and First is 2, so slot 2 is the oldest entry and the last
    // one a newest-first search reaches. Moving it to -3000 leaves the fillers, at 5000 and
    // beyond, far out of range.
    SpotTable().slots[2].DXCoord = {-3000, 0};
    SpotTable().slots[2].SpotCall = QStringLiteral("OLDEST");
    EXPECT_EQ(SpotTable().First, 2);
    EXPECT_EQ(GetClosestVisibleSpot({-3000, 10}).SpotCall, QStringLiteral("OLDEST"));
}

TEST_F(SpotTableTest, OverwritingAnEntryRepaintsAFreshSlotDrawsItsDisk) {
    shownMap();
    TarvelModule::PaintEarthMap();
    // Only the growth is compared, so disks already on the plot layer do not matter.
    const std::size_t before = Paint().shown[WorldMap::LayerId::Plot].disks.size();
    AddSpot(at(10, 10), spot(QStringLiteral("NEW1")));
    EXPECT_EQ(Paint().shown[WorldMap::LayerId::Plot].disks.size(), before + 1);

    // After a clear, slot 1 still holds its old entry: the full repaint path.
    ClearSpotTable();
    // With a count of 3 reported as queued, the repaint shows up as a start of the spot timer,
    // which the fixture counts.
    WorldMap::GetLinks().plotQueuedCount = [] { return 3; };
    AddSpot(at(10, 10), spot(QStringLiteral("NEW2")));
    EXPECT_EQ(spotTimerStarts, 1);
    // A contact starts the timer too, though it goes to a slot this test has not filled before.
    AddContact(at(10, 10), at(20, 20), spot(QStringLiteral("QSO")));
    EXPECT_EQ(spotTimerStarts, 2);
}

// The operator closed the map: a spot is stored for the next paint, and
// neither it nor the reading of a paint's inputs makes the map again.
TEST_F(SpotTableTest, ASpotWhileTheMapIsClosedIsStoredAndMakesNoMap) {
    shownMap();
    DXEarth::Unload();
    AddSpot(at(42.5, -71.5), spot(QStringLiteral("K1ABC")));
    EXPECT_TRUE(SpotTable().slots[1].InUse);
    // Find only looks the window up. Load would create it and defeat the check.
    EXPECT_EQ(DXEarth::Find(), nullptr) << "the spot made the map";
    const PaintInputs in = ReadPlotInputs();
    // With no window there is no plot choice to read, and -1 stands for that.
    EXPECT_EQ(in.plotKind, -1);
    EXPECT_EQ(DXEarth::Find(), nullptr) << "reading the paint's inputs made the map";
}

}  // namespace

namespace {
// Builds a new QFileInfo each time, because one object may cache the size. A file that does not
// exist yet counts as 0.
qint64 errorLogSize() { return QFileInfo(Common::ErrorLogPathname()).size(); }
}  // namespace

// A peer repeating a bad plot argument cannot grow the error log: the first
// line of each kind is written, the rest are counted.
TEST_F(SpotTableTest, RepeatedBadPlotArgumentsAreCountedNotWritten) {
    shownMap();
    // Clears counts left by earlier input, so the first bad argument below is written and not
    // merely counted.
    Platform::PeerInputLimiter().Flush();
    struct Row {
        const char* note;
        // Takes the loop index so that each bad text differs ("ZZ0", "ZZ1" and so on). The limiter
        // must therefore group by kind of message, not by exact text.
        std::function<void(int)> plot;
        const char* firstLine;
    };
    const Row rows[] = {
        {"grid", [](int i) { PlotGrid(QStringLiteral("ZZ%1").arg(i)); }, "\"ZZ0\" is not a grid square"},
        {"frequency",
         [](int i) {
             SpotValues v = spot(QStringLiteral("K1ABC"));
             v.Frequency = QStringLiteral("x%1").arg(i);
             AddSpot(at(42.5, -71.5), v);
         },
         "frequency \"x0\" is not a number"},
        {"time",
         [](int i) {
             SpotValues v = spot(QStringLiteral("K1ABC"), QStringLiteral("never %1").arg(i));
             AddSpot(at(42.5, -71.5), v);
         },
         "time \"never 0\" is not a date and time"},
    };
    for (const Row& r : rows) {
        const qint64 before = errorLogSize();
        for (int i = 0; i < 10000; ++i) r.plot(i);
        // Flush writes out the pending count without waiting for the period to end: of 10000 calls
        // one was written, leaving 9999.
        Platform::PeerInputLimiter().Flush();
        EXPECT_LT(errorLogSize() - before, 100 * 1024) << r.note;
        QFile log(Common::ErrorLogPathname());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        EXPECT_EQ(text.count(QString::fromUtf8(r.firstLine)), 1) << r.note;
        EXPECT_TRUE(text.contains("9999 more in the last 60 s")) << r.note;
    }
}
