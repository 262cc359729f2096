// Merging of paint requests, what a paint puts on the picture, and spots
// whose drawing fails.
#include "WorldMapFixture.h"
#include "platform/Locale.h"

#include "core/Angles.h"

using namespace TarvelModule;
using WorldMap::LayerId;

namespace {

// Records what the paint pipeline hands to the outside map.
class RecordingOuterMap : public NullOuterMap {
public:
    explicit RecordingOuterMap(QStringList* log) : log_(log) {}
    bool Installed() const override { return true; }
    bool Enabled() const override { return true; }
    void StartDisplay() override { *log_ << QStringLiteral("start"); }
    void EndDisplay() override { *log_ << QStringLiteral("end"); }
    void SetSpot(const MapCoord&, const QString& call, const QString& label) override {
        *log_ << QStringLiteral("spot ") + call + QStringLiteral(" | ") + label;
    }

private:
    QStringList* log_;
};

class PaintPipelineTest : public WorldMapTest {};

TEST_F(PaintPipelineTest, RequestsDuringAPaintAreMergedIntoOneMore) {
    DXEarth* map = shownMap();
    map->PlotKind[1]->setEnabled(true);
    map->PlotKind[1]->setChecked(true);
    int depth = 0, deepest = 0, passes = 0;
    WorldMap::GetLinks().displayLoggedQSOs = [&] {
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
    DXEarth::Instance()->hide();
    const int before = Paint().completedPaints;
    PaintEarthMap();
    RefreshEarthMap();
    EXPECT_EQ(Paint().completedPaints, before);

    DXEarth::Instance()->show();
    mainMinimized = true;
    RefreshEarthMap();
    EXPECT_EQ(Paint().completedPaints, before);
    mainMinimized = false;
    RefreshEarthMap();
    EXPECT_EQ(Paint().completedPaints, before + 1);
}

TEST_F(PaintPipelineTest, APaintDrawsEveryLayerInItsPlace) {
    shownMap()->AuroraEnabledCheck->setChecked(true);
    Geodesy().SunPosition = at(23, 10);
    Geodesy().SunCoord = GetCoordinates(Geodesy().SunPosition);
    Geodesy().QTHPosition = at(42, -71);
    Geodesy().QTHCoord = GetCoordinates(Geodesy().QTHPosition);
    Geodesy().CurrentPosition = at(35, 139);
    Geodesy().CurrentCoord = GetCoordinates(Geodesy().CurrentPosition);
    Geodesy().CurrentLocationSelected = true;
    Geodesy().CurrentBearingSelected = true;
    mainBoxes[QStringLiteral("ShortPath")] = QStringLiteral("330");
    mainBoxes[QStringLiteral("K")] = QStringLiteral("3");
    AddSpot(at(50, 10), spot(QStringLiteral("DL1AA")));
    PaintEarthMap();
    const WorldMap::MapScene& s = Paint().shown;
    EXPECT_FALSE(s[LayerId::GrayLine].area.isEmpty());
    EXPECT_GE(s[LayerId::Aurora].strokes.size(), 4u);
    EXPECT_EQ(s[LayerId::Path].strokes.size(), 1u);
    ASSERT_EQ(s[LayerId::Plot].disks.size(), 1u);
    EXPECT_EQ(s[LayerId::Plot].disks[0].fill, Paint().DXColor);
    ASSERT_EQ(s[LayerId::Sun].disks.size(), 1u);
    EXPECT_EQ(s[LayerId::Sun].disks[0].fill, 65535u);
    ASSERT_EQ(s[LayerId::Markers].disks.size(), 2u);
    EXPECT_EQ(s[LayerId::Markers].disks[0].fill, 0u);         // QTH black
    EXPECT_EQ(s[LayerId::Markers].disks[1].fill, 16711680u);  // designated blue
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
    SpotValues bad = spot(QStringLiteral("BAD"));
    bad.Frequency = QStringLiteral("n/a");
    bad.QSXFrequency = QStringLiteral("14030");
    AddSpot(at(45, 10), bad);
    AddSpot(at(40, 10), spot(QStringLiteral("GOOD2")));
    PaintEarthMap();
    EXPECT_EQ(Paint().shown[LayerId::Plot].disks.size(), 2u);
}

TEST_F(PaintPipelineTest, OuterMapGetsOneBatchWithLabels) {
    QStringList log;
    DXAtlasModule::SetProvider(std::make_unique<RecordingOuterMap>(&log));
    shownMap();
    config()->WorldMapDXAtlasButton->setChecked(true);
    DXEarth::Instance()->hide();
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
    log.clear();
    PaintEarthMap();
    const QStringList expected = {QStringLiteral("start"),
                                  local("spot K1AA | K1AA 14025.0 up 1.0 CW 1134Z"),
                                  local("spot K2BB | K2BB 14025.0 down 0.0 CW"), QStringLiteral("end")};
    EXPECT_EQ(log, expected);

    // An empty table still opens and closes a batch, so the points go away.
    ClearSpotTable();
    log.clear();
    PaintEarthMap();
    EXPECT_EQ(log, (QStringList{QStringLiteral("start"), QStringLiteral("end")}));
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

TEST_F(PaintPipelineTest, SizesAreReadRoundedAndClamped) {
    struct Row {
        const char* text;
        int16_t low, high, expected;
    };
    const Row rows[] = {{"20", 50, 500, 50}, {"900", 50, 500, 500}, {"", 50, 500, 50}, {"0", 1, 100, 1},
                        {"120.5", 50, 500, 120}, {"121.5", 50, 500, 122}, {"77abc", 50, 500, 77}};
    for (const Row& r : rows) EXPECT_EQ(ClampedSize(QString::fromLatin1(r.text), r.low, r.high), r.expected) << r.text;
    EXPECT_THROW(ClampedSize(QStringLiteral("99999"), 50, 500), Common::Error);
    Paint().SpotDiameter = 123;
    config()->DXSpotDiameter->setText(QStringLiteral("99999"));
    UpdateSpotDiameter();
    EXPECT_EQ(Paint().SpotDiameter, 123);  // kept
}

}  // namespace
