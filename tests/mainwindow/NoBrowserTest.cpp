// Without a browser, Help and the web-map buttons say which page or address
// could not be shown, and the world map's caption keeps the QTH.
#include "MainWindowFixture.h"

#include "mainwindow/DisplayModule.h"
#include "platform/Shell.h"

#include <QDir>
#include <QFile>
#include <QPushButton>

namespace {

// Makes each launch fail through the shell's launcher seam, then clicks and reads the boxes that
// the base fixture collects in messages_. A hook catches the world map's caption in
// worldMapCaption_, which holds the latest text only. Both seams are set before the window starts
// and must be gone before the next test.
class NoBrowserTest : public MainWindowFixture {
protected:
    void BeforeStart() override {
        Platform::Shell::SetLauncherForTests([](const Platform::Shell::Request&) { return false; });
        MainWindow::GetHooks().setWorldMapCaption = [this](const QString& text) { worldMapCaption_ = text; };
    }
    void TearDown() override {
        // The base fixture resets the caption hook but not the launcher, so the launcher is
        // cleared here.
        Platform::Shell::SetLauncherForTests({});
        MainWindowFixture::TearDown();
    }
    QString worldMapCaption_;
};

TEST_F(NoBrowserTest, EachButtonSaysWhatCouldNotBeShownAndTheMapKeepsItsQth) {
    // The Help page must exist, so that the failure reported is the launcher's and not a missing
    // page.
    QDir().mkpath(home_.programFolder() + QStringLiteral("/Help"));
    QFile page(home_.programFolder() + QStringLiteral("/Help/Index.htm"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html></html>");
    page.close();

    struct Row {
        const char* name;
        std::function<void()> click;
        const char* shown;  // part of the message that names the page or address
    };
    const Row rows[] = {
        {"MapQuest", [this] { window_->MapQuestCmd_Click(); }, "http"},
        {"Google", [this] { window_->GoogleCmd_Click(); }, "http"},
        {"Help", [this] { c().HelpCmd->click(); }, "Index.htm"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Cleared for each row, so that the size check counts this click's boxes alone.
        messages_.clear();
        r.click();
        ASSERT_EQ(messages_.size(), 1);
        EXPECT_TRUE(messages_[0].startsWith(QStringLiteral("No web browser could be started"))) << messages_[0].toStdString();
        EXPECT_TRUE(messages_[0].contains(QLatin1String(r.shown))) << messages_[0].toStdString();
    }
    // The caption names the error log once one exists, hence the line logged first.
    Common::ErrorLog(QStringLiteral("a line"));
    ASSERT_TRUE(Common::GetErrorLogExists());
    TarvelModule::UpdateCaption();
    EXPECT_TRUE(worldMapCaption_.contains(QStringLiteral("(QTH: "))) << worldMapCaption_.toStdString();
    EXPECT_TRUE(worldMapCaption_.contains(QStringLiteral("see error log in "))) << worldMapCaption_.toStdString();
}

}  // namespace
