// "Show control explanations": every control of every window the program
// starts with, built as the program builds them (at the start, at a window's
// first show, at a later step), shows no tooltip while the switch is off, in
// the run that turned it off and in the next one, and its own once it is on
// again. The windows loaded after the start (the plot dialog, the QTH prompt)
// keep theirs whatever the switch.
#include "TempHome.h"
#include "app/Program.h"
#include "app/wiring/WindowOwner.h"
#include "app/wiring/Wiring.h"
#include "mainwindow/DXCCMap.h"
#include "mainwindow/GetQTH.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/SunriseSunset.h"
#include "mainwindow/TarvelMain.h"
#include "platform/MessageSink.h"
#include "platform/SettingsStore.h"
#include "reference/DXCCdata.h"
#include "reference/DXCCdataModule.h"
#include "settings/TarvelConfig.h"
#include "worldmap/DXEarth.h"
#include "worldmap/PlotForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QMap>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The windows the switch covers, by name; the others keep their tooltips.
const QStringList kCovered{"TarvelMain", "DXEarth", "TarvelConfig", "SunriseSunset", "DXCCdata", "DXCCMap"};
const QStringList kOwnTips{"PlotForm", "GetQTH"};

// A control's place: its window and the names (or kinds and places) of the
// widgets down to it, the same in every run.
QString pathOf(const QWidget* w) {
    QStringList parts;
    for (const QObject* o = w; o; o = o->parent()) {
        QString part = o->objectName();
        if (part.isEmpty()) {
            const QObject* p = o->parent();
            part = QString::fromLatin1(o->metaObject()->className()) + u'#' +
                   QString::number(p ? p->children().indexOf(const_cast<QObject*>(o)) : 0);
        }
        parts.prepend(part);
        if (o->isWidgetType() && static_cast<const QWidget*>(o)->isWindow()) break;
    }
    return parts.join(u'/');
}

class TooltipSwitchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.copySeedDatabase());
        Platform::MessageSink::SetRecorderForTests([](const QString&, const QString&) {});
        MainWindow::TestSeams().endProcess = [](int) {};
    }
    void TearDown() override {
        stop();
        SunriseSunset::DestroyForTests();  // its start-up load rule goes with the run
        Platform::MessageSink::SetRecorderForTests({});
        MainWindow::TestSeams().endProcess = nullptr;
    }

    // As main() starts the program and the operator then opens every window.
    void start() {
        Platform::SettingsStore::DropCache();
        DXCCdataModule::ResetForTests();
        main_ = std::make_unique<TarvelMain>();
        Wiring::WireAll(*main_);
        Program::Form_Load(*main_);
        ASSERT_EQ(main_->LoadState(), 21);
        main_->show();
        main_->FinishStart();
        TarvelConfig::Load()->show();
        DXEarth::Load()->show();
        SunriseSunset::Load()->show();
        DXCCMap::Load()->show();
        ASSERT_NE(DXCCdata::Find(), nullptr);
        DXCCdata::Find()->show();
        PlotForm::Load()->show();
        MainWindow::ShowQTHPrompt();
        ASSERT_NE(GetQTH::Find(), nullptr);
        QCoreApplication::processEvents();
    }
    // As the program ends.
    void stop() {
        if (!main_) return;
        main_->Form_Unload();
        Wiring::WindowOwner().UnloadAll();
        main_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Every control's tooltip, by window name and place.
    static QMap<QString, QString> tips() {
        QMap<QString, QString> all;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!kCovered.contains(top->objectName()) && !kOwnTips.contains(top->objectName())) continue;
            all.insert(pathOf(top), top->toolTip());
            for (QWidget* w : top->findChildren<QWidget*>())
                if (w->window() == top) all.insert(pathOf(w), w->toolTip());
        }
        return all;
    }
    // What a sweep with the switch off finds against the designed tooltips.
    static QStringList offFaults(const QMap<QString, QString>& designed) {
        QStringList faults;
        const QMap<QString, QString> now = tips();
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            const QString window = it.key().section(u'/', 0, 0);
            if (kCovered.contains(window) && !it.value().isEmpty())
                faults << it.key() + QStringLiteral(" shows \"") + it.value() + u'"';
            if (kOwnTips.contains(window) && it.value() != designed.value(it.key()))
                faults << it.key() + QStringLiteral(" lost \"") + designed.value(it.key()) + u'"';
        }
        return faults;
    }
    static void setSwitch(bool on) { TarvelConfig::Load()->TooltipsCheckbox->setChecked(on); }
    // The operator changes the distance unit and back.
    static void changeUnitTwice() {
        TarvelConfig* config = TarvelConfig::Load();
        const int shown = config->DistanceUnitsButton[0]->isChecked() ? 0 : 1;
        config->DistanceUnitsButton[1 - shown]->setChecked(true);
        config->DistanceUnitsButton[shown]->setChecked(true);
    }

    TempHome home_;
    std::unique_ptr<TarvelMain> main_;
};

TEST_F(TooltipSwitchTest, OffHidesEveryControlsTooltipInThisRunAndTheNextAndOnGivesThemBack) {
    start();
    const QMap<QString, QString> designed = tips();
    // The sweep means something only where controls have tooltips to hide.
    for (const QString& window : kCovered + kOwnTips) {
        int shown = 0;
        for (auto it = designed.cbegin(); it != designed.cend(); ++it)
            if (it.key().section(u'/', 0, 0) == window && !it.value().isEmpty()) ++shown;
        if (window == QLatin1String("DXCCMap")) continue;  // a map and no control with a tooltip
        EXPECT_GT(shown, 0) << window.toStdString() << " has no tooltips to test";
    }

    setSwitch(false);
    changeUnitTwice();
    QStringList faults = offFaults(designed);
    EXPECT_TRUE(faults.isEmpty()) << "off:\n" << faults.join(u'\n').toStdString();

    stop();
    start();
    ASSERT_FALSE(TarvelConfig::Load()->TooltipsCheckbox->isChecked());
    changeUnitTwice();
    faults = offFaults(designed);
    EXPECT_TRUE(faults.isEmpty()) << "off after a restart:\n" << faults.join(u'\n').toStdString();

    setSwitch(true);
    QStringList wrong;
    const QMap<QString, QString> now = tips();
    for (auto it = designed.cbegin(); it != designed.cend(); ++it)
        if (now.value(it.key()) != it.value())
            wrong << it.key() + QStringLiteral(": \"") + now.value(it.key()) + QStringLiteral("\", designed \"") +
                         it.value() + u'"';
    EXPECT_TRUE(wrong.isEmpty()) << "on again:\n" << wrong.join(u'\n').toStdString();
}

}  // namespace
