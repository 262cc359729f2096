// The entity-progress plot: which entities the band, mode and status filters
// let through, the reduced repaint and the pointer lookup.
#include "AwardProgressFixture.h"
#include "FaultSweep.h"

#include "core/Angles.h"
#include "platform/RepeatLimiter.h"
#include "worldmap/EntityLocation.h"

using namespace TarvelModule;

namespace {

class ProgressPlotTest : public AwardProgressTest {
protected:
    void SetUp() override {
        AwardProgressTest::SetUp();
        map = DXEarth::Load();
        map->PlotKind[2]->setEnabled(true);
        map->PlotKind[2]->setChecked(true);
    }
    // Band and mode letters given directly, as the table holds them.
    static ProgressRowFixture entity(const QString& code, const QString& prefix, int column, const QString& letter,
                                     bool valid = true) {
        ProgressRowFixture r = row(code, prefix, QString(44, QLatin1Char(' ')), valid);
        r.bandLetters = QStringList(11, QString());
        r.modeLetters = QStringList(4, QString());
        if (column <= 13) r.bandLetters[column - 3] = letter;
        else r.modeLetters[column - 14] = letter;
        return r;
    }
    void filters(std::initializer_list<int> bands, std::initializer_list<int> modes, std::initializer_list<int> status) {
        TarvelConfig* c = config();
        for (auto* b : c->SpotCheck)
            if (b) b->setChecked(false);
        for (auto* b : c->ModeCheck)
            if (b) b->setChecked(false);
        for (int b : bands) c->SpotCheck[size_t(b)]->setChecked(true);
        for (int m : modes) c->ModeCheck[size_t(m)]->setChecked(true);
        for (int n = 1; n <= 4; ++n) map->ProgressFilter[size_t(n)]->setChecked(false);
        for (int n : status) map->ProgressFilter[size_t(n)]->setChecked(true);
    }
    QStringList plotted() {
        QStringList prefixes;
        DisplayProgress(group, ReadPlotInputs());
        for (int n = 1; n <= ProgressLocationCount(); ++n)
            if (ProgressLocationAt(n).Visible) prefixes << ProgressLocationAt(n).Prefix;
        return prefixes;
    }
    DXEarth* map = nullptr;
};

constexpr int k20 = 7;
constexpr int kPSK = 17;

}  // namespace

TEST_F(ProgressPlotTest, FiltersChooseTheEntities) {
    OpenProgressTable(writeLog(QStringLiteral("plot.mdb"),
                               {entity("230", "DL", k20, "C"), entity("291", "K", k20, "F"),
                                entity("339", "JA", k20, "W", false), entity("150", "VK", kPSK, "v"),
                                entity("223", "G", kPSK, "")}));
    ASSERT_TRUE(LogOpen());
    struct Case {
        const char* name;
        std::initializer_list<int> bands, modes, status;
        QStringList want;
    } cases[] = {
        {"C is worked, not confirmed", {5}, {}, {2}, {"DL"}},
        {"F is confirmed", {5}, {}, {3}, {"K"}},
        {"no band or mode filter: nothing", {}, {}, {1, 2, 3, 4}, {}},
        {"PSK125 alone brings in the PSK column; v is verified", {}, {30}, {4}, {"VK"}},
        {"an empty letter is unworked, in key order", {}, {6}, {1}, {"G", "DL", "K"}},
    };
    for (const Case& c : cases) {
        filters(c.bands, c.modes, c.status);
        EXPECT_EQ(plotted(), c.want) << c.name;
    }
    filters({5}, {}, {1, 2, 3, 4});
    EXPECT_FALSE(plotted().contains("JA")) << "an entity that does not count is never plotted";
}

// The walk takes its filters and plot kind from the inputs it is handed: it
// plots with no window loaded, and loads none.
TEST_F(ProgressPlotTest, TheWalkDrawsFromTheInputsItIsHandedWithNoWindowLoaded) {
    OpenProgressTable(writeLog(QStringLiteral("plot.mdb"), {entity("230", "DL", k20, "W"), entity("227", "F", kPSK, "W"),
                                                            entity("291", "K", k20, "V")}));
    DXEarth::Unload();
    TarvelConfig::Unload();
    map = nullptr;
    PaintInputs in;
    in.plotKind = in.plotKindNow = 2;
    in.progress.columns[k20] = true;
    in.progress.status[2] = true;  // worked only
    DisplayProgress(group, in);
    EXPECT_EQ(DXEarth::Find(), nullptr);
    EXPECT_EQ(TarvelConfig::Find(), nullptr);
    QStringList prefixes;
    for (int n = 1; n <= ProgressLocationCount(); ++n)
        if (ProgressLocationAt(n).Visible) prefixes << ProgressLocationAt(n).Prefix;
    EXPECT_EQ(prefixes, QStringList{"DL"});
}

// A repaint with the same log and inputs draws what the last whole walk drew
// (a sibling's lookup repaints the map); another program's commit to the
// log, or other filters, make it walk the log again.
TEST_F(ProgressPlotTest, ARepaintDrawsTheLastWalkUntilTheLogOrTheFiltersChange) {
    const QString path = writeLog(QStringLiteral("plot.mdb"), {entity("230", "DL", k20, "W"), entity("227", "F", k20, "W"),
                                                               entity("291", "K", k20, "")});
    OpenProgressTable(path);
    filters({5}, {}, {2});
    const auto disks = [&] {
        Paint().shown = {};
        PlotProgress(group);
        return Paint().shown[WorldMap::LayerId::Plot].disks.size();
    };
    ASSERT_EQ(disks(), 2u);
    EXPECT_EQ(disks(), 2u) << "the repaint draws the entities again";
    EXPECT_EQ(plotted(), (QStringList{"F", "DL"}));

    auto writer = Platform::Database::Open(path, Platform::Database::Mode::Shared);
    writer->ExecuteScript("UPDATE Progress SET M20 = 'W' WHERE Prefix = 'K'");
    writer->Close();
    EXPECT_EQ(plotted(), (QStringList{"F", "DL", "K"})) << "another program's commit is read";
    EXPECT_EQ(disks(), 3u);

    filters({5}, {}, {1});
    EXPECT_EQ(plotted(), QStringList{}) << "other filters walk again";
}

// The kept walk belongs to what it was drawn from, not to the cursor group
// that drew it: the bus's commands and the main window's lookups paint
// through groups of their own over the same tables, and each would otherwise
// walk the whole log again after the other. A change to the DXCC tables by
// another program walks again.
TEST_F(ProgressPlotTest, AnotherGroupOverTheSameTablesDrawsTheLastWalk) {
    OpenProgressTable(writeLog(QStringLiteral("plot.mdb"), {entity("230", "DL", k20, "W"), entity("227", "F", k20, "W")}));
    filters({5}, {}, {2});
    ASSERT_EQ(plotted(), (QStringList{"F", "DL"}));
    DXCCRecordsets other{group.PrefixRecordset->Clone(), group.EntityRecordset->Clone(), group.LocationRecordset->Clone()};
    // A walk moves the group's entity cursor; drawing the kept walk does not.
    const auto walked = [&] {
        other.EntityRecordset->MoveFirst();
        const qint64 before = other.EntityRecordset->Bookmark();
        DisplayProgress(other, ReadPlotInputs());
        return other.EntityRecordset->Bookmark() != before;
    };
    const auto names = [] {
        QStringList out;
        for (int n = 1; n <= ProgressLocationCount(); ++n)
            if (ProgressLocationAt(n).Visible) out << ProgressLocationAt(n).DXCCName;
        return out;
    };
    const QStringList before = names();
    struct Step {
        const char* name;
        const char* change;  // another program's commit to DXCC.mdb first
        bool walks;
    } const steps[] = {
        {"another group, the same tables", nullptr, false},
        {"the main window's group again", nullptr, false},
        {"another program renamed an entity", "UPDATE DXCC SET DXCCName = 'Renamed' WHERE DXCCPrefix = 'DL'", true},
        {"and once more, as it was drawn", nullptr, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.change) {
            auto writer = Platform::Database::Open(seedPath, Platform::Database::Mode::Shared);
            writer->ExecuteScript(QString::fromLatin1(step.change));
            writer->Close();
        }
        EXPECT_EQ(walked(), step.walks);
    }
    EXPECT_EQ(names(), (QStringList{before[0], "Renamed"}));
}

// The walk of the log with any file call failing in turn, each kind, once
// and from then on: it plots every entity the filters let through, or it is
// cut short and says so; and the next paint, the disk well, plots them all
// (a walk cut short is never kept for the repaints).
TEST_F(ProgressPlotTest, AWalkOfTheLogUnderEveryFileFaultPlotsAllOrSaysSo) {
    const QString path = writeLog(QStringLiteral("plot.mdb"),
                                  {entity("230", "DL", k20, "W"), entity("227", "F", k20, "W"),
                                   entity("291", "K", k20, "W"), entity("339", "JA", k20, "W"),
                                   entity("150", "VK", k20, "W"), entity("223", "G", k20, "C")});
    filters({5}, {}, {2});
    const QStringList all{"VK", "G", "F", "DL", "K", "JA"};
    OpenProgressTable(path);
    ASSERT_EQ(plotted(), all);
    qsizetype logStart = 0;
    QStringList got;
    const int fired = SweepEveryFileFault(
        EveryFileFault(),
        [&] {
            OpenProgressTable(path);  // a log opened again: no walk kept from before
            ASSERT_TRUE(LogOpen());
            logStart = errorLog().size();
        },
        [&] { got = plotted(); },
        [&](bool) {
            if (got != all) {
                EXPECT_TRUE(errorLog().mid(logStart).contains("TarvelModule.DisplayProgress"))
                    << "a walk cut short is told: " << got.join(',').toStdString();
            }
            EXPECT_EQ(plotted(), all) << "the next paint plots every entity";
        });
    EXPECT_GT(fired, 0);
}

TEST_F(ProgressPlotTest, ReducedRepaintDrawsTheEntityDisksAndThePointerFindsThem) {
    OpenProgressTable(writeLog(QStringLiteral("plot.mdb"),
                               {entity("230", "DL", k20, "W"), entity("227", "F", k20, "W")}));
    filters({5}, {}, {2});
    Paint().shown = {};
    PlotProgress(group);
    const auto& disks = Paint().shown[WorldMap::LayerId::Plot].disks;
    ASSERT_EQ(disks.size(), 2u);
    EXPECT_FALSE(Paint().shown[WorldMap::LayerId::GrayLine].empty()) << "the gray line is part of it";
    EXPECT_FALSE(Paint().shown[WorldMap::LayerId::Markers].disks.empty()) << "and the QTH";

    Position dl;
    dl.Latitude = AngleOfDegrees(-51.0);
    dl.Longitude = AngleOfDegrees(10.0);
    const MapCoord p = GetCoordinates(dl);
    EXPECT_EQ(ProgressTip({int16_t(p.Xoffset + 500), p.Yoffset}), "DL   Fed. Rep. of Germany");
    EXPECT_EQ(ProgressTip({int16_t(p.Xoffset + 501), p.Yoffset}), "");
}

// The command server's repaint runs the full paint's steps: every layer but
// the auroral ovals comes out as a full paint of the entities draws it.
TEST_F(ProgressPlotTest, TheReducedRepaintDrawsEveryLayerOfTheFullPaintButTheOvals) {
    OpenProgressTable(writeLog(QStringLiteral("plot.mdb"),
                               {entity("230", "DL", k20, "W"), entity("227", "F", k20, "W")}));
    filters({5}, {}, {2});
    config()->WorldMapNativeButton->setChecked(true);
    map->show();
    map->AuroraEnabledCheck->setChecked(true);
    designate(at(42, -71), at(35, 139), QStringLiteral("330"));
    struct Lookup {
        explicit Lookup(const DXCCRecordsets& g) { LookupRecordsets() = g; }
        ~Lookup() { LookupRecordsets() = {}; }
    } lookup(group);
    PaintEarthMap();
    const WorldMap::MapScene full = Paint().shown;
    ASSERT_FALSE(full[WorldMap::LayerId::Aurora].empty());
    ASSERT_EQ(full[WorldMap::LayerId::Plot].disks.size(), 2u);

    Paint().shown = {};
    PlotProgress(group);
    for (int i = 0; i < WorldMap::kLayerCount; ++i) {
        const auto id = WorldMap::LayerId(i);
        if (id == WorldMap::LayerId::Aurora) EXPECT_TRUE(Paint().shown[id].empty());
        else EXPECT_EQ(Paint().shown[id], full[id]) << "layer " << i;
    }
}

TEST_F(ProgressPlotTest, ThePointerBetweenTwoEntitiesAtEqualDistanceFindsTheFirst) {
    OpenProgressTable(writeLog(QStringLiteral("plot.mdb"),
                               {entity("230", "DL", k20, "W"), entity("227", "F", k20, "W")}));
    filters({5}, {}, {2});
    PlotProgress(group);
    ASSERT_EQ(ProgressLocationCount(), 2);
    const MapCoord first = ProgressLocationAt(1).Coord, second = ProgressLocationAt(2).Coord;
    ASSERT_EQ(ProgressLocationAt(1).Prefix, "F") << "the table is read in CountryCode order";
    // A point near the middle whose rounded distances to both are equal.
    MapCoord middle{int16_t((first.Xoffset + second.Xoffset) / 2), int16_t((first.Yoffset + second.Yoffset) / 2)};
    bool found = false;
    for (int dx = -5; dx <= 5 && !found; ++dx)
        for (int dy = -5; dy <= 5 && !found; ++dy) {
            const MapCoord p{int16_t(middle.Xoffset + dx), int16_t(middle.Yoffset + dy)};
            if (Distance(p, first) == Distance(p, second)) {
                middle = p;
                found = true;
            }
        }
    ASSERT_TRUE(found);
    EXPECT_EQ(ProgressTip(middle), "F   France");
}

// What the plot held of a log goes with the log: a closed log leaves no
// entries, and the pointer finds nothing where its entities were.
TEST_F(ProgressPlotTest, AClosedLogLeavesNothingOfItsPlot) {
    OpenProgressTable(writeLog(QStringLiteral("plot.mdb"),
                               {entity("230", "DL", k20, "W"), entity("227", "F", k20, "W")}));
    filters({5}, {}, {2});
    ASSERT_EQ(plotted(), (QStringList{"F", "DL"}));
    Position dl;
    dl.Latitude = AngleOfDegrees(-51.0);
    dl.Longitude = AngleOfDegrees(10.0);
    const MapCoord p = GetCoordinates(dl);
    ASSERT_EQ(ProgressTip(p), "DL   Fed. Rep. of Germany");
    CloseLog();
    EXPECT_EQ(ProgressLocationCount(), 0);
    EXPECT_EQ(ProgressTip(p), "");
    // A refused log closes the one before as well.
    OpenProgressTable(writeLog(QStringLiteral("plot2.mdb"), {entity("230", "DL", k20, "W")}));
    ASSERT_EQ(plotted(), QStringList{"DL"});
    OpenProgressTable(home_->programFolder() + QStringLiteral("/none.mdb"));
    EXPECT_FALSE(LogOpen());
    EXPECT_EQ(ProgressLocationCount(), 0);
    EXPECT_EQ(ProgressTip(p), "");
}

// A walk that cannot go on says where it stopped: an empty table has no first
// row, and a row added since the log was opened has no entry to plot into. A
// table that lost rows since is walked to its end without a word.
TEST_F(ProgressPlotTest, AWalkThatMeetsAnEmptyTableOrRowsBeyondItsEntriesIsReported) {
    struct Row {
        const char* note;
        std::vector<ProgressRowFixture> atOpen;
        const char* changeAfterOpen;  // SQL run on the log once it is open
        QStringList report;           // the error log's lines, in order; none when the walk ends quietly
        QStringList plotted;
    };
    const Row rows[] = {
        {"an empty table",
         {},
         "",
         {"TarvelModule.DisplayProgress, state = 3, I = 0: No current record", "RecordSet length 0", "I 0"},
         {}},
        {"a row added since the open",
         {entity("230", "DL", k20, "W")},
         "INSERT INTO Progress (CountryCode, Prefix, Valid, M20) VALUES ('291', 'K', -1, 'W');",
         {"TarvelModule.DisplayProgress, state = 3, I = 8: Subscript out of range", "RecordSet length 2", "I 8"},
         {"DL"}},
        {"a row removed since the open",
         {entity("230", "DL", k20, "W"), entity("291", "K", k20, "W")},
         "DELETE FROM Progress WHERE Prefix = 'DL';",
         {},
         {"K"}},
    };
    filters({5}, {}, {2});
    int logNumber = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        const QString path = writeLog(QStringLiteral("walk%1.mdb").arg(++logNumber), r.atOpen);
        OpenProgressTable(path);
        ASSERT_TRUE(LogOpen());
        if (*r.changeAfterOpen) {
            auto writer = Platform::Database::Open(path, Platform::Database::Mode::Shared);
            writer->ExecuteScript(QString::fromLatin1(r.changeAfterOpen));
            writer->Close();
        }
        const qsizetype before = errorLog().size();
        EXPECT_EQ(plotted(), r.plotted);
        const QString written = errorLog().mid(before);
        qsizetype at = 0;
        for (const QString& part : r.report) {
            at = written.indexOf(part, at);
            EXPECT_GE(at, 0) << part.toStdString() << " not in order in: " << written.toStdString();
            if (at < 0) break;
        }
        if (r.report.isEmpty()) {
            EXPECT_TRUE(written.isEmpty()) << written.toStdString();
        }
    }
    // Repainted again and again for a peer's input, the report and the two
    // lines after it are written once, then counted together.
    OpenProgressTable(writeLog(QStringLiteral("walkrepeated.mdb"), {}));
    ASSERT_TRUE(LogOpen());
    const Platform::PeerInputScope peer;
    Platform::PeerInputLimiter().Flush();
    plotted();
    const qsizetype before = errorLog().size();
    plotted();
    plotted();
    EXPECT_EQ(errorLog().mid(before), "");
    Platform::PeerInputLimiter().Flush();
    EXPECT_TRUE(errorLog().mid(before).contains(
        "program error 3021 in module TarvelModule.DisplayProgress, state = 3, I = 0: 2 more in the last 60 s"))
        << errorLog().mid(before).toStdString();
}
