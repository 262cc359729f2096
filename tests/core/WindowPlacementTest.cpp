/*
 * Exercises the window services of Common: clamping, saving and restoring window places, tooltips,
 * combo selection, help pages and launching. A test puts values in the settings store or drives
 * real Qt widgets, calls Common, and then reads back the store, the error log, the recorded
 * message boxes or the recorded launch requests. Stored places are in twips and widget geometry is
 * in pixels, at 15 twips to the pixel. The settings cache and the state of Common outlive a single
 * test, so both are reset before and after it.
 */
#include "core/Common.h"
#include "core/CommonWindows.h"
#include "platform/MessageSink.h"
#include "platform/SettingsStore.h"
#include "platform/Shell.h"

#include "TempHome.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

using Platform::SettingsStore::Get;
using Platform::SettingsStore::Save;

namespace {

class WindowPlacement : public ::testing::Test {
protected:
    // The cache is dropped and Common reset before Initialize, which would otherwise start from
    // what the previous test left. The home member already exists here, since members are
    // constructed before SetUp runs.
    void SetUp() override {
        Platform::SettingsStore::DropCache();
        Common::ResetForTests();
        Common::ResetWindowServicesForTests();
        Common::Initialize();
        const QSize px = QGuiApplication::primaryScreen()->geometry().size();
        // Converts pixels to twips: a screen 800 pixels wide gives 12000.
        screenW = px.width() * 15;
        screenH = px.height() * 15;
        Platform::MessageSink::SetRecorderForTests([this](const QString& text, const QString& title) {
            boxes << title + ": " + text;
        });
        // Records the request and answers true, so callers see a successful launch although
        // nothing is started.
        Platform::Shell::SetLauncherForTests([this](const Platform::Shell::Request& r) {
            launched.push_back(r);
            return true;
        });
    }
    // Both hooks hold a pointer to this fixture, so they are emptied before it is destroyed.
    void TearDown() override {
        Platform::MessageSink::SetRecorderForTests({});
        Platform::Shell::SetLauncherForTests({});
        Common::ResetWindowServicesForTests();
        Common::ResetForTests();
        Platform::SettingsStore::DropCache();
    }
    // The key is the window name with the suffix joined on: "DXEarth" and "WindowState" become
    // "DXEarthWindowState". A failed save ends this helper but not the calling test.
    static void store(const QString& window, const QList<QPair<QString, QString>>& keys) {
        for (const auto& [k, v] : keys) ASSERT_TRUE(Save("Tarvel", "Windows", window + k, v));
    }
    // The widget has no parent and is not shown. Its object name matters, because the settings
    // keys are built from it.
    static std::unique_ptr<QWidget> window(const QString& name, const QRect& geometry) {
        auto w = std::make_unique<QWidget>();
        w->setObjectName(name);
        w->setGeometry(geometry);
        return w;
    }
    // A log that cannot be opened reads as empty text, so a test may take its size before anything
    // has been reported.
    QString log() const {
        QFile f(home.programFolder() + "/ErrorLog.txt");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    TempHome home;
    int screenW = 0, screenH = 0;  // twips
    QStringList boxes;
    std::vector<Platform::Shell::Request> launched;
};

}  // namespace

// Positions fall back to 0 and sizes to half the screen. The limits themselves still pass, and one
// twip more does not.
TEST_F(WindowPlacement, ClampsOfRestoredEdgesAndSizes) {
    // On a screen 12000 twips wide the largest left edge is 11400, the largest width 13200 and the
    // fallback width 6000.
    const int left95 = int(0.95 * screenW);
    const int width110 = int(1.1 * screenW);
    const int half = screenW / 2;
    struct Row {
        const char* what;
        bool dual;
        int32_t (*clamp)(int32_t);
        int32_t in, out;
    };
    // Dual monitors lift the limits on the left edge, since a second screen may lie on either
    // side, but not the limit on the width. A width of 0 passes unchanged while -1 becomes half
    // the screen.
    const Row rows[] = {
        {"left inside", false, Common::ReasonableLeft, 300, 300},
        {"left at 0.95 of the screen", false, Common::ReasonableLeft, left95, left95},
        {"left one twip beyond", false, Common::ReasonableLeft, left95 + 1, 0},
        {"left negative", false, Common::ReasonableLeft, -200, 0},
        {"left negative, dual monitors", true, Common::ReasonableLeft, -200, -200},
        {"left far right, dual monitors", true, Common::ReasonableLeft, 3 * screenW, 3 * screenW},
        {"top beyond", false, Common::ReasonableTop, int(0.95 * screenH) + 1, 0},
        {"width at 1.1 of the screen", false, Common::ReasonableWidth, width110, width110},
        {"width beyond", false, Common::ReasonableWidth, width110 + 1, half},
        {"width beyond, dual monitors", true, Common::ReasonableWidth, width110 + 1, half},
        {"width 0", false, Common::ReasonableWidth, 0, 0},
        {"width negative", false, Common::ReasonableWidth, -1, half},
        {"height negative", false, Common::ReasonableHeight, -4000, screenH / 2},
    };
    for (const Row& r : rows) {
        // The clamps take only the value, so the monitor setting reaches them through shared state
        // and has to be set before the call.
        Common::SetDualMonitor(r.dual);
        EXPECT_EQ(r.clamp(r.in), r.out) << r.what;
    }
}

TEST_F(WindowPlacement, DualMonitorSettingIsSavedAndReadAtStart) {
    EXPECT_FALSE(Common::GetDualMonitor());
    Common::SetDualMonitor(true);
    EXPECT_EQ(Get("Tarvel", "Windows", "DualMonitor", "?"), "True");
    // Forgets the value held in memory, so the True expected below has to come from the settings
    // store.
    Common::ResetWindowServicesForTests();
    Common::Initialize();
    EXPECT_TRUE(Common::GetDualMonitor());
}

TEST_F(WindowPlacement, SizableWindowComesBackWhereItWasSaved) {
    auto first = window("DXCCMap", QRect(60, 40, 320, 200));
    first->show();
    // Set again because showing a window can move it on some platforms, and the stored numbers
    // below are exact.
    first->setGeometry(60, 40, 320, 200);
    Common::SaveWindowPosition(first.get());
    // Section and key are written in another case here to show that lookup ignores it. The values
    // are pixels times 15: 60 gives 900, 40 gives 600, 320 gives 4800 and 200 gives 3000.
    EXPECT_EQ(Get("Tarvel", "windows", "dxccmapleft", "?"), "900");
    EXPECT_EQ(Get("Tarvel", "Windows", "DXCCMapTop", "?"), "600");
    EXPECT_EQ(Get("Tarvel", "Windows", "DXCCMapWidth", "?"), "4800");
    EXPECT_EQ(Get("Tarvel", "Windows", "DXCCMapHeight", "?"), "3000");
    EXPECT_EQ(Get("Tarvel", "Windows", "DXCCMapWindowState", "?"), "0");

    // Starts at a different place and size, so a match can only come from the stored values.
    auto second = window("DXCCMap", QRect(0, 0, 100, 100));
    Common::RestoreWindowPosition(second.get());
    EXPECT_EQ(second->geometry(), QRect(60, 40, 320, 200));
    EXPECT_EQ(second->windowState(), Qt::WindowNoState);
}

// The defect: windows loaded but never shown saved their designed 0, 0, which
// the next start took for the operator's place.
TEST_F(WindowPlacement, AWindowSavesItsPlaceOnlyOnceItHasBeenShown) {
    for (const bool viaRestore : {true, false}) {
        SCOPED_TRACE(viaRestore ? "loaded through its restore" : "noted loaded");
        // Without an emptied store the second pass would find the place saved by the first, and
        // the "none" checks would fail. The cache goes too, as it could still hold the old values.
        QFile::remove(Platform::SettingsStore::FilePath("Tarvel"));
        Platform::SettingsStore::DropCache();
        auto w = window("TarvelConfig", QRect(0, 0, 300, 250));
        if (viaRestore) Common::RestoreWindowPosition(w.get());
        else Common::NoteWindowLoaded(w.get());
        // Loaded but not yet shown: this save must write neither a place nor a window state.
        Common::SaveWindowPosition(w.get());
        EXPECT_EQ(Get("Tarvel", "Windows", "TarvelConfigLeft", "none"), "none");
        EXPECT_EQ(Get("Tarvel", "Windows", "TarvelConfigWindowState", "none"), "none");
        EXPECT_FALSE(Common::WasShown(w.get()));
        w->show();
        w->hide();  // closed by the operator before the program ends
        // Moved while hidden. Having been shown once is remembered, so the save below still writes
        // the place, and it writes the current one.
        w->move(70, 50);
        Common::SaveWindowPosition(w.get());
        EXPECT_TRUE(Common::WasShown(w.get()));
        // Expected values come from the widget itself, as the platform may adjust a move. If 70,
        // 50 is taken as given, the store holds 1050 and 750.
        EXPECT_EQ(Get("Tarvel", "Windows", "TarvelConfigLeft", "none"), QString::number(w->geometry().x() * 15));
        EXPECT_EQ(Get("Tarvel", "Windows", "TarvelConfigTop", "none"), QString::number(w->geometry().y() * 15));
    }
}

TEST_F(WindowPlacement, FixedBorderWindowsKeepTheirDesignedSize) {
    // 1500 and 750 twips are pixel 100 and 50, and both are applied. The stored size would be 600
    // by 400 pixels, but a window of fixed size keeps its 300 by 250.
    store("TarvelConfig", {{"Left", "1500"}, {"Top", "750"}, {"Width", "9000"}, {"Height", "6000"}});
    auto w = window("TarvelConfig", QRect(0, 0, 300, 250));
    w->setFixedSize(300, 250);
    Common::RestoreWindowPosition(w.get());
    EXPECT_EQ(w->geometry(), QRect(100, 50, 300, 250));
}

TEST_F(WindowPlacement, BadStoredValuesFallBackToTheWindowsOwnAndTheClamps) {
    const QRect designed(30, 20, 200, 150);
    // restored: the window stands at a place stored for it (a first-show
    // rule leaves it there); otherwise the rule may place it.
    struct Row {
        const char* what;
        bool dual;
        QList<QPair<QString, QString>> keys;
        QRect expected;
        bool reported;
        bool restored;
    };
    // Half the screen in twips, then in pixels: 12000 gives 6000 and then 400.
    const int halfScreenPx = screenW / 2 / 15;
    // A value that is no number, or exceeds 32 bits, is logged and leaves the window's own value.
    // A number out of range is clamped without a report: left -200 becomes 0, and the place no
    // longer counts as restored. With dual monitors -300 is kept as pixel -20, since the window
    // still reaches onto the screen, while -90000 on both axes touches no screen and gives 0, 0.
    const Row rows[] = {
        {"a place on the screen", false, {{"Left", "150"}, {"Top", "450"}}, QRect(10, 30, 200, 150), false, true},
        {"only the left edge stored", false, {{"Left", "150"}}, QRect(10, 20, 200, 150), false, true},
        {"nothing stored", false, {}, designed, false, false},
        {"left not a number: top still applies", false, {{"Left", "abc"}, {"Top", "450"}}, QRect(30, 30, 200, 150), true,
         false},
        {"left off the screen", false, {{"Left", "-200"}, {"Top", "450"}}, QRect(0, 30, 200, 150), false, false},
        {"top far below", false, {{"Left", "150"}, {"Top", "99999999"}}, QRect(10, 0, 200, 150), false, false},
        {"negative width, height no number", false, {{"Width", "-3000"}, {"Height", "x"}},
         QRect(30, 20, halfScreenPx, 150), true, false},
        {"width beyond 32 bits", false, {{"Width", "999999999999"}}, QRect(30, 20, 200, 150), true, false},
        {"dual monitors, on no screen at all", true, {{"Left", "-90000"}, {"Top", "-90000"}}, QRect(0, 0, 200, 150),
         false, false},
        {"dual monitors, partly off the left edge", true, {{"Left", "-300"}, {"Top", "450"}}, QRect(-20, 30, 200, 150),
         false, true},
    };
    for (const Row& r : rows) {
        Platform::SettingsStore::DropCache();
        QFile::remove(Platform::SettingsStore::FilePath("Tarvel"));
        // Comes after the file is removed, because this call saves its setting into the same
        // store.
        Common::SetDualMonitor(r.dual);
        store("SunriseSunset", r.keys);
        auto w = window("SunriseSunset", designed);
        // The log grows from row to row, so only the text added after this point is searched for a
        // report.
        const QString before = log();
        Common::RestoreWindowPosition(w.get());
        const QRect& expected = r.expected;
        EXPECT_EQ(w->geometry(), expected) << r.what;
        const bool reported = log().size() > before.size() &&
                              log().mid(before.size()).contains("in module Common.RestoreWindowPosition");
        EXPECT_EQ(reported, r.reported) << r.what;
        EXPECT_EQ(Common::PlaceRestored(w.get()), r.restored) << r.what;
    }
}

TEST_F(WindowPlacement, MaximizedWindowIsSavedWithItsNormalPlaceAndComesBackMaximized) {
    auto w = window("DXCCMap", QRect(60, 40, 320, 200));
    w->show();
    w->showMaximized();
    // Lets the maximizing take effect before the state and the normal geometry are saved.
    QApplication::processEvents();
    Common::SaveWindowPosition(w.get());
    // State 2 stands for maximized. The place saved with it is the one from before maximizing: 60
    // pixels give 900 and 320 give 4800, not the size of the screen.
    EXPECT_EQ(Get("Tarvel", "Windows", "DXCCMapWindowState", "?"), "2");
    EXPECT_EQ(Get("Tarvel", "Windows", "DXCCMapLeft", "?"), "900");
    EXPECT_EQ(Get("Tarvel", "Windows", "DXCCMapWidth", "?"), "4800");
    EXPECT_TRUE(w->isMaximized()) << "the window keeps its state";

    auto again = window("DXCCMap", QRect(0, 0, 100, 100));
    Common::RestoreWindowPosition(again.get());
    EXPECT_TRUE(again->windowState() & Qt::WindowMaximized);
    // Leaving the maximized state shows that the restore set the normal geometry as well as the
    // state.
    again->showNormal();
    EXPECT_EQ(again->geometry(), QRect(60, 40, 320, 200));
}

TEST_F(WindowPlacement, UnknownWindowStateIsReportedAndLeavesTheWindowNormal) {
    // 7 is not a window state, so the restore logs error 380 and goes on, leaving the state as it
    // was.
    store("DXEarth", {{"WindowState", "7"}});
    auto w = window("DXEarth", QRect(10, 10, 100, 100));
    Common::RestoreWindowPosition(w.get());
    EXPECT_EQ(w->windowState(), Qt::WindowNoState);
    EXPECT_TRUE(log().contains("program error 380 in module Common.RestoreWindowPosition"));
}

TEST_F(WindowPlacement, TooltipsBelongToTheirControlsWhateverTheWindowOrder) {
    // The boxes share the object name "Box", so a stored tooltip can be matched to its control
    // only through the window that owns it.
    auto makeWindow = [](const QString& name, const QString& tip) {
        auto w = std::make_unique<QWidget>();
        w->setObjectName(name);
        auto* box = new QLineEdit(w.get());
        box->setObjectName("Box");
        box->setToolTip(tip);
        return w;
    };
    // Created before the main window, so that destroying it later moves the main window to an
    // earlier place in the order.
    auto config = makeWindow("TarvelConfig", "config tip");
    auto main = makeWindow("TarvelMain", "main tip");
    ASSERT_TRUE(Common::InitializeTooltips());
    auto* mainBox = main->findChild<QLineEdit*>("Box");
    // This pointer dies with config below and must not be dereferenced after that.
    auto* configBox = config->findChild<QLineEdit*>("Box");

    config.reset();  // a window going away shifts every index after it
    auto later = makeWindow("QTHPrompt", "prompt tip");  // not in the store

    Common::HideTooltips();
    EXPECT_EQ(mainBox->toolTip(), "");
    EXPECT_EQ(later->findChild<QLineEdit*>("Box")->toolTip(), "prompt tip");
    Common::RestoreTooltips();
    EXPECT_EQ(mainBox->toolTip(), "main tip");
    Q_UNUSED(configBox);
}

// A panel that joins a covered window while the explanations are off shows
// none; a separate window inside the panel (a dialog made on it) is not
// covered and keeps its own.
TEST_F(WindowPlacement, AControlJoiningACoveredWindowHidesItsTooltipButNotADialogsInsideIt) {
    QWidget main;
    main.setObjectName("TarvelMain");
    ASSERT_TRUE(Common::InitializeTooltips());
    Common::HideTooltips();

    // Built complete, tooltips included, while it has no parent. Only setParent brings it into the
    // covered window, so it is the joining that has to hide the tip. From then on main owns the
    // panel and deletes it.
    auto* panel = new QWidget;
    auto* panelBox = new QLineEdit(panel);
    panelBox->setToolTip("panel tip");
    // A QDialog is a window of its own even when it has a parent, which is what sets it apart from
    // the line edit beside it.
    auto* dialog = new QDialog(panel);
    auto* dialogBox = new QLineEdit(dialog);
    dialogBox->setToolTip("dialog tip");
    panel->setParent(&main);

    EXPECT_EQ(panelBox->toolTip(), "");
    EXPECT_EQ(dialogBox->toolTip(), "dialog tip");
    Common::RestoreTooltips();
    // The panel's text was remembered when it was hidden, although the panel joined after the
    // tooltips had been collected.
    EXPECT_EQ(panelBox->toolTip(), "panel tip");
    EXPECT_EQ(dialogBox->toolTip(), "dialog tip");
}

TEST_F(WindowPlacement, TooltipSetting) {
    auto w = window("TarvelMain", QRect(0, 0, 10, 10));
    Common::SaveTooltipSetting(false);
    EXPECT_EQ(Get("Tarvel", "General", "ShowToolTips", "?"), "False");
    EXPECT_FALSE(Common::InitializeTooltips());
    // Written straight to the store, since SaveTooltipSetting can only produce True or False. The
    // bad value is logged as error 13.
    ASSERT_TRUE(Save("Tarvel", "General", "ShowToolTips", "maybe"));
    EXPECT_FALSE(Common::InitializeTooltips()) << "an unreadable value counts as False";
    EXPECT_TRUE(log().contains("program error 13 in module Common.InitializeTooltips"));
    Common::SaveTooltipSetting(true);
    EXPECT_TRUE(Common::InitializeTooltips());
}

TEST_F(WindowPlacement, SetComboSelectsWithoutCaseAndRunsTheChangeHandling) {
    QComboBox list;
    list.addItems({"DJ", "DL", "DM"});
    list.setCurrentIndex(0);
    struct {
        int n = 0;
        int count() const { return n; }
    } changed;
    // Qt emits this signal only when the index really changes, so the second count below shows
    // that SetCombo runs the handling itself when the entry is already selected.
    QObject::connect(&list, &QComboBox::currentIndexChanged, [&] { ++changed.n; });
    EXPECT_TRUE(Common::SetCombo(&list, "dl"));
    EXPECT_EQ(list.currentIndex(), 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(Common::SetCombo(&list, "DL"));
    EXPECT_EQ(changed.count(), 2) << "selecting the selected entry runs the handling too";
    // An entry that is not in the list returns false, keeps the selection and runs no handling. A
    // null list returns false too.
    EXPECT_FALSE(Common::SetCombo(&list, "K"));
    EXPECT_EQ(list.currentIndex(), 1);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(Common::SetCombo(nullptr, "DL"));
}

TEST_F(WindowPlacement, HelpPagesOpenInTheBrowserOrThroughTheDesktop) {
    const QString page = home.programFolder() + "/Help/Index.htm";
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    // With no browser set, the page goes to the desktop as a URL. Once a browser path is set, that
    // program is started with the encoded file URL as its one argument.
    Common::InvokeHelp("Index.htm");
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].url, QUrl::fromLocalFile(page));

    Common::SetBrowserPathname("/usr/bin/web-browser");
    Common::InvokeHelp("Index.htm");
    ASSERT_EQ(launched.size(), 2u);
    EXPECT_EQ(launched[1].program, "/usr/bin/web-browser");
    EXPECT_EQ(launched[1].arguments, QStringList{QUrl::fromLocalFile(page).toString(QUrl::FullyEncoded)});

    // A page that is not there, a path out of the folder, or something
    // other than a file in a page's place: each named for what it is.
    const QString help = home.programFolder() + "/Help/";
    // Opening a FIFO for reading waits until a writer appears, so the kind of file has to be found
    // out before the page is opened.
    ASSERT_EQ(::mkfifo(QFile::encodeName(help + "Configuration.htm").constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(help + "folder.htm"));
    // The link is followed to its target, so the message speaks of a device.
    ASSERT_TRUE(QFile::link("/dev/null", help + "device.htm"));
    const struct {
        const char* page;
        QString said;
    } rows[] = {
        {"DXCC.htm", "missing help file: " + help + "DXCC.htm"},
        {"../Tarvel/Help/Index.htm", "missing help file: " + help + "../Tarvel/Help/Index.htm"},
        {"", "missing help file: " + help},
        {"Configuration.htm", "help file " + help + "Configuration.htm is a FIFO, not a file"},
        {"folder.htm", "help file " + help + "folder.htm is a folder, not a file"},
        {"device.htm", "help file " + help + "device.htm is a device, not a file"},
    };
    for (const auto& r : rows) {
        // Cleared for each row, so the comparison also proves that exactly one message appeared.
        boxes.clear();
        Common::InvokeHelp(r.page);
        EXPECT_EQ(boxes, QStringList{"Tarvel: " + r.said}) << r.page;
    }
    EXPECT_EQ(launched.size(), 2u) << "a page that cannot be shown opens nothing";
}

TEST_F(WindowPlacement, RunShellExecutePassesTheAddressAsOneArgument) {
    // Holds characters a shell would treat specially, such as ? and &. It must arrive unsplit as a
    // single list element.
    const QString address = "https://maps.example/?q=41.5,-74.0&z=5";
    EXPECT_TRUE(Common::RunShellExecute("Open", "/opt/browser", address, "", 1));
    EXPECT_TRUE(Common::RunShellExecute("Open", address, "", "", 1));
    // Only the verb and a target are given here. A local path becomes a file URL, while the web
    // address above is passed on as it is.
    EXPECT_TRUE(Common::RunShellExecute("Open", home.programFolder() + "/ErrorLog.txt"));
    ASSERT_EQ(launched.size(), 3u);
    EXPECT_EQ(launched[0].program, "/opt/browser");
    EXPECT_EQ(launched[0].arguments, QStringList{address});
    EXPECT_EQ(launched[1].url, QUrl(address));
    EXPECT_EQ(launched[2].url, QUrl::fromLocalFile(home.programFolder() + "/ErrorLog.txt"));
}

TEST_F(WindowPlacement, TopMostKeepsPlaceAndVisibility) {
    auto w = window("QTHPrompt", QRect(50, 60, 200, 100));
    w->show();
    // Changing the flags of a Qt window hides it, so visibility and place have to be brought back
    // afterwards.
    Common::MakeTopMostZOrder(w.get());
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->geometry(), QRect(50, 60, 200, 100));
}
