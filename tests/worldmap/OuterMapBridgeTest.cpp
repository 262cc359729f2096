// The bridge to the outside map, driven against a recording fake: the calls
// each use of it makes, in order; clicks and pointer moves with each
// modifier; the grid-square files; and what the operator sees without one.
#include "AwardProgressFixture.h"

#include "core/Angles.h"
#include "settings/ColorSwatch.h"
#include "worldmap/DXAtlasForm.h"
#include "worldmap/DXAtlasGrid.h"

#include <QTimer>

using namespace TarvelModule;

namespace {

// Records every call as one line; installed, and visible once shown.
class RecordingOuterMap : public OuterMap {
public:
    explicit RecordingOuterMap(QStringList* log) : log_(log) {}
    bool Installed() const override { return true; }
    bool Enabled() const override { return visible_; }
    bool Shown() const override { return shown_ && visible_; }
    void Initialize() override { add("Initialize"); }
    void Finalize() override { add("Finalize"); }
    void Show(bool v) override {
        add(QStringLiteral("Show(%1)").arg(v));
        visible_ = v;
        shown_ = shown_ || v;
    }
    void LoadSettings() override { add("LoadSettings"); }
    void SaveSettings() override { add("SaveSettings"); }
    void StartDisplay() override { add("StartDisplay"); }
    void EndDisplay() override { add("EndDisplay"); }
    void SetSpot(const MapCoord&, const QString& call, const QString& label) override {
        add(QStringLiteral("SetSpot(%1|%2)").arg(call, label));
    }
    void SetQTH(const Position& p) override { add(QStringLiteral("SetQTH(%1)").arg(degrees(p))); }
    void SetDX(const Position& p) override { add(QStringLiteral("SetDX(%1)").arg(degrees(p))); }
    void SetDXVisible(bool v) override { add(QStringLiteral("SetDXVisible(%1)").arg(v)); }
    void SetPath(const Position& a, const Position& b) override {
        add(QStringLiteral("SetPath(%1;%2)").arg(degrees(a), degrees(b)));
    }
    void SetPointColor(quint32 c) override { add(QStringLiteral("SetPointColor(%1)").arg(c)); }
    void SetLabelVisibility(bool v) override { add(QStringLiteral("SetLabelVisibility(%1)").arg(v)); }
    void SetPopupVisibility(bool v) override { add(QStringLiteral("SetPopupVisibility(%1)").arg(v)); }
    void SetPopupData(float lat, float lon, const QString& text) override {
        add(QStringLiteral("SetPopupData(%1,%2,%3)").arg(lat).arg(lon).arg(text));
    }
    void LoadSquares(const QString& path) override {
        add(QStringLiteral("LoadSquares(%1)").arg(path.section(QLatin1Char('/'), -1)));
    }

private:
    static QString degrees(const Position& p) {
        return QStringLiteral("%1,%2").arg(DXAtlasModule::GetLatitude(p)).arg(DXAtlasModule::GetLongitude(p));
    }
    void add(const QString& line) { *log_ << line; }
    QStringList* log_;
    bool visible_ = false;
    bool shown_ = false;
};

class OuterMapBridgeTest : public AwardProgressTest {
protected:
    void SetUp() override {
        AwardProgressTest::SetUp();
        DXAtlasModule::ResetGridFilesForTests();
        DXAtlasForm::ResetForTests();
        DXAtlasModule::SetProvider(std::make_unique<RecordingOuterMap>(&calls));
        Geodesy().QTHPosition = at(51.5, -0.1);
        Geodesy().QTHCoord = GetCoordinates(Geodesy().QTHPosition);
        DXEarth::Instance();
        InitializeWorldMaps();
        config()->WorldMapDXAtlasButton->setChecked(true);  // the outside map is chosen and shown
        calls.clear();
    }
    void TearDown() override {
        DXAtlasModule::ResetGridFilesForTests();
        DXAtlasForm::ResetForTests();
        AwardProgressTest::TearDown();
    }
    QByteArray fileText(const QString& name) {
        QFile f(home_->programFolder() + QStringLiteral("/DXAtlas/") + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QStringList calls;
};

}  // namespace

TEST_F(OuterMapBridgeTest, EachUseMakesItsCallsInOrder) {
    OpenProgressTable(writeLog(QStringLiteral("log.mdb"), {row("230", "DL", QString(44, QLatin1Char(' ')))}));
    struct Case {
        const char* name;
        std::function<void()> input;
        QStringList want;
    } cases[] = {
        {"paint with a designated position",
         [] {
             Geodesy().CurrentLocationSelected = true;
             Geodesy().CurrentPosition = at(35.5, 139.75);
             PaintEarthMap();
         },
         {"StartDisplay", "EndDisplay", "SetQTH(51.5,-0.1)", "SetDX(35.5,139.75)", "SetDXVisible(1)",
          "SetPath(51.5,-0.1;35.5,139.75)"}},
        {"paint without one",
         [] {
             Geodesy().CurrentLocationSelected = false;
             PaintEarthMap();
         },
         {"StartDisplay", "EndDisplay", "SetQTH(51.5,-0.1)", "SetDXVisible(0)"}},
        {"labels on", [this] { config()->DXAtlasDisplayLabelsCheck->setChecked(true); },
         {"SetLabelVisibility(1)", "SetPopupVisibility(0)", "SetPopupData(0,0,)"}},
        {"labels off", [this] { config()->DXAtlasDisplayLabelsCheck->setChecked(false); },
         {"SetLabelVisibility(0)", "SetPopupVisibility(1)", "SetPopupData(0,0,)"}},
        {"logged QSOs",
         [this] {
             DXEarth::Instance()->PlotKind[1]->setEnabled(true);
             DXEarth::Instance()->PlotKind[0]->setChecked(true);
             PlotLoggedQSO("DL1A", "JO31", "DL", "20m", "CW", "W", group);
             calls.clear();
             DisplayLoggedQSOs();
         },
         {"StartDisplay", "SetSpot(DL1A|DL1A 20m CW JO31)", "EndDisplay"}},
        {"entity progress",
         [this] {
             config()->SpotCheck[5]->setChecked(true);
             DXEarth::Instance()->PlotKind[2]->setEnabled(true);
             DXEarth::Instance()->PlotKind[2]->setChecked(true);
             calls.clear();
             DisplayProgress(group);
         },
         {"StartDisplay", "SetSpot(DL|DL Fed. Rep. of Germany)", "EndDisplay"}},
        {"clear the squares", [] { DXAtlasModule::ClearGrid(); }, {"LoadSquares(Clear)"}},
        {"load the squares", [] { DXAtlasModule::UpdateGridProgress(); },
         {"LoadSquares(Grid.wkd)", "LoadSquares(Grid.cfm)"}},
        {"choose the built-in map", [this] { config()->WorldMapNativeButton->setChecked(true); },
         {"SaveSettings", "Show(0)"}},
        {"choose the outside map with Update grid status",
         [this] {
             config()->UpdateGridCheck->setChecked(true);
             config()->WorldMapDXAtlasButton->setChecked(true);
         },
         {"LoadSettings", "Show(1)", "LoadSquares(Clear)",
          QStringLiteral("SetPointColor(%1)").arg(config()->DXSwatch[1]->ColorValue())}},
    };
    for (const Case& c : cases) {
        calls.clear();
        c.input();
        // A paint of the built-in map may follow a choice; only the outside map's own calls count.
        QStringList got = calls;
        if (QString(c.name).startsWith("choose the built-in")) got = got.mid(0, 2);
        if (QString(c.name).startsWith("paint")) got.removeAll("Show(1)");
        EXPECT_EQ(got, c.want) << c.name;
    }
}

TEST_F(OuterMapBridgeTest, ClicksAndMovesWithEachModifier) {
    QStringList actions;
    WorldMap::Links& links = WorldMap::GetLinks();
    links.atlasClick = [&](float lat, float lon) { actions << QStringLiteral("designate %1 %2").arg(lat).arg(lon); };
    links.activateSpot = [&](const MapCoord& c, int shift) {
        actions << QStringLiteral("activate %1 %2 shift %3").arg(c.Xoffset).arg(c.Yoffset).arg(shift);
    };
    const MapCoord tokyo = GetCoordinates(DXAtlasModule::PositionOfDegrees(35.5f, 139.75f));
    const QString at = QStringLiteral("%1 %2").arg(tokyo.Xoffset).arg(tokyo.Yoffset);
    struct Case {
        const char* name;
        int modifiers;
        QString want;
    } cases[] = {
        {"none designates", 0, "designate 35.5 139.75"},
        {"Ctrl: short path", 2, "activate " + at + " shift 2"},
        {"Alt: long path", 4, "activate " + at + " shift 4"},
        {"Shift: no rotation", 1, "activate " + at + " shift 0"},
        {"Ctrl and Shift designate", 3, "designate 35.5 139.75"},
        {"all three designate", 7, "designate 35.5 139.75"},
    };
    for (const Case& c : cases) {
        actions.clear();
        DXAtlasForm::MapClickedWith(35.5f, 139.75f, c.modifiers);
        EXPECT_EQ(actions, QStringList{c.want}) << c.name;
    }

    DXAtlasForm::Atlas_mousemoved(0, 0);
    EXPECT_TRUE(calls.isEmpty()) << "the first report at 0, 0 equals the start and is ignored";
    DXAtlasForm::Atlas_mousemoved(10, 20);
    EXPECT_EQ(calls, QStringList{"SetPopupVisibility(0)"});
    EXPECT_TRUE(DXAtlasForm::PopupTimer()->isActive());
    calls.clear();
    DXAtlasForm::Atlas_mousemoved(10, 20);
    EXPECT_TRUE(calls.isEmpty()) << "the same point again";
    config()->DXAtlasDisplayLabelsCheck->setChecked(true);
    calls.clear();
    DXAtlasForm::Atlas_mousemoved(11, 20);
    EXPECT_TRUE(calls.isEmpty()) << "labels shown: no popup";
    config()->DXAtlasDisplayLabelsCheck->setChecked(false);

    // A logged QSO under the resting pointer.
    OpenProgressTable(writeLog(QStringLiteral("log.mdb"), {row("230", "DL", QString())}));
    DXEarth::Instance()->PlotKind[1]->setEnabled(true);
    DXEarth::Instance()->PlotKind[1]->setChecked(true);
    PlotLoggedQSO("DL1A", "JO31", "DL", "20m", "CW", "W", group);
    calls.clear();
    DXAtlasForm::Atlas_mousemoved(51.1f, 6.1f);
    DXAtlasForm::PopupTimer_Timer();
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[1], "SetPopupData(51.1,6.1, DL1A Fed. Rep. of Germany 20m CW JO31 )");
    EXPECT_EQ(calls[2], "SetPopupVisibility(1)");
}

TEST_F(OuterMapBridgeTest, GridSquareFilesFromTheLoggedQSOs) {
    EXPECT_EQ(fileText("Clear"), "\r\n");
    config()->UpdateGridCheck->setChecked(true);
    OpenProgressTable(writeLog(QStringLiteral("log.mdb"), {row("230", "DL", QString())}));
    DXAtlasModule::CreateGridFiles();
    EXPECT_EQ(fileText("Grid.wkd"), "");
    const struct {
        const char* call;
        const char* grid;
        const char* status;
    } qsos[] = {{"DL1A", "JO31ab", "W"}, {"DL1B", "JO62", "R"}, {"DL1C", "JN58", "C"},
                {"DL1D", "JO40", "V"},   {"DL1E", "JO50", ""},  {"DL1F", "JO51", "Q"},
                {"XX1X", "AA00", "W"}};  // an unknown prefix records nothing
    for (auto q : qsos) PlotLoggedQSO(q.call, q.grid, q.call[0] == 'X' ? "ZZZZ" : "DL", "20m", "CW", q.status, group);
    calls.clear();
    DXAtlasModule::UpdateGridProgress();
    EXPECT_EQ(calls, QStringList({"LoadSquares(Grid.wkd)", "LoadSquares(Grid.cfm)"}));
    EXPECT_EQ(fileText("Grid.wkd"), "JO\r\nJO31\r\nJO\r\nJO62\r\n");
    EXPECT_EQ(fileText("Grid.cfm"), "JN\r\nJN58\r\nJO\r\nJO40\r\n");
    // Recording after a load appends to what the files hold.
    DXAtlasModule::RecordGridProgress("FN42", "W");
    DXAtlasModule::UpdateGridProgress();
    EXPECT_EQ(fileText("Grid.wkd"), "JO\r\nJO31\r\nJO\r\nJO62\r\nFN\r\nFN42\r\n");
    EXPECT_TRUE(QDir(home_->programFolder() + "/DXAtlas").entryList(QDir::Files).size() == 3)
        << "no temporary file is left behind";
    // Hidden: nothing is loaded and the files stay as they are.
    DXAtlasModule::Provider().Show(false);
    calls.clear();
    DXAtlasModule::RecordGridProgress("FN43", "W");
    DXAtlasModule::UpdateGridProgress();
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(WorldMapTest, WithoutTheOuterMapChoosingItSaysSoAndKeepsTheBuiltInMap) {
    DXEarth::Instance();
    InitializeWorldMaps();
    DXEarth* map = shownMap();
    const QString before = Platform::SettingsStore::Get("Tarvel", "Configuration", "WorldMapDXAtlas", "<none>");
    messages.clear();
    config()->WorldMapDXAtlasButton->click();
    ASSERT_EQ(messages.size(), 1) << messages.join("|").toStdString();
    EXPECT_EQ(messages[0], DXAtlasModule::NotInstalledMessage());
    EXPECT_TRUE(config()->WorldMapNativeButton->isChecked());
    EXPECT_FALSE(config()->WorldMapDXAtlasButton->isChecked());
    EXPECT_TRUE(map->isVisible());
    TerminateWorldMaps();
    EXPECT_EQ(Platform::SettingsStore::Get("Tarvel", "Configuration", "WorldMapDXAtlas", "<none>"), before);
    EXPECT_FALSE(QDir(home_->programFolder() + "/DXAtlas").exists()) << "no folder without the outside map";
}
