// The configuration window as a window: its controls' names, tab captions
// and mnemonics, and that nothing is clipped at normal and large fonts.
#include "BoxHandles.h"
#include "ConfigTestSupport.h"
#include "settings/ConfigWidgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QTabWidget>
#include <type_traits>

namespace {

// Widgets the operator can see on a tab that stick out of their parent.
QStringList clippedWidgets(QWidget* page) {
    QStringList out;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(page) || !w->parentWidget()) continue;
        const QRect inParent(QPoint(0, 0), w->parentWidget()->size());
        if (!inParent.contains(w->geometry()) || w->width() < w->minimumSizeHint().width())
            out << (w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName());
    }
    return out;
}

}  // namespace

// A control is named from its handle by itself; a text names one only when
// spelt as a name, so a text passed where a handle belongs does not compile.
static_assert(std::is_convertible_v<ConfigBoxes::Id, ConfigWidgets::ControlName>);
static_assert(!std::is_convertible_v<const char*, ConfigWidgets::ControlName>);
static_assert(!std::is_convertible_v<QString, ConfigWidgets::ControlName>);

// The boxes core reaches by handle (ConfigBoxes), with the window loaded;
// without it a read gives the fallback.
TEST_F(ConfigTest, EveryBoxHandleReachesItsOwnControl) {
    EXPECT_EQ(TarvelConfig::ControlText(ConfigBoxes::Latitude, QStringLiteral("none")), QStringLiteral("none"));
    TarvelConfig::Load();
    ExpectEveryBoxHandleReachesItsOwnControl<ConfigBoxes::Id>(
        TarvelConfig::Box, TarvelConfig::SetControlText,
        [](ConfigBoxes::Id box) { return TarvelConfig::ControlText(box, QStringLiteral("none")); },
        ConfigBoxes::kTextBoxCount);
}

TEST_F(ConfigTest, EveryKeysControlExistsUnderItsName) {
    TarvelConfig* c = TarvelConfig::Load();
    c->EnsureEntityOverides();  // the override rows are built on first use
    for (const auto& k : SettingsLayout::All()) {
        if (k.app != QLatin1String("Tarvel") || !k.control) continue;
        if (k.control.kind == SettingsLayout::Control::OptionButtons) {
            for (int i = k.minValue; i <= k.maxValue; ++i)
                EXPECT_EQ(c->findChildren<QRadioButton*>(ConfigBoxes::ObjectName(k.control.id, i)).size(), 1)
                    << k.control.ObjectName().toStdString() << i;
        } else {
            EXPECT_EQ(c->findChildren<QWidget*>(k.control.ObjectName()).size(), 1)
                << k.control.ObjectName().toStdString();
        }
    }
    for (const char* name : {"ConfigTab", "SpotCheck(11)", "ModeCheck(32)", "ModeLabel(0)", "OriginCheck(8)",
                             "ProgressFilter(4)", "LogLabel(1)", "SpecialCall(15)", "EntityOverideCombo(15)",
                             "EntityOveride(15)", "RotateBand(16)", "SolarDateChange(9)", "DXSwatch(1)",
                             "BackgroundSwatch(1)", "MapQuestZoomValue", "GoogleZoomValue", "DXCCDatabaseVersion"})
        EXPECT_EQ(c->findChildren<QWidget*>(name).size(), 1) << name;
}

TEST_F(ConfigTest, TabsCarryTheirCaptionsWithDistinctMnemonics) {
    TarvelConfig* c = TarvelConfig::Load();
    EXPECT_EQ(c->windowTitle(), "Tarvel Configuration");
    const char* const captions[5] = {"General", "Plot Settings", "Rotator Control", "World Map", "Entity Overides"};
    ASSERT_EQ(c->ConfigTab->count(), 5);
    QList<QKeySequence> tabKeys;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(c->ConfigTab->tabText(i).remove('&'), captions[i]);
        const QKeySequence key = QKeySequence::mnemonic(c->ConfigTab->tabText(i));
        EXPECT_FALSE(key.isEmpty()) << captions[i];
        EXPECT_FALSE(tabKeys.contains(key)) << captions[i];
        tabKeys << key;
    }
    // No control of the window takes one of the tabs' keys.
    for (QAbstractButton* b : c->findChildren<QAbstractButton*>())
        EXPECT_FALSE(tabKeys.contains(QKeySequence::mnemonic(b->text()))) << b->objectName().toStdString();
    for (QLabel* l : c->findChildren<QLabel*>())
        EXPECT_FALSE(tabKeys.contains(QKeySequence::mnemonic(l->text()))) << l->text().toStdString();
}

TEST_F(ConfigTest, NothingIsClippedAtNormalAndLargeFonts) {
    const QFont normal = QApplication::font();
    for (double scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        TarvelConfig::Unload();
        QFont f = normal;
        f.setPointSizeF(normal.pointSizeF() * scale);
        QApplication::setFont(f);
        TarvelConfig* c = TarvelConfig::Load();
        EXPECT_GE(c->width(), 490);
        EXPECT_GE(c->height(), 519);
        c->show();
        for (int i = 0; i < c->ConfigTab->count(); ++i) {
            c->ConfigTab->setCurrentIndex(i);
            QCoreApplication::processEvents();
            QWidget* page = c->ConfigTab->widget(i);
            EXPECT_TRUE(page->minimumSizeHint().width() <= page->width() &&
                        page->minimumSizeHint().height() <= page->height())
                << "tab " << i;
            EXPECT_EQ(clippedWidgets(page), QStringList()) << "tab " << i;
        }
        c->hide();
    }
    QApplication::setFont(normal);
}
