#include "platform/Clock.h"
#include "platform/MessageSink.h"
#include "platform/ProgramFolder.h"
#include "platform/Signals.h"
#include "platform/SystemInfo.h"

#include "TempHome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <csignal>
#include <gtest/gtest.h>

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

TEST(Signals, TerminationArrivesOnTheEventLoop) {
    // The handler stays installed after the test: installed once, however
    // often the test runs in one process.
    static int calls = 0;
    static const bool installed = (Signals::OnTerminate([] { ++calls; }), true);
    ASSERT_TRUE(installed);
    calls = 0;
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_EQ(calls, 0) << "nothing runs inside the signal handler";
    QDeadlineTimer deadline(5000);
    while (calls == 0 && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(calls, 1);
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
