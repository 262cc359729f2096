// IOTA lookups: opening IOTA.mdb and finding a group by its reference, on a
// file of the real list's size (1,200 groups) and on one of 1,000,000 groups
// (Arg). "Hit" finds the group stored last, "Miss" a reference no group has.
// The memory these cost is measured on the running program by
// bench/large_tables.sh.
#include "core/Common.h"
#include "platform/MessageSink.h"
#include "reference/DXIOTAModule.h"

#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <benchmark/benchmark.h>

namespace {

// Builds an IOTA.mdb of a chosen size in a temporary home through the sqlite3 shell, then times
// DXIOTAModule opening it and looking up tags. IotaHome reports through ok whether the file was
// written, and the benchmarks give up before their loop if it was not. The open benchmark resets
// and initializes the module in each pass, while the lookups initialize it once, outside the
// timing. The destructor resets the module while the temporary folder still exists, since members
// are destroyed after its body.
struct IotaHome {
    TempHome temp;
    bool ok = false;
    explicit IotaHome(int groups) {
        Common::Initialize();
        Platform::MessageSink::SetRecorderForTests([](const QString&, const QString&) {});
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), {temp.programFolder() + QStringLiteral("/Databases/IOTA.mdb")});
        // One arg call fills both %1 markers. With 1200, i runs from 0 to 1199 and the rowids from
        // 1 to 1200, so the last row, X0001199, is the one retagged EU-042.
        sqlite.write(QStringLiteral(
                         "CREATE TABLE Location (tag TEXT(6), DXCCID TEXT(4), Name TEXT(80), Status TEXT(20),"
                         " Notes TEXT(200), lat1 REAL, lat2 REAL, lon1 REAL, lon2 REAL);"
                         "CREATE TABLE Settings (Version TEXT(20)); INSERT INTO Settings VALUES ('bench');"
                         "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1 - 1)"
                         " INSERT INTO Location SELECT printf('X%07d', i), '230', 'Group ' || i, '', '',"
                         " 54.1, 54.2, 7.8, 7.9 FROM n;"
                         "UPDATE Location SET tag = 'EU-042' WHERE rowid = %1;")
                         .arg(groups)
                         .toUtf8());
        // End of input is what makes the shell exit; without it the wait below would run to its
        // two-minute limit.
        sqlite.closeWriteChannel();
        ok = sqlite.waitForFinished(120000) && sqlite.exitCode() == 0;
    }
    ~IotaHome() { DXIOTAModule::ResetForTests(); }
};

void BM_IotaOpen(benchmark::State& state) {
    IotaHome home(int(state.range(0)));
    if (!home.ok) return state.SkipWithError("sqlite3 could not write the file");
    for (auto _ : state) {
        // The reset makes each pass open the file anew, and its own cost is part of the measured
        // time.
        DXIOTAModule::ResetForTests();
        DXIOTAModule::Initialize();
        if (!DXIOTAModule::IsOpen()) state.SkipWithError("not opened");
    }
}
BENCHMARK(BM_IotaOpen)->Arg(1200)->Arg(1000000)->Unit(benchmark::kMillisecond);

void find(benchmark::State& state, const QString& tag, bool expected) {
    // Google Benchmark may call this several times to settle the iteration count, and each call
    // writes the file again, outside the timed loop.
    IotaHome home(int(state.range(0)));
    if (!home.ok) return state.SkipWithError("sqlite3 could not write the file");
    DXIOTAModule::Initialize();
    for (auto _ : state)
        if (DXIOTAModule::FindIOTATag(tag) != expected) state.SkipWithError("wrong answer");
}
void BM_IotaFindHit(benchmark::State& state) { find(state, QStringLiteral("EU-042"), true); }
void BM_IotaFindMiss(benchmark::State& state) { find(state, QStringLiteral("EU-043"), false); }
BENCHMARK(BM_IotaFindHit)->Arg(1200)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IotaFindMiss)->Arg(1200)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace
