// First run: a window without a stored place opens beside the main window,
// in room no other window takes; a stored place wins; with no room left it
// falls back to the cascade.
#include "TempHome.h"
#include "core/CommonWindows.h"
#include "mainwindow/FirstRunPlacement.h"
#include "platform/SettingsStore.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

using MainWindow::FreePlace;

TEST(FirstRunPlacementTest, FreePlaceIsTheNearestCornerThatCoversNothing) {
    const QRect screen(0, 0, 1280, 1024);
    const QRect mainWindow(0, 0, 582, 277);
    const QRect worldMap(0, 277, 604, 445);  // below the main window, a little wider
    const QRect sun(604, 0, 465, 441);
    const QPoint beside(582, 0);
    struct Row {
        const char* what;
        QSize size;
        QList<QRect> taken;
        std::optional<QPoint> want;
    };
    const Row rows[] = {
        {"beside the main window", {465, 441}, {mainWindow}, QPoint(582, 0)},
        // Level with the main window it would cover the world map's right edge.
        {"past the wider world map", {465, 441}, {mainWindow, worldMap}, QPoint(604, 0)},
        // The country map once the sunrise/sunset table took the place beside.
        {"below the table", {362, 330}, {mainWindow, worldMap, sun}, QPoint(604, 441)},
        {"no room left", {654, 740}, {mainWindow, worldMap, sun}, std::nullopt},
        {"larger than the screen", {1300, 100}, {}, std::nullopt},
        {"an empty screen", {200, 100}, {}, QPoint(582, 0)},
    };
    for (const Row& r : rows) {
        const std::optional<QPoint> at = FreePlace(r.size, screen, r.taken, beside);
        EXPECT_EQ(at, r.want) << r.what << ": got " << (at ? at->x() : -1) << "," << (at ? at->y() : -1);
        if (!at) continue;
        const QRect frame(*at, r.size);
        EXPECT_TRUE(screen.contains(frame)) << r.what;
        for (const QRect& t : r.taken) EXPECT_FALSE(frame.intersects(t)) << r.what;
    }
}

class ShownWindows : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::SettingsStore::DropCache();
        // Windows that earlier tests left on the screen would take its room.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) {
                w->hide();
                hidden << w;
            }
        main.setObjectName("MainWindowUnderTest");
        main.setGeometry(screen().left() + 20, screen().top() + 30, 300, 200);
        main.show();
    }
    void TearDown() override {
        for (QWidget* w : hidden)
            if (w) w->show();
        Platform::SettingsStore::DropCache();
    }
    static QRect screen() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    std::unique_ptr<QWidget> window(const char* name, QSize size, int row,
                                    MainWindow::Reach reach = MainWindow::Reach::AnywhereOnTheScreen) {
        auto w = std::make_unique<QWidget>();
        w->setObjectName(QLatin1String(name));
        w->resize(size);
        w->move(main.pos() + QPoint(5, 5));  // over the main window
        MainWindow::PlaceBesideMainOnFirstShow(w.get(), &main, row, reach);
        return w;
    }
    TempHome home;
    QWidget main;
    QList<QPointer<QWidget>> hidden;
};

// The defect: a place stored off the screen (PlotFormLeft=-9000) was clamped
// to 0, 0 and counted as stored, so the window opened over the main window.
TEST_F(ShownWindows, BesideTheMainWindowUnlessItsRestoreFoundAPlaceOnTheScreen) {
    struct Row {
        const char* what;
        QList<QPair<QString, QString>> keys;
        bool beside;
    };
    const Row rows[] = {
        {"a stored place on the screen", {{"Left", "375"}, {"Top", "450"}}, false},
        {"a stored place off the screen", {{"Left", "-9000"}, {"Top", "450"}}, true},
        {"a stored edge that is no number", {{"Left", "x"}, {"Top", "450"}}, true},
        {"nothing stored", {}, true},
    };
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const QString name = QStringLiteral("Window%1").arg(++n);
        for (const auto& [key, value] : r.keys) ASSERT_TRUE(Platform::SettingsStore::Save("Tarvel", "Windows", name + key, value));
        auto w = window(name.toLatin1().constData(), {200, 150}, 1);
        Common::RestoreWindowPosition(w.get());
        w->show();
        if (r.beside) {
            EXPECT_GT(w->frameGeometry().left(), main.frameGeometry().right());
            EXPECT_FALSE(w->frameGeometry().intersects(main.frameGeometry()));
        } else {
            EXPECT_EQ(w->geometry().topLeft(), QPoint(25, 30)) << "the restore's place stays";
        }
        w->hide();
    }
}

// The defect: the second window cascaded 40 pixels down onto the first.
TEST_F(ShownWindows, WindowsOpenedInTurnDoNotCoverEachOther) {
    const QSize size(200, qMin(250, screen().height() / 3));
    ASSERT_GE(screen().width(), 20 + 300 + 200) << "the screen is too small for this test";
    auto first = window("FirstWindow", size, 1);
    auto second = window("SecondWindow", size, 2);
    first->show();
    first->hide();  // closed by the operator: it comes back at its place
    second->show();
    first->show();
    for (QWidget* w : {first.get(), second.get()}) {
        EXPECT_TRUE(screen().contains(w->frameGeometry())) << w->objectName().toStdString();
        EXPECT_FALSE(w->frameGeometry().intersects(main.frameGeometry())) << w->objectName().toStdString();
    }
    EXPECT_FALSE(first->frameGeometry().intersects(second->frameGeometry()));
}

// The defect: with the room beside the main window taken, the plot dialog
// opened at the screen's far corner. A dialog for the main window's work
// opens touching it (over another window where need be); a window of its own
// still takes the free room wherever it is.
TEST_F(ShownWindows, ADialogForTheMainWindowOpensBesideItWhereTheRoomBesideIsTaken) {
    const QRect s = screen();
    const QRect m = main.frameGeometry();
    const QSize size(200, 100);
    ASSERT_GE(s.right() - m.right(), 200 + size.width() + 10) << "the screen is too small for this test";
    QWidget right, below;  // the room to the right of and below the main window
    right.setObjectName("RightWindow");
    right.setGeometry(m.right() + 1, s.top(), 200, s.height());
    below.setObjectName("BelowWindow");
    below.setGeometry(s.left(), m.bottom() + 1, m.right() + 1 - s.left(), s.bottom() - m.bottom());
    right.show();
    below.show();
    const QRect besideMain = m.adjusted(-1, -1, 1, 1);
    struct Row {
        const char* what;
        MainWindow::Reach reach;
        bool touchesMain;
    } const rows[] = {
        {"the plot dialog", MainWindow::Reach::BesideMain, true},
        {"a window of its own", MainWindow::Reach::AnywhereOnTheScreen, false},
    };
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        auto w = window(QStringLiteral("Dialog%1").arg(++n).toLatin1().constData(), size, 4, r.reach);
        w->show();
        const QRect f = w->frameGeometry();
        EXPECT_EQ(f.intersects(besideMain), r.touchesMain) << f.x() << "," << f.y();
        EXPECT_FALSE(f.intersects(m)) << "over the main window";
        EXPECT_TRUE(s.contains(f));
        w->hide();
    }
}

TEST_F(ShownWindows, WithoutRoomTheWindowCascadesBesideTheMainWindowOnTheScreen) {
    auto big = window("BigWindow", screen().size() - QSize(10, 10), 2);
    big->show();
    EXPECT_TRUE(screen().contains(big->frameGeometry()));
    const QRect frame = big->frameGeometry();
    EXPECT_EQ(frame.topLeft(), QPoint(screen().right() + 1 - frame.width(), screen().bottom() + 1 - frame.height()));
}

// A window that takes its real size only in its own show handling, as the
// configuration window does.
class GrowingWindow : public QWidget {
public:
    explicit GrowingWindow(QSize real) : real_(real) {}

protected:
    void showEvent(QShowEvent* event) override {
        resize(real_);
        QWidget::showEvent(event);
    }

private:
    QSize real_;
};

TEST_F(ShownWindows, AWindowIsPlacedByTheSizeItTakesWhenShown) {
    const QRect s = screen();
    // Beside the main window the design size would fit, the real one not.
    const QSize real(s.width() - main.frameGeometry().right() - 20, s.height() / 2);
    ASSERT_GT(real.width(), 100) << "the screen is too small for this test";
    GrowingWindow w(real + QSize(60, 0));
    w.setObjectName("GrowingWindow");
    w.resize(200, 150);
    MainWindow::PlaceBesideMainOnFirstShow(&w, &main, 0);
    w.show();
    EXPECT_EQ(w.size(), real + QSize(60, 0));
    EXPECT_TRUE(s.contains(w.frameGeometry())) << w.frameGeometry().x() << "," << w.frameGeometry().y() << " "
                                               << w.frameGeometry().width() << "x" << w.frameGeometry().height();
}

TEST_F(ShownWindows, APlaceStoredOnALargerScreenComesBackWhole) {
    const QRect s = screen();
    struct Row {
        const char* what;
        QPoint stored;  // pixels from the screen's right and bottom edge
        QSize real;
    };
    const Row rows[] = {
        {"past the right edge", {-100, 10}, {300, 200}},
        {"past the bottom edge", {10, -50}, {300, 200}},
        {"grows past the corner", {-250, -150}, {400, 300}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        GrowingWindow w(r.real);
        w.setObjectName("StoredWindow");
        w.resize(200, 100);
        const QPoint at(s.right() + 1 + r.stored.x() - (r.stored.x() > 0 ? s.width() : 0),
                        s.bottom() + 1 + r.stored.y() - (r.stored.y() > 0 ? s.height() : 0));
        ASSERT_TRUE(Platform::SettingsStore::Save("Tarvel", "Windows", "StoredWindowLeft", QString::number(at.x() * 15)));
        ASSERT_TRUE(Platform::SettingsStore::Save("Tarvel", "Windows", "StoredWindowTop", QString::number(at.y() * 15)));
        Common::RestoreWindowPosition(&w);
        w.show();
        EXPECT_TRUE(s.contains(w.frameGeometry())) << w.frameGeometry().x() << "," << w.frameGeometry().y() << " "
                                                   << w.frameGeometry().width() << "x" << w.frameGeometry().height();
    }
}

}  // namespace
