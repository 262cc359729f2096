// The bridge to the outside map, driven against a recording automation
// object: the calls each use of it makes, in order; the batch slots; the
// popup's place; clicks and pointer moves with each modifier; the
// grid-square files; and what the operator sees without one.
#include "AwardProgressFixture.h"
#include "FaultSweep.h"
#include "RecordingAtlas.h"

#include "core/Angles.h"
#include "messaging/DDEServerModule.h"
#include "platform/Locale.h"
#include "settings/ColorSwatch.h"
#include "settings/RotorTabSeams.h"
#include "worldmap/DXAtlasForm.h"
#include "worldmap/DXAtlasGrid.h"
#include "worldmap/PlotPeers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QThread>
#include <QTimer>
#include <sys/stat.h>

using namespace TarvelModule;

namespace {

// The writes of a batch with no points: the whole arrays, in one bracket.
const QStringList kBatch = {"map.BeginUpdate", "layer2.Data(16384 points)", "layer3.Data(16384 labels)",
                            "map.EndUpdate"};

// Each test starts with the station at 51.5, -0.1, the outside map chosen and shown, and an empty
// call list, so that outer holds only what the test itself causes. The module keeps a factory that
// refers to outer, which is why the factory must be withdrawn before this object is destroyed.
class OuterMapBridgeTest : public AwardProgressTest {
protected:
    void SetUp() override {
        AwardProgressTest::SetUp();
        // The factory goes in before InitializeWorldMaps, so that the start finds an outside map
        // it can create.
        DXAtlasModule::SetObjectFactory(outer.factory());
        Geodesy().QTHPosition = at(51.5, -0.1);
        Geodesy().QTHCoord = GetCoordinates(Geodesy().QTHPosition);
        DXEarth::Load();
        InitializeWorldMaps();
        config()->WorldMapDXAtlasButton->setChecked(true);  // the outside map is chosen and shown
        // Cleared last: choosing the map above makes calls of its own, which would otherwise stand
        // at the front of the first expectation.
        outer.calls.clear();
    }
    // The key reader, plot peers, rotor seam and object factory outlive a test. Some tests put in
    // lambdas that hold references to their local variables, so each is taken out here before
    // another test could call it.
    void TearDown() override {
        DXAtlasForm::SetKeyStateReader({});
        WorldMap::GetPlotPeers() = WorldMap::PlotPeers{};
        RotorTab::GetSeams().setAntPath = nullptr;
        DXAtlasModule::SetObjectFactory(nullptr);  // before the record goes
        AwardProgressTest::TearDown();
    }
    // A second start on a fresh record.
    void restart() {
        // The layer count goes back to 0 so that the new layers are recorded as layer1 to layer4
        // again, the names the expectations use. Initialize does not show the map; a test that
        // needs it on the screen calls Show(true) itself.
        DXAtlasModule::SetObjectFactory(outer.factory());
        outer.calls.clear();
        outer.layers = 0;
        DXAtlasModule::Initialize();
    }
    // A file that cannot be opened gives "<missing>", which keeps an absent file apart from one
    // that exists and is empty; the grid-file tests depend on that difference.
    QByteArray fileText(const QString& name) {
        QFile f(home_->programFolder() + QStringLiteral("/DXAtlas/") + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static OuterMap& module() { return DXAtlasModule::Module(); }
    static MapCoord coordAt(double lat, double lon) { return GetCoordinates(at(lat, lon)); }
    AtlasRecord outer;
};

}  // namespace

// Checks the whole start, call by call, and how far it gets when one of the layers cannot be made.
TEST_F(OuterMapBridgeTest, InitializeMakesTheLayersInOrder) {
    const QString dx = QString::number(config()->DXSwatch[1]->ColorValue());
    const auto font = [](const QString& layer) {
        return QStringList{layer + ".Font.Bold=0", layer + ".Font.Name=Ariel", layer + ".Font.Size=8"};
    };
    // The order of creation fixes the layer numbers: layer1 carries the path, layer2 the spots'
    // points, layer3 their labels and layer4 the popup. A layer added in between would renumber
    // those after it.
    const QStringList upToTheLayers = {"Create", "Create", "BindEvents", "map.AddCustomLayer(2)",
                                       "map.AddCustomLayer(1)", "map.AddCustomLayer(4)", "map.AddCustomLayer(4)"};
    const QStringList colours = QStringList{"layer2.SecondColor=" + dx, "layer2.FirstColor=" + dx,
                                            "layer3.LabelFlag=1", "layer3.FirstColor=0"} +
                                font("layer3") +
                                QStringList{"layer4.LabelFlag=0", "layer4.FirstColor=0", "layer4.SecondColor=16777215"} +
                                font("layer4");
    // failOn is the recorded call that is made to fail, with an empty text for none. The failing
    // call is still recorded: the third case expects the first five entries, up to and including
    // map.AddCustomLayer(1), and nothing after them. folder tells whether the start got as far as
    // writing the Clear file.
    struct Case {
        const char* name;
        bool labels;
        const char* failOn;
        QStringList want;
        bool folder;
    } cases[] = {
        {"labels hidden", false, "", upToTheLayers + colours +
             QStringList{"layer1.Visible=1", "layer2.Visible=1", "layer3.Visible=0", "layer4.Visible=0"}, true},
        {"labels shown", true, "", upToTheLayers + colours +
             QStringList{"layer1.Visible=1", "layer2.Visible=1", "layer3.Visible=1", "layer4.Visible=0"}, true},
        {"a layer that fails ends the start there", false, "map.AddCustomLayer(1)", upToTheLayers.mid(0, 5), false},
    };
    for (const Case& c : cases) {
        config()->DXAtlasDisplayLabelsCheck->setChecked(c.labels);
        // Removed before each start, so that a Clear file found afterwards was written by this
        // start and not by an earlier one.
        QDir(home_->programFolder() + "/DXAtlas").removeRecursively();
        outer.failOn = QString::fromLatin1(c.failOn);
        restart();
        outer.failOn.clear();
        EXPECT_EQ(outer.writes(), c.want) << c.name;
        // Holds for the failing case too: the object was created before the layers, and a start
        // that breaks off later does not take it back.
        EXPECT_TRUE(DXAtlasModule::Installed()) << c.name;
        EXPECT_EQ(module().SpotCount(), 0) << c.name;
        EXPECT_EQ(fileText("Clear"), c.folder ? QByteArray("\r\n") : QByteArray("<missing>")) << c.name;
    }
    EXPECT_TRUE(errorLog().contains("DXAtlasModule.Initialize")) << errorLog().toStdString();
    EXPECT_FALSE(module().Shown()) << "nothing is drawn before the first Show(True)";
}

// A start that failed once the object was made leaves the outside map
// installed without what it had still to make; the next draw dereferenced
// the missing layers. Now each call reports its failure and returns.
TEST_F(OuterMapBridgeTest, AfterAStartThatFailedPartWayEachCallReportsInsteadOfCrashing) {
    // The name is also what the error log must contain after "DXAtlasModule.", so it has to match
    // the reporting method. EndDisplay has no direct call here: the Batch object reaches it when
    // it goes out of scope.
    struct Call {
        const char* name;
        std::function<void()> run;
    };
    const Call calls[] = {
        {"EndDisplay", [] { DXAtlasModule::Batch batch; }},
        {"SetSpot", [] { module().SetSpot(coordAt(42, -71), "K1AA", "", false); }},
        {"SetPath", [] { module().SetPath(at(51.5, -0.1), at(35.5, 139.75)); }},
        {"SetPointColor", [] { module().SetPointColor(255); }},
        {"SetLabelVisibility", [] { module().SetLabelVisibility(true); }},
        {"SetPopupVisibility", [] { module().SetPopupVisibility(true); }},
        {"SetPopupData", [] { module().SetPopupData(10, 20, " K1AA "); }},
    };
    // Each row stops the start at a different depth. Layer 1 fails, so nothing can be drawn; layer
    // 2 fails, so only SetPath has its layer; or the first colour write fails, which comes after
    // all four layers were added, so each call still works.
    struct Row {
        const char* failOn;
        QStringList working;  // the calls that still work; every other reports
    } rows[] = {
        {"map.AddCustomLayer(2)", {}},                      // no layer made
        {"map.AddCustomLayer(1)", {"SetPath"}},             // the path layer only
        {"layer2.SecondColor", {"EndDisplay", "SetSpot", "SetPath", "SetPointColor", "SetLabelVisibility",
                                "SetPopupVisibility", "SetPopupData"}},  // everything made
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.failOn);
        outer.failOn = QString::fromLatin1(r.failOn);
        restart();
        outer.failOn.clear();
        ASSERT_TRUE(DXAtlasModule::Installed());
        // Needed before the calls: a batch on a hidden map hands nothing over, so EndDisplay would
        // not touch the absent layers and would have nothing to report.
        module().Show(true);
        for (const Call& c : calls) {
            // The log only grows, so the text added by this one call is found by cutting off the
            // length it had before.
            const QString before = errorLog();
            c.run();
            const bool reported = errorLog().mid(before.size()).contains(QStringLiteral("DXAtlasModule.") + c.name);
            EXPECT_EQ(reported, !r.working.contains(QLatin1String(c.name))) << c.name;
        }
    }
}

// Runs the steps in order on one module, since what Show(true) does depends on whether the map has
// been shown before and is visible now.
TEST_F(OuterMapBridgeTest, ShowHasThreeCasesAndRepaintsAfterEach) {
    // SetUp has already shown the map; a fresh start is needed for the first step to be a first
    // showing.
    restart();
    struct Step {
        const char* name;
        bool flag;
        QStringList want;
        int paints;
    } steps[] = {
        {"first time", true, {"Visible=1"}, 1},
        {"again while visible", true, {"Visible=0", "Visible=1", "BringToFront"}, 1},
        {"hide", false, {"Visible=0"}, 0},
        {"again while hidden", true, {"Visible=1"}, 1},
    };
    for (const Step& s : steps) {
        const int before = Paint().completedPaints;
        outer.calls.clear();
        module().Show(s.flag);
        // The repaint that follows a showing writes many other properties, so only the visibility
        // and stacking calls are compared. Showing a visible map hides it first, shows it again
        // and then brings it to the front.
        const QStringList shown = outer.writes().filter(QRegularExpression("^(Visible=|BringToFront)"));
        EXPECT_EQ(shown, s.want) << s.name;
        EXPECT_EQ(Paint().completedPaints - before, s.paints) << s.name;
        if (s.paints) {
            EXPECT_TRUE(outer.writes().contains("map.HomeLatitude=51.5")) << s.name << ": the repaint";
        }
    }
    // Shutdown saves whether or not the window is visible, then drops the event object.
    for (bool visible : {true, false}) {
        module().Show(visible);
        outer.calls.clear();
        module().Finalize();
        EXPECT_EQ(outer.writes(), (QStringList{"SaveSettings()", "UnbindEvents"})) << visible;
        // Finalize has dropped the event object. Loading the form again lets the second pass, with
        // the map hidden, expect the same UnbindEvents.
        DXAtlasForm::Form_Load();
    }
}

// The cases share one running module and must stay in this order. The case without label details
// draws the QSO plotted by the case before it, and the choice of the outside map counts only
// because the built-in map was chosen just before.
TEST_F(OuterMapBridgeTest, EachUseMakesItsCallsInOrder) {
    // Gives the progress table its DL entity, which the logged QSO and the entity progress cases
    // need for their plots and for the label "DL Fed. Rep. of Germany".
    OpenProgressTable(writeLog(QStringLiteral("log.mdb"), {row("230", "DL", QString(44, QLatin1Char(' ')))}));
    const QString dx = QString::number(config()->DXSwatch[1]->ColorValue());
    // A paint writes the station's position in a bracket of its own after the batch, whether or
    // not another position is designated.
    const QStringList qth = {"map.BeginUpdate", "map.HomeLatitude=51.5", "map.HomeLongitude=-0.1", "map.EndUpdate"};
    // keep is a pattern that reduces the recorded writes to the ones of interest, for inputs that
    // also cause a full repaint. firstLabel is compared with slot 0 of the label layer; both are
    // empty where they do not apply.
    struct Case {
        const char* name;
        std::function<void()> input;
        QStringList want;
        const char* keep = "";       // only the writes that match, when given
        const char* firstLabel = "";  // the batch's first label, when given
    } cases[] = {
        {"paint with a designated position",
         [] {
             // A designated position adds its marker and the path to it. The path data holds
             // longitude before latitude, station first: -0.1,51.5 and then 139.75,35.5.
             Geodesy().CurrentLocationSelected = true;
             Geodesy().CurrentPosition = at(35.5, 139.75);
             PaintEarthMap();
         },
         kBatch + qth +
             QStringList{"map.BeginUpdate", "map.DXLatitude=35.5", "map.DXLongitude=139.75", "map.EndUpdate",
                         "map.DxVisible=1", "map.BeginUpdate", "layer1.SecondColor=16711680",
                         "layer1.FirstColor=16711680", "layer1.Data(-0.1,51.5;139.75,35.5)", "map.EndUpdate"}},
        {"paint without one",
         [] {
             // Without a designated position the marker is hidden and no path is written.
             Geodesy().CurrentLocationSelected = false;
             PaintEarthMap();
         },
         kBatch + qth + QStringList{"map.DxVisible=0"}},
        {"labels on", [this] { config()->DXAtlasDisplayLabelsCheck->setChecked(true); },
         {"map.BeginUpdate", "layer3.Visible=1", "map.EndUpdate", "map.BeginUpdate", "layer4.Visible=0",
          "map.EndUpdate", "layer4.Data(0,0,)"}},
        {"labels off", [this] { config()->DXAtlasDisplayLabelsCheck->setChecked(false); },
         {"map.BeginUpdate", "layer3.Visible=0", "map.EndUpdate", "map.BeginUpdate", "layer4.Visible=1",
          "map.EndUpdate", "layer4.Data(0,0,)"}},
        {"logged QSOs",
         [this] {
             DXEarth::Load()->PlotKind[1]->setEnabled(true);
             DXEarth::Load()->PlotKind[0]->setChecked(true);
             PlotLoggedQSO("DL1A", "JO31", "DL", "20m", "CW", "W", group);
             // Cleared after the plotting, so that the expected single batch is the one
             // DisplayLoggedQSOs makes.
             outer.calls.clear();
             DisplayLoggedQSOs(ReadPlotInputs());
         },
         kBatch, "", "DL1A 20m CW JO31"},
        {"logged QSOs without the label details",
         [this] {
             QCheckBox* details = config()->DXAtlasDisplayLabelDetailsCheck;
             const QSignalBlocker quiet(details);  // no repaint of its own
             details->setChecked(false);
             outer.calls.clear();
             DisplayLoggedQSOs(ReadPlotInputs());
             details->setChecked(true);
         },
         kBatch, "", "DL1A"},
        {"entity progress",
         [this] {
             config()->SpotCheck[5]->setChecked(true);
             DXEarth::Load()->PlotKind[2]->setEnabled(true);
             DXEarth::Load()->PlotKind[2]->setChecked(true);
             outer.calls.clear();
             DisplayProgress(group, ReadPlotInputs());
         },
         kBatch, "", "DL Fed. Rep. of Germany"},
        {"clear the squares", [] { DXAtlasModule::ClearGrid(); }, {"LoadSquares(Clear)"}},
        {"load the squares", [] { DXAtlasModule::UpdateGridProgress(); },
         {"LoadSquares(Grid.wkd)", "LoadSquares(Grid.cfm)"}},
        {"choose the built-in map", [this] { config()->WorldMapNativeButton->setChecked(true); },
         {"SaveSettings()", "Visible=0"}},
        {"choose the outside map with Update grid status",
         [this] {
             // The tick is set before the map is chosen, and it is what brings LoadSquares(Clear)
             // into the calls; the next case makes the same choice without the tick and expects no
             // squares to be loaded.
             config()->UpdateGridCheck->setChecked(true);
             config()->WorldMapDXAtlasButton->setChecked(true);
         },
         {"LoadSettings()", "Visible=1", "LoadSquares(Clear)", "layer2.SecondColor=" + dx, "layer2.FirstColor=" + dx},
         "^(LoadSettings|Visible=|LoadSquares|layer2\\.\\w+Color)"},
        {"choose the outside map without Update grid status",
         [this] {
             // The outside map is still chosen from the case before, and checking a radio button
             // that is already checked signals nothing. Going to the built-in map first makes the
             // choice a change; the calls this causes are then cleared.
             config()->WorldMapNativeButton->setChecked(true);
             config()->UpdateGridCheck->setChecked(false);
             outer.calls.clear();
             config()->WorldMapDXAtlasButton->setChecked(true);
         },
         {"LoadSettings()", "Visible=1", "layer2.SecondColor=" + dx, "layer2.FirstColor=" + dx},
         "^(LoadSettings|Visible=|LoadSquares|layer2\\.\\w+Color)"},
    };
    for (const Case& c : cases) {
        outer.calls.clear();
        outer.labels.clear();
        c.input();
        QStringList got = outer.writes();
        if (*c.keep) got = got.filter(QRegularExpression(QString::fromLatin1(c.keep)));
        EXPECT_EQ(got, c.want) << c.name;
        if (*c.firstLabel) {
            // Even for one plotted point the whole array of 16384 labels is handed over, so slot 0
            // has the label and slot 1 must be blank.
            ASSERT_EQ(outer.labels[3].size(), 16384u) << c.name;
            EXPECT_EQ(outer.labels[3][0].Text, QLatin1String(c.firstLabel)) << c.name;
            EXPECT_EQ(outer.labels[3][1], Atlas::kBlankLabel) << c.name;
        }
    }
}

// The lines a map choice traces, from the error log since `from`.
static QStringList choiceTrace(const QString& log, qsizetype from) {
    QStringList lines;
    for (const QString& line : log.mid(from).split(QLatin1Char('\n')))
        if (const qsizetype at = line.indexOf(QLatin1String(" > ")); at >= 0) {
            // Skips the three characters of " > ". The three spaces that indent a step line belong
            // to the text itself, which is why the second prefix below begins with them.
            const QString text = line.mid(at + 3);
            if (text.startsWith(QLatin1String("TarvelConfig.WorldMap")) || text.startsWith(QLatin1String("   DX Atlas")))
                lines << text;
        }
    return lines;
}

// The choice handlers trace their steps, and the outside map's settings
// load while the built-in map is still on the screen.
TEST_F(OuterMapBridgeTest, TheMapChoicesTraceTheirStepsInOrder) {
    // The step lines reach the error log only in debug mode, so it is on for the two choices and
    // off again at the end.
    Common::SetDebug(true);
    bool builtInUpAtLoad = false;
    // Looks at the built-in window at the moment LoadSettings is called. After the click is
    // finished the window is hidden in any case, so a later look could not tell which came first.
    outer.onCall = [&](const QString& line) {
        if (line == QLatin1String("LoadSettings()")) builtInUpAtLoad = DXEarth::Load()->isVisible();
    };
    // SetUp leaves the outside map chosen, so the built-in map must come first for both choices to
    // be real changes.
    struct Case {
        const char* name;
        QRadioButton* TarvelConfig::*button;
        QStringList trace;
        QStringList calls;  // the settings and visibility calls
    } cases[] = {
        {"the built-in map", &TarvelConfig::WorldMapNativeButton, {"TarvelConfig.WorldMapNativeButton_Click"},
         {"SaveSettings()", "Visible=0"}},
        {"the outside map", &TarvelConfig::WorldMapDXAtlasButton,
         {"TarvelConfig.WorldMapDXAtlasButton_Click", "   DX Atlas enabled", "   DX Atlas installed"},
         {"LoadSettings()", "Visible=1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype from = errorLog().size();
        outer.calls.clear();
        (config()->*c.button)->setChecked(true);
        EXPECT_EQ(choiceTrace(errorLog(), from), c.trace);
        EXPECT_EQ(outer.writes().filter(QRegularExpression("^(LoadSettings|SaveSettings|Visible=)")), c.calls);
    }
    EXPECT_TRUE(builtInUpAtLoad);
    EXPECT_FALSE(DXEarth::Load()->isVisible()) << "then hidden";
    // The callback refers to a local variable of this test, while the record lives on into
    // TearDown.
    outer.onCall = nullptr;
    Common::SetDebug(false);
}

// Checks how the slots are reused: a shorter batch clears what a longer one left, a full one drops
// the excess, and a hidden map takes nothing.
TEST_F(OuterMapBridgeTest, ABatchBlanksOnlyWhatThePreviousOneUsedBeyondItsCount) {
    // Spot i lies at latitude 10 + i and longitude 20 + i and is called Ci, so each slot can be
    // told from its neighbours.
    const auto batch = [this](int n) {
        module().StartDisplay();
        for (int i = 0; i < n; ++i) module().SetSpot(coordAt(10 + i, 20 + i), QStringLiteral("C%1").arg(i), "", false);
        module().EndDisplay();
    };
    batch(5);
    ASSERT_EQ(outer.points[2].size(), 16384u);
    // Points hold longitude first: spot 4 is at latitude 14, longitude 24, and is therefore {24,
    // 14}.
    EXPECT_EQ(outer.points[2][4], (Atlas::Point{24, 14}));
    batch(3);
    const std::vector<Atlas::Point>& p = outer.points[2];
    const std::vector<Atlas::Label>& l = outer.labels[3];
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p[size_t(i)], (Atlas::Point{float(20 + i), float(10 + i)})) << i;
        EXPECT_EQ(l[size_t(i)], (Atlas::Label{float(20 + i), float(10 + i), QStringLiteral("C%1").arg(i)})) << i;
    }
    // Slots 3 and 4 were filled by the batch of five and must have been blanked by the batch of
    // three. Slot 5 and the last one, 16383, were not used by either.
    for (int i : {3, 4, 5, 16383}) {
        EXPECT_EQ(p[size_t(i)], Atlas::kBlankPoint) << i;
        EXPECT_EQ(l[size_t(i)], Atlas::kBlankLabel) << i;
    }

    // A full batch takes 16384 points and ignores the next without a report.
    const QString logBefore = errorLog();
    module().StartDisplay();
    // Latitudes run from 0 to 79 and longitudes from 0 to 169, so the coordinates stay in range
    // for all 16384 spots. The last, i = 16383, has latitude 16383 % 80 = 63 and longitude 204 %
    // 170 = 34.
    for (int i = 0; i < OuterMap::kSlots; ++i) module().SetSpot(coordAt(i % 80, i / 80 % 170), "F", "", false);
    // One spot too many, at a place none of the others has. It must neither raise the count nor
    // overwrite a slot, which the search for its label confirms below.
    module().SetSpot(coordAt(-45, -100), QStringLiteral("EXTRA"), "", false);
    EXPECT_EQ(module().SpotCount(), OuterMap::kSlots);
    module().EndDisplay();
    EXPECT_EQ(outer.points[2].size(), 16384u);
    EXPECT_EQ(outer.points[2][16383], (Atlas::Point{float(16383 / 80 % 170), float(16383 % 80)}));
    EXPECT_EQ(std::count(outer.labels[3].begin(), outer.labels[3].end(), Atlas::Label{-100, -45, "EXTRA"}), 0);
    EXPECT_EQ(errorLog(), logBefore);

    // Hidden: a batch hands nothing over and leaves the count alone.
    module().Show(false);
    outer.calls.clear();
    batch(2);
    EXPECT_EQ(outer.writes(), QStringList{});
    // Still the count of the full batch: the two spots sent while the map was hidden were not
    // counted, nor was the count set back to 0.
    EXPECT_EQ(module().SpotCount(), OuterMap::kSlots);
}

// A batch opened before the outside map was first shown puts the hourglass
// on the built-in map; closed once it is shown, a failure there still takes
// the hourglass off both windows.
TEST_F(OuterMapBridgeTest, ABatchThatFailsToCloseTakesTheHourglassOff) {
    // A restarted module has not been shown yet, which is what sends the hourglass to the built-in
    // window when the batch opens.
    restart();
    DXEarth* map = DXEarth::Load();
    module().StartDisplay();
    ASSERT_EQ(map->cursor().shape(), Qt::WaitCursor);
    module().Show(true);
    // Set only after Show(true), so that the failure belongs to the EndDisplay that follows and
    // not to the showing.
    outer.failOn = QStringLiteral("layer2.Data");
    module().EndDisplay();
    outer.failOn.clear();
    EXPECT_TRUE(errorLog().contains(QStringLiteral("DXAtlasModule.EndDisplay"))) << errorLog().toStdString();
    EXPECT_NE(map->cursor().shape(), Qt::WaitCursor);
    EXPECT_NE(config()->cursor().shape(), Qt::WaitCursor);
}

// SetSpot receives both the short and the detailed text, and its last argument chooses between
// them. Each batch starts again at slot 0, so both cases look there, and the point must be the
// same for either text.
TEST_F(OuterMapBridgeTest, LabelsCarryTheDetailsOnlyWhenAsked) {
    struct Case {
        bool details;
        const char* text;
    } cases[] = {{false, "K1AA"}, {true, "K1AA 14025.0 CW"}};
    for (const Case& c : cases) {
        module().StartDisplay();
        module().SetSpot(coordAt(42, -71), "K1AA", "K1AA 14025.0 CW", c.details);
        module().EndDisplay();
        EXPECT_EQ(outer.labels[3][0], (Atlas::Label{-71, 42, QLatin1String(c.text)})) << c.details;
        EXPECT_EQ(outer.points[2][0], (Atlas::Point{-71, 42})) << c.details;
    }
}

// The popup's label is moved west by half its width when the pointer is east of the map's centre.
// The width is turned into degrees by the map's width and zoom: a text 1600 twips wide on a map
// 800 wide moves 1600 * 25 / 800 = 50 degrees at zoom 1 and 25 at zoom 2.
TEST_F(OuterMapBridgeTest, APopupRightOfTheCentreEndsAtThePointer) {
    const QString text = QStringLiteral(" K1AA 14025.0 CW ");
    const double width = DXAtlasForm::TextWidthTwips(text);
    // The text has 17 characters, so the bounds are 765 and 3060 twips, or 3 to 12 pixels a
    // character at 15 twips a pixel. They leave room for different fonts but catch a width given
    // in pixels.
    ASSERT_GT(width, text.size() * 3 * 15.0) << "Arial 8.25 pt measured in twips";
    ASSERT_LT(width, text.size() * 12 * 15.0);
    // What the recorded map reports as its own width and centre; SetPopupData works out the shift
    // from these and the zoom.
    outer.width = 800;
    outer.centerLongitude = 10;
    struct Case {
        double zoom;
        float longitude;
        double shift;
    } cases[] = {
        {1, 50, width * 25 / 800},     {2, 50, width * 25 / 800 / 2},  // east of the centre
        {1, 10, 0},                    {2, -40, 0},                    // at or west of it
    };
    for (const Case& c : cases) {
        outer.zoom = c.zoom;
        float latitude = 20, longitude = c.longitude;
        module().SetPopupData(latitude, longitude, text);
        // Unlike the spot layers with their full arrays, the popup layer is given a single label.
        ASSERT_EQ(outer.labels[4].size(), 1u);
        EXPECT_NEAR(outer.labels[4][0].Longitude, c.longitude - c.shift, 1e-3) << c.zoom << " " << c.longitude;
        EXPECT_EQ(outer.labels[4][0].Latitude, 20) << c.zoom;
        EXPECT_EQ(outer.labels[4][0].Text, text);
        EXPECT_EQ(longitude, c.longitude) << "the caller's value stays";
    }
}

// Goes from clicks to pointer moves and then to the popup itself, calling the recorded event
// handlers directly as the outside map would.
TEST_F(OuterMapBridgeTest, ClicksAndMovesWithEachModifier) {
    // A spot near the clicked point, for the activations.
    config()->SpotLifetime->setText(QStringLiteral("10"));
    DXEarth::Load()->PlotKind[0]->setChecked(true);
    config()->PlotKind[0]->setChecked(true);
    // The spot is a quarter of a degree from the clicked point in each direction: close enough to
    // be activated, yet not the same point, so a designation of the click can be told from the
    // spot's own place.
    AddSpot(at(35.75, 139.5), spot(QStringLiteral("JA1AAA")));
    PaintEarthMap();
    QStringList peers;
    // The QSL request and the antenna command both write to one list, so a case checks their order
    // as well as whether they came.
    TarvelConfig::GetHooks().requestQSLInfo = [&](const QString& call) { peers << "activated " + call; };
    RotorTab::GetSeams().setAntPath = [&](int, int path, bool) { peers << QStringLiteral("antenna path %1").arg(path); };
    int keys = 0;
    // Replaces the real keyboard. The lambda reads keys by reference, so setting that variable is
    // enough to change the modifiers for the next click.
    DXAtlasForm::SetKeyStateReader([&] { return keys; });
    QLineEdit* prefix = window->controls().Prefix;
    const Position clicked = at(35.5, 139.75);
    struct Case {
        const char* name;
        // The values add up: 3 is Ctrl and Shift, 5 Shift and Alt, 7 all three. The combinations
        // listed here act like a click without a modifier and turn no antenna.
        int keys;  // 1 Shift, 2 Ctrl, 4 Alt
        QStringList want;
    } cases[] = {
        {"none designates", 0, {"designated"}},
        {"Ctrl: short path", 2, {"activated JA1AAA", "antenna path 1"}},
        {"Alt: long path", 4, {"activated JA1AAA", "antenna path 2"}},
        {"Shift: no rotation", 1, {"activated JA1AAA"}},
        {"Ctrl and Shift designate", 3, {"designated"}},
        {"Shift and Alt designate", 5, {"designated"}},
        {"all three designate", 7, {"designated"}},
    };
    ASSERT_TRUE(outer.events.MapClicked) << "the hidden window's object carries the events";
    for (const Case& c : cases) {
        peers.clear();
        // A prefix, no selection and an empty position are set before each click, so that the
        // traces of a designation cannot be left over from the case before.
        prefix->setText(QStringLiteral("JA"));
        Geodesy().CurrentLocationSelected = false;
        Geodesy().CurrentPosition = Position{};
        keys = c.keys;
        outer.events.MapClicked(35.5f, 139.75f);
        // Designation clears the selection and puts the clicked point on show.
        const MapCoord now = GetCoordinates(Geodesy().CurrentPosition), want = GetCoordinates(clicked);
        // Designation counts only if the prefix was cleared, the selection set and the position
        // moved to the click. Positions are compared as map offsets, the unit in which the clicked
        // point is placed.
        const bool designated = prefix->text().isEmpty() && Geodesy().CurrentLocationSelected &&
                                now.Xoffset == want.Xoffset && now.Yoffset == want.Yoffset;
        // Put in front, so that a click which both designated and activated something would show
        // two entries and fail its case.
        if (designated) peers.prepend(QStringLiteral("designated"));
        EXPECT_EQ(peers, c.want) << c.name;
    }

    const auto popupWrites = [this] { return outer.writes().filter("layer4"); };
    outer.calls.clear();
    DXAtlasForm::Unload();
    // Loading the form afresh sets the remembered pointer position back to 0, 0, which the first
    // report below relies on.
    DXAtlasForm::Form_Load();
    outer.calls.clear();
    outer.events.MouseMoved(0, 0);
    EXPECT_TRUE(outer.calls.isEmpty()) << "the first report at 0, 0 equals the start and is ignored";
    outer.events.MouseMoved(10, 20);
    // A move to a new point first hides the old popup and then starts the timer. The text is
    // looked up only when the pointer has rested.
    EXPECT_EQ(popupWrites(), QStringList{"layer4.Visible=0"});
    EXPECT_TRUE(DXAtlasForm::PopupTimer()->isActive());
    outer.calls.clear();
    outer.events.MouseMoved(10, 20);
    EXPECT_TRUE(outer.calls.isEmpty()) << "the same point again";
    config()->DXAtlasDisplayLabelsCheck->setChecked(true);
    // The timer is still running from the earlier move; stopped here, it can be active below only
    // if the new move started it.
    DXAtlasForm::PopupTimer()->stop();
    outer.calls.clear();
    outer.events.MouseMoved(11, 20);
    EXPECT_TRUE(outer.calls.isEmpty()) << "labels shown: no popup";
    EXPECT_FALSE(DXAtlasForm::PopupTimer()->isActive());
    config()->DXAtlasDisplayLabelsCheck->setChecked(false);

    // The spot under the resting pointer, once the timer runs out.
    outer.calls.clear();
    // Exactly the spot's own coordinates; both numbers can be held by a float without rounding.
    outer.events.MouseMoved(35.75f, 139.5f);
    ASSERT_TRUE(DXAtlasForm::PopupTimer()->isActive());
    EXPECT_EQ(DXAtlasForm::PopupTimer()->interval(), 500);
    outer.calls.clear();
    QElapsedTimer waited;
    waited.start();
    // The timer fires only while events are processed. The loop ends with the first write to the
    // popup layer and gives up after three seconds, well beyond the 500 milliseconds the timer
    // needs.
    while (popupWrites().isEmpty() && waited.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    const QStringList shown = popupWrites();
    // The data is written before the layer is made visible, so an old text does not flash up. Only
    // the start and end of the data line are compared, because the longitude between them is
    // shifted by the text's width, which depends on the font.
    ASSERT_EQ(shown.size(), 2) << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown[0].startsWith("layer4.Data(")) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].endsWith(",35.75, JA1AAA 14025.0 CW 1200Z SP: 31 )")) << shown[0].toStdString();
    EXPECT_EQ(shown[1], "layer4.Visible=1");
}

// The hover popup's body for each plot kind, at the point of what it names.
TEST_F(OuterMapBridgeTest, EachPlotKindHasItsPopupBody) {
    OpenProgressTable(writeLog(QStringLiteral("log.mdb"), {row("230", "DL", QString(44, QLatin1Char(' ')))}));
    config()->SpotLifetime->setText(QStringLiteral("10"));
    // The popup writes the split with the decimal sign of the current locale, so the expected text
    // is put together with the same sign.
    const QString dot(Platform::Locale::Current().decimal);
    // The first point of the batch the last paint handed over.
    const auto plotted = [this] {
        // Slot 0 is enough, as the plots here put what is asked for first. The point is turned
        // back into map coordinates, which is what PopupBody looks up.
        const Atlas::Point p = outer.points[2].at(0);
        return GetCoordinates(DXAtlasModule::PositionOfDegrees(p.Latitude, p.Longitude));
    };
    // Adds a spot and returns its place. An empty qsx means no split; with 14027 against 14025 the
    // popup says up 2, with 14020 it says down 5.
    const auto spotAt = [](double lat, double lon, const char* call, const char* qsx, const char* country) {
        DXEarth::Load()->PlotKind[0]->setChecked(true);
        SpotValues v = spot(QString::fromLatin1(call));
        v.Frequency = QStringLiteral("14025");  // whole kHz read alike in every locale
        v.QSXFrequency = QString::fromLatin1(qsx);
        v.LocationName = QStringLiteral("Japan");
        // True for any text that is not empty. LocationName is Japan for each of these spots, so
        // the country's absence from the first two bodies comes from this check box alone.
        config()->SpotCountryCheck->setChecked(*country != 0);
        AddSpot(at(lat, lon), v);
        return coordAt(lat, lon);
    };
    struct Row {
        const char* name;
        std::function<MapCoord()> point;
        QString body;  // the whole body, or its start up to the bearing
    } rows[] = {
        {"a spot with its split up", [&] { return spotAt(35.75, 139.5, "JA1AAA", "14027", ""); },
         "JA1AAA 14025 up 2" + dot + "0 CW 1200Z SP: "},
        {"a spot with its split down", [&] { return spotAt(-20, 30, "ZS1AAA", "14020", ""); },
         "ZS1AAA 14025 down 5" + dot + "0 CW 1200Z SP: "},
        {"a spot with its country", [&] { return spotAt(10, -60, "YV1AAA", "", "country"); },
         "YV1AAA   Japan 14025 CW 1200Z SP: "},
        {"a logged QSO",
         [&] {
             DXEarth::Load()->PlotKind[1]->setEnabled(true);
             PlotLoggedQSO("DL1A", "JO31", "DL", "20m", "CW", "W", group);
             DXEarth::Load()->PlotKind[1]->setChecked(true);
             DisplayLoggedQSOs(ReadPlotInputs());
             return plotted();
         },
         "DL1A Fed. Rep. of Germany 20m CW JO31"},
        {"a logged QSO whose status is not shown",
         [&] {
             // Taken before the filter changes, since the repaint then empties the slot. This row
             // uses the QSO plotted by the row before it and must stay behind it.
             const MapCoord where = plotted();
             config()->ProgressFilter[2]->setChecked(false);  // worked, unconfirmed: the map repaints without it
             return where;
         },
         ""},
        {"an entity",
         [&] {
             config()->SpotCheck[5]->setChecked(true);
             DXEarth::Load()->PlotKind[2]->setEnabled(true);
             DXEarth::Load()->PlotKind[2]->setChecked(true);
             DisplayProgress(group, ReadPlotInputs());
             return plotted();
         },
         "DL Fed. Rep. of Germany"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Runs first because it also sets up the plot kind and its data; PopupBody then reads that
        // state.
        const MapCoord point = r.point();
        const QString body = DXAtlasForm::PopupBody(point);
        if (r.body.endsWith(QLatin1String("SP: "))) {
            EXPECT_TRUE(body.startsWith(r.body)) << body.toStdString();
            // The bearing depends on the computed path, so its value is left open. What follows
            // "SP: " must be exactly the last word of the body: for "SP: 31" that is two
            // characters, and any further word would break the equality.
            EXPECT_EQ(body.size() - r.body.size(), body.section(QLatin1Char(' '), -1).size()) << body.toStdString();
        } else {
            EXPECT_EQ(body, r.body);
        }
    }
}

// Follows the squares from plotted QSOs into the two files, then through appending, a FIFO in
// place of a file, and hiding the map.
TEST_F(OuterMapBridgeTest, GridSquareFilesFromTheLoggedQSOs) {
    EXPECT_EQ(fileText("Clear"), "\r\n");
    config()->UpdateGridCheck->setChecked(true);
    OpenProgressTable(writeLog(QStringLiteral("log.mdb"), {row("230", "DL", QString())}));
    DXAtlasModule::CreateGridFiles();
    // Empty and not "<missing>": starting a fresh plot creates the file at once.
    EXPECT_EQ(fileText("Grid.wkd"), "");
    // The status decides the file: W and R go to Grid.wkd, C and V to Grid.cfm, and an empty or
    // unknown status such as Q to neither.
    const struct {
        const char* call;
        const char* grid;
        const char* status;
    } qsos[] = {{"DL1A", "JO31ab", "W"}, {"DL1B", "JO62", "R"}, {"DL1C", "JN58", "C"},
                {"DL1D", "JO40", "V"},   {"DL1E", "JO50", ""},  {"DL1F", "JO51", "Q"},
                {"XX1X", "AA00", "W"}};  // an unknown prefix records nothing
    for (auto q : qsos) PlotLoggedQSO(q.call, q.grid, q.call[0] == 'X' ? "ZZZZ" : "DL", "20m", "CW", q.status, group);
    outer.calls.clear();
    DXAtlasModule::UpdateGridProgress();
    EXPECT_EQ(outer.writes(), QStringList({"LoadSquares(Grid.wkd)", "LoadSquares(Grid.cfm)"}));
    // Each square takes two lines, its first two characters and then its first four, so JO31ab
    // becomes JO and JO31. A repeated JO is written again, not merged.
    EXPECT_EQ(fileText("Grid.wkd"), "JO\r\nJO31\r\nJO\r\nJO62\r\n");
    EXPECT_EQ(fileText("Grid.cfm"), "JN\r\nJN58\r\nJO\r\nJO40\r\n");
    // Recording after a load appends to what the files hold.
    DXAtlasModule::RecordGridProgress("FN42", "W");
    DXAtlasModule::UpdateGridProgress();
    EXPECT_EQ(fileText("Grid.wkd"), "JO\r\nJO31\r\nJO\r\nJO62\r\nFN\r\nFN42\r\n");
    // The three are Clear, Grid.wkd and Grid.cfm.
    EXPECT_TRUE(QDir(home_->programFolder() + "/DXAtlas").entryList(QDir::Files).size() == 3)
        << "no temporary file is left behind";
    // A FIFO where the worked file was: opened plainly it would hold the
    // program for ever. It counts as empty, and the next write puts a file there.
    const QString worked = home_->programFolder() + QStringLiteral("/DXAtlas/Grid.wkd");
    ASSERT_TRUE(QFile::remove(worked));
    ASSERT_EQ(::mkfifo(QFile::encodeName(worked).constData(), 0600), 0);
    // Recording is what opens the files and takes in their old content, so the FIFO is reported
    // here, before anything is written.
    DXAtlasModule::RecordGridProgress("FN44", "W");
    EXPECT_TRUE(errorLog().contains(worked + QStringLiteral(" is a FIFO, not a file"))) << errorLog().toStdString();
    DXAtlasModule::UpdateGridProgress();
    EXPECT_EQ(fileText("Grid.wkd"), "FN\r\nFN44\r\n");
    EXPECT_EQ(fileText("Grid.cfm"), "JN\r\nJN58\r\nJO\r\nJO40\r\n");
    // Recorded while shown, loaded while hidden: the files stay open and
    // unwritten, and nothing is loaded.
    DXAtlasModule::RecordGridProgress("FN45", "W");
    module().Show(false);
    outer.calls.clear();
    DXAtlasModule::UpdateGridProgress();
    EXPECT_TRUE(outer.writes().isEmpty());
    // The open state keeps FN45 waiting until the map is visible again.
    EXPECT_TRUE(DXAtlasModule::GridFiles().GridFilesOpen);
    EXPECT_EQ(fileText("Grid.wkd"), "FN\r\nFN44\r\n");
    // Recorded while hidden: nothing is kept.
    DXAtlasModule::RecordGridProgress("FN43", "W");
    module().Show(true);
    DXAtlasModule::UpdateGridProgress();
    // FN45, recorded before the map was hidden, arrives now; FN43, recorded while it was hidden,
    // does not.
    EXPECT_EQ(fileText("Grid.wkd"), "FN\r\nFN44\r\nFN\r\nFN45\r\n");
}

// Each file step of the grid files' writes failing in turn, once and from
// then on, in an update and in a fresh plot: each file is its old content
// or its new one whole, no temporary file stays, a failure is logged, and
// the next write with the disk well gives what was recorded.
TEST_F(OuterMapBridgeTest, GridSquareFilesAreOldOrNewWholeUnderEveryFailingStep) {
    config()->UpdateGridCheck->setChecked(true);
    const QString folder = home_->programFolder() + QStringLiteral("/DXAtlas");
    const QByteArray oldWorked = "JO\r\nJO31\r\n", oldConfirmed = "JN\r\nJN58\r\n";
    DXAtlasModule::CreateGridFiles();
    DXAtlasModule::RecordGridProgress("JO31", "W");
    DXAtlasModule::RecordGridProgress("JN58", "C");
    DXAtlasModule::UpdateGridProgress();
    ASSERT_EQ(fileText("Grid.wkd"), oldWorked);
    ASSERT_EQ(fileText("Grid.cfm"), oldConfirmed);
    // Taken once both files have known content, so that each round of the sweep can begin from the
    // same bytes.
    const FileSnapshot start({folder + "/Grid.wkd", folder + "/Grid.cfm"});
    // The three hooks make the nth file step fail, once or from then on, switch the failing off
    // with 0, and tell whether a step did fail.
    const FaultHooks steps{[](int n, bool persistent) { DXAtlasModule::FailFileStepForTests(n, persistent); },
                           [] { DXAtlasModule::FailFileStepForTests(0); },
                           [] { return DXAtlasModule::FileStepFailedForTests(); }};
    // worked and confirmed are the files after a write that succeeds; the After pair is what they
    // must hold once a further write has run, whether or not the first one failed.
    struct Case {
        const char* name;
        std::function<void()> before, write, after;  // after: with the disk well
        QByteArray worked, confirmed;                // what the write leaves
        QByteArray workedAfter, confirmedAfter;      // and the next one
    } cases[] = {
        {"an update",
         // More appended than was there: half of the new file is not the old one.
         [] {
             // The old file has 10 bytes and the new one 30, so a file cut off halfway, at 15,
             // matches neither.
             for (const char* square : {"FN42", "FN43"}) DXAtlasModule::RecordGridProgress(square, "W");
             for (const char* square : {"FN44", "FN45"}) DXAtlasModule::RecordGridProgress(square, "C");
         },
         [] { DXAtlasModule::UpdateGridProgress(); }, [] { DXAtlasModule::UpdateGridProgress(); },
         oldWorked + "FN\r\nFN42\r\nFN\r\nFN43\r\n", oldConfirmed + "FN\r\nFN44\r\nFN\r\nFN45\r\n",
         oldWorked + "FN\r\nFN42\r\nFN\r\nFN43\r\n", oldConfirmed + "FN\r\nFN44\r\nFN\r\nFN45\r\n"},
        {"a fresh plot", [] {}, [] { DXAtlasModule::CreateGridFiles(); },
         [] {
             // The result is FN44 alone. Had a failed fresh plot been forgotten, the old JO31
             // would still stand in front of it.
             DXAtlasModule::RecordGridProgress("FN44", "W");
             DXAtlasModule::UpdateGridProgress();
         },
         "", "", "FN\r\nFN44\r\n", ""},
    };
    for (const Case& c : cases)
        for (const bool persistent : {false, true}) {
            SCOPED_TRACE(c.name);
            qsizetype logged = 0;
            const int fired = SweepFaults(
                steps, persistent,
                [&] {
                    start.Restore();
                    // Makes the module forget squares still waiting from the round before, so that
                    // it starts again from the restored files.
                    DXAtlasModule::GridFiles().GridFilesOpen = false;
                    c.before();
                    // Measured after the preparation, so that only what the write itself logs is
                    // searched.
                    logged = errorLog().size();
                },
                c.write,
                [&](bool) {
                    const QByteArray worked = fileText("Grid.wkd"), confirmed = fileText("Grid.cfm");
                    // The files are judged one by one: a failure between them may leave one new
                    // and the other old, but neither may be a mixture.
                    EXPECT_TRUE(worked == oldWorked || worked == c.worked) << worked.toStdString();
                    EXPECT_TRUE(confirmed == oldConfirmed || confirmed == c.confirmed) << confirmed.toStdString();
                    // Hidden files are counted too, so a temporary file with a leading dot would
                    // also be noticed.
                    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 3)
                        << "no temporary file is left behind";
                    // A report is demanded only when a file missed its new content; a failed step
                    // that did no harm to the result may pass without one.
                    if (worked != c.worked || confirmed != c.confirmed) {
                        EXPECT_TRUE(errorLog().mid(logged).contains("DXAtlasModule.")) << "the failure is logged";
                        EXPECT_TRUE(errorLog().mid(logged).contains(folder + "/Grid.")) << "with the file";
                    }
                    // For the update this repeats the write: squares that failed to reach the disk
                    // must be there now, and those that did reach it must not appear twice.
                    c.after();
                    EXPECT_EQ(fileText("Grid.wkd"), c.workedAfter);
                    EXPECT_EQ(fileText("Grid.cfm"), c.confirmedAfter);
                });
            // Without this, a sweep in which no step failed would pass without having tested
            // anything.
            EXPECT_GT(fired, 0);
        }
}

// Uses WorldMapTest and not the bridge's fixture, so no object factory is put in and the outside
// map cannot be created.
TEST_F(WorldMapTest, WithoutTheOuterMapChoosingItSaysSoAndKeepsTheBuiltInMap) {
    DXEarth::Load();
    InitializeWorldMaps();
    DXEarth* map = shownMap();
    messages.clear();
    Common::SetDebug(true);
    const qsizetype from = errorLog().size();
    config()->WorldMapDXAtlasButton->click();
    Common::SetDebug(false);
    EXPECT_EQ(choiceTrace(errorLog(), from),
              (QStringList{"TarvelConfig.WorldMapDXAtlasButton_Click", "   DX Atlas enabled", "   DX Atlas not installed"}));
    ASSERT_EQ(messages.size(), 1) << messages.join("|").toStdString();
    EXPECT_EQ(messages[0], DXAtlasModule::NotInstalledMessage());
    EXPECT_TRUE(config()->WorldMapNativeButton->isChecked());
    EXPECT_FALSE(config()->WorldMapDXAtlasButton->isChecked());
    EXPECT_TRUE(map->isVisible());
    // Shutting down stores the choice, so the settings below show that the fallen-back choice is
    // the one kept.
    TerminateWorldMaps();
    EXPECT_EQ(Platform::SettingsStore::Get("Tarvel", "Configuration", "WorldMapDXAtlas", "<none>"), "False");
    EXPECT_EQ(Platform::SettingsStore::Get("Tarvel", "Configuration", "WorldMapNative", "<none>"), "True");
    EXPECT_FALSE(QDir(home_->programFolder() + "/DXAtlas").exists()) << "no folder without the outside map";
}

// The defect: a stored choice of an outside map that cannot be created was
// kept, so every start told the operator again.
TEST_F(WorldMapTest, AStoredChoiceOfAnOuterMapThatIsNotThereIsToldOnceAndGivesWayToTheBuiltInMap) {
    ASSERT_TRUE(Platform::SettingsStore::Save("Tarvel", "Configuration", "WorldMapDXAtlas", "true"));
    ASSERT_TRUE(Platform::SettingsStore::Save("Tarvel", "Configuration", "WorldMapNative", "false"));
    const QStringList told{DXAtlasModule::NotInstalledMessage()};
    const QStringList untold{};
    // Two starts in one test, the first expecting the message once and the second not at all.
    // Which list want points to also names the pass in a failure.
    for (const QStringList* want : {&told, &untold}) {
        SCOPED_TRACE(want == &told ? "the first start" : "the next start");
        messages.clear();
        DXEarth::Load();
        InitializeWorldMaps();
        // Filtered, so that other messages of a start do not matter here.
        EXPECT_EQ(messages.filter(DXAtlasModule::NotInstalledMessage()), *want);
        EXPECT_TRUE(config()->WorldMapNativeButton->isChecked());
        EXPECT_EQ(Platform::SettingsStore::Get("Tarvel", "Configuration", "WorldMapDXAtlas", "<none>"), "False")
            << "stored at once, so a start that never reaches its shutdown tells no more";
        // The next start, with a fresh configuration window and world map.
        DXEarth::Unload();
        TarvelConfig::Unload();
        // With the cache dropped, the next pass reads the stored settings again, as a newly
        // started program would.
        Platform::SettingsStore::DropCache();
    }
}

// "Update grid status" where it cannot run, without the outside map or
// without a folder for its grid files, is shown as the outside map's "Enable"
// is: ticking it says why and leaves it cleared, the tooltip says the same,
// a stored tick is cleared at the start, and no log refresh writes an error.
// Where it can run, it ticks and the refresh writes the grid files.
TEST_F(WorldMapTest, GridStatusThatCannotRunSaysWhyAndNoLogRefreshFails) {
    struct Row {
        const char* name;
        bool installed;
        bool folderBlocked;  // a file where the grid files' folder goes
    };
    const Row rows[] = {{"no outside map", false, false},
                        {"no folder for the grid files", true, true},
                        {"the outside map with its files", true, false}};
    const auto stored = [] {
        // Drops the cache first, so the value comes from the store and not from memory.
        Platform::SettingsStore::DropCache();
        return Platform::SettingsStore::Get("Tarvel", "Configuration", "UpdateGrid", "<none>");
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // One record for each row; the factory that refers to it is withdrawn at the end of the
        // row, before the record is destroyed.
        AtlasRecord outer;
        DXAtlasModule::SetObjectFactory(r.installed ? outer.factory() : Atlas::Factory{});
        const QString folder = home_->programFolder() + QStringLiteral("/DXAtlas");
        QDir(folder).removeRecursively();
        // The row before may have left either a folder or a plain file at this path. The line
        // above removes a folder, this one a file.
        QFile::remove(folder);
        if (r.folderBlocked) {
            QFile blocker(folder);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        // Each row begins with the tick stored, as if an earlier run had left it, to see whether
        // the start keeps it or clears it.
        ASSERT_TRUE(Platform::SettingsStore::Save("Tarvel", "Configuration", "UpdateGrid", "1"));
        Platform::SettingsStore::DropCache();
        DXEarth::Load();
        InitializeWorldMaps();
        QCheckBox* box = config()->UpdateGridCheck;
        const QString problem = DXAtlasModule::GridStatusProblem();
        const bool runs = r.installed && !r.folderBlocked;
        EXPECT_EQ(problem.isEmpty(), runs) << problem.toStdString();
        EXPECT_EQ(box->isChecked(), runs);
        EXPECT_EQ(stored(), runs ? "1" : "0") << "a tick that cannot run is not kept";
        if (!runs) {
            EXPECT_EQ(box->toolTip(), problem);
            EXPECT_TRUE(box->isEnabled()) << "it can be ticked, to be told why not";
            if (!r.installed) {
                EXPECT_EQ(config()->WorldMapDXAtlasButton->toolTip(), DXAtlasModule::NotInstalledMessage());
            }
        }
        messages.clear();
        // The start leaves the box ticked where the function can run. Unticking it first makes the
        // click below an attempt to tick in each row.
        if (box->isChecked()) box->click();
        box->click();
        EXPECT_EQ(box->isChecked(), runs);
        // Exactly one message for the refused tick; an accepted one is silent, and so is the
        // unticking before it.
        EXPECT_EQ(messages, runs ? QStringList{} : QStringList{problem});
        EXPECT_EQ(stored(), runs ? "1" : "0");

        // The logger's log refresh, as it comes, more than once.
        const qsizetype from = errorLog().size();
        for (int i = 0; i < 3; ++i) DDEServerModule::DoDisplayLoggedQSOs(QString());
        EXPECT_FALSE(errorLog().mid(from).contains("program error")) << errorLog().mid(from).toStdString();
        // Where the status runs, the refresh has written the worked file. With the folder's name
        // taken by a plain file, no path beneath it can exist.
        EXPECT_EQ(QFile::exists(folder + QStringLiteral("/Grid.wkd")), runs);

        // The next start, with a fresh configuration window and world map.
        DXEarth::Unload();
        TarvelConfig::Unload();
        DXAtlasModule::SetObjectFactory(nullptr);
    }
}
