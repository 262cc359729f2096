// The map frame's "World" and "Clear" buttons on the real window: each runs
// its world-map call, "World" also from Alt+W, and hands the focus back to
// the callsign box.
#include "MainWindowFixture.h"

#include <QPushButton>

namespace {

class MapButtonsTest : public MainWindowFixture {
protected:
    void BeforeStart() override {
        MainWindow::Hooks& h = MainWindow::GetHooks();
        h.showWorldMap = [this] { calls_ << QStringLiteral("world"); };
        h.clearSpotTable = [this] { calls_ << QStringLiteral("clear"); };
    }
    QStringList calls_;
};

TEST_F(MapButtonsTest, WorldAndClearRunTheirCalls) {
    ASSERT_EQ(window_->LoadState(), 21);
    window_->show();
    c().Prefix->setText(QStringLiteral("DL1ABC"));
    c().Prefix->setCursorPosition(0);
    c().EarthMapCmd->click();
    EXPECT_EQ(calls_, QStringList{QStringLiteral("world")});
    EXPECT_EQ(c().Prefix->cursorPosition(), 6);  // caret back at the end of the call

    calls_.clear();
    c().ClearSpotsCmd->click();
    EXPECT_EQ(calls_, QStringList{QStringLiteral("clear")});

    calls_.clear();
    PressKey(c().Prefix, Qt::Key_W, Qt::AltModifier);
    EXPECT_EQ(calls_, QStringList{QStringLiteral("world")});
    EXPECT_EQ(c().Prefix->text(), QStringLiteral("DL1ABC"));  // Alt+W types nothing
}

}  // namespace
