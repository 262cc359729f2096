/*
 * Exercises the error log behind Common from the first line of a run to a failing disk. The
 * CommonLog fixture pins clock, system facts and locale, then starts a run in a temporary home; a
 * test logs through Common::ErrorLog, ReportError or a guard and reads back what landed in
 * ErrorLog.txt, in ErrorLog.old.txt or in the state folder's fallback log. A run's first line
 * brings an eight-line header, so the first message stands at index 8 and a run with one message
 * has nine lines. The state is global to the process, so the facts must be pinned before
 * Common::Initialize, and a test wanting a fresh run calls ResetForTests and Initialize again. The
 * two UTC tests use no fixture and set the clock themselves.
 */
#include "core/Common.h"
#include "core/LocaleInfo.h"
#include "platform/Clock.h"
#include "platform/Locale.h"
#include "platform/ProgramFolder.h"
#include "platform/RepeatLimiter.h"
#include "platform/Recordset.h"
#include "platform/SystemInfo.h"
#include "platform/Vb.h"

#include "FaultSweep.h"
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Qt::UTC keeps the expected stamps and day numbers the same in whatever time zone the machine
// running the tests is.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// A file that is missing or cannot be opened reads as empty, so a test that must tell a missing
// log from an empty one asks QFile::exists as well.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One run of the log in a home of its own. The home is a member, so it is there before SetUp calls
// Initialize and still there while TearDown resets the log.
class CommonLog : public ::testing::Test {
protected:
    void SetUp() override {
        // The start of the run, 14:03:07, which the header lines carry. A test that assigns now
        // later moves the stamps of its messages, not those of the header.
        now = utc(2006, 1, 5, 14, 3, 7);
        // The clock reads now through this fixture at each call, so TearDown has to take it away
        // before the fixture is destroyed.
        Platform::Clock::SetForTests([this] { return now; });
        Platform::SystemInfo::SetForTests(Platform::SystemInfo::Facts{"Linux", "6.1.0-18-amd64", "#1 SMP", "x86_64"});
        // German settings give the header a country and a language to name. The months and the
        // time separator are then overridden, so that stamps read "05-Jan-2006 14:03:07" in every
        // test that does not choose its own locale.
        Platform::Locale::Facts f = Platform::Locale::FromQLocale(QLocale(QLocale::German, QLocale::Germany));
        f.monthAbbreviations = Platform::Locale::FromQLocale(QLocale::c()).monthAbbreviations;
        f.timeSeparator = u':';
        Platform::Locale::SetForTests(f);
        // What an earlier test left in the process is dropped first. Initialize comes last in
        // SetUp because it reads the system facts and takes the start time for the header.
        Common::ResetForTests();
        Common::Initialize();
    }
    // The log is reset before the pinned clock and facts go, and each of them is handed back,
    // since other tests in the same process use them too.
    void TearDown() override {
        Common::ResetForTests();
        Platform::Clock::SetForTests({});
        Platform::SystemInfo::SetForTests(std::nullopt);
        Platform::Locale::SetForTests(std::nullopt);
    }
    // Built from the home and not asked of Common::ErrorLogPathname, whose answer changes to the
    // state folder's file once the log has fallen back.
    QString logPath() const { return home.programFolder() + "/ErrorLog.txt"; }
    // The lines of the log without their line ends. The text ends in a line feed, so the split
    // leaves one empty piece at the end, which is removed: "a\nb\n" gives three pieces and two
    // lines. A missing log gives an empty list. The blank line that opens a header stays, as
    // element 0.
    QStringList logLines() const {
        QStringList lines = QString::fromUtf8(readAll(logPath())).split('\n');
        if (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
        return lines;
    }

    TempHome home;
    QDateTime now;
};

}  // namespace

TEST_F(CommonLog, FirstLineOfARunIsPrecededByTheHeader) {
    // The blanks around the caption are there to be trimmed: the header line below ends in
    // "[Corvath,Brindle]" with one blank before it.
    Common::GetHooks().interopCaption = [] { return QStringLiteral(" [Corvath,Brindle] "); };
    // The clock moves on after Initialize and before anything is written. The header must still
    // carry 14:03:07, the start of the run, though it is written together with the first message
    // at 14:09:30.
    now = utc(2006, 1, 5, 14, 9, 30);
    Common::ReportError(9, "Common.MonthName");
    Common::ReportError(13, "DXQTHModule.LoadQTHData");

    const QString start = "05-Jan-2006 14:03:07 > ";
    const QString later = "05-Jan-2006 14:09:30 > ";
    // The whole file, line by line. The blank first element parts this run from whatever stood in
    // the file before.
    const QStringList expected = {
        "",
        start + "Tarvel version " + Common::Version(),
        start + "App.Path        : " + home.programFolder(),
        start + "App.exe         : " + Platform::ExecutableName(),
        start + "Operating System: Linux 6.1.0-18-amd64 build #1 SMP",
        start + "Country         : Germany",
        start + "Language        : German",
        start + "Ostrin Apps     : [Corvath,Brindle]",
        later + "program error 9 in module Common.MonthName: Subscript out of range",
        later + "program error 13 in module DXQTHModule.LoadQTHData: Type mismatch",
    };
    // Comparing whole lists also shows that the second report brings no second header.
    EXPECT_EQ(logLines(), expected);
    EXPECT_FALSE(readAll(logPath()).contains('\r')) << "LF line ends";
    for (int i = 2; i <= 7; ++i) EXPECT_EQ(logLines()[i].indexOf(": ", 23) - 23, 16) << "labels are 16 wide";
}

// A fact that is not known leaves its label standing with nothing after it, so the header keeps
// its eight lines and the first message its index of 8.
TEST_F(CommonLog, HeaderValuesThatAreMissingStayEmpty) {
    Platform::Locale::SetForTests(Platform::Locale::FromQLocale(QLocale::c()));
    Platform::SystemInfo::SetForTests(Platform::SystemInfo::Facts{});
    Common::Initialize();  // reads the system facts again
    Common::ErrorLog("x");
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 9);
    // The words around the missing values stay: the system's name and release would stand before
    // "build" and are empty, hence the two blanks.
    EXPECT_TRUE(lines[4].endsWith("Operating System:  build ")) << lines[4].toStdString();
    EXPECT_TRUE(lines[5].endsWith("Country         : "));
    EXPECT_TRUE(lines[6].endsWith("Language        : "));
    EXPECT_TRUE(lines[7].endsWith("Ostrin Apps     : ")) << "no peer connected";
}

TEST_F(CommonLog, ControlCharactersCannotForgeLines) {
    // The peer's text imitates a line of the log, stamp included, after a CR LF. It adds a bell, a
    // terminal colour sequence and the two Unicode characters U+2028 and U+0085, which some
    // readers take for line ends as well.
    const QString peerText = QString("lookup DL1ABC\r\n05-Jan-2006 14:03:07 > program error 0\x07\x1b[31m") +
                             QChar(0x2028) + QChar(0x85) + "end";
    Common::ErrorLog(peerText);
    Common::ReportError(5, "DDEServer.Execute\nforged");
    const QStringList lines = logLines();
    // Eight header lines and two messages. A line end let through unescaped would make it eleven
    // or more.
    ASSERT_EQ(lines.size(), 10) << "one line per call";
    EXPECT_EQ(lines[8], "05-Jan-2006 14:03:07 > lookup DL1ABC\\r\\n05-Jan-2006 14:03:07 > program error 0\\x07\\x1b[31m"
                        "\\u2028\\u0085end");
    // The module name goes through the same escaping as the message, as it too can hold text from
    // elsewhere.
    EXPECT_TRUE(lines[9].contains("DDEServer.Execute\\nforged"));
}

TEST_F(CommonLog, TextIsUtf8AndTheFileIsAppendedNeverTruncated) {
    // A log left by an earlier run, written before this run has logged anything.
    QFile f(logPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("an earlier run\n");
    f.close();
    Common::ErrorLog(QString::fromUtf8("Zürich — ДЛ"));
    const QByteArray data = readAll(logPath());
    // The second line feed is the blank line that opens the new run's header, so the old text is
    // kept and the header begins right after it.
    EXPECT_TRUE(data.startsWith("an earlier run\n\n"));
    EXPECT_TRUE(data.endsWith(QString::fromUtf8("> Zürich — ДЛ\n").toUtf8()));
}

// A debug line counts as a full log line while debugging is on: when it is the first of the run it
// brings the header, which makes nine lines. With debugging off it creates no file and leaves
// GetErrorLogExists false.
TEST_F(CommonLog, DebugLinesOnlyWhileDebuggingAndTheyStartTheHeaderToo) {
    Common::DebugLog("trace off");
    EXPECT_FALSE(QFile::exists(logPath())) << "a debug line with debugging off writes nothing";
    EXPECT_FALSE(Common::GetErrorLogExists());
    Common::SetDebug(true);
    Common::DebugLog("trace on");
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 9);
    EXPECT_TRUE(lines[8].endsWith("> trace on"));
}

// Terminate in a run that has logged nothing must not create a log just to say that the program
// ended. The first call here does not close the log either: the line logged after it is written,
// and the second Terminate adds the shutdown line.
TEST_F(CommonLog, ShutdownLineOnlyInARunThatLogged) {
    Common::Terminate();
    EXPECT_FALSE(QFile::exists(logPath()));
    Common::ErrorLog("something");
    Common::Terminate();
    EXPECT_TRUE(logLines().back().endsWith("> Tarvel shutdown"));
}

TEST_F(CommonLog, RepeatCountsAreWrittenBeforeTheShutdownLine) {
    // The limiter for peer input is shared by the process. Counts still pending from an earlier
    // test would otherwise come out in this log.
    Platform::PeerInputLimiter().Flush();
    {
        // While this scope lives, reports count as caused by a peer and repeats are held back. Of
        // the ten, the first is written and nine are counted, hence "9 more". The braces end the
        // scope before the next limiter is tried.
        const Platform::PeerInputScope peer;  // a peer's ten bad commands
        for (int n = 0; n < 10; ++n) Common::ReportError(13, "DDEServerModule.DoPlotGrid");
    }
    // It must still exist when Terminate runs, because its pending count is written then. Three
    // calls give one line and "2 more".
    Platform::RepeatLimiter own;  // a limiter of a module's own, as the plot queue's
    for (int n = 0; n < 3; ++n) own.Log("plot queue full", "plot queue full, refused", Common::ErrorLog);
    Common::Terminate();
    const QStringList lines = logLines();
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines.back().endsWith("> Tarvel shutdown"));
    // The two lines just before the shutdown line: of n lines, those at n - 3 and n - 2. Each
    // count is looked for in both, so the order in which the limiters are flushed does not matter.
    const QStringList counts = (lines.mid(lines.size() - 3, 2));
    EXPECT_TRUE(counts.filter("> program error 13 in module DDEServerModule.DoPlotGrid: 9 more in the last 60 s").size() == 1 &&
                counts.filter("> plot queue full: 2 more in the last 60 s").size() == 1)
        << lines.join('\n').toStdString();
}

// GetErrorLogExists speaks of the current run, not of the file: it is false until this run has
// written a line, and the hook is told at the first line only.
TEST_F(CommonLog, ExistsOnlyAfterAWriteAndTheHookRunsOnce) {
    int notices = 0;
    Common::GetHooks().errorLogExists = [&] { ++notices; };
    EXPECT_FALSE(Common::GetErrorLogExists());
    Common::ErrorLog("one");
    Common::ErrorLog("two");
    EXPECT_TRUE(Common::GetErrorLogExists());
    EXPECT_EQ(notices, 1);
    // The file with "one" and "two" is still there, yet the flag goes back to false because the
    // new run has not written to it.
    Common::Initialize();  // a new run writes its own header
    EXPECT_FALSE(Common::GetErrorLogExists());
    Common::ErrorLog("three");
    // Only the line that opens a header is wholly empty, so two of them mean two headers, one for
    // each run.
    EXPECT_EQ(logLines().count(""), 2);
}

TEST_F(CommonLog, NothingIsWrittenBeforeInitialize) {
    // Undoes the Initialize of SetUp, which leaves the log as it is before the program has
    // started.
    Common::ResetForTests();
    Common::ErrorLog("too early");
    EXPECT_FALSE(Common::GetErrorLogExists());
    EXPECT_FALSE(QFile::exists(logPath()));
    Common::Initialize();
    Common::ErrorLog("in time");
    // Header and "in time" make nine lines, so the early message was dropped and not held back to
    // be written later.
    EXPECT_EQ(logLines().size(), 9);
}

TEST_F(CommonLog, UnwritableProgramFolderFallsBackToTheStateFolderOnce) {
    // A folder that does not exist stops root as well, which taking away write permission would
    // not.
    qputenv("TARVEL_HOME", QFile::encodeName(home.root() + "/no/such/folder"));
    Common::Initialize();
    Common::ErrorLog("first");
    Common::ErrorLog("second");
    const QString fallback = home.root() + "/state/Ostrin/ErrorLog.txt";
    EXPECT_EQ(Common::ErrorLogPathname(), fallback);
    EXPECT_TRUE(Common::GetErrorLogExists());
    // The empty pieces are removed here, the header's blank line among them. That leaves seven
    // header lines at 0 to 6, the notice at 7 and the two messages at 8 and 9.
    QStringList lines = QString::fromUtf8(readAll(fallback)).split('\n');
    lines.removeAll(QString());
    // Ten lines for two messages: the notice about the folder that cannot be written comes once
    // and not with each message.
    ASSERT_EQ(lines.size(), 10);
    EXPECT_TRUE(lines[7].contains("cannot write " + home.root() + "/no/such/folder/ErrorLog.txt")) << lines[7].toStdString();
    EXPECT_TRUE(lines[8].endsWith("> first"));
    EXPECT_TRUE(lines[9].endsWith("> second"));
}

TEST_F(CommonLog, WhenNoFolderCanBeWrittenTheReporterStaysQuietAndRetries) {
    qputenv("TARVEL_HOME", QFile::encodeName(home.root() + "/no/such/folder"));
    // The state folder is a file, so it cannot hold a log either.
    QFile blocker(home.root() + "/blocked");
    // An empty file under the name of the state folder: no folder can be made beneath a file, for
    // root either.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("XDG_STATE_HOME", QFile::encodeName(home.root() + "/blocked"));
    Common::Initialize();
    // A reporter is called where something has already gone wrong, so it must not throw when it
    // finds nowhere to write.
    EXPECT_NO_THROW(Common::ReportError(-2147221504, "TarvelMain.Form_Load"));
    EXPECT_FALSE(Common::GetErrorLogExists()) << "a failed write is no log";
    // Both folders are usable again from here, and a new run starts on them.
    qputenv("TARVEL_HOME", QFile::encodeName(home.programFolder()));
    qputenv("XDG_STATE_HOME", QFile::encodeName(home.root() + "/state"));
    Common::Initialize();
    Common::ReportError(-2147221504, "TarvelMain.Form_Load");
    // Eight header lines and one report: the report that failed earlier is not kept and written
    // afterwards.
    ASSERT_EQ(logLines().size(), 9) << "the header comes with the first line that is written";
    EXPECT_TRUE(logLines()[8].endsWith("program error -2147221504 in module TarvelMain.Form_Load: "
                                       "Application-defined or object-defined error"));
}

// What is written to stderr meanwhile.
class StderrCapture {
public:
    // Redirects descriptor 2 itself, so text written past the C library's stream is caught too.
    // The flush comes first, as text still buffered from before would otherwise end up in the
    // capture file.
    explicit StderrCapture(const QString& path) : path_(path) {
        std::fflush(stderr);
        saved_ = ::dup(2);
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    // Puts stderr back also when an ASSERT leaves the test before text() was called.
    ~StderrCapture() { restore(); }
    // Ends the capture and then reads it, so what is written to stderr afterwards goes to the real
    // one again. A second call reads the same file once more.
    QString text() {
        restore();
        return QString::fromUtf8(readAll(path_));
    }

private:
    // Does its work once: text() and the destructor both call it, and saved_ at -1 tells the
    // second that nothing is left to do. The flush comes before the descriptor is put back, so
    // that buffered text still reaches the file.
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }
    QString path_;
    // A duplicate of the real stderr while the capture runs, -1 once it has been put back.
    int saved_ = -1;
};

// What stands where the log belongs instead of a file of its own is not
// written: a FIFO nobody reads would hold a plain open for ever, a device
// would swallow every line, a symlink would append the log to its target (as
// root, any file), another user's file (under a second name or its only one)
// would have the log appended. Each is refused, said on stderr (the log
// cannot say it), and the log goes to the state folder as for an unwritable
// folder. The device and the other user's files need root to be made.
// SIGALRM ends a test that hangs.
TEST_F(CommonLog, WhatIsNoFileWhereTheLogBelongsIsRefusedOnStderrAndTheLogGoesOn) {
    // What the switch below makes where the log belongs.
    enum Made { Fifo, Device, Symlink, ForeignHardLink, ForeignFile };
    struct Case {
        const char* name;
        // The reason as stderr must give it, between the path and "; it is not written".
        const char* said;
        Made made;
        bool targetThere;  // the file a link names
        mode_t kind;       // what stays where the log belongs
    } cases[] = {
        {"a FIFO", "is a FIFO, not a file", Fifo, false, S_IFIFO},
        {"a character device", "is a device, not a file", Device, false, S_IFCHR},
        {"a symlink to a file", "is a symlink, not a file", Symlink, true, S_IFLNK},
        {"a symlink to nothing", "is a symlink, not a file", Symlink, false, S_IFLNK},
        {"a hard link to another user's file", "is another user's file under a second name", ForeignHardLink, true,
         S_IFREG},
        {"another user's file", "is another user's file", ForeignFile, false, S_IFREG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Passing over single cases, instead of skipping the test, keeps the FIFO and the two
        // symlinks tested for an ordinary user.
        if ((c.made == Device || c.made == ForeignHardLink || c.made == ForeignFile) && ::geteuid() != 0) continue;
        // A home for each case, hiding the fixture's, so that nothing made for one case stands in
        // the way of the next. It has to exist before Initialize starts the run.
        const TempHome caseHome;
        Common::ResetForTests();
        Common::Initialize();
        const QString path = caseHome.programFolder() + "/ErrorLog.txt";
        // The file the links name. Its content is compared at the end, as one appended line would
        // show that the log went through the link.
        const QString target = caseHome.root() + "/shadow";
        if (c.targetThere) {
            QFile t(target);
            ASSERT_TRUE(t.open(QIODevice::WriteOnly));
            t.write("root:x:0:\n");
        }
        const QByteArray native = QFile::encodeName(path);
        // Made after Initialize and before the first message, so the log meets it on its first
        // write.
        switch (c.made) {
            case Fifo: ASSERT_EQ(::mkfifo(native.constData(), 0600), 0); break;
            // Device 1, 3 is the null device on Linux. A write to it succeeds, so no error would
            // ever send the log elsewhere: it has to be refused for what it is.
            case Device: ASSERT_EQ(::mknod(native.constData(), S_IFCHR | 0600, makedev(1, 3)), 0); break;
            // The link stands at path and names target. With no target there, an open that creates
            // files would make one, which the check on the target below rules out.
            case Symlink: ASSERT_TRUE(QFile::link(target, path)); break;
            case ForeignHardLink:
                // Both names lead to the same file, so giving the target away gives the log's name
                // away with it. The number only has to differ from root's 0, the user this case
                // runs as.
                ASSERT_EQ(::chown(QFile::encodeName(target).constData(), 65534, 65534), 0);
                ASSERT_EQ(::link(QFile::encodeName(target).constData(), native.constData()), 0);
                break;
            case ForeignFile: {
                QFile theirs(path);
                ASSERT_TRUE(theirs.open(QIODevice::WriteOnly));
                theirs.write("theirs\n");
                theirs.close();
                ASSERT_EQ(::chown(native.constData(), 65534, 65534), 0);
                break;
            }
        }
        const QString fallback = caseHome.root() + "/state/Ostrin/ErrorLog.txt";
        StderrCapture err(caseHome.root() + "/stderr.txt");
        ::alarm(10);
        Common::ErrorLog("first");
        Common::ErrorLog("second");
        ::alarm(0);
        // The filter leaves out whatever else reached stderr. A list of exactly one entry for two
        // messages shows that the refusal is said once and the second message goes straight to the
        // fallback.
        EXPECT_EQ(err.text().split('\n').filter("error log"),
                  QStringList{"Tarvel: error log " + path + " " + c.said + "; it is not written"});
        // lstat looks at the link itself where stat would follow it, so this shows that the thing
        // found there was neither replaced nor removed.
        struct stat st {};
        ASSERT_EQ(::lstat(native.constData(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.kind);
        EXPECT_EQ(QFile::exists(target), c.targetThere);
        if (c.targetThere) {
            EXPECT_EQ(readAll(target), "root:x:0:\n");
        }
        if (c.made == ForeignFile) {
            EXPECT_EQ(readAll(path), "theirs\n");
        }
        EXPECT_EQ(Common::ErrorLogPathname(), fallback);
        const QString written = QString::fromUtf8(readAll(fallback));
        // The fallback log names the refused path too, so someone who reads only that file learns
        // why it is in use.
        EXPECT_TRUE(written.contains("cannot write " + path)) << written.toStdString();
        EXPECT_TRUE(written.contains("> first\n") && written.contains("> second\n"));
    }

    // The state folder's log a FIFO too: each refused once, nothing hangs.
    Common::ResetForTests();
    // With the fallback refused as well no place is left, and the log must give up without
    // hanging.
    const QString fallback = home.root() + "/state/Ostrin/ErrorLog.txt";
    ASSERT_EQ(::mkfifo(QFile::encodeName(logPath()).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(home.root() + "/state/Ostrin"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fallback).constData(), 0600), 0);
    Common::Initialize();
    StderrCapture err2(home.root() + "/stderr2.txt");
    ::alarm(10);
    Common::ErrorLog("third");
    Common::ErrorLog("fourth");
    ::alarm(0);
    // Two messages and two refusals, one for each path: the fourth message does not repeat them.
    EXPECT_EQ(err2.text().split('\n').filter("error log"),
              (QStringList{"Tarvel: error log " + logPath() + " is a FIFO, not a file; it is not written",
                           "Tarvel: error log " + fallback + " is a FIFO, not a file; it is not written"}));
    EXPECT_FALSE(Common::GetErrorLogExists());
}

// The state folder the log falls back to goes only to a folder of this
// user's: as root, its Ostrin folder a link to another user's folder would
// append to that user's log, and the state folder itself a link to another
// user's would make an Ostrin folder of root's in it. Each is refused on
// stderr and nothing of theirs changes. Needs root to give a folder away.
TEST_F(CommonLog, TheFallbackLogGoesOnlyToAFolderOfThisUsers) {
    // Both cases give a folder away, so here the whole test is skipped and not single cases.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make another user's folder";
    struct Case {
        const char* name;
        bool linkedAtState;  // the state folder is the link, not its Ostrin folder
        const char* said;    // what stderr says of the fallback, after its folder
    } cases[] = {
        {"the Ostrin folder a link to another user's folder with their log", false, "is in %1/Ostrin"},
        {"the state folder a link to another user's folder without Ostrin", true, "would be made in %1"},
    };
    // Each case makes the other user's folder, links to it and then blocks the program folder's
    // log, so that the first message has to try the fallback.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempHome caseHome;
        const QString state = caseHome.root() + "/state";
        const QString theirs = caseHome.root() + "/theirs";
        ASSERT_TRUE(QDir().mkpath(theirs));
        if (!c.linkedAtState) {
            // In this case a log of theirs already stands under the very name the fallback uses,
            // so an append through the link would change it.
            QFile log(theirs + "/ErrorLog.txt");
            ASSERT_TRUE(log.open(QIODevice::WriteOnly));
            log.write("their log\n");
            log.close();
            ASSERT_EQ(::chown(QFile::encodeName(log.fileName()).constData(), 65534, 65534), 0);
        }
        ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
        if (c.linkedAtState) {
            // A link cannot be made under a name that is taken, so the state folder goes first. In
            // the other case it has to stay, since the link is made inside it.
            ASSERT_TRUE(QDir(state).removeRecursively());
        }
        ASSERT_TRUE(QFile::link(theirs, c.linkedAtState ? state : state + "/Ostrin"));
        // The program folder's log refused, the fallback is wanted.
        const QString path = caseHome.programFolder() + "/ErrorLog.txt";
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        Common::ResetForTests();
        Common::Initialize();
        StderrCapture err(caseHome.root() + "/stderr.txt");
        ::alarm(10);
        Common::ErrorLog("first");
        ::alarm(0);
        const QString fallback = state + "/Ostrin/ErrorLog.txt";
        // Filtering by the fallback's path leaves out the refusal of the FIFO in the program
        // folder. The reason depends on the case: with the link at Ostrin the log "is in" their
        // folder, with the link at the state folder an Ostrin folder "would be made in" it.
        EXPECT_EQ(err.text().split('\n').filter(fallback),
                  QStringList{"Tarvel: error log " + fallback + " " + QString::fromLatin1(c.said).arg(state) +
                              ", another user's folder; it is not written"});
        // Hidden entries are listed too. An Ostrin folder or a temporary file left in their folder
        // would show here.
        QStringList left = QDir(theirs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        EXPECT_EQ(left, c.linkedAtState ? QStringList{} : QStringList{"ErrorLog.txt"});
        if (!c.linkedAtState) {
            EXPECT_EQ(readAll(theirs + "/ErrorLog.txt"), "their log\n");
        }
        EXPECT_FALSE(Common::GetErrorLogExists());
    }
}

// Past the cap the log becomes the one older file and starts again with the
// run's header; a second roll-over replaces the older file.
TEST_F(CommonLog, AFullLogRollsOverToOneOlderFile) {
    const QString older = home.programFolder() + "/ErrorLog.old.txt";
    EXPECT_EQ(Common::OlderErrorLogPathname(logPath()), older);
    const QString filler(200, u'x');
    // Logs numbered lines until the file has reached the cap and returns the number of the last.
    // The size is looked at before each line, so it is the last one that reaches the cap, and the
    // file has not rolled over when this returns.
    const auto fill = [&](const char* tag) {
        int n = 0;
        while (QFileInfo(logPath()).size() < Common::kErrorLogCapBytes) Common::ErrorLog(QString::fromLatin1(tag) + QString::number(++n) + filler);
        return n;
    };
    const int first = fill("a");
    EXPECT_FALSE(QFile::exists(older));
    Common::ErrorLog("after the cap");
    EXPECT_TRUE(QFile::exists(older));
    const QByteArray old1 = readAll(older);
    // A line here has 23 characters of stamp, the tag and number, 200 of filler and a line feed,
    // fewer than 240 in all. The older file therefore passes the cap by less than one line, well
    // within the 300 allowed.
    EXPECT_GE(old1.size(), Common::kErrorLogCapBytes);
    EXPECT_LT(old1.size(), Common::kErrorLogCapBytes + 300);
    // The last line before the roll-over went whole into the older file.
    EXPECT_TRUE(old1.contains(("a" + QString::number(first) + filler).toUtf8()));
    EXPECT_FALSE(old1.contains("after the cap"));
    const QStringList fresh = logLines();
    // The roll-over comes before the line is written, so the new file holds the eight header lines
    // and then the message that found the log full.
    ASSERT_EQ(fresh.size(), 9) << "header and the line";
    EXPECT_TRUE(fresh[1].endsWith("> Tarvel version " + Common::Version()));
    EXPECT_TRUE(fresh[8].endsWith("> after the cap"));

    fill("b");
    Common::ErrorLog("after the second cap");
    const QByteArray old2 = readAll(older);
    // The older file is now the second log, from "after the cap" through the lines tagged b. The
    // lines tagged a went when it was replaced.
    EXPECT_TRUE(old2.contains("after the cap") && old2.contains(("b1" + filler).toUtf8()));
    EXPECT_FALSE(old2.contains(("a1" + filler).toUtf8()));
    EXPECT_TRUE(logLines().last().endsWith("> after the second cap"));
    // Two files after two roll-overs: no numbered or temporary copy is left.
    QStringList files = QDir(home.programFolder()).entryList({"ErrorLog*"}, QDir::Files);
    files.sort();
    EXPECT_EQ(files, (QStringList{"ErrorLog.old.txt", "ErrorLog.txt"}));
}

// The cap holds when the log cannot become the older file (a folder has its
// name, or the program folder may not be changed while the log may be
// written): the log starts again in place, with a line that says why.
TEST_F(CommonLog, TheCapHoldsWhenTheLogCannotRollOver) {
    const QString older = home.programFolder() + "/ErrorLog.old.txt";
    // The first case makes the older name a folder with something in it, which a rename cannot
    // replace. The second takes write permission from the program folder, where a rename needs it
    // while an append to the existing log does not; root is not bound by that, so block returns
    // false for root.
    struct Case {
        const char* name;
        std::function<bool()> block;  // false: not possible for this user
        const char* why;
    } cases[] = {
        {"a folder at the older name", [&] { return QDir().mkpath(older + "/kept"); }, "(a folder is there)"},
        {"a read-only program folder",
         [&] { return ::geteuid() != 0 && ::chmod(QFile::encodeName(home.programFolder()).constData(), 0555) == 0; },
         "(Permission denied)"},
    };
    const QString filler(200, u'x');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case leaves a folder at the older name, so both names are cleared before the
        // next one.
        QFile::remove(logPath());
        QDir(older).removeRecursively();
        Common::Initialize();
        // The log has to exist before block runs: in a read-only folder an existing file can be
        // appended to, but no new one created.
        Common::ErrorLog("the run's first line");
        if (!c.block()) {
            std::printf("skipped: %s (root may change any folder)\n", c.name);
            continue;
        }
        // Each line takes 23 + 200 + 1 = 224 bytes, so this writes a little over three times the
        // cap and the log has to start again more than once.
        for (int n = 0; n < 3 * Common::kErrorLogCapBytes / 220; ++n) Common::ErrorLog(filler);
        Common::ErrorLog("the last line");
        ::chmod(QFile::encodeName(home.programFolder()).constData(), 0755);
        const qint64 size = QFileInfo(logPath()).size();
        // The allowance of 2000 covers what may come on top of the cap, such as the line that
        // reaches it.
        EXPECT_LT(size, Common::kErrorLogCapBytes + 2000) << size;
        const QStringList lines = logLines();
        const QString said = "error log: cannot move " + logPath() + " to " + older + " " + c.why +
                             "; its earlier lines are dropped";
        ASSERT_GE(lines.size(), 10);
        EXPECT_TRUE(lines[1].endsWith("> Tarvel version " + Common::Version())) << "a new file starts with the header";
        // The reason follows the eight header lines directly, before the message that found the
        // log full.
        EXPECT_TRUE(lines[8].endsWith("> " + said)) << lines[8].toStdString();
        // Each fresh start empties the file, the reason given at the one before included, so one
        // is left however often it happened.
        EXPECT_EQ(lines.filter("cannot move").size(), 1);
        EXPECT_TRUE(lines.last().endsWith("> the last line"));
        // At the older name there is the folder in the first case and nothing in the second, but
        // in neither a log.
        EXPECT_FALSE(QFileInfo(older).isFile());
    }
}

// The number of what was thrown, and what it says beyond its number's
// words (a database error's own message, another exception's text).
TEST_F(CommonLog, GuardReportsTheNumberAndTheDetailOfWhatWasThrown) {
    Common::GuardVoid("A.Raise", [] { Common::Raise(94); });
    // 99999 does not fit the 16 bits of a CInt, whose largest value is 32767, so this throws error
    // 6, Overflow.
    Common::GuardVoid("A.Convert", [] { Platform::Vb::CInt(99999.0); });
    // An exception without a number of its own is reported as error 5, with its text after a dash.
    Common::GuardVoid("A.Other", [] { throw std::logic_error("x"); });
    // When the body throws, Guard returns the value given as its last argument, here 7, so the
    // caller carries on with it.
    EXPECT_EQ(Common::Guard("A.Value", []() -> int { throw Common::Error(11); }, 7), 7);
    Common::GuardVoid("A.Database", [] {
        throw Platform::DbError(Platform::kDbDiskIO, "read Prefix: database disk image is malformed");
    });
    // Not the program's errors: named as what they are.
    Common::GuardVoid("A.Full", [] { throw Platform::DbDiskFull("commit: database or disk is full"); });
    Common::GuardVoid("A.Gone", [] { throw Platform::DbError(Platform::kDbRecordDeleted, "Master"); });
    const QStringList lines = logLines();
    // Eight header lines and one for each of the seven guarded calls: whatever was thrown, it
    // gives one line.
    ASSERT_EQ(lines.size(), 15);
    EXPECT_TRUE(lines[8].endsWith("program error 94 in module A.Raise: Invalid use of Null")) << lines[8].toStdString();
    EXPECT_TRUE(lines[9].endsWith("program error 6 in module A.Convert: Overflow")) << lines[9].toStdString();
    EXPECT_TRUE(lines[10].endsWith("program error 5 in module A.Other: Invalid procedure call or argument - x"))
        << lines[10].toStdString();
    EXPECT_TRUE(lines[11].endsWith("program error 11 in module A.Value: Division by zero")) << lines[11].toStdString();
    EXPECT_TRUE(lines[12].endsWith("program error 3043 in module A.Database: Disk or network error. - read Prefix: "
                                   "database disk image is malformed"))
        << lines[12].toStdString();
    EXPECT_TRUE(lines[13].endsWith("The disk is full (3043 in module A.Full) - commit: database or disk is full"))
        << lines[13].toStdString();
    EXPECT_TRUE(lines[14].endsWith("a record another program deleted: 3167 in module A.Gone: Record is deleted. - "
                                   "Master"))
        << lines[14].toStdString();
}

// A full disk, another program's lock and a row it deleted are the
// surroundings, not the program: however they reach the log (a database's
// error, a file's errno, a number reported with its words), the line says
// what happened and names the file, never "program error".
TEST_F(CommonLog, AFullDiskAndAnotherProgramsLockAreNamedWithTheirFile) {
    // Asked of the system and not written out, because the wording of an errno differs between C
    // libraries and languages.
    const QString says = QString::fromLocal8Bit(std::strerror(ENOSPC));
    const QString quota = QString::fromLocal8Bit(std::strerror(EDQUOT));
    // The same kinds of failure reach the log as an exception caught by a guard and as a number
    // passed to ReportError, and both ways must give the same form of line.
    struct Case {
        const char* name;
        std::function<void()> report;
        QString line;  // how the log line ends
    } cases[] = {
        {"the database's full disk",
         [] {
             Common::GuardVoid("A.Save", [] { throw Platform::DbDiskFull("commit: database or disk is full", "/d/DXCC.mdb"); });
         },
         "The disk is full: no room left to write /d/DXCC.mdb (3043 in module A.Save) - commit: database or disk is "
         "full"},
        {"a file's full disk",
         [] { Common::GuardVoid("A.Write", [] { throw Platform::SystemError(ENOSPC, "/c/Tarvel.ini"); }); },
         "The disk is full: no room left to write /c/Tarvel.ini (61 in module A.Write) - " + says},
        {"a quota, reported by number",
         [] {
             // Built but not thrown; its parts are handed to ReportError one by one. A met quota
             // gets the same number, 61, and the same words as a full disk, and only the system's
             // text after the dash tells them apart.
             const Platform::NumberedError e = Platform::SystemError(EDQUOT, "/c/Tarvel.ini");
             Common::ReportError(e.number, "A.Close", e.description, e.detail);
         },
         "The disk is full: no room left to write /c/Tarvel.ini (61 in module A.Close) - " + quota},
        {"another program's lock",
         [] {
             // The words that name the file are passed in place of the number's own, and the
             // database's message follows as the detail.
             Common::GuardVoid("A.Read", [] {
                 throw Platform::DbError(Platform::kDbTableLocked, Platform::HeldByAnotherProgramWords("/d/DXCC.mdb"),
                                         "step: database is locked");
             });
         },
         "Another program holds /d/DXCC.mdb locked (3261 in module A.Read) - step: database is locked"},
        {"another program's lock, reported by number",
         [] { Common::ReportError(Platform::kDbTableLocked, "A.Look", Platform::HeldByAnotherProgramWords("/d/DXCC.mdb")); },
         "Another program holds /d/DXCC.mdb locked (3261 in module A.Look)"},
        {"a row another program deleted, reported by number",
         [] { Common::ReportError(Platform::kDbRecordDeleted, "A.Find", "", "Master"); },
         "a record another program deleted: 3167 in module A.Find: Record is deleted. - Master"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.report();
        const QString last = logLines().back();
        // All cases write to one log, so only the line just added is looked at.
        EXPECT_TRUE(last.endsWith(c.line)) << last.toStdString();
        EXPECT_FALSE(last.contains("program error")) << last.toStdString();
    }
}

// A failure of the expected type is dropped (a trace line only); any other
// is not the one foreseen and is reported as a guard reports it.
TEST_F(CommonLog, IgnoreOnlyDropsTheExpectedTypeAndReportsTheRest) {
    // The overflow is of the type named, so the value given last, -1, comes back and nothing is
    // reported.
    EXPECT_EQ(Common::IgnoreOnly<Platform::Vb::Error>("A.Heading", [] { return int(Platform::Vb::CInt(99999.0)); }, -1),
              -1);
    EXPECT_EQ(logLines().size(), 0) << "the expected failure leaves no error line";
    // logic_error is not the type named: it is reported like a guard's error, and the caller still
    // gets -1.
    EXPECT_EQ(Common::IgnoreOnly<Platform::Vb::Error>("A.Heading", []() -> int { throw std::logic_error("y"); }, -1),
              -1);
    // Without a value to fall back on, the result is an empty one of the body's return type, here
    // a QString.
    EXPECT_EQ(Common::IgnoreOnly<Platform::DbError>("A.Field", []() -> QString { Common::Raise(94); }), QString());
    const QStringList lines = logLines();
    // Eight header lines and the two failures that were not foreseen. The header came with the
    // first of them, as the dropped one had written nothing.
    ASSERT_EQ(lines.size(), 10);
    EXPECT_TRUE(lines[8].endsWith("program error 5 in module A.Heading: Invalid procedure call or argument - y"))
        << lines[8].toStdString();
    EXPECT_TRUE(lines[9].endsWith("program error 94 in module A.Field: Invalid use of Null")) << lines[9].toStdString();
}

// The two ways of dropping a failure side by side: IgnoreOnly traces only the
// type it names and reports the rest, tracing on or off; BestEffort (a step
// of shutdown, a message to a peer) traces whatever the step throws.
TEST_F(CommonLog, IgnoreOnlyTracesItsOwnTypeWhereBestEffortTracesAnything) {
    Common::SetDebug(true);
    // Each row is one failure and the line each way of dropping it must leave. Only the first is a
    // Platform::Vb::Error raised by a conversion, so only there does the narrowed way trace as
    // well.
    const struct {
        std::function<void()> body;
        const char* narrowed;
        const char* bestEffort;
    } rows[] = {
        {[] { Platform::Vb::CInt(99999.0); }, "ignored error 6 in A.Narrow: Overflow",
         "ignored error 6 in A.Step: Overflow"},
        {[] { Common::Raise(94); }, "program error 94 in module A.Narrow: Invalid use of Null",
         "ignored error 94 in A.Step: Invalid use of Null"},
        {[] { throw std::logic_error("y"); },
         "program error 5 in module A.Narrow: Invalid procedure call or argument - y",
         "ignored error 5 in A.Step: Invalid procedure call or argument - y"},
    };
    for (const auto& row : rows) {
        // Run under two different names, so a line left by one call cannot pass for that of the
        // other.
        Common::IgnoreOnly<Platform::Vb::Error>("A.Narrow", row.body);
        EXPECT_TRUE(logLines().back().endsWith(row.narrowed)) << logLines().back().toStdString();
        Common::BestEffort("A.Step", row.body);
        EXPECT_TRUE(logLines().back().endsWith(row.bestEffort)) << logLines().back().toStdString();
    }
    Common::SetDebug(false);
    // With tracing off a best-effort step leaves no line to compare, so the number of lines has to
    // stay the same.
    const qsizetype before = logLines().size();
    Common::BestEffort("A.Step", rows[2].body);
    EXPECT_EQ(logLines().size(), before) << "without tracing a best-effort step leaves nothing";
    // The same failure is still reported with tracing off: only the trace of a dropped error
    // depends on debugging.
    Common::IgnoreOnly<Platform::Vb::Error>("A.Narrow", rows[2].body);
    EXPECT_TRUE(logLines().back().endsWith(rows[2].narrowed)) << logLines().back().toStdString();
}

// Months count from 1 to 12. A number outside gives an empty text and a report of error 9, not an
// exception. The log is read between the calls with 0 and 13, so the line checked is the one for
// 0.
TEST_F(CommonLog, MonthNames) {
    EXPECT_EQ(Common::MonthName(1), "Jan");
    EXPECT_EQ(Common::MonthName(12), "Dec");
    EXPECT_EQ(Common::MonthName(0), "");
    EXPECT_TRUE(logLines().back().endsWith("program error 9 in module Common.MonthName: Subscript out of range"));
    EXPECT_EQ(Common::MonthName(13), "");
}

TEST_F(CommonLog, TimeStampFollowsTheLocaleMonthsAndTimeSeparator) {
    Platform::Locale::Facts f = Platform::Locale::FromQLocale(QLocale::c());
    f.timeSeparator = u'.';
    // The list counts from 0, so this is January, which MonthName calls 1.
    f.monthAbbreviations[0] = "jan.";
    Platform::Locale::SetForTests(f);
    // Only the month's name and the time separator come from the locale. The order day, month,
    // year and the hyphens stay, and the locale's own point after "jan" is kept.
    EXPECT_EQ(Common::TimeStamp(Platform::Vb::DateSerial(2006, 1, 5, 14, 3, 7)), "05-jan.-2006 14.03.07");
}

TEST(UTC, CurrentTimeCountsDaysSince1899ToTheSecond) {
    struct Row {
        QDateTime at;
        double value;
    };
    const Row rows[] = {
        {utc(2004, 3, 1, 12, 0, 0), 38047.5},
        {utc(2000, 1, 1), 36526.0},
        {utc(2100, 12, 31, 18), 73415.75},
        {utc(2000, 2, 29, 0, 0, 1, 999), 36585.0 + 1.0 / 86400},  // milliseconds dropped
        {utc(1899, 12, 30), 0.0},
        {utc(1999, 12, 31, 6), 36525.25},
    };
    for (const Row& r : rows) {
        // The clock holds a reference to the current row, so it is set anew for each one and taken
        // away after the loop.
        Platform::Clock::SetForTests([&] { return r.at; });
        EXPECT_DOUBLE_EQ(UTC::CurrentTime(), r.value) << r.at.toString(Qt::ISODate).toStdString();
    }
    Platform::Clock::SetForTests({});
}

// The month given is the one after the month measured: 3 gives February, 29 days in a leap year
// and 28 otherwise, and 12 gives November's 30. For 1 there is no month before it in the year, so
// it gives 0, as does 13.
TEST(UTC, MonthDaysGivesTheLengthOfThePrecedingMonth) {
    EXPECT_EQ(UTC::MonthDays(3, true), 29);
    EXPECT_EQ(UTC::MonthDays(3, false), 28);
    EXPECT_EQ(UTC::MonthDays(1, false), 0);
    EXPECT_EQ(UTC::MonthDays(13, false), 0);
    EXPECT_EQ(UTC::MonthDays(12, false), 30);
    int total = 0;
    // December is never measured: 366 - 31 = 335.
    for (int m = 1; m <= 12; ++m) total += UTC::MonthDays(m, true);
    EXPECT_EQ(total, 335) << "January to November of a leap year";
}

// A disk that fills up in the middle of a line: the program folder's log is
// left as it stood (no half line, no half header), the line goes whole to
// the fallback log, and the fallback's notice names the cause.
TEST_F(CommonLog, AWriteCutShortLeavesTheLogWholeAndTheFallbackSaysWhy) {
    const QString fallback = home.root() + "/state/Ostrin/ErrorLog.txt";
    struct Case {
        const char* name;
        bool firstOfRun;  // the header goes with the line
        int step;         // 1 open, 2 write, 3 close
        int error;
        bool lineStays;  // written whole before the step failed
    } cases[] = {
        {"no room to open", false, 1, ENOSPC, false},
        {"the disk fills during the line", false, 2, ENOSPC, false},
        {"the quota is met during the header", true, 2, EDQUOT, false},
        {"an I/O error during the line", false, 2, EIO, false},
        {"the close fails", false, 3, ENOSPC, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(logPath());
        QFile::remove(fallback);
        Common::ResetForTests();
        Common::Initialize();
        // Brings the header beforehand, so the step that fails belongs to the line alone. Without
        // it the header and the line are written together and must vanish together.
        if (!c.firstOfRun) Common::ErrorLog("an earlier line");
        const QByteArray before = readAll(logPath());
        // Fails the given step one time only, so the fallback log, written during the same call,
        // goes through.
        Common::FailLogStepForTests(c.step, false, c.error);
        Common::ErrorLog("the line being written");
        // Shows that the step was reached. If it were not, the line would simply have been written
        // and the case would test nothing.
        ASSERT_TRUE(Common::LogStepFailedForTests());
        Common::FailLogStepForTests(0);
        const QByteArray after = readAll(logPath());
        if (c.lineStays) {
            EXPECT_TRUE(after.startsWith(before) && after.endsWith("> the line being written\n")) << after.toStdString();
        } else {
            // Whole bytes are compared, so half a line counts as a failure. For the first line of
            // a run, before is empty and so is what stays.
            EXPECT_EQ(after, before) << "nothing of the line stays";
        }
        const QStringList moved = QString::fromUtf8(readAll(fallback)).split('\n');
        const QString notice = "error log: cannot write " + logPath() + " (" +
                               QString::fromLocal8Bit(std::strerror(c.error)) + "), writing to " + fallback + " instead";
        EXPECT_EQ(moved.filter(notice).size(), 1) << readAll(fallback).toStdString();
        // The text ends in a line feed, so the last piece of the split is empty and the last line
        // is the one before it. section drops the stamp, and the message must be complete.
        EXPECT_EQ(moved.value(moved.size() - 2).section(" > ", 1), "the line being written");
        EXPECT_EQ(Common::ErrorLogPathname(), fallback);
    }
}

// Each file step of a log write failing in turn, once and from then on, on
// a log that takes the line and on one that rolls over first: every line
// logged before is in ErrorLog.txt, ErrorLog.old.txt or the fallback log
// exactly once (the one line being written may be cut or doubled), and the
// log takes the next line once the disk is well. A roll-over that cannot
// move the log drops its lines, as the cap wants, and says so.
TEST_F(CommonLog, AFailingFileStepLosesNoLineLoggedBefore) {
    const QString older = home.programFolder() + "/ErrorLog.old.txt";
    const QString fallback = home.root() + "/state/Ostrin/ErrorLog.txt";
    // What the sweep needs to drive the log: make step n fail, once or from then on; make no step
    // fail; and ask whether the failure was met.
    const FaultHooks steps{[](int n, bool persistent) { Common::FailLogStepForTests(n, persistent); },
                           [] { Common::FailLogStepForTests(0); }, [] { return Common::LogStepFailedForTests(); }};
    struct Case {
        const char* name;
        bool full;  // the lines logged before, each "kept <n>" and a filler, fill the log to its cap
    } cases[] = {{"a line appended", false}, {"a line after a roll-over", true}};
    const QString filler(190, u'x');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(logPath());
        QFile::remove(older);
        QFile::remove(fallback);
        Common::ResetForTests();
        Common::Initialize();
        // Counts the lines logged beforehand: three for the plain append, and as many as reach the
        // cap for the roll-over.
        int kept = 0;
        do Common::ErrorLog(QStringLiteral("kept %1 ").arg(++kept) + filler);
        while (c.full ? QFileInfo(logPath()).size() < Common::kErrorLogCapBytes : kept < 3);
        // The log is full but has not moved yet, so the roll-over happens during the line that the
        // sweep makes fail.
        ASSERT_FALSE(QFile::exists(older));
        // The three files as they stand now. Each turn of the sweep starts from them again, so
        // what one failure leaves behind cannot help or harm the next.
        const FileSnapshot start({logPath(), older, fallback});
        const auto everyLine = [&] {
            QStringList lines;
            for (const QString& path : {logPath(), older, fallback})
                lines << QString::fromUtf8(readAll(path)).split('\n');
            return lines;
        };
        // A failure met once lets the fallback work; one that lasts may stop every later step as
        // well, the fallback's included.
        for (const bool persistent : {false, true}) {
            const int fired = SweepFaults(
                steps, persistent,
                [&] {
                    // The files go back before the log is reset and started, so the new run finds
                    // them as they were.
                    start.Restore();
                    Common::ResetForTests();
                    Common::Initialize();
                },
                [] { Common::ErrorLog("the line being written"); },
                [&](bool fired) {
                    // Logged after the failure has passed. It must be in the three files once and
                    // end the file that ErrorLogPathname names, so the log neither stays stuck nor
                    // names a file it does not write.
                    Common::ErrorLog("the disk is well");
                    const QStringList lines = everyLine();
                    EXPECT_EQ(lines.filter("> the disk is well").size(), 1) << "the log goes on";
                    EXPECT_TRUE(
                        QString::fromUtf8(readAll(Common::ErrorLogPathname())).endsWith("> the disk is well\n"));
                    // In a turn where no step failed the line has to be there once. After a
                    // failure it may be missing, cut or doubled.
                    if (!fired) {
                        EXPECT_EQ(lines.filter("> the line being written").size(), 1);
                    }
                    // Counts each earlier line by its text from "> kept " to its end, number and
                    // filler together. A cut line gives a text of its own, so it shows as a wrong
                    // count below and not as a match.
                    QHash<QString, int> seen;
                    for (const QString& l : lines)
                        if (const qsizetype at = l.indexOf("> kept "); at >= 0) ++seen[l.mid(at)];
                    // All the earlier lines may be gone in one case only: the log could not be
                    // moved and says, once, that they were dropped. Losing just some of them still
                    // fails.
                    if (seen.isEmpty() && lines.filter("its earlier lines are dropped").size() == 1) return;
                    for (int n = 1; n <= kept; ++n) {
                        const int times = seen.value(QStringLiteral("> kept %1 ").arg(n) + filler);
                        // An ASSERT leaves only this check, so the sweep goes on with the next
                        // step and a lost file does not report every line it held.
                        ASSERT_EQ(times, 1) << "kept " << n;
                    }
                    EXPECT_EQ(seen.size(), kept) << "no line cut";
                });
            // If no step failed at all, every check above would have passed without testing
            // anything.
            EXPECT_GT(fired, 0);
        }
    }
}
