// The map frame's "World" and "Clear" buttons on the real window, wired to
// the real world map: "World" (also Alt+W) brings the hidden map back,
// "Clear" empties the spot table, and each hands the focus back to the
// callsign box.
#include "MainWindowFixture.h"

#include "worldmap/DXEarth.h"
#include "worldmap/SpotTable.h"

#include <QPushButton>

namespace {

class MapButtonsTest : public MainWindowFixture {
protected:
    void BeforeStart() override { Wiring::WireWorldMap(); }
};

TEST_F(MapButtonsTest, WorldBringsTheMapBackAndClearEmptiesTheSpotTable) {
    ASSERT_EQ(window_->LoadState(), 21);
    window_->show();
    window_->FinishStart();
    DXEarth* map = DXEarth::Find();
    ASSERT_NE(map, nullptr);
    c().Prefix->setText(QStringLiteral("DL1ABC"));
    c().Prefix->setCursorPosition(0);
    map->hide();
    c().EarthMapCmd->click();
    EXPECT_TRUE(map->isVisible());
    EXPECT_EQ(c().Prefix->cursorPosition(), 6);  // caret back at the end of the call

    TarvelModule::SpotValues spot;
    spot.Persistent = true;
    spot.SpotCall = QStringLiteral("JA1XYZ");
    spot.Frequency = QStringLiteral("14025");
    TarvelModule::AddSpot(Position{Angle{35, 0, 0, -1}, Angle{139, 0, 0, 1}}, spot);
    ASSERT_GE(TarvelModule::SpotTable().Last, 1);
    c().ClearSpotsCmd->click();
    EXPECT_EQ(TarvelModule::SpotTable().Last, -1);

    map->hide();
    PressKey(c().Prefix, Qt::Key_W, Qt::AltModifier);
    EXPECT_TRUE(map->isVisible());
    EXPECT_EQ(c().Prefix->text(), QStringLiteral("DL1ABC"));  // Alt+W types nothing
}

}  // namespace
