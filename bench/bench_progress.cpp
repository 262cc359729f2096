// Award progress with the seed's 340 entities:
//  - OpenLog340AndFillGrid: OpenProgressTable on a log of 340 entities (the
//    previous open closed, the file checked, the table's fields and key
//    checked, the row of the shown entity read) and the progress grid filled;
//  - DisplayProgress340/N: the "DXCC Entities" plot's walk of that log, with
//    N more rows that no entity has;
//  - DrawLoggedQSOs50k: DisplayLoggedQSOs over a grid entered from 50,000
//    QSOs at random 6-character squares (the cells in use are the counter
//    "cells"), building the plot layer's disks;
//  - RenderLoggedQSOs50k: painting that plot layer into the 1208 x 608
//    picture, for comparison.
#include "ProgressLogFixture.h"
#include "TempHome.h"
#include "mainwindow/TarvelMain.h"
#include "platform/Recordset.h"
#include "platform/Seam.h"
#include "platform/SettingsStore.h"
#include "reference/DXCCRecordsets.h"
#include "settings/TarvelConfig.h"
#include "worldmap/DXEarth.h"
#include "worldmap/LoggedQSOs.h"
#include "worldmap/MapLayers.h"
#include "worldmap/PaintPipeline.h"
#include "worldmap/ProgressLog.h"
#include "worldmap/ProgressPlot.h"
#include "worldmap/StatusString.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

namespace {

const QString kSeed = QStringLiteral(TARVEL_OUTPUT_DIR "/Databases/DXCC.mdb");

struct Home {
    TempHome temp;
    Home() {
        Platform::SettingsStore::DropCache();
        // The map window's calls into the main window are not wired here.
        Platform::Seams::SetEmptyHandler([](const QString&, const QStringList&) {});
    }
    // A progress log of the seed's 340 entities; "" when the seed is not built.
    QString seedLog() const {
        const QString log = temp.root() + QStringLiteral("/log.mdb");
        const auto rows = RowsFromReference(kSeed);
        return rows.size() == 340 && WriteProgressLog(log, rows) ? log : QString();
    }
};

DXCCRecordsets openSeed(std::shared_ptr<Platform::Database>& db) {
    db = Platform::Database::Open(kSeed, Platform::Database::Mode::ReadOnly);
    DXCCRecordsets g;
    g.EntityRecordset = db->OpenTable(QStringLiteral("DXCC"));
    g.EntityRecordset->SetIndex(QStringLiteral("PrimaryKey"));
    g.LocationRecordset = db->OpenTable(QStringLiteral("Location"));
    g.LocationRecordset->SetIndex(QStringLiteral("PrimaryKey"));
    return g;
}

void OpenLog340AndFillGrid(benchmark::State& state) {
    Home home;
    const QString log = home.seedLog();
    if (log.isEmpty()) return state.SkipWithError("seed database not built");
    TarvelMain window;
    TarvelModule::InitializeProgressGrid();
    window.controls().DXCC->blockSignals(true);
    window.controls().DXCC->addItem(QStringLiteral("K"));
    window.controls().DXCCID->setText(QStringLiteral("291"));
    for (auto _ : state) {
        TarvelModule::OpenProgressTable(log);
        if (!TarvelModule::LogOpen()) state.SkipWithError("log did not open");
    }
    TarvelModule::ResetProgressLogForTests();
    TarvelConfig::Unload();
}
BENCHMARK(OpenLog340AndFillGrid)->Unit(benchmark::kMillisecond);

// The "DXCC Entities" plot's walk of the open log: every row read, its
// letters filtered and the qualifying entities placed (counter "plotted").
// Arg: rows added that no entity has (a log far larger than the entity list).
void DisplayProgress340(benchmark::State& state) {
    Home home;
    const QString log = home.seedLog();
    if (log.isEmpty()) return state.SkipWithError("seed database not built");
    if (state.range(0) > 0) {
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), {log});
        sqlite.write(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1000 UNION ALL SELECT i + 1 FROM n WHERE i < 1000 + %1 - 1)"
                                    " INSERT INTO Progress SELECT printf('%d', i), 'ZZ' || i, -1, 'W', '', '', '', '', '',"
                                    " '', '', '', '', '', '', '', '', '', 'W', '' FROM n;")
                         .arg(state.range(0))
                         .toUtf8());
        sqlite.closeWriteChannel();
        if (!sqlite.waitForFinished(120000) || sqlite.exitCode() != 0) {
            state.SkipWithError("sqlite3 could not add the rows");
            return;
        }
    }
    TarvelMain window;
    std::shared_ptr<Platform::Database> db;
    DXCCRecordsets group = openSeed(db);
    TarvelModule::OpenProgressTable(log);
    if (!TarvelModule::LogOpen()) {
        state.SkipWithError("log did not open");
        return;
    }
    DXEarth* map = DXEarth::Load();
    map->PlotKind[2]->setEnabled(true);
    map->PlotKind[2]->setChecked(true);
    for (int n = 1; n <= 4; ++n) map->ProgressFilter[size_t(n)]->setChecked(true);
    for (auto* b : TarvelConfig::Load()->SpotCheck)
        if (b) b->setChecked(true);
    for (auto _ : state) {
        TarvelModule::Paint().shown[WorldMap::LayerId::Plot] = {};
        TarvelModule::DisplayProgress(group, TarvelModule::ReadPlotInputs());
    }
    int plotted = 0;
    for (int n = 1; n <= TarvelModule::ProgressLocationCount(); ++n)
        plotted += TarvelModule::ProgressLocationAt(n).Visible ? 1 : 0;
    state.counters["plotted"] = plotted;
    TarvelModule::ResetProgressLogForTests();
    DXEarth::Unload();
    TarvelConfig::Unload();
}
BENCHMARK(DisplayProgress340)->Arg(0)->Arg(200000)->Unit(benchmark::kMillisecond);

// Enters 50,000 QSOs once; returns the cells in use.
int enterQSOs(DXCCRecordsets& group) {
    TarvelModule::InitializeLoggedQSOTables();
    DXEarth* map = DXEarth::Load();
    map->PlotKind[0]->setChecked(true);
    QRandomGenerator random(16);
    static const char* const kPrefixes[] = {"K", "DL", "JA", "VK", "PY", "ZS"};
    for (int i = 0; i < 50000; ++i) {
        QString grid;
        grid += QChar('A' + random.bounded(18));
        grid += QChar('A' + random.bounded(18));
        grid += QChar('0' + random.bounded(10));
        grid += QChar('0' + random.bounded(10));
        grid += QChar('a' + random.bounded(24));
        grid += QChar('a' + random.bounded(24));
        static const char* const kStatus[] = {"", "W", "R", "C", "V"};
        TarvelModule::PlotLoggedQSO(QStringLiteral("DX%1").arg(i), grid, QString::fromLatin1(kPrefixes[i % 6]),
                                    QStringLiteral("20m"), QStringLiteral("CW"),
                                    QString::fromLatin1(kStatus[i % 5]), group);
    }
    map->PlotKind[1]->setEnabled(true);
    map->PlotKind[1]->setChecked(true);
    for (int n = 1; n <= 4; ++n) map->ProgressFilter[size_t(n)]->setChecked(true);
    return TarvelModule::LoggedQSOCellsInUse();
}

void DrawLoggedQSOs50k(benchmark::State& state) {
    Home home;
    std::shared_ptr<Platform::Database> db;
    DXCCRecordsets group = openSeed(db);
    const int cells = enterQSOs(group);
    for (auto _ : state) {
        TarvelModule::Paint().shown[WorldMap::LayerId::Plot] = {};
        TarvelModule::DisplayLoggedQSOs(TarvelModule::ReadPlotInputs());
    }
    state.counters["cells"] = cells;
    state.counters["disks"] = double(TarvelModule::Paint().shown[WorldMap::LayerId::Plot].disks.size());
    DXEarth::Unload();
    TarvelConfig::Unload();
}
BENCHMARK(DrawLoggedQSOs50k)->Unit(benchmark::kMillisecond);

void RenderLoggedQSOs50k(benchmark::State& state) {
    Home home;
    std::shared_ptr<Platform::Database> db;
    DXCCRecordsets group = openSeed(db);
    enterQSOs(group);
    TarvelModule::Paint().shown[WorldMap::LayerId::Plot] = {};
    TarvelModule::DisplayLoggedQSOs(TarvelModule::ReadPlotInputs());
    WorldMap::MapScene scene = TarvelModule::Paint().shown;
    WorldMap::MapRenderer renderer;
    QImage picture(QSize(1208, 608), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&picture);
        renderer.render(p, picture.size(), 1.0, scene);
    }
    DXEarth::Unload();
    TarvelConfig::Unload();
}
BENCHMARK(RenderLoggedQSOs50k)->Unit(benchmark::kMillisecond);

}  // namespace
