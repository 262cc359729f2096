/*
 * Exercises the platform layer against the real process: its environment, signal handlers, event
 * loop, kernel and file system. Much of what the tests touch is shared by the whole process
 * (environment variables, the clock, the message hooks, signal dispositions), so a test that
 * replaces one puts it back before it ends, and a new test must do the same. Boxes, dialogs and
 * signals are driven through Qt's event loop: the trigger is queued or raised first, and the
 * result is checked once the loop has run.
 */
#include "platform/Clock.h"
#include "platform/MessageSink.h"
#include "platform/ProgramFolder.h"
#include "platform/RegularFile.h"
#include "platform/Signals.h"
#include "platform/SystemInfo.h"

#include "TempHome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Platform;

TEST(ProgramFolder, HomeVariableOverridesTheExecutablesFolder) {
    {
        // The inner scope destroys this object before the variable is read below, so the saved
        // value is the one in force outside the temporary home.
        TempHome home;
        EXPECT_EQ(ProgramFolder(), home.programFolder());
        EXPECT_EQ(DatabasesFolder(), home.programFolder() + "/Databases");
        EXPECT_EQ(HelpFolder(), home.programFolder() + "/Help");
        EXPECT_TRUE(Unattended());
    }
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing, so isNull below restores exactly what was there.
    const QByteArray saved = qgetenv("TARVEL_HOME");
    qunsetenv("TARVEL_HOME");
    EXPECT_EQ(ProgramFolder(), QCoreApplication::applicationDirPath());
    // Tied to the name of the test binary: renaming the build target fails this line.
    EXPECT_EQ(ExecutableName(), "tests_platform");
    if (!saved.isNull()) qputenv("TARVEL_HOME", saved);
}

TEST(Clock, TestClockReplacesTheSystemsAndIsAlwaysUtc) {
    // Noon at an offset of 3600 seconds is 11:00 UTC, the time expected below.
    const QDateTime fixed(QDate(2004, 3, 1), QTime(12, 0), Qt::OffsetFromUTC, 3600);
    Clock::SetForTests([&] { return fixed; });
    // QDateTime compares instants whatever their offset, so this alone would pass without a
    // conversion; the next two checks prove the result is in UTC.
    EXPECT_EQ(Clock::UtcNow(), fixed);
    EXPECT_EQ(Clock::UtcNow().timeSpec(), Qt::UTC);
    EXPECT_EQ(Clock::UtcNow().time(), QTime(11, 0));
    Clock::SetForTests({});
    // The two readings are taken one after the other, so a difference of up to two seconds is
    // allowed.
    EXPECT_LE(std::abs(Clock::UtcNow().secsTo(QDateTime::currentDateTimeUtc())), 2);
}

TEST(MessageSink, UnattendedBoxesAreLoggedAndAnswerTheDefault) {
    QStringList logged, recorded;
    MessageSink::GetHooks().log = [&](const QString& t) { logged << t; };
    // The recorder receives the text before the title; the entries are joined the other way round,
    // as title|text.
    MessageSink::SetRecorderForTests([&](const QString& text, const QString& title) { recorded << title + "|" + text; });
    EXPECT_EQ(MessageSink::Show("Save changes?", "Tarvel", MessageSink::Buttons::YesNoCancel, MessageSink::Icon::Question,
                                MessageSink::Answer::No),
              MessageSink::Answer::No);
    EXPECT_EQ(MessageSink::Show("done", "Tarvel"), MessageSink::Answer::Ok);
    // Both callbacks hold references to local lists, so they must be removed before the test
    // returns.
    MessageSink::GetHooks().log = nullptr;
    MessageSink::SetRecorderForTests({});
    EXPECT_EQ(recorded, QStringList({"Tarvel|Save changes?", "Tarvel|done"}));
    ASSERT_EQ(logged.size(), 2);
    EXPECT_TRUE(logged[0].contains("Save changes?"));
}

// A box closed under the operator (an end asked for) answers as Cancel or
// No, never by its default; so do the boxes asked after it, at once; a
// dialog of another kind is closed as rejected.
TEST(MessageSink, AnEndAskedForAnswersTheOpenBoxAsCancelOrNo) {
    // With the variable set a box would answer its default without opening; here it has to open
    // for the timer to close it.
    const QByteArray unattended = qgetenv("TARVEL_UNATTENDED");
    qunsetenv("TARVEL_UNATTENDED");
    QStringList logged;
    MessageSink::GetHooks().log = [&](const QString& t) { logged << t; };
    using B = MessageSink::Buttons;
    using A = MessageSink::Answer;
    struct Row {
        B buttons;
        A defaultAnswer, unanswered;
    };
    // Except for Ok, which has no refusing button, the default differs from the expected answer,
    // so a box that fell back on its default would fail the row.
    const Row rows[] = {
        {B::Ok, A::Ok, A::Ok},           {B::OkCancel, A::Ok, A::Cancel},          {B::YesNo, A::Yes, A::No},
        {B::YesNoCancel, A::Yes, A::Cancel}, {B::RetryCancel, A::Retry, A::Cancel},
    };
    for (const Row& r : rows) {
        // The request to end persists and answers later boxes at once; without this reset the next
        // row's box would not open and its timer would not run in time.
        MessageSink::ResetEndForTests();
        bool closed = false;
        // Queued before Show because Show blocks; the zero timer fires inside the box's own event
        // loop, and EndAsked returns true because a box is open.
        QTimer::singleShot(0, [&] { closed = MessageSink::EndAsked(); });
        EXPECT_EQ(MessageSink::Show("Save the current QTH position?", "Tarvel", r.buttons, MessageSink::Icon::Question,
                                    r.defaultAnswer),
                  r.unanswered)
            << int(r.buttons);
        EXPECT_TRUE(closed);
        // Only the second box is to be counted: it is answered without opening and leaves one log
        // line.
        logged.clear();
        EXPECT_EQ(MessageSink::Show("And this?", "Tarvel", r.buttons, MessageSink::Icon::Question, r.defaultAnswer),
                  r.unanswered);
        ASSERT_EQ(logged.size(), 1);
        EXPECT_TRUE(logged[0].contains("And this?")) << logged[0].toStdString();
    }
    MessageSink::ResetEndForTests();
    QDialog dialog;
    QTimer::singleShot(0, [] { MessageSink::EndAsked(); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    MessageSink::ResetEndForTests();
    EXPECT_FALSE(MessageSink::EndAsked()) << "nothing was open";
    MessageSink::ResetEndForTests();
    MessageSink::GetHooks().log = nullptr;
    if (!unattended.isNull()) qputenv("TARVEL_UNATTENDED", unattended);
}

// Every signal whose default ends the process, faults apart, arrives on the
// event loop as a close; SIGPIPE is ignored. Each row is raised in this
// process: one the handlers miss ends the test program with that signal.
TEST(Signals, EveryEndingSignalArrivesOnTheEventLoop) {
    struct Row {
        int signal;
        bool arrives;  // false: ignored, the process goes on
    };
    // SIGRTMIN and SIGRTMAX are run-time values in glibc, so this table cannot be constexpr. Three
    // rows sample the real-time range: both ends and one between.
    const Row rows[] = {
        {SIGTERM, true}, {SIGINT, true},    {SIGHUP, true},   {SIGQUIT, true},        {SIGUSR1, true},
        {SIGUSR2, true}, {SIGALRM, true},   {SIGVTALRM, true}, {SIGPROF, true},       {SIGXCPU, true},
        {SIGXFSZ, true}, {SIGSTKFLT, true}, {SIGIO, true},    {SIGPWR, true},         {SIGRTMIN, true},
        {SIGRTMIN + 5, true}, {SIGRTMAX, true}, {SIGPIPE, false},
    };
    // Static so that the callback, which captures nothing, can reach it and never refers to a dead
    // local.
    static std::vector<int> calls;
    ::signal(SIGHUP, SIG_DFL);  // a hang-up ignored from the start stays ignored
    Signals::OnTerminate([](int signal) { calls.push_back(signal); });
    // Polls for up to five seconds and returns silently on timeout; the comparison after each call
    // reports what is absent.
    const auto drain = [](size_t count) {
        QDeadlineTimer deadline(5000);
        while (calls.size() < count && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(Signals::Name(r.signal).toStdString());
        EXPECT_FALSE(Signals::Name(r.signal).startsWith("signal ")) << "named in the log";
        calls.clear();
        // A signal raised in the calling thread is handled before raise returns, so the check that
        // follows shows the callback was deferred to the event loop.
        ASSERT_EQ(::raise(r.signal), 0);
        EXPECT_TRUE(calls.empty()) << "nothing runs inside the signal handler";
        if (r.arrives) {
            drain(1);
            EXPECT_EQ(calls, std::vector<int>{r.signal});
        } else {
            // A single pass is enough here: drain(1) would wait its full five seconds for a call
            // that must not come.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            EXPECT_TRUE(calls.empty());
        }
    }
    // One right after another (SIGTERM, then SIGPWR 10 ms into the
    // shutdown): both arrive, in order, and neither ends the process.
    calls.clear();
    // No events are processed between the two raises, so both signals are pending together;
    // keeping only the latest would lose SIGTERM.
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_EQ(::raise(SIGPWR), 0);
    drain(2);
    EXPECT_EQ(calls, (std::vector<int>{SIGTERM, SIGPWR}));
    // The faults are not closes: their defaults stay.
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        const std::vector<int> ending = Signals::EndingSignals();
        EXPECT_EQ(std::find(ending.begin(), ending.end(), fault), ending.end()) << fault;
    }
    // Puts the default actions back. The alarm in the RegularFile test depends on it, as SIGALRM
    // is among the rows and must again end the process.
    for (const Row& r : rows) ::signal(r.signal, SIG_DFL);
}

TEST(SystemInfo, ReadsTheRunningKernel) {
    const SystemInfo::Facts f = SystemInfo::Get();
    EXPECT_EQ(f.name, "Linux");
    EXPECT_FALSE(f.release.isEmpty());
    EXPECT_TRUE(SystemInfo::DisplayName().startsWith("Linux " + f.release));
    // With only the name filled in, the display name must carry no trailing space or separator.
    SystemInfo::SetForTests(SystemInfo::Facts{"Linux", "", "", ""});
    EXPECT_EQ(SystemInfo::DisplayName(), "Linux");
    SystemInfo::SetForTests(std::nullopt);
}

// What may stand where a program file belongs: only a regular file within
// the bound is read; a FIFO is never waited on, a device never read without
// end. SIGALRM ends a test that hangs.
TEST(RegularFile, OnlyARegularFileOfASaneSizeIsRead) {
    using Platform::FileRead;
    TempHome home;
    const QString dir = home.root();
    // Returns the path so that a row of the table can create its file and name it in one
    // expression.
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    };
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/fifo").constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(dir + "/folder"));
    ASSERT_TRUE(QFile::link("/dev/zero", dir + "/zero"));
    ASSERT_TRUE(QFile::link(dir + "/fifo", dir + "/to-fifo"));
    const QByteArray some(1000, 's');
    // The bound is inclusive: the 1000-byte file is read with a bound of 1000 and refused with
    // 999. That second row reuses the file the first one wrote.
    struct Case {
        const char* name;
        QString path;
        qint64 bound;
        FileRead result;
        const char* problem;
    } cases[] = {
        {"a file", write(dir + "/file", some), 1000, FileRead::Ok, ""},
        {"an empty file", write(dir + "/empty", QByteArray()), 1000, FileRead::Ok, ""},
        {"one byte past the bound", dir + "/file", 999, FileRead::TooLarge, "is too large to be read"},
        {"missing", dir + "/none", 1000, FileRead::Missing, "does not exist"},
        {"a FIFO", dir + "/fifo", 1000, FileRead::NotRegular, "is a FIFO, not a file"},
        {"a link to a FIFO", dir + "/to-fifo", 1000, FileRead::NotRegular, "is a FIFO, not a file"},
        {"a folder", dir + "/folder", 1000, FileRead::NotRegular, "is a folder, not a file"},
        {"a link to /dev/zero", dir + "/zero", 1000, FileRead::NotRegular, "is a device, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts non-empty to show that a failed read also clears the caller's buffer, and that an
        // empty file leaves nothing of the old content.
        QByteArray data("left over");
        ::alarm(10);
        const FileRead read = Platform::ReadRegularFile(c.path, data, c.bound);
        QFile file;
        const FileRead opened = Platform::OpenRegularFile(c.path, file, c.bound);
        ::alarm(0);
        EXPECT_EQ(read, c.result);
        EXPECT_EQ(opened, c.result);
        EXPECT_EQ(file.isOpen(), c.result == FileRead::Ok);
        // Three outcomes: the 1000 bytes for the full file, nothing for the empty one, and nothing
        // for any refusal.
        EXPECT_EQ(data, c.result == FileRead::Ok ? QFileInfo(c.path).size() == 0 ? QByteArray() : some : QByteArray());
        EXPECT_EQ(Platform::FileReadProblem(read, c.path), QString::fromLatin1(c.problem));
    }
}
