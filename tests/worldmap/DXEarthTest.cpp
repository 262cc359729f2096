// The world-map window: its controls, the map choice, the mirrored plot
// controls, the click timer and the hover tooltip.
#include "WorldMapFixture.h"

#include "core/Angles.h"
#include "worldmap/EarthMapPicture.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

using namespace TarvelModule;

namespace {

// Lets each test decide which map files exist in the temporary home, so that a missing file can be
// a case of its own.
class DXEarthTest : public WorldMapTest {
protected:
    // Each name gets the same small green picture. Call it before DXEarth::Load() where messages
    // are counted, since a chosen map without its file adds one. The plain green also lets a test
    // tell a file that was replaced by red from a single pixel.
    void writeMaps(std::initializer_list<const char*> names) {
        QDir().mkpath(home_->programFolder() + QStringLiteral("/Maps"));
        for (const char* n : names) {
            QImage img(60, 30, QImage::Format_RGB32);
            img.fill(Qt::green);
            ASSERT_TRUE(img.save(home_->programFolder() + QStringLiteral("/Maps/") + QLatin1String(n), "BMP"));
        }
    }
};

TEST_F(DXEarthTest, ControlsCarryTheirNamesAndTexts) {
    DXEarth* m = DXEarth::Load();
    struct Row {
        const char* name;
        const char* text;
    };
    // The controls are looked up by object name, with the index of a control group in parentheses,
    // so the names are as much under test as the texts. QAbstractButton covers check boxes, option
    // buttons and push buttons alike.
    const Row buttons[] = {
        {"MapSelect(0)", "Countries"}, {"MapSelect(1)", "Continents"}, {"MapSelect(2)", "CQ zones"},
        {"MapSelect(3)", "ITU zones"}, {"MapSelect(4)", "ITU Regions"}, {"MapSelect(5)", "Maiden Fields"},
        {"AuroraEnabledCheck", "Auroral zones"}, {"ConfigCmd", "Config"}, {"PlotKind(0)", "Spots"},
        {"QSOsCheck", "QSOs"}, {"PlotKind(1)", "QSOs"}, {"PlotKind(2)", "DXCC Entities"},
        {"ProgressFilter(1)", "Unworked"}, {"ProgressFilter(4)", "Verified"},
    };
    for (const Row& r : buttons) {
        auto* b = m->findChild<QAbstractButton*>(QString::fromLatin1(r.name));
        ASSERT_NE(b, nullptr) << r.name;
        EXPECT_EQ(b->text(), QString::fromLatin1(r.text)) << r.name;
    }
    for (const char* name : {"EarthMap", "Terminator", "MapFrame", "PlotFrame", "Label1(0)", "LogLabel(1)", "Frame1",
                             "Shape1(0)", "Shape1(1)"})
        EXPECT_NE(m->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    // In milliseconds: the time a single click is held back in case a second one follows. The
    // click test below calls the timer's handler directly and so does not depend on this value.
    EXPECT_EQ(m->findChild<QTimer*>(QStringLiteral("PaintTimer"))->interval(), 250);
    EXPECT_EQ(m->windowTitle(), QStringLiteral("Tarvel World Map"));
}

TEST_F(DXEarthTest, StoredMapKindOutOfRangeGivesCountries) {
    writeMaps({"world.bmp"});
    // The options run from 0 to 5, so 7 lies above the range, -3 below it, and x is no number at
    // all. Each must come out as 0.
    for (const char* stored : {"7", "-3", "x"}) {
        Platform::SettingsStore::Save(QStringLiteral("Tarvel"), QStringLiteral("Map"), QStringLiteral("CurrentMap"),
                                      QString::fromLatin1(stored));
        DXEarth* m = DXEarth::Load();
        EXPECT_TRUE(m->MapSelect[0]->isChecked()) << stored;
        EXPECT_EQ(m->CurrentMap, 0) << stored;
        // The window has to go before the next round, so that the next Load() starts from the
        // newly stored value. The check after it shows that the bad value was also replaced in the
        // store.
        DXEarth::Unload();
        EXPECT_EQ(Platform::SettingsStore::Get(QStringLiteral("Tarvel"), QStringLiteral("Map"),
                                               QStringLiteral("CurrentMap"), QString()),
                  QStringLiteral("0"));
    }
}

TEST_F(DXEarthTest, AMissingBitmapKeepsTheOldMapAndSaysSoEachTime) {
    // Kinds 0 and 2 have their files, kind 3 has none. The message count below therefore rises
    // only when kind 3 is asked for.
    writeMaps({"world.bmp", "cqzones.bmp"});
    DXEarth* m = DXEarth::Load();
    ASSERT_EQ(m->CurrentMap, 0);
    m->MapSelect[2]->setChecked(true);
    EXPECT_EQ(m->CurrentMap, 2);
    EXPECT_TRUE(messages.isEmpty());
    m->MapSelect[3]->setChecked(true);
    EXPECT_EQ(m->CurrentMap, 2);
    // The mark and the map on show may differ: option 3 stays marked while CurrentMap remains 2.
    EXPECT_TRUE(m->MapSelect[3]->isChecked());
    ASSERT_EQ(messages.size(), 1);
    // Only the two ends are compared, because the path between them lies in a temporary directory
    // whose name changes from run to run.
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Map ")));
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral("ituzones.bmp is missing")));
    // Going back to 2 adds no message, as its file is there. The second choice of 3 fails again
    // and brings the count from 1 to 2, so a failure is not remembered and hushed.
    m->MapSelect[2]->setChecked(true);
    m->MapSelect[3]->setChecked(true);
    EXPECT_EQ(messages.size(), 2);
    // A click on the option marked already asks for its map again.
    m->MapSelect[3]->click();
    EXPECT_EQ(messages.size(), 3);
    EXPECT_EQ(m->CurrentMap, 2);
    EXPECT_TRUE(m->MapSelect[3]->isChecked());
    // A click that moves the mark is one choice, one message.
    m->MapSelect[2]->click();
    EXPECT_EQ(m->CurrentMap, 2);
    m->MapSelect[2]->click();  // the map on show: nothing
    m->MapSelect[3]->click();
    // Of the three clicks since the count stood at 3, the two on option 2 add nothing and the one
    // on option 3 adds exactly one. A click that moves the mark both toggles and clicks the
    // option; if each reported by itself, the count would be 5.
    EXPECT_EQ(messages.size(), 4);
    // There, but empty: said so, not said to be missing.
    QFile empty(home_->programFolder() + QStringLiteral("/Maps/ituzones.bmp"));
    // Opening for writing creates the file with length 0, which is all this case needs.
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    m->MapSelect[3]->click();
    ASSERT_EQ(messages.size(), 5);
    EXPECT_EQ(messages[4], QStringLiteral("Map ") + empty.fileName() + QStringLiteral(" is empty"));
    EXPECT_EQ(m->CurrentMap, 2);
}

TEST_F(DXEarthTest, AMapChosenAgainIsReadAgainWhenItsFileChanged) {
    writeMaps({"world.bmp", "cqzones.bmp"});
    DXEarth* m = DXEarth::Load();
    m->MapSelect[2]->setChecked(true);
    // Asking for the base map here makes the window read the green file. Without this read, the
    // red one below would be the first picture loaded and the test would not show that an old one
    // is replaced.
    ASSERT_EQ(m->EarthMap->renderer().baseMap().pixelColor(0, 0), QColor(Qt::green));
    // Another bitmap of another size under the same name.
    QImage red(80, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(home_->programFolder() + QStringLiteral("/Maps/cqzones.bmp"), "BMP"));
    // Another option has to be marked in between, because setChecked(true) on the option marked
    // already changes nothing and would not choose the map again.
    m->MapSelect[0]->setChecked(true);
    m->MapSelect[2]->setChecked(true);
    EXPECT_EQ(m->EarthMap->renderer().baseMap().pixelColor(0, 0), QColor(Qt::red));
    // And one that went missing is said to be missing, not shown from before.
    QFile::remove(home_->programFolder() + QStringLiteral("/Maps/world.bmp"));
    m->MapSelect[0]->setChecked(true);
    // The first message of this test: the earlier choices of both kinds found their files.
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(DXEarthTest, AChosenMapIsReadWhenFirstDrawnNotWhenChosen) {
    writeMaps({"world.bmp", "cqzones.bmp"});
    DXEarth* m = DXEarth::Load();
    m->MapSelect[2]->setChecked(true);
    EXPECT_EQ(m->CurrentMap, 2);
    // Changed after the choice and before any drawing: the drawing shows the file as it is then.
    QImage red(80, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(home_->programFolder() + QStringLiteral("/Maps/cqzones.bmp"), "BMP"));
    // This is the first request for the picture since the choice, so it stands for the first
    // drawing. Green here would mean that the file had been read as soon as the option was marked.
    EXPECT_EQ(m->EarthMap->renderer().baseMap().pixelColor(0, 0), QColor(Qt::red));
}

TEST_F(DXEarthTest, IncludeAntarcticaPicksTheContinentMap) {
    // The world picture is needed too: the window starts on kind 0, and its absence could add a
    // message of its own.
    writeMaps({"world.bmp", "continents7.bmp", "continents6.bmp"});
    config()->IncludeAntarcticaCheckbox->setChecked(true);
    // The name follows the check box at once, with no map window loaded by this test yet.
    EXPECT_EQ(DXEarth::MapFileName(1), QStringLiteral("continents7.bmp"));
    config()->IncludeAntarcticaCheckbox->setChecked(false);
    EXPECT_EQ(DXEarth::MapFileName(1), QStringLiteral("continents6.bmp"));
    DXEarth* m = DXEarth::Load();
    m->MapSelect[1]->setChecked(true);
    EXPECT_EQ(m->CurrentMap, 1);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(DXEarthTest, PlotKindChosenInTheConfigurationIsMirroredOnce) {
    DXEarth* m = shownMap();
    TarvelConfig* c = config();
    int paints = 0;
    Paint().sceneChanged = [&] { ++paints; };
    const int before = Paint().completedPaints;
    // This test opens no log, so the option for logged QSOs is enabled by hand.
    c->PlotKind[1]->setEnabled(true);
    c->PlotKind[1]->setChecked(true);
    EXPECT_TRUE(m->PlotKind[1]->isChecked());
    EXPECT_FALSE(c->BandFilterFrame->isEnabled());
    EXPECT_FALSE(c->ModeFilterFrame->isEnabled());
    EXPECT_FALSE(c->OriginFilterFrame->isEnabled());
    // The choice changes an option in both windows but may cost only one painting. If the mirrored
    // option painted as well, the difference would be 2.
    EXPECT_EQ(Paint().completedPaints - before, 1);
    // Both flags must be down again once the choice is through; the steps below then check that
    // mirroring still works from either window.
    EXPECT_FALSE(c->InhibitPlotControlPropagation);
    EXPECT_FALSE(m->InhibitPlotControlPropagation);

    m->PlotKind[2]->setChecked(true);  // and back the other way
    EXPECT_TRUE(c->PlotKind[2]->isChecked());
    EXPECT_TRUE(c->BandFilterFrame->isEnabled());
    EXPECT_TRUE(c->ModeFilterFrame->isEnabled());
    EXPECT_TRUE(c->OriginFilterFrame->isEnabled());
    // Kind 1 is chosen again to switch the filters off. Coming straight from kind 2 they would be
    // enabled already, and the check for spots would pass without spots doing anything.
    c->PlotKind[1]->setChecked(true);
    EXPECT_FALSE(c->ModeFilterFrame->isEnabled());
    m->PlotKind[0]->setChecked(true);  // spots enable the filters again
    EXPECT_TRUE(c->PlotKind[0]->isChecked());
    EXPECT_TRUE(c->BandFilterFrame->isEnabled());
    EXPECT_TRUE(c->ModeFilterFrame->isEnabled());
}

TEST_F(DXEarthTest, QSOsAndProgressChecksMirrorAndSave) {
    DXEarth* m = shownMap();
    TarvelConfig* c = config();
    // The change starts in the map window here and in the configuration further down. Both ways
    // must reach the other box and the store, which holds 0 or 1 for this setting, not True or
    // False.
    m->QSOsCheck->setChecked(false);
    EXPECT_FALSE(c->QSOsCheck->isChecked());
    EXPECT_EQ(Platform::SettingsStore::Get(QStringLiteral("Tarvel"), QStringLiteral("Plot"), QStringLiteral("QSOs"),
                                           QString()),
              QStringLiteral("0"));
    c->QSOsCheck->setChecked(true);
    EXPECT_TRUE(m->QSOsCheck->isChecked());
    EXPECT_EQ(Platform::SettingsStore::Get(QStringLiteral("Tarvel"), QStringLiteral("Plot"), QStringLiteral("QSOs"),
                                           QString()),
              QStringLiteral("1"));
    for (int n = 1; n <= 4; ++n) {
        // The starting state is read, not assumed, since setChecked to the state a box already has
        // sends no signal. The map window flips the box and the configuration flips it back, so
        // each direction is tried with a real change and the box ends as it began.
        const bool was = m->ProgressFilter[std::size_t(n)]->isChecked();
        m->ProgressFilter[std::size_t(n)]->setChecked(!was);
        EXPECT_EQ(c->ProgressFilter[std::size_t(n)]->isChecked(), !was) << n;
        c->ProgressFilter[std::size_t(n)]->setChecked(was);
        EXPECT_EQ(m->ProgressFilter[std::size_t(n)]->isChecked(), was) << n;
    }
}

TEST_F(DXEarthTest, InitPlotWithoutALogSelectsSpotsAndLoadsTheAwardBoxes) {
    // Stored before the award boxes are loaded. Only box 3 gets a value from this test; box 1 is
    // left alone and is expected to come out checked.
    Platform::SettingsStore::Save(QStringLiteral("Tarvel"), QStringLiteral("Configuration"),
                                  QStringLiteral("ProgressFilter3"), QStringLiteral("0"));
    DXEarth* m = DXEarth::Load();
    // Moved off spots first, so that InitPlot() has a choice to change back.
    m->PlotKind[2]->setChecked(true);
    InitPlot();
    EXPECT_TRUE(m->PlotKind[0]->isChecked());
    EXPECT_TRUE(m->ProgressFilter[1]->isChecked());
    EXPECT_FALSE(m->ProgressFilter[3]->isChecked());
    EXPECT_FALSE(m->ProgressFilter[3]->isEnabled());
}

TEST_F(DXEarthTest, SingleClickWaitsDoubleClickActivatesInstead) {
    DXEarth* m = shownMap();
    QStringList calls;
    WorldMap::Links& l = WorldMap::GetLinks();
    WorldMap::ForTests& t = WorldMap::TestSeams();
    // The actions behind a click are replaced by recorders that write to one list, so the checks
    // cover the order of the calls as well as which ones were made.
    t.selectMouseLocation = [&](bool) { calls << QStringLiteral("select"); };
    l.doRotate = [&](bool sp) { calls << (sp ? QStringLiteral("rotate sp") : QStringLiteral("rotate lp")); };
    l.requestPrediction = [&] { calls << QStringLiteral("predict"); };
    t.activateSpot = [&](const MapCoord& c, int shift) {
        calls << QStringLiteral("activate %1,%2 shift %3").arg(c.Xoffset).arg(c.Yoffset).arg(shift);
    };

    struct Row {
        int shift;
        QStringList expected;
    };
    // The key bits are 1 for Shift, 2 for Ctrl and 4 for Alt. Every single click selects first;
    // one key alone adds one action. The sum 3 matches none of the single keys, so it adds
    // nothing.
    const Row rows[] = {
        {0, {QStringLiteral("select")}},
        {2, {QStringLiteral("select"), QStringLiteral("rotate sp")}},
        {4, {QStringLiteral("select"), QStringLiteral("rotate lp")}},
        {1, {QStringLiteral("select"), QStringLiteral("predict")}},
        {3, {QStringLiteral("select")}},  // Ctrl+Shift: designation only
    };
    for (const Row& r : rows) {
        calls.clear();
        // The press has to come before the click: EarthMap_Click() takes no arguments, so the
        // place and the keys can only come from the press.
        m->EarthMap_MouseDown(r.shift, 12000, 3000);
        m->EarthMap_Click();
        EXPECT_TRUE(m->PaintTimer->isActive());
        EXPECT_TRUE(calls.isEmpty());
        // Called directly instead of waiting. No events are served in this loop, so the real timer
        // cannot fire in between and add a second set of calls.
        m->PaintTimer_Timer();
        EXPECT_FALSE(m->PaintTimer->isActive());
        EXPECT_EQ(calls, r.expected) << r.shift;
    }

    calls.clear();
    // The place is passed on in whole units from the middle of the picture, which is 21600 by
    // 10800 units: 12000.4 - 10800 = 1200.4 gives 1200, and 3000.6 - 5400 = -2399.4 gives -2399.
    m->EarthMap_MouseDown(2, 12000.4, 3000.6);
    m->EarthMap_Click();
    // The second click comes while the timer is still running. It must stop the timer, or the held
    // click would still select afterwards; the list below holds the activation alone.
    m->EarthMap_DblClick();
    EXPECT_FALSE(m->PaintTimer->isActive());
    EXPECT_EQ(calls, QStringList{QStringLiteral("activate 1200,-2399 shift 2")});
}

TEST_F(DXEarthTest, HoverTooltipDescribesTheNearestSpot) {
    DXEarth* m = shownMap();
    config()->SpotCountryCheck->setChecked(true);
    SpotValues v = spot(QStringLiteral("JA1XYZ"), QStringLiteral("2024-06-21 11:58"));
    v.LocationName = QStringLiteral("Japan");
    // With a QSX frequency given, the text carries the split even when it is nothing, as the "down
    // 0" expected below.
    v.QSXFrequency = QStringLiteral("14025.0");
    v.Grid = QStringLiteral("PM95");
    AddSpot(at(35.5, 139.5), v);
    // The first spot added is found in slot 1.
    const QPointF p = PicturePoint(SpotTable().slots[1].DXCoord);
    // A little beside the spot, 100 of the picture's 21600 units across, to show that the pointer
    // need not be exactly on it.
    m->EarthMap_MouseMove(p.x() + 100, p.y());
    // Taken from the table, so that this test checks the text and not the calculation of the
    // bearing.
    const QString sp = QString::number(SpotTable().slots[1].ShortPathBearing);
    EXPECT_EQ(m->EarthMap->toolTip(),
              QStringLiteral("JA1XYZ   Japan   14025.0 down 0   CW   1158Z   PM95   SP: ") + sp);
    // Near the upper left corner, far from the only spot: the old text must be cleared, not left
    // standing.
    m->EarthMap_MouseMove(100, 100);
    EXPECT_EQ(m->EarthMap->toolTip(), QString());

    // With logged QSOs chosen and no log open the text stays as it was.
    m->EarthMap->setToolTip(QStringLiteral("kept"));
    m->PlotKind[1]->setEnabled(true);
    m->PlotKind[1]->setChecked(true);
    m->EarthMap_MouseMove(p.x(), p.y());
    EXPECT_EQ(m->EarthMap->toolTip(), QStringLiteral("kept"));
}

TEST_F(DXEarthTest, ClosingTheWindowIsRememberedAndTheMapChoiceSaved) {
    DXEarth* m = shownMap();
    // Closing alone must store the state, before any shutdown call; the flag in memory has to
    // agree with it.
    m->close();
    EXPECT_EQ(Platform::SettingsStore::Get(QStringLiteral("Tarvel"), QStringLiteral("Configuration"),
                                           QStringLiteral("EarthMapVisibility"), QString()),
              QStringLiteral("False"));
    EXPECT_FALSE(EarthMap().EarthMapVisibility);
    // Stores the opposite choice first, so that the check after the shutdown proves it was
    // overwritten and not merely absent.
    Platform::SettingsStore::Save(QStringLiteral("Tarvel"), QStringLiteral("Configuration"),
                                  QStringLiteral("WorldMapDXAtlas"), QStringLiteral("true"));
    TerminateWorldMaps();
    // Without the outside map only the built-in one can be in use: it is
    // stored as the choice, over a stored choice of the outside map.
    EXPECT_EQ(Platform::SettingsStore::Get(QStringLiteral("Tarvel"), QStringLiteral("Configuration"),
                                           QStringLiteral("WorldMapDXAtlas"), QString()),
              QStringLiteral("False"));
    EXPECT_EQ(Platform::SettingsStore::Get(QStringLiteral("Tarvel"), QStringLiteral("Configuration"),
                                           QStringLiteral("WorldMapNative"), QString()),
              QStringLiteral("True"));
}

TEST_F(DXEarthTest, StartUpChoiceShowsTheMapOnlyWhenItWasShown) {
    for (bool wasShown : {true, false}) {
        // The first round leaves a visible window behind. It has to go before the second, which
        // expects a hidden one.
        DXEarth::Unload();
        Platform::SettingsStore::Save(QStringLiteral("Tarvel"), QStringLiteral("Configuration"),
                                      QStringLiteral("EarthMapVisibility"), wasShown ? QStringLiteral("True")
                                                                                     : QStringLiteral("False"));
        // The order matters to what is tested: the setting is stored, taken over here, then the
        // window is loaded, and only after InitializeWorldMaps() is its visibility checked.
        InitializeEarthMapVisibility();
        DXEarth::Load();
        InitializeWorldMaps();
        EXPECT_EQ(DXEarth::Load()->isVisible(), wasShown);
        EXPECT_TRUE(config()->WorldMapNativeButton->isChecked());
        // Enabled, so that choosing it can say why there is no outside map.
        EXPECT_TRUE(config()->WorldMapDXAtlasButton->isEnabled());
    }
}

TEST_F(DXEarthTest, PictureUnitsAndModifierKeys) {
    DXEarth* m = DXEarth::Load();
    // Half the width and the full height both give 10800, so the whole picture measures 21600 by
    // 10800 units whatever size the widget has.
    const QPointF u = m->EarthMap->toMapUnits(QPointF(m->EarthMap->width() / 2.0, m->EarthMap->height()));
    EXPECT_DOUBLE_EQ(u.x(), 10800);
    EXPECT_DOUBLE_EQ(u.y(), 10800);
    // A press on the map keeps the keys held with it, as 1 Shift, 2 Ctrl, 4 Alt.
    struct Row {
        // Keys held together add up: Ctrl and Shift give 2 + 1 = 3, all three give 1 + 2 + 4 = 7.
        // The Meta key has no bit and leaves 0.
        Qt::KeyboardModifiers keys;
        int16_t shift;
    } rows[] = {{Qt::NoModifier, 0},
                {Qt::ShiftModifier, 1},
                {Qt::ControlModifier, 2},
                {Qt::AltModifier, 4},
                {Qt::ControlModifier | Qt::ShiftModifier, 3},
                {Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, 7},
                {Qt::MetaModifier, 0}};
    const QPointF at(m->EarthMap->width() / 2.0, m->EarthMap->height() / 2.0);
    for (const Row& r : rows) {
        // A real Qt event is sent here, unlike in the click test, which passes the number to the
        // handler itself. That way the translation from Qt's modifiers to these bits is tested
        // too.
        QMouseEvent press(QEvent::MouseButtonPress, at, m->EarthMap->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          r.keys);
        QApplication::sendEvent(m->EarthMap, &press);
        EXPECT_EQ(m->MouseShift, r.shift) << int(r.keys);
    }
}

}  // namespace
