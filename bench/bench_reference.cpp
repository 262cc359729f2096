// Reference database: regeneration of the bundled seed, Seek on the prefix
// table against a plain std::map of the same keys, and callsign resolution
// without display through the program's own code.
#include "core/Common.h"
#include "platform/Bus.h"
#include "platform/MessageSink.h"
#include "platform/Recordset.h"
#include "reference/CallsignResolution.h"
#include "reference/DXCCRecordsets.h"
#include "reference/DXCCdata.h"
#include "reference/DXCCdataModule.h"
#include "reference/ReferenceHooks.h"

#include "OtherProgram.h"
#include "TempHome.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <optional>
#include <random>

namespace {

const QString kSeed = QStringLiteral(TARVEL_OUTPUT_DIR "/Databases/DXCC.mdb");

struct Home {
    TempHome temp;
    Home() {
        Common::Initialize();
        Platform::MessageSink::SetRecorderForTests([](const QString&, const QString&) {});
    }
    QString database() const { return temp.programFolder() + "/Databases/DXCC.mdb"; }
    // Nothing open, and the seed copied afresh; false when it cannot be.
    bool freshSeed() const {
        DXCCdataModule::ResetForTests();
        return temp.copySeedDatabase();
    }
};

// The program's four cursor groups on the open database.
void registerGroups() {
    for (DXCCRecordsets* g : {&TarvelModule::LookupRecordsets(), &TarvelModule::SpareRecordsets(),
                              &ADIF::DDERecordsets(), &ADIF::SpareDDERecordsets()})
        DXCCdataModule::InitializeDXCCRecordsets(*g);
}

std::vector<QString> prefixKeys(size_t n) {
    auto db = Platform::Database::Open(kSeed, Platform::Database::Mode::ReadOnly);
    auto rs = db->OpenDynaset("Prefix");
    std::vector<QString> keys;
    for (; !rs->Eof(); rs->MoveNext()) keys.push_back(rs->Text("Prefix"));
    std::mt19937 rng(7);
    std::shuffle(keys.begin(), keys.end(), rng);
    keys.resize(std::min(n, keys.size()));
    return keys;
}

// A realistic mix: plain calls, /P, /MM, prefix before and after the call.
std::vector<QString> realisticCalls(size_t n) {
    const char* prefixes[] = {"DL", "W", "K", "N", "JA", "VK", "ZS", "PY", "G", "F", "I", "EA", "UA", "VE", "OH",
                              "SM", "LA", "OK", "SP", "HA", "YO", "LZ", "9A", "S5", "ON", "PA", "OZ", "KH6", "VP8",
                              "ZL", "LU", "CE", "XE", "HK", "YB", "HS", "BV", "BY", "HL", "VU", "4X", "SV", "TA"};
    const char* places[] = {"F", "DL", "EA8", "VP9", "KH6", "VE3", "OH0", "FR", "ZF", "HI"};
    std::mt19937 rng(42);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    auto letters = [&](int k) {
        QString s;
        for (int i = 0; i < k; ++i) s += QChar('A' + pick(26));
        return s;
    };
    std::vector<QString> calls;
    for (size_t i = 0; i < n; ++i) {
        QString call = QString::fromLatin1(prefixes[pick(std::size(prefixes))]);
        if (!call.back().isDigit()) call += QChar('0' + pick(10));
        call += letters(1 + pick(3));
        switch (pick(20)) {
            case 0: case 1: case 2: call += "/P"; break;
            case 3: case 4: call += "/MM"; break;
            case 5: case 6: call = QString::fromLatin1(places[pick(std::size(places))]) + "/" + call; break;
            case 7: call += "/" + QString::fromLatin1(places[pick(std::size(places))]); break;
            default: break;
        }
        calls.push_back(call);
    }
    return calls;
}

// The regeneration of the seed, alone and beside another program holding a
// read transaction on the file. Beside the reader the run is refused at its
// commit (rolled back with the busy message) after one short wait; before,
// it waited at every page written out and took as long as the reader stayed.
// longest_stall_ms: the longest time the event loop did not turn in a run.
void regenerateSeed(benchmark::State& state, bool withReader) {
    Home home;
    qint64 longest = 0;
    int completed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!home.freshSeed() || !DXCCdataModule::Initialize()) state.SkipWithError("cannot open the seed");
        std::unique_ptr<OtherProgram> reader;
        if (withReader) reader = std::make_unique<OtherProgram>(home.database(), OtherProgram::Hold::ReadTransaction);
        QElapsedTimer sinceTurn;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] { longest = std::max(longest, sinceTurn.restart()); });
        ticker.start();
        sinceTurn.start();
        state.ResumeTiming();
        const auto r = DXCCdataModule::RebuildTables(QStringLiteral("bench"));
        state.PauseTiming();
        longest = std::max(longest, sinceTurn.elapsed());
        ticker.stop();
        reader.reset();
        completed += r.completed ? 1 : 0;
        if (!withReader && !r.completed) state.SkipWithError("regeneration failed");
        if (withReader && !r.busy && !r.completed) state.SkipWithError("regeneration failed");
        state.ResumeTiming();
    }
    state.counters["longest_stall_ms"] = double(longest);
    state.counters["completed"] = benchmark::Counter(double(completed), benchmark::Counter::kAvgIterations);
    DXCCdataModule::ResetForTests();
}
void BM_RegenerateSeed(benchmark::State& state) { regenerateSeed(state, false); }
void BM_RegenerateSeedBesideAReader(benchmark::State& state) { regenerateSeed(state, true); }
BENCHMARK(BM_RegenerateSeed)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RegenerateSeedBesideAReader)->Unit(benchmark::kMillisecond)->Iterations(5);

// The sqlite3 shell as the other program, holding BEGIN EXCLUSIVE on a file
// until it is let go (its input closed).
class ExclusiveShell {
public:
    explicit ExclusiveShell(const QString& path) {
        shell_.start(QStringLiteral("sqlite3"), {path});
        if (!shell_.waitForStarted(5000)) return;
        shell_.write("BEGIN EXCLUSIVE;\nSELECT 'held';\n");
        QByteArray out;
        while (!out.contains("held") && shell_.waitForReadyRead(5000)) out += shell_.readAllStandardOutput();
        holding_ = out.contains("held");
    }
    ~ExclusiveShell() {
        shell_.closeWriteChannel();
        if (!shell_.waitForFinished(5000)) shell_.kill();
        shell_.waitForFinished(1000);
    }
    bool Holding() const { return holding_; }

private:
    QProcess shell_;
    bool holding_ = false;
};

// The operator's reTable in the editor (the run, then the grid's rebind)
// beside another program, and the main window's next three clock ticks (one
// a second), which read the caption's settings from the database, as the
// program does meanwhile. The other program holds a read transaction (a
// connection of this process) or BEGIN EXCLUSIVE (the sqlite3 shell, another
// process). longest_stall_ms: the longest time the event loop did not turn
// from the click to the third tick, over all iterations (a 5 ms ticker
// measures it); click_ms: the longest click; tick_ms: the longest tick.
enum class Beside { Reader, ExclusiveShell };
void reTableInTheEditor(benchmark::State& state, Beside beside) {
    Home home;
    qint64 longest = 0, longestClick = 0, longestTick = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool seeded = home.freshSeed();
        auto editor = std::make_unique<DXCCdata>();
        if (!seeded || editor->Load() != DXCCdata::LoadResult::Ok) state.SkipWithError("cannot open the seed");
        registerGroups();
        std::unique_ptr<OtherProgram> reader;
        std::unique_ptr<ExclusiveShell> shell;
        if (beside == Beside::Reader) {
            reader = std::make_unique<OtherProgram>(home.database(), OtherProgram::Hold::ReadTransaction);
            if (!reader->Holding()) state.SkipWithError("the reader holds nothing");
        } else {
            shell = std::make_unique<ExclusiveShell>(home.database());
            if (!shell->Holding()) state.SkipWithError("the sqlite3 shell holds nothing");
        }
        editor->findChild<QLineEdit*>(QStringLiteral("NewVersion"))->setText(QStringLiteral("bench"));
        QEventLoop loop;
        QElapsedTimer sinceTurn, step;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] { longest = std::max(longest, sinceTurn.restart()); });
        int ticks = 0;
        QTimer clock;
        clock.setInterval(1000);
        QObject::connect(&clock, &QTimer::timeout, [&] {
            step.start();
            const bool modified = DXCCdataModule::GetDXCCDatabaseSetting(QStringLiteral("modified")) != u"N";
            QString caption = DXCCdataModule::GetDXCCDatabaseSetting(QStringLiteral("version"));
            if (modified) caption += u'+';
            benchmark::DoNotOptimize(caption);
            longestTick = std::max(longestTick, step.elapsed());
            if (++ticks == 3) loop.quit();
        });
        state.ResumeTiming();
        QTimer::singleShot(0, [&] {
            step.start();
            editor->RegenerateCmd_Click();
            longestClick = std::max(longestClick, step.elapsed());
            clock.start();
        });
        sinceTurn.start();
        ticker.start();
        loop.exec();
        state.PauseTiming();
        longest = std::max(longest, sinceTurn.elapsed());
        ticker.stop();
        if (DXCCdataModule::GetDXCCDatabaseSetting(QStringLiteral("version")) == u"bench")
            state.SkipWithError("the run was not refused");
        shell.reset();
        reader.reset();
        editor->Unload();
        editor.reset();
        state.ResumeTiming();
    }
    state.counters["longest_stall_ms"] = double(longest);
    state.counters["click_ms"] = double(longestClick);
    state.counters["tick_ms"] = double(longestTick);
    DXCCdataModule::ResetForTests();
}
void BM_ReTableInTheEditorBesideAReader(benchmark::State& state) { reTableInTheEditor(state, Beside::Reader); }
void BM_ReTableInTheEditorBesideAnExclusiveLock(benchmark::State& state) {
    reTableInTheEditor(state, Beside::ExclusiveShell);
}
BENCHMARK(BM_ReTableInTheEditorBesideAReader)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReTableInTheEditorBesideAnExclusiveLock)->Unit(benchmark::kMillisecond)->Iterations(3);

// The regeneration of the seed beside 8 peers, each asking for a lookup over
// the bus as fast as it can (a process of ostrin-dde a request, as the
// suite's programs would), with HELLO's 500 ms. The closing steps (commit,
// compaction, reopening) ran as one stall of ~300 ms here, idle, and of
// more than 500 ms at a load of 28. longest_stall_ms: the longest time the
// event loop did not turn in a run; closing_stall_ms: the same from the
// commit on; peer_requests and peer_unanswered: the requests begun during
// the runs, and those not answered; closed_group_lookups: lookups during a
// run that found the DDE group closed.
void BM_RegenerateSeedBesideEightPeers(benchmark::State& state) {
    constexpr int kPeers = 8;
    Home home;
    QString last;
    bool running = false;
    int closedGroups = 0;  // lookups during a run that found the group closed
    Platform::Bus::Topic topic(QStringLiteral("Tarvel"), QStringLiteral("DDEServer"));
    topic.SetExecuteHandler([&](const QString& command, QString*) {
        if (!command.startsWith(u"003lookup")) return false;
        // The set-up between runs turns the event loop with no group open.
        if (!ADIF::DDERecordsets().IsOpen()) {
            closedGroups += running ? 1 : 0;
            last.clear();
            return true;
        }
        last = TarvelModule::GetCallInfo(command.mid(9), ADIF::DDERecordsets(), false);
        return true;
    });
    topic.SetRequestHandler([&last](const QString& item) -> std::optional<QString> {
        if (item.compare(u"DXCCPrefix", Qt::CaseInsensitive) == 0) return last;
        return std::nullopt;
    });
    QString error;
    if (!topic.Listen(&error)) state.SkipWithError(qPrintable(error));
    const QString stop = home.temp.root() + "/stop";
    std::vector<std::unique_ptr<QProcess>> peers;
    for (int i = 0; i < kPeers; ++i) {
        auto peer = std::make_unique<QProcess>();
        // One line a request: when it began (ms since the epoch) and "ok" or the tool's words.
        const QString script = QStringLiteral(
            "while [ ! -e '%1' ]; do t=$(date +%s%3N); "
            "if out=$('%2' execute Tarvel DDEServer 003lookupDL1ABC 2>&1); then echo \"$t ok\"; "
            "else echo \"$t $out\"; fi; done").arg(stop, QStringLiteral(TARVEL_OUTPUT_DIR "/ostrin-dde"));
        peer->start(QStringLiteral("bash"), {QStringLiteral("-c"), script});
        peers.push_back(std::move(peer));
    }
    std::vector<std::pair<qint64, qint64>> runs;  // begin and end, ms since the epoch
    qint64 longest = 0, closing = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!home.freshSeed() || !DXCCdataModule::Initialize()) state.SkipWithError("cannot open the seed");
        registerGroups();
        TarvelModule::GetCallInfo(QStringLiteral("DL1ABC"), ADIF::DDERecordsets(), false);
        QElapsedTimer run, sinceTurn;
        qint64 closingFrom = -1;
        Reference::GetHooks().closeLog = [&] { closingFrom = run.elapsed(); };
        const auto turned = [&] {
            const qint64 gap = sinceTurn.restart();
            longest = std::max(longest, gap);
            if (closingFrom >= 0) closing = std::max(closing, gap);
        };
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(2);
        QObject::connect(&ticker, &QTimer::timeout, turned);
        ticker.start();
        run.start();
        sinceTurn.start();
        const qint64 begun = QDateTime::currentMSecsSinceEpoch();
        state.ResumeTiming();
        running = true;
        const auto r = DXCCdataModule::RebuildTables(QStringLiteral("bench"));
        running = false;
        state.PauseTiming();
        turned();
        ticker.stop();
        runs.emplace_back(begun, QDateTime::currentMSecsSinceEpoch());
        Reference::GetHooks().closeLog = {};
        if (!r.completed) state.SkipWithError("regeneration failed");
        // The requests begun during the run are answered before the next set-up stalls the loop.
        QEventLoop drain;
        QTimer::singleShot(1500, &drain, &QEventLoop::quit);
        drain.exec();
        state.ResumeTiming();
    }
    QFile(stop).open(QIODevice::WriteOnly);
    int asked = 0, unanswered = 0;
    for (auto& peer : peers) {
        peer->waitForFinished(10000);
        for (const QByteArray& line : peer->readAllStandardOutput().split('\n')) {
            const qint64 t = line.left(line.indexOf(' ')).toLongLong();
            const bool inRun = std::any_of(runs.begin(), runs.end(), [t](const auto& w) {
                return t >= w.first && t <= w.second;
            });
            if (!inRun) continue;
            ++asked;
            if (!line.endsWith(" ok")) ++unanswered;
        }
    }
    state.counters["longest_stall_ms"] = double(longest);
    state.counters["closing_stall_ms"] = double(closing);
    state.counters["peer_requests"] = double(asked);
    state.counters["peer_unanswered"] = double(unanswered);
    state.counters["closed_group_lookups"] = double(closedGroups);
    DXCCdataModule::ResetForTests();
}
BENCHMARK(BM_RegenerateSeedBesideEightPeers)->Unit(benchmark::kMillisecond)->Iterations(5);

// The start's quick check of the seed's pages (it runs before the first paint).
void BM_QuickCheckSeed(benchmark::State& state) {
    Home home;
    QFile::copy(kSeed, home.database());
    auto db = Platform::Database::Open(home.database(), Platform::Database::Mode::Shared);
    for (auto _ : state)
        if (!db->QuickCheck().isEmpty()) state.SkipWithError("the seed is damaged");
}
BENCHMARK(BM_QuickCheckSeed)->Unit(benchmark::kMillisecond);

// What start-up does with the reference database: open it and its tables,
// count their rows and give every group of cursors its clones.
void BM_OpenDXCCDatabase(benchmark::State& state) {
    Home home;
    QFile::copy(kSeed, home.database());
    DXCCdataModule::ResetForTests();
    if (!DXCCdataModule::Initialize()) state.SkipWithError("cannot open the seed");
    DXCCdataModule::CloseDXCCDatabase();
    for (auto _ : state) {
        DXCCdataModule::OpenDXCCDatabase();
        DXCCdataModule::InitializeCountryCodePrefixArray();
        registerGroups();
        DXCCdataModule::CloseDXCCDatabase();
    }
    DXCCdataModule::ResetForTests();
}
BENCHMARK(BM_OpenDXCCDatabase)->Unit(benchmark::kMillisecond);

// The first lookup after opening: the prefix table is read then.
void BM_OpenAndFirstSeek(benchmark::State& state) {
    for (auto _ : state) {
        auto db = Platform::Database::Open(kSeed, Platform::Database::Mode::ReadOnly);
        auto rs = db->OpenTable("Prefix");
        rs->SetIndex("PrimaryKey");
        rs->Seek(Platform::SeekOp::Equal, "DL");
        if (rs->NoMatch()) state.SkipWithError("DL not found");
    }
}
BENCHMARK(BM_OpenAndFirstSeek)->Unit(benchmark::kMillisecond);

void BM_PrefixSeek(benchmark::State& state) {
    const auto keys = prefixKeys(4096);
    auto db = Platform::Database::Open(kSeed, Platform::Database::Mode::ReadOnly);
    auto rs = db->OpenTable("Prefix");
    rs->SetIndex("PrimaryKey");
    size_t i = 0, found = 0;
    for (auto _ : state) {
        rs->Seek(Platform::SeekOp::Equal, keys[i++ % keys.size()]);
        found += !rs->NoMatch();
    }
    if (found != size_t(state.iterations())) state.SkipWithError("a key was not found");
}
BENCHMARK(BM_PrefixSeek);

void BM_StdMapFloor(benchmark::State& state) {
    const auto keys = prefixKeys(4096);
    std::map<QString, QString> map;
    for (const QString& k : keys) map.emplace(k.toUpper(), k);
    size_t i = 0, found = 0;
    for (auto _ : state) {
        found += map.find(keys[i++ % keys.size()].toUpper()) != map.end();
    }
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_StdMapFloor);

void BM_ResolveWithoutDisplay(benchmark::State& state) {
    const auto calls = realisticCalls(4000);
    auto db = Platform::Database::Open(kSeed, Platform::Database::Mode::ReadOnly);
    DXCCRecordsets group;
    group.PrefixRecordset = db->OpenTable("Prefix");
    group.EntityRecordset = db->OpenTable("DXCC");
    group.LocationRecordset = db->OpenTable("Location");
    for (auto* rs : {&group.PrefixRecordset, &group.EntityRecordset, &group.LocationRecordset})
        (*rs)->SetIndex("PrimaryKey");
    size_t i = 0, resolved = 0;
    for (auto _ : state) resolved += !TarvelModule::GetCallInfo(calls[i++ % calls.size()], group, false).isEmpty();
    state.counters["calls/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["resolved"] = double(resolved) / double(state.iterations());
}
BENCHMARK(BM_ResolveWithoutDisplay);

}  // namespace
