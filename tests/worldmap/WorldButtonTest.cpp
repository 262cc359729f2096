// Where the world-map window first opens, and what the main window's "World"
// and "Clear" buttons reach in the world map.
#include "RecordingAtlas.h"
#include "WorldMapFixture.h"
#include "mainwindow/MainHooks.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QWidget>

using namespace TarvelModule;

// Checks where the built-in map window opens and what the main window's hooks do to the map and
// the spot table. A plain widget stands in for the main window and is handed to the map through a
// test seam. The tests then load the map or call the hooks, and look at the window's place, its
// visibility, the calls recorded by an outside map, or the table's indexes. Stored settings and
// the choice of map must be in place before the window is opened.
inline void PrintTo(const QPoint& p, std::ostream* os) { *os << "(" << p.x() << ", " << p.y() << ")"; }

namespace {

class WorldButtonTest : public WorldMapTest {
protected:
    // The base class resets and wires the world map first; the main window is then supplied on top
    // of that.
    void SetUp() override {
        WorldMapTest::SetUp();
        main_ = std::make_unique<QWidget>();
        main_->setGeometry(40, 30, 500, 300);
        WorldMap::TestSeams().mainWindow = [this]() -> QWidget* { return main_.get(); };
    }
    void TearDown() override {
        // The map goes first, while the main window it positions itself against still exists.
        DXEarth::Unload();
        main_.reset();
        WorldMapTest::TearDown();
    }
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: a frame from 30 with
    // height 300 ends at 329, and the map starts at 330.
    QPoint belowMain() const { return {main_->frameGeometry().left(), main_->frameGeometry().bottom() + 1}; }
    static void settle() {
        // Several passes, since handling one event may post another.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    static void chooseNoMap() {
        for (QRadioButton* b : {config()->WorldMapNativeButton, config()->WorldMapDXAtlasButton}) {
            // Qt does not let the checked button of an exclusive group be unchecked, so both the
            // group's and the button's own exclusivity are turned off first. They stay off, and a
            // caller may then tick one button.
            if (b->group()) b->group()->setExclusive(false);
            b->setAutoExclusive(false);
            b->setChecked(false);
        }
    }

    std::unique_ptr<QWidget> main_;
};

TEST_F(WorldButtonTest, FirstRunOpensJustBelowTheMainWindowAndFollowsItUntilMoved) {
    DXEarth* map = DXEarth::Load();
    EXPECT_EQ(map->pos(), belowMain());

    // The main window takes its final size and is shown after the map loads.
    main_->resize(500, 420);
    main_->show();
    settle();
    EXPECT_EQ(map->pos(), belowMain());

    // Moved by the operator, it stays where it was put.
    map->move(700, 50);
    // The main window changes size again, which would pull the map along if it were still
    // following.
    main_->resize(500, 360);
    settle();
    EXPECT_EQ(map->pos(), QPoint(700, 50));
}

TEST_F(WorldButtonTest, StoredPlaceIsKept) {
    const QString app = QStringLiteral("Tarvel"), windows = QStringLiteral("Windows");
    // The stored values are 15 to the pixel: 1500 and 1200 give the point (100, 80). They are
    // saved before Load, which reads them.
    Platform::SettingsStore::Save(app, windows, QStringLiteral("DXEarthLeft"), QStringLiteral("1500"));
    Platform::SettingsStore::Save(app, windows, QStringLiteral("DXEarthTop"), QStringLiteral("1200"));
    DXEarth* map = DXEarth::Load();
    EXPECT_EQ(map->geometry().topLeft(), QPoint(100, 80));
    main_->resize(500, 420);
    main_->show();
    settle();
    EXPECT_EQ(map->geometry().topLeft(), QPoint(100, 80));
}

TEST_F(WorldButtonTest, WorldOpensTheChosenMap) {
    struct Case {
        const char* name;
        bool outerInstalled;
        int chosen;  // 0 built-in, 1 outside, -1 neither
        bool builtInShown;
        const char* outerLog;
    };
    // With no outside map the built-in one opens even when nothing is chosen. With one installed,
    // an empty choice opens neither.
    const Case cases[] = {
        {"no outside map", false, 0, true, ""},
        {"no outside map, nothing chosen", false, -1, true, ""},
        {"outside map chosen", true, 1, false, "Visible=1"},
        {"built-in chosen", true, 0, true, ""},
        {"neither chosen", true, -1, false, ""},
    };
    const auto hooks = MainWindow::GetHooks();
    ASSERT_TRUE(hooks.showWorldMap.Filled());
    AtlasRecord outer;  // outlives the module's objects
    for (const Case& t : cases) {
        outer.visible = false;
        // The factory is set before Initialize, so that each case starts the module with its own
        // outside map or none.
        DXAtlasModule::SetObjectFactory(t.outerInstalled ? outer.factory() : Atlas::Factory{});
        DXAtlasModule::Initialize();
        chooseNoMap();
        if (t.chosen == 0) config()->WorldMapNativeButton->setChecked(true);
        if (t.chosen == 1) config()->WorldMapDXAtlasButton->setChecked(true);
        // Closes the window left by the case before, which would otherwise count as shown.
        DXEarth::Unload();
        // Cleared after the set-up, so the log holds only what the hook itself causes.
        outer.calls.clear();
        hooks.showWorldMap();
        EXPECT_EQ(DXEarth::Find() && DXEarth::Find()->isVisible(), t.builtInShown) << t.name;
        const QStringList shown = outer.calls.filter(QRegularExpression(QStringLiteral("^(Visible=|BringToFront)")));
        EXPECT_EQ(shown.join(QLatin1Char(',')), QLatin1String(t.outerLog)) << t.name;
        if (t.builtInShown) {
            EXPECT_TRUE(EarthMap().EarthMapVisibility) << t.name;
        }
    }
    // Drops the factory while the record it was made from is still alive.
    DXAtlasModule::SetObjectFactory(nullptr);
}

TEST_F(WorldButtonTest, ClearEmptiesTheSpotTable) {
    shownMap();
    config()->SpotLifetime->setText(QStringLiteral("1"));
    AddSpot(at(52, 13), spot(QStringLiteral("DL1ABC")));
    // Without a stored spot the -1 checked after the clear would prove nothing.
    ASSERT_NE(SpotTable().First, -1);
    ASSERT_TRUE(MainWindow::GetHooks().clearSpotTable.Filled());
    MainWindow::GetHooks().clearSpotTable();
    EXPECT_EQ(SpotTable().First, -1);
    EXPECT_EQ(SpotTable().Last, -1);
}

TEST_F(WorldButtonTest, ReopenedWindowKeepsTheLogOptionsDisabledWithoutALog) {
    InitializeWorldMaps();
    ASSERT_FALSE(DXEarth::Load()->PlotKind[2]->isEnabled());
    DXEarth::Load()->close();  // the operator's close unloads the window
    QCoreApplication::processEvents();
    ASSERT_EQ(DXEarth::Find(), nullptr);
    // The hook has to build a new window here, and the options disabled at initialization must be
    // disabled on it again.
    MainWindow::GetHooks().showWorldMap();
    DXEarth* map = DXEarth::Load();
    ASSERT_TRUE(map->isVisible());
    EXPECT_FALSE(map->PlotKind[1]->isEnabled());
    EXPECT_FALSE(map->PlotKind[2]->isEnabled());
    EXPECT_TRUE(map->PlotKind[0]->isChecked());
}

}  // namespace
