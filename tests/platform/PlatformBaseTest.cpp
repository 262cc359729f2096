#include "platform/Clock.h"
#include "platform/MessageSink.h"
#include "platform/ProgramFolder.h"
#include "platform/RegularFile.h"
#include "platform/Signals.h"
#include "platform/SystemInfo.h"

#include "TempHome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Platform;

TEST(ProgramFolder, HomeVariableOverridesTheExecutablesFolder) {
    {
        TempHome home;
        EXPECT_EQ(ProgramFolder(), home.programFolder());
        EXPECT_EQ(DatabasesFolder(), home.programFolder() + "/Databases");
        EXPECT_EQ(HelpFolder(), home.programFolder() + "/Help");
        EXPECT_TRUE(Unattended());
    }
    const QByteArray saved = qgetenv("TARVEL_HOME");
    qunsetenv("TARVEL_HOME");
    EXPECT_EQ(ProgramFolder(), QCoreApplication::applicationDirPath());
    EXPECT_EQ(ExecutableName(), "tests_platform");
    if (!saved.isNull()) qputenv("TARVEL_HOME", saved);
}

TEST(Clock, TestClockReplacesTheSystemsAndIsAlwaysUtc) {
    const QDateTime fixed(QDate(2004, 3, 1), QTime(12, 0), Qt::OffsetFromUTC, 3600);
    Clock::SetForTests([&] { return fixed; });
    EXPECT_EQ(Clock::UtcNow(), fixed);
    EXPECT_EQ(Clock::UtcNow().timeSpec(), Qt::UTC);
    EXPECT_EQ(Clock::UtcNow().time(), QTime(11, 0));
    Clock::SetForTests({});
    EXPECT_LE(std::abs(Clock::UtcNow().secsTo(QDateTime::currentDateTimeUtc())), 2);
}

TEST(MessageSink, UnattendedBoxesAreLoggedAndAnswerTheDefault) {
    QStringList logged, recorded;
    MessageSink::GetHooks().log = [&](const QString& t) { logged << t; };
    MessageSink::SetRecorderForTests([&](const QString& text, const QString& title) { recorded << title + "|" + text; });
    EXPECT_EQ(MessageSink::Show("Save changes?", "Tarvel", MessageSink::Buttons::YesNoCancel, MessageSink::Icon::Question,
                                MessageSink::Answer::No),
              MessageSink::Answer::No);
    EXPECT_EQ(MessageSink::Show("done", "Tarvel"), MessageSink::Answer::Ok);
    MessageSink::GetHooks().log = nullptr;
    MessageSink::SetRecorderForTests({});
    EXPECT_EQ(recorded, QStringList({"Tarvel|Save changes?", "Tarvel|done"}));
    ASSERT_EQ(logged.size(), 2);
    EXPECT_TRUE(logged[0].contains("Save changes?"));
}

TEST(Signals, EveryEndingSignalArrivesOnTheEventLoop) {
    // The handler stays installed after the test: installed once, however
    // often the test runs in one process.
    static std::vector<int> calls;
    ::signal(SIGHUP, SIG_DFL);  // a hang-up ignored from the start stays ignored
    static const bool installed = (Signals::OnTerminate([](int signal) { calls.push_back(signal); }), true);
    ASSERT_TRUE(installed);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(Signals::Name(signal).toStdString());
        calls.clear();
        ASSERT_EQ(::raise(signal), 0);
        EXPECT_TRUE(calls.empty()) << "nothing runs inside the signal handler";
        QDeadlineTimer deadline(5000);
        while (calls.empty() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(calls, std::vector<int>{signal});
    }
}

TEST(SystemInfo, ReadsTheRunningKernel) {
    const SystemInfo::Facts f = SystemInfo::Get();
    EXPECT_EQ(f.name, "Linux");
    EXPECT_FALSE(f.release.isEmpty());
    EXPECT_TRUE(SystemInfo::DisplayName().startsWith("Linux " + f.release));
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
        QByteArray data("left over");
        ::alarm(10);
        const FileRead read = Platform::ReadRegularFile(c.path, data, c.bound);
        QFile file;
        const FileRead opened = Platform::OpenRegularFile(c.path, file, c.bound);
        ::alarm(0);
        EXPECT_EQ(read, c.result);
        EXPECT_EQ(opened, c.result);
        EXPECT_EQ(file.isOpen(), c.result == FileRead::Ok);
        EXPECT_EQ(data, c.result == FileRead::Ok ? QFileInfo(c.path).size() == 0 ? QByteArray() : some : QByteArray());
        EXPECT_EQ(Platform::FileReadProblem(read, c.path), QString::fromLatin1(c.problem));
    }
}
