// Start-up and shutdown order, what a failed start leaves, the layout, the
// captions and the drift-free clock.
#include "MainWindowFixture.h"
#include "ProgressLogFixture.h"
#include "WaitFor.h"
#include "mainwindow/DXCCMap.h"
#include "platform/Locale.h"
#include "mainwindow/DesignGeometry.h"
#include "mainwindow/SecondTicker.h"
#include "platform/Clock.h"
#include "platform/Vb.h"
#include "platform/Recordset.h"
#include "platform/Signals.h"
#include "reference/CallbookAccess.h"
#include "reference/DXCCdata.h"
#include "messaging/DDEClient.h"
#include "messaging/DDEServer.h"
#include "worldmap/DXEarth.h"
#include "worldmap/EventPump.h"
#include "worldmap/ProgressLog.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <csignal>
#include <xcb/xcb.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// The shutdown's end and the held world map's show record themselves; the
// start and the shutdown between them are the program's own.
void RecordShutdown(QStringList& log, std::vector<int>& exitCodes) {
    MainWindow::GetHooks().showHeldWorldMap = [&log]() -> QWidget* {
        log << QStringLiteral("showHeldWorldMap");
        return nullptr;
    };
    MainWindow::TestSeams().endProcess = [&log, &exitCodes](int code) {
        log << QStringLiteral("endProcess");
        exitCodes.push_back(code);
    };
}

// A shutdown asked for inside the start's work ran once, and only after the
// work (which logged marker) was done.
void ExpectOneShutdownAfter(const QStringList& log, const QString& marker) {
    const qsizetype asked = log.indexOf(marker);
    ASSERT_GE(asked, 0) << marker.toStdString();
    EXPECT_GT(log.indexOf(QStringLiteral("endProcess")), asked) << log.join(u' ').toStdString();
    EXPECT_EQ(log.count(QStringLiteral("endProcess")), 1);
}

class RecordedLifecycleTest : public MainWindowFixture {
protected:
    void BeforeStart() override {
        RecordShutdown(log_, exitCodes_);
        Store(QStringLiteral("General"), QStringLiteral("PathStep"), QStringLiteral("11"));
        Store(QStringLiteral("General"), QStringLiteral("Kindex"), QStringLiteral("4"));
    }
    QStringList log_;
};

TEST_F(RecordedLifecycleTest, TheStartLoadsEveryPartAndTheShutdownUnloadsThem) {
    EXPECT_NE(DXEarth::Find(), nullptr);
    EXPECT_NE(DXCCMap::Find(), nullptr);  // the country map is part of the start
    EXPECT_NE(DDEServer::Find(), nullptr);
    EXPECT_NE(DDEClient::Find(), nullptr);
    EXPECT_TRUE(TarvelModule::GetDisplayState().initialized);
    EXPECT_EQ(window_->LoadState(), 21);
    EXPECT_TRUE(window_->InitializationComplete());
    EXPECT_TRUE(window_->controls().ClockTimer->isActive());
    EXPECT_TRUE(log_.isEmpty()) << log_.join(u' ').toStdString();
    // What the first paint does not show waits for it (the fixture never
    // shows the window), then runs once.
    EXPECT_FALSE(window_->StartFinished());
    EXPECT_TRUE(TarvelConfig::Load()->EntityOveridesPending());
    window_->FinishStart();
    window_->FinishStart();
    EXPECT_EQ(log_, QStringList{"showHeldWorldMap"});
    EXPECT_TRUE(window_->StartFinished());
    EXPECT_FALSE(TarvelConfig::Load()->EntityOveridesPending());

    log_.clear();
    window_->Form_Unload();
    window_->Form_Unload();  // a second request while shutting down does nothing
    EXPECT_EQ(log_, QStringList{"endProcess"});
    EXPECT_EQ(exitCodes_, std::vector<int>{0});
    EXPECT_EQ(DXEarth::Find(), nullptr);
    EXPECT_EQ(DDEServer::Find(), nullptr);
    EXPECT_EQ(DDEClient::Find(), nullptr);
    EXPECT_EQ(DXCCdata::Find(), nullptr);
    EXPECT_EQ(TarvelConfig::Find(), nullptr);
    EXPECT_FALSE(window_->controls().ClockTimer->isActive());
    // Repaired and kept values are written back.
    EXPECT_EQ(Stored(QStringLiteral("General"), QStringLiteral("PathStep")), QStringLiteral("5"));
    EXPECT_EQ(Stored(QStringLiteral("General"), QStringLiteral("TerminatorStep")), QStringLiteral("5"));
    EXPECT_EQ(Stored(QStringLiteral("General"), QStringLiteral("Kindex")), QStringLiteral("4"));
}

// The country map's close fails: the steps after it still run.
TEST_F(RecordedLifecycleTest, AShutdownStepThatFailsDoesNotStopTheOthers) {
    struct FailingClose : QObject {
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Close) Common::Raise(Common::kFileNotFound);
            return false;
        }
    } failingClose;
    ASSERT_NE(DXCCMap::Find(), nullptr);
    DXCCMap::Find()->installEventFilter(&failingClose);
    window_->Form_Unload();
    DXCCMap::Find()->removeEventFilter(&failingClose);
    EXPECT_EQ(DXEarth::Find(), nullptr);
    EXPECT_EQ(DXCCdata::Find(), nullptr);
    EXPECT_EQ(TarvelConfig::Find(), nullptr);
    EXPECT_EQ(exitCodes_, std::vector<int>{0});
}

// Another client destroying the main window's X window sends no close: the
// program went on serving with no main window.
TEST_F(RecordedLifecycleTest, TheMainWindowDestroyedByAnotherClientEndsTheProgramAsACloseDoes) {
    window_->show();
    window_->FinishStart();
    QCoreApplication::processEvents();
    const auto notice = [](WId window) {
        xcb_destroy_notify_event_t e{};
        e.response_type = XCB_DESTROY_NOTIFY;
        e.event = e.window = xcb_window_t(window);
        qintptr result = 0;
        QAbstractEventDispatcher::instance()->filterNativeEvent(QByteArrayLiteral("xcb_generic_event_t"), &e, &result);
    };
    log_.clear();
    notice(window_->winId() + 1000);  // someone else's window
    QCoreApplication::processEvents();
    EXPECT_TRUE(log_.isEmpty()) << log_.join(' ').toStdString();
    notice(window_->winId());
    for (int i = 0; i < 5 && exitCodes_.empty(); ++i) QCoreApplication::processEvents();
    EXPECT_EQ(log_.count(QStringLiteral("endProcess")), 1) << log_.join(' ').toStdString();
    EXPECT_EQ(exitCodes_, std::vector<int>{0});
    EXPECT_TRUE(window_->ShutdownDone());
}

// The rest of the start pumps events (an override row's lookup): a close or
// SIGTERM served meanwhile waits until it is done, then runs once.
TEST_F(RecordedLifecycleTest, AShutdownAskedForWhileTheStartFinishesWaitsForIt) {
    // The override lists' fill stands for the work that pumps events.
    TarvelConfig::GetHooks().dxccEntities = [this] {
        window_->Form_Unload();
        log_ << QStringLiteral("finishing");
        return std::vector<OverideEntity>{};
    };
    log_.clear();
    window_->FinishStart();
    ExpectOneShutdownAfter(log_, QStringLiteral("finishing"));
    EXPECT_EQ(exitCodes_, std::vector<int>{0});
    window_->Form_Unload();
    EXPECT_EQ(exitCodes_, std::vector<int>{0});
}

// The world map's first show draws it, and drawing pumps events.
TEST_F(RecordedLifecycleTest, AShutdownAskedForWhileTheMapFirstShowsWaitsForIt) {
    MainWindow::GetHooks().showHeldWorldMap = [this]() -> QWidget* {
        window_->Form_Unload();
        log_ << QStringLiteral("mapShown");
        return nullptr;
    };
    log_.clear();
    window_->FinishStart();
    ExpectOneShutdownAfter(log_, QStringLiteral("mapShown"));
    EXPECT_EQ(TarvelConfig::Find(), nullptr) << "the rest of the start did not run after the shutdown";
    EXPECT_EQ(exitCodes_, std::vector<int>{0});
}

// The start's own steps pump events too: a SIGTERM served inside one (here
// while the database's load tells the operator the IOTA database is
// missing) waits for that step, the start stops at its next check, and then
// the shutdown runs once. Run at once, it freed the windows the step went on
// using.
class ShutdownDuringStartTest : public MainWindowFixture {
protected:
    void BeforeStart() override {
        RecordShutdown(log_, exitCodes_);
        Platform::MessageSink::SetRecorderForTests([this](const QString& text, const QString&) {
            if (!text.startsWith(QLatin1String("the IOTA database is not present in "))) return;
            window_->Form_Unload(0);
            log_ << QStringLiteral("told");
        });
    }
    QStringList log_;
};

TEST_F(ShutdownDuringStartTest, WaitsForTheStepThenEndsTheStart) {
    ExpectOneShutdownAfter(log_, QStringLiteral("told"));
    EXPECT_EQ(window_->LoadState(), 100) << "the start stopped";
    EXPECT_EQ(DDEServer::Find(), nullptr);
    EXPECT_FALSE(window_->InitializationComplete());
    EXPECT_EQ(exitCodes_, std::vector<int>{0});
    EXPECT_TRUE(window_->ProcessEnded());
}

// A close while a callbook lookup waits for an answer that never comes ends
// the wait at once; the shutdown runs once the button's work has returned.
class ShutdownDuringCallbookWaitTest : public MainWindowFixture {
protected:
    void BeforeStart() override { RecordShutdown(log_, exitCodes_); }
    void TearDown() override {
        CallbookAccess::GetLinks() = CallbookAccess::Links{};
        CallbookAccess::ResetForTests();
        MainWindowFixture::TearDown();
    }
    QStringList log_;
};

TEST_F(ShutdownDuringCallbookWaitTest, TheWaitEndsAndTheShutdownFollowsIt) {
    CallbookAccess::ResetForTests();
    CallbookAccess::Links& links = CallbookAccess::GetLinks();
    links.requestCallbookInfo = [this](const QString&, const QString&) {
        QTimer::singleShot(30, [this] {
            log_ << QStringLiteral("closeAsked");
            window_->Form_Unload(0);
        });
    };
    MainWindow::TestSeams().internetLookup = [this](const QString& callsign) {
        CallbookAccess::InternetLookup(callsign);
        log_ << QStringLiteral("lookupReturned");
        return CallbookAccess::CallbookRecord{};
    };
    c().Prefix->setText(QStringLiteral("W1AW"));
    log_.clear();
    QElapsedTimer clock;
    clock.start();
    window_->QRZLookupCmd_Click();
    EXPECT_LT(clock.elapsed(), CallbookAccess::kBackstopMs / 2);  // not the wait's backstop
    ExpectOneShutdownAfter(log_, QStringLiteral("lookupReturned"));
    EXPECT_EQ(log_.indexOf(QStringLiteral("closeAsked")), 0);
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join(u'\n').toStdString();
    EXPECT_EQ(exitCodes_, std::vector<int>{0});
    EXPECT_FALSE(CallbookAccess::LookupWaiting());
}

// The regeneration pumps events while it rewrites the tables: a close or
// SIGTERM served meanwhile waits for the run, which commits, and then the
// shutdown runs once. Run at once, it closed the database under the walk.
TEST_F(RecordedLifecycleTest, AShutdownAskedForDuringARegenerationWaitsForIt) {
    window_->FinishStart();
    Reference::GetHooks().reOpenProgressTable = [this] { log_ << QStringLiteral("regenerated"); };
    DXCCdata* editor = window_->DatabaseWindow();
    ASSERT_NE(editor, nullptr);
    editor->EnsureBound();
    editor->findChild<QLineEdit*>(QStringLiteral("NewVersion"))->setText(QStringLiteral("9.9"));
    // Served by the first turn of the event loop inside the run.
    QTimer::singleShot(0, window_.get(), [this] {
        log_ << QStringLiteral("asked");
        window_->Form_Unload();
    });
    log_.clear();
    editor->RegenerateCmd_Click();
    ASSERT_TRUE(log_.contains(QStringLiteral("asked"))) << "the run pumped no events";
    ExpectOneShutdownAfter(log_, QStringLiteral("regenerated"));
    EXPECT_EQ(exitCodes_, std::vector<int>{0});
    window_->Form_Unload();
    EXPECT_EQ(exitCodes_, std::vector<int>{0});
    // The run was whole: its version is on the file, its tables complete.
    auto db = Platform::Database::Open(home_.programFolder() + QStringLiteral("/Databases/DXCC.mdb"));
    auto settings = db->OpenDynaset(QStringLiteral("Settings"));
    settings->FindFirst(settings->FieldName(0), Platform::CompareOp::Equal, QStringLiteral("version"));
    ASSERT_FALSE(settings->NoMatch());
    EXPECT_EQ(settings->Text(settings->FieldName(1)), QStringLiteral("9.9"));
    EXPECT_GT(db->OpenTable(QStringLiteral("Prefix"))->RecordCount(), 20000);
}

// A start that fails before the display module read its settings never
// writes them back. Here its first step fails: the world map's making.
class FailedStartTest : public MainWindowFixture {
protected:
    struct FailingWorldMap : QObject {
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::WindowTitleChange && watched->objectName() == QLatin1String("DXEarth"))
                Common::Raise(Common::kFileNotFound);
            return false;
        }
    } failingWorldMap_;
    void BeforeStart() override {
        Store(QStringLiteral("General"), QStringLiteral("Kindex"), QStringLiteral("7"));
        Store(QStringLiteral("General"), QStringLiteral("PathStep"), QStringLiteral("3"));
        qApp->installEventFilter(&failingWorldMap_);
    }
    void TearDown() override {
        qApp->removeEventFilter(&failingWorldMap_);
        MainWindowFixture::TearDown();
    }
};

TEST_F(FailedStartTest, ReportsTheStepAndSavesNothingItDidNotLoad) {
    qApp->removeEventFilter(&failingWorldMap_);
    EXPECT_EQ(window_->LoadState(), 0);
    EXPECT_TRUE(ErrorLogText().contains(QStringLiteral("program error 53 in module TarvelMain.Form_Load, state = 0")))
        << ErrorLogText().toStdString();
    window_->Form_Unload();
    EXPECT_EQ(Stored(QStringLiteral("General"), QStringLiteral("Kindex")), QStringLiteral("7"));
    EXPECT_EQ(Stored(QStringLiteral("General"), QStringLiteral("PathStep")), QStringLiteral("3"));
}

class MissingDatabaseTest : public MainWindowFixture {
protected:
    bool WithDatabase() const override { return false; }
};

TEST_F(MissingDatabaseTest, StartEndsWithTheMessageAndANonZeroStatus) {
    EXPECT_TRUE(window_->ProcessEnded());
    EXPECT_NE(window_->ExitCode(), 0);
    ASSERT_FALSE(messages_.isEmpty());
    EXPECT_TRUE(messages_.front().startsWith(QStringLiteral("DXCC database ")) &&
                messages_.front().contains(QStringLiteral("/Databases/DXCC.mdb does not exist")))
        << messages_.front().toStdString();
    EXPECT_TRUE(ErrorLogText().contains(QStringLiteral("DXCC")));
    EXPECT_FALSE(window_->controls().ClockTimer->isActive());
}

// Explanations switched off at the last run. The configuration window's
// override rows are built at the end of the start, after the tooltip store:
// they follow the switch as every box of the store does.
class TooltipsOffTest : public MainWindowFixture {
protected:
    void BeforeStart() override { Store(QStringLiteral("General"), QStringLiteral("ShowToolTips"), QStringLiteral("False")); }
};

TEST_F(TooltipsOffTest, RowsBuiltAfterTheTooltipStoreFollowTheSwitch) {
    window_->FinishStart();
    TarvelConfig* config = TarvelConfig::Find();
    ASSERT_TRUE(config && config->SpecialCall[0]) << "the rows are built by the end of the start";
    ASSERT_FALSE(config->TooltipsCheckbox->isChecked());
    const auto tips = [config](int row) {
        return config->SpecialCall[size_t(row)]->toolTip() + u'|' + config->EntityOverideCombo[size_t(row)]->toolTip();
    };
    const QString designed = QStringLiteral("callsign whose DXCC entity should be overridden|DXCC entity associate with callsign");
    for (int row = 0; row < TarvelConfig::kOverideRows; ++row) EXPECT_EQ(tips(row), QStringLiteral("|")) << row;
    config->TooltipsCheckbox->setChecked(true);
    for (int row = 0; row < TarvelConfig::kOverideRows; ++row) EXPECT_EQ(tips(row), designed) << row;
    config->TooltipsCheckbox->setChecked(false);
    EXPECT_EQ(tips(15), QStringLiteral("|"));
}

class LayoutTest : public MainWindowFixture {};

TEST_F(LayoutTest, FramesStackWithAndWithoutTheProgressFrame) {
    using DesignGeometry::Twips;
    EXPECT_EQ(Twips(c().LocationFrame).top(), 942);
    EXPECT_EQ(Twips(c().MapFrame).top(), 2424);
    EXPECT_TRUE(c().ProgressFrame->isHidden());
    EXPECT_EQ(Twips(c().SunCmd).top(), 2424 + 270);
    EXPECT_EQ(Twips(c().QRZLookupCmd).top(), 2424 + 270 + 288 + 42);

    c().ProgressFrame->setEnabled(true);  // a log is open
    TarvelModule::AdjustWindowSize();
    EXPECT_EQ(Twips(c().ProgressFrame).top(), 2424);
    EXPECT_EQ(Twips(c().ProgressFrame).height(), 1725);
    EXPECT_EQ(Twips(c().MapFrame).top(), 4179);
    EXPECT_FALSE(c().ProgressFrame->isHidden());
    EXPECT_GT(window_->height(), DesignGeometry::ToPixels(4179 + 975));
}

class CaptionTest : public MainWindowFixture {
protected:
    void TearDown() override {
        Platform::Clock::SetForTests({});
        MainWindowFixture::TearDown();
    }
};

TEST_F(CaptionTest, MainCaptionAndLocalTime) {
    Platform::Clock::SetForTests([] { return QDateTime(QDate(2024, 3, 9), QTime(12, 0, 0), Qt::UTC); });
    TarvelModule::UpdateCaption();
    // Dates in captions carry the operator's month abbreviations.
    const QString mar = Platform::Locale::Current().monthAbbreviations.value(2, QStringLiteral("Mar"));
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("Tarvel Info ") + Common::Version() +
                                          QStringLiteral(" @ 09-") + mar + QStringLiteral("-2024 12:00:00 Z "));
    TarvelModule::SetInteropCaption(QStringLiteral("GV,TS"));
    TarvelModule::UpdateCaption();
    EXPECT_TRUE(window_->windowTitle().endsWith(QStringLiteral(" Z  [GV,TS]")));

    struct {
        const char* tz;
        QDateTime utc;
        const char* caption;
    } rows[] = {
        {"", QDateTime(QDate(2024, 3, 9), QTime(12, 0), Qt::UTC), "Location"},
        {"5.5", QDateTime(QDate(2024, 3, 9), QTime(12, 0), Qt::UTC), "Location @ 09-Mar-2024 06:30:00 local"},
        {"-9.75", QDateTime(QDate(2024, 3, 9), QTime(20, 0), Qt::UTC), "Location @ 10-Mar-2024 05:45:00 local"},
    };
    for (const auto& r : rows) {
        c().TimeZone->setText(QLatin1String(r.tz));
        TarvelModule::UpdateLocalTime(Platform::Vb::DateValue(r.utc));
        EXPECT_EQ(c().LocationFrame->title(), QString::fromLatin1(r.caption).replace(QStringLiteral("Mar"), mar)) << r.tz;
    }
}

TEST(SecondTickerTest, NextTickLandsJustAfterTheNextWholeSecond) {
    struct {
        qint64 nowMs;
        int delay;
    } rows[] = {
        {1'000'000, 5},        // on the boundary: this second's tick is still due
        {1'000'004, 1},
        {1'000'005, 1000},     // the tick of this second has come
        {1'000'700, 305},      // a late tick does not push the next one back
        {1'000'999, 6},
    };
    for (const auto& r : rows) EXPECT_EQ(SecondTicker::DelayToNextTick(r.nowMs), r.delay) << r.nowMs;
}

}  // namespace

// A close, or a signal that ends the program, served by the event pump of a
// drawing pass (the world map's "DXCC Entities" drawing the log's entities,
// inside the option's handler): the shutdown waits until the handler has
// returned to the event loop, then runs once. Run inside the pump, it
// destroyed the map whose option Qt was still setting (a crash).
struct EndRequest {
    const char* name;
    int signal;  // 0: the main window's close
};

class ShutdownInsideAPumpTest : public RecordedLifecycleTest, public ::testing::WithParamInterface<EndRequest> {
protected:
    void TearDown() override {
        TarvelModule::SetPumpSliceForTests(TarvelModule::kPumpSliceMs);
        current() = nullptr;
        RecordedLifecycleTest::TearDown();
    }
    // The signal's route, once per process, to the test's window: its close,
    // as the program's own route takes.
    static TarvelMain*& current() {
        static TarvelMain* window = nullptr;
        return window;
    }
    static void RouteSignals() {
        static const bool routed = [] {
            Platform::Signals::OnTerminate([](int) {
                if (current()) current()->close();
            });
            return true;
        }();
        (void)routed;
    }
};

TEST_P(ShutdownInsideAPumpTest, WaitsForTheHandlerThenRunsOnce) {
    const EndRequest request = GetParam();
    window_->FinishStart();
    window_->show();
    const QString log = home_.root() + QStringLiteral("/log.mdb");
    ASSERT_TRUE(WriteProgressLog(log, RowsFromReference(home_.programFolder() + QStringLiteral("/Databases/DXCC.mdb"))));
    TarvelModule::OpenProgressTable(log);
    DXEarth* map = DXEarth::Find();
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->PlotKind[2]->isEnabled()) << "the log did not open";
    current() = window_.get();
    RouteSignals();
    TarvelModule::SetPumpSliceForTests(0);  // every row of the walk pumps
    QTimer::singleShot(0, window_.get(), [&] {
        log_ << QStringLiteral("asked");
        if (request.signal) ::raise(request.signal);
        else window_->close();
    });
    log_.clear();
    map->PlotKind[2]->click();
    log_ << QStringLiteral("handlerReturned");
    ASSERT_TRUE(log_.contains(QStringLiteral("asked"))) << "the drawing pumped no events";
    EXPECT_FALSE(window_->ShutdownDone()) << "the shutdown ran inside the handler";
    EXPECT_TRUE(WaitFor([&] { return window_->ShutdownDone(); }));
    ExpectOneShutdownAfter(log_, QStringLiteral("handlerReturned"));
    EXPECT_EQ(exitCodes_, std::vector<int>{0});
    EXPECT_EQ(DXEarth::Find(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Requests, ShutdownInsideAPumpTest,
                         ::testing::Values(EndRequest{"close", 0}, EndRequest{"SIGTERM", SIGTERM},
                                           EndRequest{"SIGHUP", SIGHUP}, EndRequest{"SIGINT", SIGINT},
                                           EndRequest{"SIGQUIT", SIGQUIT}),
                         [](const ::testing::TestParamInfo<EndRequest>& info) { return std::string(info.param.name); });
