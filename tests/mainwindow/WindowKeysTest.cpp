// Escape closes every window of the program alike, from whichever control
// has the focus, unless that control uses the key itself.
#include "MainWindowFixture.h"

#include "mainwindow/DXCCMap.h"
#include "mainwindow/SunriseSunset.h"
#include "reference/DXCCdata.h"
#include "worldmap/DXEarth.h"

#include <QApplication>

namespace {

class WindowKeysTest : public MainWindowFixture {
protected:
    void TearDown() override {
        MainWindowFixture::TearDown();
        SunriseSunset::DestroyForTests();
    }
};

TEST_F(WindowKeysTest, EscapeClosesEveryWindow) {
    window_->show();
    QWidget* windows[] = {TarvelConfig::Load(), DXEarth::Load(), SunriseSunset::Load(), DXCCMap::Load(),
                          DXCCdata::Find()};
    for (QWidget* w : windows) {
        ASSERT_NE(w, nullptr);
        SCOPED_TRACE(w->objectName().toStdString());
        w->show();
        ASSERT_TRUE(w->isVisible());
        // From a text box where the window has one, else from the window.
        QWidget* target = w;
        for (QLineEdit* box : w->findChildren<QLineEdit*>())
            if (box->isVisibleTo(w) && box->isEnabled()) {
                target = box;
                break;
            }
        PressKey(target, Qt::Key_Escape);
        EXPECT_FALSE(w->isVisible()) << "still open after Escape in " << target->objectName().toStdString();
        EXPECT_TRUE(window_->isVisible());
    }
}

}  // namespace
