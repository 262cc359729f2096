// First run: a window without a stored place opens beside the main window,
// not over it; a stored place wins.
#include "TempHome.h"
#include "mainwindow/FirstRunPlacement.h"
#include "platform/SettingsStore.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(FirstRunPlacementTest, BesideTheMainWindowUnlessAPlaceIsStored) {
    TempHome home;
    Platform::SettingsStore::DropCache();
    QWidget main;
    main.setGeometry(20, 30, 300, 200);
    main.show();
    struct Row {
        const char* name;
        bool stored;
    };
    for (const Row& r : {Row{"FreshWindow", false}, Row{"KnownWindow", true}}) {
        QWidget w;
        w.setObjectName(QLatin1String(r.name));
        w.resize(200, 150);
        w.move(25, 35);  // over the main window
        if (r.stored) {
            ASSERT_TRUE(Platform::SettingsStore::Save("Tarvel", "Windows", QString::fromLatin1(r.name) + "Left", "375"));
        }
        MainWindow::PlaceBesideMainOnFirstShow(&w, &main, 1);
        w.show();
        if (r.stored) {
            EXPECT_EQ(w.pos(), QPoint(25, 35)) << r.name;  // the restore step puts it where it was
        } else {
            EXPECT_GT(w.frameGeometry().left(), main.frameGeometry().right()) << r.name;
            EXPECT_FALSE(w.frameGeometry().intersects(main.frameGeometry()));
        }
    }
    Platform::SettingsStore::DropCache();
}

}  // namespace
