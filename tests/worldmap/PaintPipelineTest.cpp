// Merging of paint requests, what a paint puts on the picture, and spots
// whose drawing fails.
#include "RecordingAtlas.h"
#include "WorldMapFixture.h"
#include "platform/Locale.h"

#include "core/Angles.h"

#include <functional>

using namespace TarvelModule;
using WorldMap::LayerId;

namespace {

class PaintPipelineTest : public WorldMapTest {};

TEST_F(PaintPipelineTest, RequestsDuringAPaintAreMergedIntoOneMore) {
    DXEarth* map = shownMap();
    map->PlotKind[1]->setEnabled(true);
    map->PlotKind[1]->setChecked(true);
    int depth = 0, deepest = 0, passes = 0;
    WorldMap::TestSeams().displayLoggedQSOs = [&](const PaintInputs&) {
        ++passes;
        ++depth;
        deepest = std::max(deepest, depth);
        if (passes == 1)
            for (int i = 0; i < 3; ++i) PaintEarthMap();
        --depth;
    };
    const int before = Paint().completedPaints;
    PaintEarthMap();
    EXPECT_EQ(passes, 2);
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(Paint().completedPaints - before, 2);
    EXPECT_FALSE(Paint().PaintInProgress);
    EXPECT_FALSE(Paint().PaintDeferred);
}

TEST_F(PaintPipelineTest, NothingIsPaintedForAHiddenBuiltInMap) {
    config()->WorldMapNativeButton->setChecked(true);
    DXEarth::Load()->hide();
    const int before = Paint().completedPaints;
    PaintEarthMap();
    RefreshEarthMap();
    EXPECT_EQ(Paint().completedPaints, before);

    DXEarth::Load()->show();
    mainMinimized = true;
    RefreshEarthMap();
    EXPECT_EQ(Paint().completedPaints, before);
    mainMinimized = false;
    RefreshEarthMap();
    EXPECT_EQ(Paint().completedPaints, before + 1);
}

// The start holds the map's show until the main window is up, and the first
// clock tick's paint, finding the map hidden, painted nothing: the map came
// up without gray line, sun or QTH until the next solar refresh.
TEST_F(PaintPipelineTest, AMapShownIsPaintedAtOnceWithWhatIsCurrent) {
    struct Way {
        const char* what;
        std::function<void()> show;
    };
    const Way ways[] = {
        {"shown again", [] { SetEarthMapVisibility(true, 0); }},
        {"the start's held show released",
         [] {
             HoldEarthMapShow(true);
             SetEarthMapVisibility(true, 0);
             PaintEarthMap();  // the first clock tick, while the show is held
             HoldEarthMapShow(false);
         }},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.what);
        config()->WorldMapNativeButton->setChecked(true);
        shownMap();
        PaintEarthMap();
        SetEarthMapVisibility(false, 0);
        // Drawn while hidden, then cleared: the spot table no longer holds it.
        SetSpot(LayerId::Plot, MapCoord{1000, 1000}, 255);
        ASSERT_FALSE(Paint().shown[LayerId::Plot].disks.empty());
        Paint().shown[LayerId::Sun] = {};
        const int before = Paint().completedPaints;
        w.show();
        ASSERT_TRUE(DXEarth::Load()->isVisible());
        EXPECT_EQ(Paint().completedPaints, before + 1);
        EXPECT_FALSE(Paint().shown[LayerId::Sun].disks.empty()) << "the sun of now, not of the last paint";
        EXPECT_TRUE(Paint().shown[LayerId::Plot].disks.empty()) << "a spot cleared while hidden stays gone";

        SetEarthMapVisibility(true, 0);  // already shown: nothing is painted again
        EXPECT_EQ(Paint().completedPaints, before + 1);
    }
}

// Every layer, whatever it is: one that a paint never draws fails here.
TEST_F(PaintPipelineTest, APaintDrawsEveryLayerInItsPlace) {
    DXEarth* map = shownMap();
    shownMap()->AuroraEnabledCheck->setChecked(true);
    map->QSOsCheck->setChecked(true);
    Geodesy().SunPosition = at(23, 10);
    Geodesy().SunCoord = GetCoordinates(Geodesy().SunPosition);
    designate(at(42, -71), at(35, 139), QStringLiteral("330"));
    mainBoxes[MainBoxes::K] = QStringLiteral("3");
    AddSpot(at(50, 10), spot(QStringLiteral("DL1AA")));
    AddContact(at(48, 2), at(40, -70), spot(QStringLiteral("QSO")));
    PaintEarthMap();
    const WorldMap::MapScene& s = Paint().shown;
    for (int i = 0; i < WorldMap::kLayerCount; ++i)
        EXPECT_FALSE(s[LayerId(i)].empty()) << "layer " << i << " drew nothing";
    // What each layer holds, where a count says it.
    EXPECT_FALSE(s[LayerId::GrayLine].area.isEmpty());
    EXPECT_GE(s[LayerId::Aurora].strokes.size(), 4u);
    EXPECT_EQ(s[LayerId::Path].strokes.size(), 1u);
    EXPECT_EQ(s[LayerId::Contacts].strokes.size(), 1u);
    ASSERT_EQ(s[LayerId::Plot].disks.size(), 2u);  // the spot and the contact's DX end
    EXPECT_EQ(s[LayerId::Plot].disks[0].fill, Paint().DXColor);
    ASSERT_EQ(s[LayerId::Sun].disks.size(), 1u);
    EXPECT_EQ(s[LayerId::Sun].disks[0].fill, 65535u);
    ASSERT_EQ(s[LayerId::Markers].disks.size(), 2u);
    EXPECT_EQ(s[LayerId::Markers].disks[0].fill, 0u);         // QTH black
    EXPECT_EQ(s[LayerId::Markers].disks[1].fill, 16711680u);  // designated blue
}

// The steps draw from the paint's inputs alone: the main window's boxes are
// read before the scene is built and written once it is shown.
TEST_F(PaintPipelineTest, TheMainWindowIsReadBeforeTheStepsAndWrittenAfterThem) {
    shownMap()->AuroraEnabledCheck->setChecked(true);
    Geodesy().QTHPosition = at(42, -71);
    Geodesy().QTHCoord = GetCoordinates(Geodesy().QTHPosition);
    Geodesy().CurrentBearingSelected = true;
    QStringList duringSteps;
    WorldMap::ForTests& t = WorldMap::TestSeams();
    t.mainText = [&](MainBoxes::Id box) {
        if (Paint().PaintInProgress) duringSteps << "read " + MainBoxes::ObjectName(box);
        return mainBoxes.value(box);
    };
    t.setMainText = [&](MainBoxes::Id box, const QString& text) {
        if (Paint().PaintInProgress) duringSteps << "write " + MainBoxes::ObjectName(box);
        mainBoxes[box] = text;
    };
    mainBoxes[MainBoxes::ShortPath] = QStringLiteral("20");
    mainBoxes[MainBoxes::K] = QStringLiteral("1");
    PaintEarthMap();
    const WorldMap::LayerData quietOvals = Paint().shown[LayerId::Aurora];
    EXPECT_EQ(Paint().shown[LayerId::Path].strokes.size(), 1u);
    bool aNumber = false;
    mainBoxes.value(MainBoxes::MaxLat).toInt(&aNumber);
    EXPECT_TRUE(aNumber) << mainBoxes.value(MainBoxes::MaxLat).toStdString();

    mainBoxes[MainBoxes::K] = QStringLiteral("8");
    mainBoxes[MainBoxes::ShortPath] = QString();  // a cleared panel
    PaintEarthMap();
    EXPECT_NE(Paint().shown[LayerId::Aurora], quietOvals) << "the ovals follow the K index";
    EXPECT_TRUE(Paint().shown[LayerId::Path].empty());
    EXPECT_EQ(mainBoxes.value(MainBoxes::MaxLat), QString());
    EXPECT_TRUE(duringSteps.isEmpty()) << duringSteps.join(u',').toStdString();
}

TEST_F(PaintPipelineTest, ARepaintThatChangesNothingRedrawsNothing) {
    shownMap();
    int redraws = 0;
    Paint().sceneChanged = [&] { ++redraws; };
    AddSpot(at(50, 10), spot(QStringLiteral("DL1AA")));
    PaintEarthMap();
    const int afterFirst = redraws;
    PaintEarthMap();
    PaintEarthMap();
    EXPECT_EQ(redraws, afterFirst);
    AddSpot(at(40, 10), spot(QStringLiteral("I1AA")));
    EXPECT_EQ(redraws, afterFirst + 1);
}

TEST_F(PaintPipelineTest, ASpotThatFailsIsReportedAndTheOthersDrawn) {
    shownMap();
    AddSpot(at(50, 10), spot(QStringLiteral("GOOD1")));
    AddSpot(at(45, 10), spot(QStringLiteral("BAD")));
    AddSpot(at(40, 10), spot(QStringLiteral("GOOD2")));
    // Stored, the middle spot loses its time: its age cannot be told, so its
    // drawing fails (AddSpot itself refuses such a spot).
    SpotRecord& bad = SpotTable().slots[2];
    ASSERT_EQ(bad.SpotCall, QStringLiteral("BAD"));
    bad.Dated = false;
    PaintEarthMap();
    EXPECT_EQ(Paint().shown[LayerId::Plot].disks.size(), 2u);
    QFile log(Common::ErrorLogPathname());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("program error 13 in module TarvelModule.DisplaySpots"));
}

TEST_F(PaintPipelineTest, OuterMapGetsOneBatchWithLabels) {
    AtlasRecord outer;
    DXAtlasModule::SetObjectFactory(outer.factory());
    DXAtlasModule::Initialize();
    shownMap();
    config()->WorldMapDXAtlasButton->setChecked(true);
    config()->DXAtlasDisplayLabelDetailsCheck->setChecked(true);
    DXEarth::Load()->hide();
    DXAtlasModule::Module().Show(true);
    // Frequencies as the regional settings write them.
    const QChar point = Platform::Locale::Current().decimal;
    const auto local = [point](const char* text) { return QString::fromLatin1(text).replace(u'.', point); };
    SpotValues split = spot(QStringLiteral("K1AA"), QStringLiteral("2024-06-21 11:34"));
    split.Frequency = local("14025.0");
    split.QSXFrequency = local("14026.0");
    AddSpot(at(42, -71), split);
    SpotValues same = spot(QStringLiteral("K2BB"), QString());
    same.Persistent = true;
    same.Frequency = local("14025.0");
    same.QSXFrequency = local("14025.0");
    AddSpot(at(40, -74), same);
    outer.calls.clear();
    PaintEarthMap();
    // One bracket, the whole arrays handed over once.
    const QStringList batch = outer.writes().mid(0, 4);
    EXPECT_EQ(batch, (QStringList{"map.BeginUpdate", "layer2.Data(16384 points)", "layer3.Data(16384 labels)",
                                  "map.EndUpdate"}));
    const std::vector<Atlas::Label>& labels = outer.labels[3];
    ASSERT_EQ(labels.size(), 16384u);
    EXPECT_EQ(labels[0], (Atlas::Label{-71, 42, local("K1AA 14025.0 up 1.0 CW 1134Z")}));
    EXPECT_EQ(labels[1], (Atlas::Label{-74, 40, local("K2BB 14025.0 down 0.0 CW")}));
    EXPECT_EQ(labels[2], Atlas::kBlankLabel);

    // An empty table still runs a batch, so the points go away.
    ClearSpotTable();
    PaintEarthMap();
    EXPECT_EQ(outer.labels[3][0], Atlas::kBlankLabel);
    EXPECT_EQ(outer.points[2][1], Atlas::kBlankPoint);
    DXAtlasModule::SetObjectFactory(nullptr);
}

TEST_F(PaintPipelineTest, DisplayLabelsActsOnTheOutsideMapOnly) {
    DXEarth* map = shownMap();
    AddSpot(at(42, -71), spot(QStringLiteral("K1AA")));
    for (bool labels : {false, true}) {
        config()->DXAtlasDisplayLabelsCheck->setChecked(labels);
        PaintEarthMap();
        EXPECT_EQ(Paint().shown[LayerId::Plot].disks.size(), 1u) << labels;
        EXPECT_TRUE(Paint().shown[LayerId::Plot].labels.empty()) << "the built-in map draws no callsign labels";
    }
    EXPECT_TRUE(map->isVisible());
}

TEST_F(PaintPipelineTest, TwoEndedQSOsDrawALineOnlyWithQSOsTicked) {
    DXEarth* map = shownMap();
    AddContact(at(50, 10), at(40, -70), spot(QStringLiteral("QSO")));
    for (bool ticked : {true, false}) {
        map->QSOsCheck->setChecked(ticked);
        PaintEarthMap();
        EXPECT_EQ(Paint().shown[LayerId::Contacts].strokes.size(), ticked ? 1u : 0u);
        EXPECT_EQ(Paint().shown[LayerId::Plot].disks.size(), 1u);  // the DX end either way
    }
}

// The spot step draws from the inputs it is handed, whatever the boxes say
// by then: a paint's picture follows one reading of the windows.
TEST_F(PaintPipelineTest, TheSpotStepDrawsFromTheInputsItIsHanded) {
    DXEarth* map = shownMap();
    map->QSOsCheck->setChecked(true);
    AddContact(at(50, 10), at(40, -70), spot(QStringLiteral("QSO")));
    config()->OriginSpotDiameter->setText(QStringLiteral("80"));
    const PaintInputs in = ReadPaintInputs();
    ASSERT_EQ(in.plotKind, 0);
    map->QSOsCheck->setChecked(false);
    for (QCheckBox* b : config()->SpotCheck)
        if (b) b->setChecked(false);
    config()->OriginSpotDiameter->setText(QStringLiteral("200"));
    Paint().shown = {};
    DisplaySpots(in);
    EXPECT_EQ(Paint().shown[LayerId::Plot].disks.size(), 1u) << "the band filters as they were read";
    ASSERT_EQ(Paint().shown[LayerId::Contacts].strokes.size(), 1u) << "the QSO line as it was read";
    EXPECT_EQ(Paint().shown[LayerId::Contacts].disks.at(0).radius, 80);

    Paint().shown = {};
    DisplaySpots(ReadPaintInputs());
    EXPECT_TRUE(Paint().shown[LayerId::Plot].disks.empty()) << "a fresh reading sees the cleared filters";
    EXPECT_TRUE(Paint().shown[LayerId::Contacts].strokes.empty());
}

TEST_F(PaintPipelineTest, SizesAreReadRoundedAndClamped) {
    struct Row {
        const char* text;
        int16_t low, high, expected;
    };
    const Row rows[] = {{"20", 50, 500, 50}, {"900", 50, 500, 500}, {"", 50, 500, 50}, {"0", 1, 100, 1},
                        {"120.5", 50, 500, 120}, {"121.5", 50, 500, 122},
                        // Read whole or not at all: no readable front of a text that is no number.
                        {"77abc", 50, 500, 50}, {"1e2", 50, 500, 50}, {"\u0661\u0662\u0660", 50, 500, 120}};
    // Decimals as the locale writes them: the box reads what the operator types.
    for (const Row& r : rows) {
        const QString text = QString::fromUtf8(r.text).replace(u'.', Platform::Locale::Current().decimal);
        EXPECT_EQ(ClampedSize(text, r.low, r.high), r.expected) << text.toStdString();
    }
    EXPECT_THROW(ClampedSize(QStringLiteral("99999"), 50, 500), Common::Error);
    // The box clamps a size too large for the reader before it reads it.
    Paint().SpotDiameter = 123;
    config()->DXSpotDiameter->setText(QStringLiteral("99999"));
    EXPECT_EQ(config()->DXSpotDiameter->text(), QStringLiteral("500"));
    UpdateSpotDiameter();
    EXPECT_EQ(Paint().SpotDiameter, 500);
    // An exponent is no character of a size: pasted, it never stands in the box.
    config()->DXSpotDiameter->selectAll();
    config()->DXSpotDiameter->insert(QStringLiteral("1e999"));
    EXPECT_EQ(config()->DXSpotDiameter->text(), QStringLiteral("500"));
}

}  // namespace
