// The start-up wiring on a real main window: every seam is filled except the
// deliberate gaps, and an empty seam called is traced and reported.
#include "TempHome.h"
#include "WaitFor.h"
#include "app/Program.h"
#include "app/wiring/WindowOwner.h"
#include "app/wiring/Wiring.h"
#include "core/Common.h"
#include "mainwindow/TarvelMain.h"
#include "mainwindow/MainHooks.h"
#include "platform/Bus.h"
#include "platform/LoadTime.h"
#include "platform/MessageSink.h"
#include "platform/ProgramFolder.h"
#include "platform/Seam.h"
#include "platform/SettingsStore.h"
#include "reference/DXCCdataModule.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QSet>
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

QSet<QString> seamNames() {
    QSet<QString> names;
    for (const Platform::SeamBase* s : Platform::Seams::All()) names.insert(QLatin1String(s->Name()));
    return names;
}

// The seams there are once the program is loaded, before any test runs.
QSet<QString>& loadedSeams() {
    static QSet<QString> names;
    return names;
}
struct LoadedSeams : ::testing::Environment {
    void SetUp() override { loadedSeams() = seamNames(); }
};
[[maybe_unused]] ::testing::Environment* const loadedSeamsEnvironment =
    ::testing::AddGlobalTestEnvironment(new LoadedSeams);

QString errorLog() {
    QFile f(Common::ErrorLogPathname());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(WiringTest, EverySeamIsFilledExceptTheDeliberateGaps) {
    TempHome home;
    TarvelMain window;
    Wiring::WireAll(window);

    const QStringList gaps = Wiring::SeamGaps();
    QStringList emptyNotListed, listedButFilled, listedButUnknown;
    for (const Platform::SeamBase* s : Platform::Seams::All()) {
        const QString name = QLatin1String(s->Name());
        if (gaps.contains(name)) {
            if (s->Filled()) listedButFilled << name;
        } else if (!s->Filled()) {
            emptyNotListed << name;
        }
    }
    for (const QString& gap : gaps)
        if (!Platform::Seams::Find(gap)) listedButUnknown << gap;
    emptyNotListed.sort();
    EXPECT_TRUE(emptyNotListed.isEmpty()) << "empty and not in SeamGaps.cpp: " << emptyNotListed.join(u' ').toStdString();
    EXPECT_TRUE(listedButFilled.isEmpty()) << "filled but in SeamGaps.cpp: " << listedButFilled.join(u' ').toStdString();
    EXPECT_TRUE(listedButUnknown.isEmpty()) << "no such seam: " << listedButUnknown.join(u' ').toStdString();
    EXPECT_EQ(gaps.size(), QSet<QString>(gaps.begin(), gaps.end()).size()) << "a gap listed twice";
}

// A struct of seams made on first use would register its seams only when
// the wiring (or a later call) first reached it, and one the wiring never
// reaches would go unseen by the test above. Storage made through
// Platform::MadeAtLoad exists before main(); a seam that lives anywhere else
// (a struct kept in a plain function-local static) is named here, and one
// that appears only with the wiring too. A struct the wiring never reaches
// holds only gaps, whose names SeamGaps.cpp lists: the first test fails on a
// listed name that does not exist.
TEST(WiringTest, EverySeamLivesInStorageMadeAtLoad) {
    QStringList elsewhere;
    for (const Platform::SeamBase* s : Platform::Seams::All())
        if (!Platform::LoadTime::Holds(s)) elsewhere << QLatin1String(s->Name());
    elsewhere.sort();
    EXPECT_TRUE(elsewhere.isEmpty()) << "not in storage made at load: " << elsewhere.join(u' ').toStdString();

    TempHome home;
    TarvelMain window;
    Wiring::WireAll(window);
    QStringList late;
    for (const QString& name : seamNames())
        if (!loadedSeams().contains(name)) late << name;
    late.sort();
    EXPECT_TRUE(late.isEmpty()) << "made only after the program loaded: " << late.join(u' ').toStdString();
}

// MadeAtLoad<T> is one type, and so one object, wherever it is written.
struct LoadTimeProbe {
    int n = 0;
};

TEST(WiringTest, StorageMadeAtLoadIsOneObjectWhereverItIsReached) {
    LoadTimeProbe& first = Platform::MadeAtLoad<LoadTimeProbe>::Get();
    LoadTimeProbe& second = Platform::MadeAtLoad<LoadTimeProbe>::Get();
    EXPECT_EQ(&first, &second);
}

TEST(WiringTest, EmptySeamIsTracedOnEveryCallAndReportedOncePerName) {
    TempHome home;
    Common::Initialize();
    Common::SetDebug(true);
    Wiring::WireEmptySeamReport();
    Platform::Seam<int(int, const QString&)> probe{"WiringTest.probe"};
    Platform::Seam<void()> other{"WiringTest.other"};

    EXPECT_EQ(probe(7, QStringLiteral("JA1")), 0);
    EXPECT_EQ(probe(8, QStringLiteral("line\nbreak")), 0);
    other();
    const QString log = errorLog();
    EXPECT_EQ(log.count(QStringLiteral("seam WiringTest.probe: 7, \"JA1\"")), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("seam WiringTest.probe: 8, ")), 1) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("line\nbreak")));  // a peer's text cannot split a log line
    EXPECT_EQ(log.count(QStringLiteral("in module WiringTest.probe")), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("in module WiringTest.other")), 1) << log.toStdString();

    probe = [](int n, const QString&) { return n; };
    EXPECT_EQ(probe(9, QString()), 9);
    EXPECT_EQ(errorLog().count(QStringLiteral("seam WiringTest.probe")), 2);
    Common::SetDebug(false);
}

TEST(WiringTest, ADeliberateGapCalledIsTracedWithItsReasonAndIsNoProgramError) {
    TempHome home;
    Common::Initialize();
    Common::SetDebug(true);
    Wiring::WireEmptySeamReport();
    // The program has no gap of its own: the test declares one.
    Wiring::SetSeamGapForTests(QStringLiteral("WiringTest.gap"), QStringLiteral("the other side is not here"));
    Platform::Seam<void(bool)> gap{"WiringTest.gap"};
    gap(true);
    gap(false);
    Wiring::SetSeamGapForTests(QString(), QString());
    const QString log = errorLog();
    EXPECT_EQ(log.count(QStringLiteral("seam WiringTest.gap did nothing: the other side is not here")), 1)
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("program error"))) << log.toStdString();
    EXPECT_FALSE(Wiring::SeamGaps().contains(QStringLiteral("WiringTest.gap")));
}

// Another copy of the program, forked before this copy starts: `run` is
// what it does, in its own process, which it never leaves for the test. It
// is ended, at the latest, when this object goes.
class OtherCopy {
public:
    explicit OtherCopy(const std::function<void()>& run) : pid_(::fork()) {
        if (pid_ == 0) {
            run();
            ::_exit(0);
        }
    }
    ~OtherCopy() { End(); }
    OtherCopy(const OtherCopy&) = delete;
    OtherCopy& operator=(const OtherCopy&) = delete;

    pid_t Pid() const { return pid_; }
    bool Ended() const { return ended_; }
    void End() {
        if (pid_ <= 0 || ended_) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        ended_ = true;
    }

private:
    const pid_t pid_;
    bool ended_ = false;
};

// This copy on a real window: it starts as main() starts it, `whileUp` runs
// once it is loaded, and it closes.
void runThisCopy(const std::function<void()>& whileUp) {
    TarvelMain window;
    Wiring::WireAll(window);
    Program::Form_Load(window);
    EXPECT_EQ(window.LoadState(), 21);
    whileUp();
    window.Form_Unload();
    Wiring::WindowOwner().UnloadAll();
}

// A second copy of the program finds the bus served by the first, another
// process: the operator is told once, in a box, and the log says so. The
// topics wait already while the box is up, so when the first copy ends
// before anyone clicks, this copy serves the bus.
TEST(WiringTest, ASecondCopyIsToldThatAnotherCopyServesTheBus) {
    TempHome home;
    ASSERT_TRUE(home.copySeedDatabase());
    Platform::SettingsStore::DropCache();
    DXCCdataModule::ResetForTests();
    const QString claimed = home.root() + QStringLiteral("/claimed");
    OtherCopy first([&] {
        if (Platform::Bus::ClaimApplication(Platform::AppName()) != Platform::Bus::Claim::Serving) ::_exit(1);
        QFile(claimed).open(QIODevice::WriteOnly);
        for (;;) ::pause();
    });
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(claimed); }));
    MainWindow::TestSeams().endProcess = [](int) {};
    QStringList shown;
    bool servedWhileShown = false;
    Platform::MessageSink::SetRecorderForTests([&](const QString& text, const QString&) {
        shown << text;
        if (first.Ended() || !text.startsWith(QStringLiteral("Another copy"))) return;
        first.End();
        servedWhileShown = WaitFor([] { return Platform::Bus::Served(Platform::AppName(), QStringLiteral("DDEServer")); });
    });
    runThisCopy([&] {
        EXPECT_TRUE(shown.filter(QStringLiteral("Another copy")).isEmpty()) << "shown before the window";
        EXPECT_TRUE(WaitFor([&] { return first.Ended(); }));  // the box, from the event loop
    });
    first.End();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Platform::MessageSink::SetRecorderForTests({});
    MainWindow::TestSeams().endProcess = nullptr;
    EXPECT_EQ(shown.filter(QStringLiteral("Another copy of Tarvel is running already")).size(), 1)
        << shown.join(u'\n').toStdString();
    EXPECT_EQ(errorLog().count(QStringLiteral("is served by another copy of Tarvel")), 1) << errorLog().toStdString();
    EXPECT_TRUE(servedWhileShown) << "the first copy ended while the box was up, and this copy served no topic";
}

// A copy that closes while a second copy waits hands the bus on once it
// serves no more: the waiting copy serves the bus before the closing copy's
// process has ended, not only after.
TEST(WiringTest, AClosingCopyHandsTheBusToTheWaitingCopyBeforeItsProcessEnds) {
    TempHome home;
    ASSERT_TRUE(home.copySeedDatabase());
    Platform::SettingsStore::DropCache();
    DXCCdataModule::ResetForTests();
    const QString go = home.root() + QStringLiteral("/go"), waits = home.root() + QStringLiteral("/waits");
    OtherCopy second([&] {
        for (int i = 0; i < 3000 && !QFile::exists(go); ++i) ::usleep(10000);
        if (Platform::Bus::ClaimApplication(Platform::AppName()) != Platform::Bus::Claim::Waiting) ::_exit(1);
        Platform::Bus::Topic topic(Platform::AppName(), QStringLiteral("DDEServer"));
        topic.SetRequestHandler([](const QString&) { return QString::number(::getpid()); });
        if (!topic.Listen()) ::_exit(1);
        QFile(waits).open(QIODevice::WriteOnly);
        QEventLoop loop;
        loop.exec();
    });
    bool servedBeforeTheEnd = false;
    MainWindow::TestSeams().endProcess = [&](int) {
        servedBeforeTheEnd = WaitFor([&] {
            Platform::Bus::Link link;
            return link.Open(Platform::AppName(), QStringLiteral("DDEServer")) &&
                   link.Request(QStringLiteral("pid")) == QString::number(second.Pid());
        });
    };
    runThisCopy([&] {
        EXPECT_TRUE(Platform::Bus::Served(Platform::AppName(), QStringLiteral("DDEServer")));
        QFile(go).open(QIODevice::WriteOnly);
        EXPECT_TRUE(WaitFor([&] { return QFile::exists(waits); })) << "the second copy did not wait";
    });
    second.End();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MainWindow::TestSeams().endProcess = nullptr;
    EXPECT_TRUE(servedBeforeTheEnd) << "the waiting copy served nothing while this copy was still running";
}

}  // namespace
