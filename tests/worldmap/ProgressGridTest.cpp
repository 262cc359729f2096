// The open log's progress grid: letters and colours, award goals, damaged
// status strings, the transitions between logs and the logs that must be
// refused.
#include "AwardProgressFixture.h"
#include "OtherProgram.h"

#include "platform/RepeatLimiter.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

using namespace TarvelModule;
using namespace ProgressTableDefinitions;

namespace {

constexpr int k160 = 3, k40 = 5, k20 = 7, k17 = 8, k10 = 11, k2 = 13;
constexpr int kPhone = 14, kCW = 15, kRTTY = 16, kPSK = 17;

// A log without a primary key, with an index of this name on CountryCode.
ProgressLogShape indexedBy(const QString& name) {
    ProgressLogShape shape;
    shape.keyedByCountryCode = false;
    shape.indexOnCountryCode = name;
    return shape;
}

ProgressLogShape inWalMode() {
    ProgressLogShape shape;
    shape.wal = true;
    return shape;
}

}  // namespace

TEST(StatusStringTest, PositionsAndDamagedStrings) {
    EXPECT_EQ(StatusString::ProgressOffset(3, 14), 1);
    EXPECT_EQ(StatusString::ProgressOffset(13, 17), 44);
    EXPECT_EQ(StatusString::ProgressOffset(8, 16), 28);
    const QString full = StatusWith({{1, 'W'}, {28, 'F'}, {44, 'V'}});
    struct Case {
        const char* name;
        QString status;
        int band, mode;
        QString want;
    } cases[] = {
        {"first position", full, 3, 14, "W"},
        {"17M RTTY is 28", full, 8, 16, "F"},
        {"last position", full, 13, 17, "V"},
        {"a short string is no status", QStringLiteral("W  R"), 6, 14, ""},
        {"nor its first letter", QStringLiteral("W  R"), 3, 14, ""},
        {"a long string is no status", full + QStringLiteral("WWWW"), 13, 17, ""},
        {"negative column", full, -1, 14, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(StatusString::GetProgress(c.status, c.band, c.mode), c.want) << c.name;
}

TEST_F(AwardProgressTest, GridShowsLettersInTheirColoursAndHighlightsWantedGoals) {
    const QString status = StatusWith({{StatusPosition(k20, kCW), 'W'},
                                       {StatusPosition(k40, kRTTY), 'R'},
                                       {StatusPosition(k20, kPhone), 'F'},
                                       {StatusPosition(k160, kPSK), 'V'},
                                       {StatusPosition(k10, kCW), 'C'},
                                       {StatusPosition(k2, kPhone), 'x'}});
    const QString path = writeLog(QStringLiteral("one.mdb"), {row("291", "K", status)});
    onlyGoals({QStringLiteral("RTTY"), QStringLiteral("17M"), QStringLiteral("20M")});
    showEntity(QStringLiteral("K"), QStringLiteral("291"));
    OpenProgressTable(path);
    ASSERT_TRUE(LogOpen());

    EXPECT_EQ(cellText(rowOf(kCW), colOf(k20)), "W");
    EXPECT_EQ(textColor(rowOf(kCW), colOf(k20)), QColor(255, 0, 0));
    EXPECT_EQ(cellText(rowOf(kRTTY), colOf(k40)), "R");
    EXPECT_EQ(textColor(rowOf(kRTTY), colOf(k40)), QColor(0, 0, 255));
    EXPECT_EQ(cellText(rowOf(kPhone), colOf(k20)), "C") << "F is shown as C";
    EXPECT_EQ(textColor(rowOf(kPhone), colOf(k20)), QColor(0, 0, 0));
    EXPECT_EQ(cellText(rowOf(kPSK), colOf(k160)), "V");
    EXPECT_EQ(cellText(rowOf(kCW), colOf(k10)), "") << "C is no letter of a status string";
    EXPECT_EQ(cellText(rowOf(kPhone), colOf(k2)), "") << "an unknown letter is unworked";
    EXPECT_EQ(cellText(0, colOf(k17)), "17M");
    EXPECT_EQ(cellText(rowOf(kPSK), 0), "PSK");

    // RTTY is a goal without confirmation: its row, and the PSK row with it,
    // are white although PSK is no goal and holds a V.
    for (int c = 1; c <= 11; ++c) {
        EXPECT_TRUE(white(rowOf(kRTTY), c)) << c;
        EXPECT_TRUE(white(rowOf(kPSK), c)) << c;
    }
    // 17M is a wanted band: its column is white. 20M is confirmed (F): not.
    EXPECT_TRUE(white(rowOf(kPhone), colOf(k17)));
    EXPECT_FALSE(white(rowOf(kPhone), colOf(k20)));
    EXPECT_FALSE(white(rowOf(kCW), colOf(k40))) << "no goal, no highlight";
    EXPECT_EQ(window->controls().ProgressFrame->title(), "Progress (one.mdb)") << "no prefix right after the open";
    UpdateProgressGrid();
    EXPECT_EQ(window->controls().ProgressFrame->title(), "K Progress (one.mdb)");
}

TEST_F(AwardProgressTest, BlankOrUnreadableStatusShowsEveryCellBlankAndWhite) {
    ProgressRowFixture nullStatus = row("230", "DL", QString());
    const QString path = writeLog(QStringLiteral("blank.mdb"),
                                  {row("291", "K", QString(44, QLatin1Char(' '))), nullStatus});
    onlyGoals({});
    OpenProgressTable(path);
    for (const char* code : {"291", "230"}) {
        showEntity(QString::fromLatin1(code) == "291" ? QStringLiteral("K") : QStringLiteral("DL"),
                   QString::fromLatin1(code));
        grid()->item(1, 1)->setText(QStringLiteral("W"));
        UpdateProgressGrid();
        for (int r = 1; r <= 4; ++r)
            for (int c = 1; c <= 11; ++c) {
                EXPECT_EQ(cellText(r, c), " ") << code;
                EXPECT_TRUE(white(r, c)) << code;
            }
    }
}

// A log whose status field holds a blob, not a text: its three bytes, the
// last a W where 40M phone is, show no letter; the grid reads it from the file
// as it reads any status.
TEST_F(AwardProgressTest, AStatusStoredAsABlobShowsNoLetter) {
    const QString path = writeLog(QStringLiteral("blob.mdb"), {row("291", "K", StatusString::Initialize())});
    {
        auto db = Platform::Database::Open(path, Platform::Database::Mode::Exclusive);
        db->ExecuteScript(QStringLiteral("UPDATE Progress SET BANDMODES = X'00FF57' WHERE CountryCode = '291';"));
        db->Close();
    }
    ASSERT_EQ(StatusPosition(k40, kPhone), 3);
    onlyGoals({});
    OpenProgressTable(path);
    ASSERT_TRUE(LogOpen());
    showEntity(QStringLiteral("K"), QStringLiteral("291"));
    UpdateProgressGrid();
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 11; ++c) EXPECT_EQ(cellText(r, c).trimmed(), "") << r << "," << c;
}

TEST_F(AwardProgressTest, EntityMissingFromTheLogShowsTheMessageAndABlankGrid) {
    const QString path = writeLog(QStringLiteral("k.mdb"), {row("291", "K", StatusWith({{1, 'W'}}))});
    OpenProgressTable(path);
    showEntity(QStringLiteral("DL"), QStringLiteral("230"));
    UpdateProgressGrid();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "unable to find progress record for country code 230 (DXCC prefix DL) in current log "
                           "\r\n\r\n" + path);
    EXPECT_EQ(cellText(1, 1), " ");
    EXPECT_TRUE(LogOpen());
}

TEST_F(AwardProgressTest, StatusFromTheLoggerChangesOnlyTheShownEntity) {
    onlyGoals({QStringLiteral("CW")});
    showEntity(QStringLiteral("K"), QStringLiteral("291"));
    DDEUpdateProgressGrid(QStringLiteral("291"), StatusWith({{1, 'W'}}));
    EXPECT_EQ(cellText(1, 1), "W") << "no log needs to be open";
    DDEUpdateProgressGrid(QStringLiteral("230"), StatusWith({{1, 'V'}}));
    EXPECT_EQ(cellText(1, 1), "W") << "another entity";
    // A string of another length is no status: every cell empty, the unconfirmed goal white.
    for (const QString& odd : {QStringLiteral("VVV"), StatusWith({{1, 'V'}}) + QLatin1Char('V')}) {
        SCOPED_TRACE(odd.toStdString());
        DDEUpdateProgressGrid(QStringLiteral("291"), odd);
        for (int r = 1; r <= 4; ++r)
            for (int c = 1; c <= 11; ++c) {
                EXPECT_EQ(cellText(r, c), "") << r << "," << c;
                EXPECT_EQ(white(r, c), r == rowOf(kCW)) << r << "," << c;
            }
    }
    // One letter this program does not know leaves that cell empty, the rest as sent.
    DDEUpdateProgressGrid(QStringLiteral("291"),
                          StatusWith({{StatusPosition(k160, kPhone), 'V'}, {StatusPosition(k20, kCW), 'Q'},
                                      {StatusPosition(k2, kPSK), 'R'}}));
    EXPECT_EQ(cellText(rowOf(kPhone), colOf(k160)), "V");
    EXPECT_EQ(cellText(rowOf(kCW), colOf(k20)), "");
    EXPECT_EQ(cellText(rowOf(kPSK), colOf(k2)), "R");
}

TEST_F(AwardProgressTest, AwardGoalThatIsNotANumberStopsTheLoad) {
    onlyGoals({QStringLiteral("160M"), QStringLiteral("CW")});
    setGoals({{"Award160M", "0"}, {"Award80M", "x"}, {"AwardCW", "0"}});
    EXPECT_FALSE(IsAwardGoal(3));
    EXPECT_TRUE(IsAwardGoal(15)) << "columns after the bad value keep theirs";
    EXPECT_TRUE(errorLog().contains("TarvelModule.LoadAwardGoals"));
    setGoals({});
    for (int c = 3; c <= 17; ++c) EXPECT_TRUE(IsAwardGoal(c)) << "default 1, column " << c;
    EXPECT_FALSE(IsAwardGoal(-1));
    EXPECT_FALSE(IsAwardGoal(18));
}

TEST_F(AwardProgressTest, TransitionsBetweenLogs) {
    const QString a = writeLog(QStringLiteral("a.mdb"), {row("291", "K", StatusWith({{1, 'W'}}))});
    const QString b = writeLog(QStringLiteral("b.mdb"), {row("291", "K", StatusWith({{1, 'V'}}))});
    showEntity(QStringLiteral("K"), QStringLiteral("291"));
    QGroupBox* frame = window->controls().ProgressFrame;

    DXEarth* map = DXEarth::Load();
    map->PlotKind[2]->setEnabled(false);
    OpenProgressTable(a);
    EXPECT_TRUE(LogOpen());
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_EQ(cellText(1, 1), "W");
    EXPECT_TRUE(map->PlotKind[2]->isEnabled()) << "the entity plot works with a log";
    EXPECT_TRUE(map->ProgressFilter[1]->isEnabled());
    map->PlotKind[2]->setChecked(true);
    std::shared_ptr<Platform::Database> first = ProgressLog().ProgressDatabase;

    OpenProgressTable(b);
    EXPECT_FALSE(first->IsOpen()) << "the first log is closed before the second opens";
    EXPECT_EQ(cellText(1, 1), "V");
    EXPECT_EQ(frame->title(), "Progress (b.mdb)");
    EXPECT_EQ(Platform::SettingsStore::Get("Tarvel", "Configuration", "PrevLog", ""), b);

    config()->OpenPrevLogCheck->setChecked(true);
    OpenProgressTable(QString());
    EXPECT_TRUE(LogOpen()) << "with Open most recent log checked, no log keeps the open one";
    EXPECT_EQ(ProgressLog().LogPathname, "");

    config()->OpenPrevLogCheck->setChecked(false);
    OpenProgressTable(QString());
    EXPECT_FALSE(LogOpen());
    EXPECT_FALSE(frame->isEnabled());
    EXPECT_EQ(frame->title(), "Progress ");
    EXPECT_FALSE(map->PlotKind[2]->isEnabled());
    EXPECT_FALSE(map->ProgressFilter[1]->isEnabled());
    EXPECT_TRUE(map->PlotKind[0]->isChecked()) << "a log plot gives way to the spots";

    // Around a regeneration: closed without touching the window, then reopened.
    OpenProgressTable(a);
    CloseLog();
    EXPECT_FALSE(LogOpen());
    EXPECT_EQ(cellText(1, 1), "W");
    ReOpenProgressTable();
    EXPECT_TRUE(LogOpen());
    EXPECT_EQ(ProgressLog().ProgressDatabase->Path(), a);
    EXPECT_TRUE(ProgressLog().ProgressDatabase->ReadOnly());
}

TEST_F(AwardProgressTest, LogsThatCannotBeOpenedLeaveNoLogAndChangeNothing) {
    const QString good = writeLog(QStringLiteral("good.mdb"), {row("291", "K", StatusWith({{1, 'W'}}))});
    const auto file = [&](const QString& name, const QByteArray& bytes) {
        QFile f(logs + QLatin1Char('/') + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    const QString fifo = logs + QStringLiteral("/fifo.mdb");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QDir().mkpath(logs + QStringLiteral("/folder.mdb"));
    const QString locked = writeLog(QStringLiteral("locked.mdb"), {row("291", "K", QString())});
    const QString cutShort = writeLog(QStringLiteral("cutshort.mdb"), {row("291", "K", QString())});
    ASSERT_TRUE(LeaveChangeUnfinished(cutShort));
    // Something other than a file where SQLite keeps a file beside the log.
    const auto beside = [&](const QString& name, const char* suffix, int (*make)(const char*)) {
        const QString path = writeLog(name, {row("291", "K", QString())});
        EXPECT_EQ(make(QFile::encodeName(path + QLatin1String(suffix)).constData()), 0) << name.toStdString();
        return path;
    };
    const auto fifoAt = [](const char* p) { return ::mkfifo(p, 0600); };
    const auto fifoJournal = [&](const QString& name) { return beside(name, "-journal", fifoAt); };
    const QString otherFifo = fifoJournal(QStringLiteral("fifojournal2.mdb"));
    struct Case {
        const char* name;
        QString path;
        const char* reason;
    } cases[] = {
        {"missing", logs + QStringLiteral("/missing.mdb"), "no such file"},
        {"a folder", logs + QStringLiteral("/folder.mdb"), "a folder"},
        {"a FIFO", fifo, "not a regular file"},
        {"0 bytes", file(QStringLiteral("empty.mdb"), QByteArray()), "an empty file"},
        {"1 byte", file(QStringLiteral("one.mdb"), QByteArray("x")), "too small"},
        {"under /proc", QStringLiteral("/proc/self/status"), "a system file"},
        {"not a database", file(QStringLiteral("text.mdb"), QByteArray(4096, 'a')), "Unrecognized database format"},
        {"no Progress table", writeLog(QStringLiteral("notable.mdb"), {}, {.withTable = false, .keyedByCountryCode = true, .dropField = {}, .indexOnCountryCode = {}, .wal = false}), "no table Progress"},
        {"a field missing", writeLog(QStringLiteral("nom20.mdb"), {row("291", "K", QString())}, {.withTable = true, .keyedByCountryCode = true, .dropField = "M20", .indexOnCountryCode = {}, .wal = false}),
         "lacks the fields M20"},
        {"not keyed", writeLog(QStringLiteral("nokey.mdb"), {row("291", "K", QString())}, {.withTable = true, .keyedByCountryCode = false, .dropField = {}, .indexOnCountryCode = {}, .wal = false}),
         "not keyed by CountryCode"},
        {"locked", locked, "locked"},
        {"a change left unfinished", cutShort,
         "another program left the log in the middle of a change; opening the log in that program mends it"},
        {"a FIFO at its journal", fifoJournal(QStringLiteral("fifojournal.mdb")), "-journal is a FIFO, not a file"},
        // Each a cause of its own, though all are the same error number.
        {"a folder at its -wal", beside(QStringLiteral("walfolder.mdb"), "-wal", [](const char* p) { return ::mkdir(p, 0700); }),
         "-wal is a folder, not a file"},
        {"a link at its -shm",
         beside(QStringLiteral("shmlink.mdb"), "-shm", [](const char* p) { return ::symlink("/dev/null", p); }),
         "-shm is a symlink, not a file"},
    };
    auto holder = Platform::Database::Open(locked, Platform::Database::Mode::Exclusive);
    const QStringList before = QDir(logs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    const auto digest = [](const QString& p) {
        QFile f(p);
        QFileInfo info(p);
        if (!info.isFile() || p.startsWith("/proc") || !f.open(QIODevice::ReadOnly)) return QByteArray();
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
    };
    showEntity(QStringLiteral("K"), QStringLiteral("291"));
    Common::ErrorLog(QStringLiteral("the refusals follow"));  // the run's header before them
    // All within one window of the peer input limiter, as a peer's newlog
    // commands in a row: each new reason is written.
    const Platform::PeerInputScope peer;
    Platform::PeerInputLimiter().Flush();
    for (const Case& c : cases) {
        OpenProgressTable(good);
        ASSERT_TRUE(LogOpen()) << c.name;
        std::shared_ptr<Platform::Database> previous = ProgressLog().ProgressDatabase;
        const QByteArray was = digest(c.path);
        const QByteArray journalWas = digest(c.path + QStringLiteral("-journal"));
        const qsizetype logged = errorLog().size();
        OpenProgressTable(c.path);
        // One line, with the one reason.
        const QStringList lines = errorLog().mid(logged).split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 1) << c.name << ": " << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines[0].contains("TarvelModule.OpenProgressTable, state = ")) << c.name;
        EXPECT_TRUE(lines[0].contains("cannot open log " + c.path + ": " + ProgressLog().LastFailure)) << c.name;
        EXPECT_EQ(digest(c.path + QStringLiteral("-journal")), journalWas) << c.name;
        EXPECT_FALSE(LogOpen()) << c.name;
        EXPECT_FALSE(previous->IsOpen()) << c.name;
        EXPECT_FALSE(window->controls().ProgressFrame->isEnabled()) << c.name;
        EXPECT_EQ(window->controls().ProgressFrame->title(), "Progress ") << c.name;
        EXPECT_TRUE(ProgressLog().LastFailure.contains(QLatin1String(c.reason), Qt::CaseInsensitive))
            << c.name << ": " << ProgressLog().LastFailure.toStdString();
        EXPECT_EQ(digest(c.path), was) << c.name;
        UpdateProgressGrid();  // reads nothing once no log is open
    }
    // A reason met again is counted, not written.
    const qsizetype logged = errorLog().size();
    OpenProgressTable(logs + QStringLiteral("/missing.mdb"));
    OpenProgressTable(logs + QStringLiteral("/also-missing.mdb"));
    EXPECT_EQ(errorLog().mid(logged), "") << "a repeated reason was written again";
    Platform::PeerInputLimiter().Flush();
    EXPECT_TRUE(errorLog().mid(logged).contains(
        "TarvelModule.OpenProgressTable: logs that cannot be opened (no such file): 2 more in the last 60 s"))
        << errorLog().mid(logged).toStdString();
    // The reason that names what stands beside the log holds its path: the
    // count is of the cause with the path taken out, and its line names none.
    OpenProgressTable(logs + QStringLiteral("/fifojournal.mdb"));  // the first of a new window, written
    const qsizetype beforeFifos = errorLog().size();
    OpenProgressTable(otherFifo);
    EXPECT_EQ(errorLog().mid(beforeFifos), "") << "a new path was written as a new reason";
    Platform::PeerInputLimiter().Flush();
    const QString counted = errorLog().mid(beforeFifos);
    EXPECT_TRUE(counted.contains("TarvelModule.OpenProgressTable: logs that cannot be opened (the log-journal is a "
                                 "FIFO, not a file): 1 more in the last 60 s"))
        << counted.toStdString();
    EXPECT_FALSE(counted.contains(logs)) << counted.toStdString();
    holder->Close();
    EXPECT_EQ(QDir(logs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), before)
        << "nothing was created beside the logs";
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
}

TEST_F(AwardProgressTest, OpenPrevLogOnlyAtTheEndOfStartUpWithTheBoxChecked) {
    const QString a = writeLog(QStringLiteral("a.mdb"), {row("291", "K", StatusWith({{1, 'W'}}))});
    Platform::SettingsStore::Save("Tarvel", "Configuration", "PrevLog", a);
    struct Case {
        const char* name;
        bool startDone, boxChecked;
        QString prevLog;
        bool opens;
    } cases[] = {
        {"during the start", false, true, a, false},
        {"box unchecked", true, false, a, false},
        {"no previous log", true, true, QString(), false},
        {"previous log gone", true, true, logs + QStringLiteral("/gone.mdb"), false},
        {"after the start with the box checked", true, true, a, true},
    };
    for (const Case& c : cases) {
        CloseLog();
        Platform::SettingsStore::Save("Tarvel", "Configuration", "PrevLog", c.prevLog);
        window->SetInitializationCompleteForTests(c.startDone);
        {
            const QSignalBlocker quiet(config()->OpenPrevLogCheck);  // its click handler calls OpenPrevLog itself
            config()->OpenPrevLogCheck->setChecked(c.boxChecked);
        }
        OpenPrevLog();
        EXPECT_EQ(LogOpen(), c.opens) << c.name;
        if (c.opens) {
            EXPECT_EQ(ProgressLog().ProgressDatabase->Path(), a) << c.name;
        }
    }
    window->SetInitializationCompleteForTests(false);
}

TEST_F(AwardProgressTest, ALogKeyedByAnIndexNamedCountryCodeOpens) {
    showEntity(QStringLiteral("K"), QStringLiteral("291"));
    const auto rows = std::vector<ProgressRowFixture>{row("230", "DL", StatusWith({{1, 'V'}})),
                                                     row("291", "K", StatusWith({{1, 'W'}}))};
    const QString indexed = writeLog(QStringLiteral("indexed.mdb"), rows,
                                     indexedBy(QStringLiteral("CountryCode")));
    OpenProgressTable(indexed);
    ASSERT_TRUE(LogOpen()) << ProgressLog().LastFailure.toStdString();
    EXPECT_EQ(cellText(1, 1), "W") << "the row is found on the index";

    const QString otherName = writeLog(QStringLiteral("other.mdb"), rows,
                                       indexedBy(QStringLiteral("ByCode")));
    OpenProgressTable(otherName);
    EXPECT_FALSE(LogOpen());
    EXPECT_TRUE(ProgressLog().LastFailure.contains("not keyed by CountryCode"));
}

TEST_F(AwardProgressTest, AWalLogLeavesNoFilesBesideIt) {
    const QString path = writeLog(QStringLiteral("wal.mdb"), {row("291", "K", StatusWith({{1, 'W'}}))}, inWalMode());
    const QStringList before = QDir(logs).entryList(QDir::Files);
    showEntity(QStringLiteral("K"), QStringLiteral("291"));
    OpenProgressTable(path);
    ASSERT_TRUE(LogOpen()) << ProgressLog().LastFailure.toStdString();
    EXPECT_EQ(cellText(1, 1), "W");
    EXPECT_TRUE(ProgressLog().ProgressDatabase->ReadOnly());
    CloseLog();
    EXPECT_EQ(QDir(logs).entryList(QDir::Files), before);
}
