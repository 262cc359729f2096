/*
 * SetUp puts an empty home and known hooks in place before a test loads the window. A test seeds
 * values with Store or WriteSiblingFile, acts on the controls, and reads the outcome through
 * Stored, the error log or the paints counter. Stored asks the settings store rather than the
 * window, and dropping the store's cache first makes it read what was really written. Shown and
 * OtherValue both work from the layout's key description and use the key's own text form, so a
 * stored value can be compared directly with what its control displays.
 */
#pragma once
// A fresh settings store, error log and configuration window per test, and
// a look at what a key's control shows, read independently of the window's
// own load and save code.
#include "TempHome.h"
#include "core/Common.h"
#include "core/CommonWindows.h"
#include "core/DXQTHModule.h"
#include "core/LocaleInfo.h"
#include "platform/Locale.h"
#include "platform/SettingsStore.h"
#include "settings/ColorSwatch.h"
#include "core/SettingsLayout.h"
#include "settings/TarvelConfig.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <ostream>

// Readable failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '{' << l.join(QStringLiteral(", ")).toStdString() << '}'; }

class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = std::make_unique<TempHome>();
        Platform::SettingsStore::DropCache();
        TarvelConfig::ResetHooksForTests();
        // The hook captures this fixture, so TearDown has to reset the hooks before the fixture
        // goes; the counter it adds to goes with it.
        TarvelConfig::GetHooks().paintEarthMap = [this] { ++paints; };
        // As the world map does: keep the colour and paint the swatches.
        TarvelConfig::GetHooks().setDXColor = [](quint32 color) { TarvelConfig::Load()->PaintDXSwatches(color); };
        Common::Initialize();
        Common::ResetWindowServicesForTests();
        DXQTHModule::ResetForTests();
        // A fixed decimal point keeps the tests independent of the machine's locale. A test that
        // wants a comma calls this again before it loads the window.
        SetDecimalSeparator(QLatin1Char('.'));
    }
    void TearDown() override {
        // The window goes first: unloading can still store what its boxes hold, so the home, the
        // hooks and the locale must still be in place.
        TarvelConfig::Unload();
        Platform::Locale::SetForTests(std::nullopt);
        LocaleInfo::ResetForTests();
        TarvelConfig::ResetHooksForTests();
        Platform::SettingsStore::DropCache();
        home_.reset();
    }

    static void SetDecimalSeparator(QChar separator) {
        Platform::Locale::Facts facts;
        facts.decimal = separator;
        // The grouping mark is whichever of the two the decimal mark is not, so they never
        // coincide: ',' as decimal makes '.' the grouping mark.
        facts.grouping = separator == u'.' ? u',' : u'.';
        Platform::Locale::SetForTests(facts);
        LocaleInfo::ResetForTests();
        LocaleInfo::Initialize();
    }
    static QString Stored(const QString& section, const QString& key, const QString& app = QStringLiteral("Tarvel")) {
        // The marker tells a key that was never stored from one stored as empty text.
        return Platform::SettingsStore::Get(app, section, key, QStringLiteral("<absent>"));
    }
    static void Store(const QString& section, const QString& key, const QString& value) {
        // A failed assertion leaves only this helper; the calling test runs on.
        ASSERT_TRUE(Platform::SettingsStore::Save(QStringLiteral("Tarvel"), section, key, value));
    }
    // A sibling's area is never written by the program, so tests write its file.
    void WriteSiblingFile(const QString& app, const QByteArray& text) {
        QFile f(home_->configFolder() + QLatin1Char('/') + app + QStringLiteral(".ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        Platform::SettingsStore::DropCache();
    }
    // Lines of the error log that contain text.
    static int LogLinesWith(const QString& text) {
        QFile f(Common::ErrorLogPathname());
        // A log that cannot be opened counts as zero lines, so expecting 0 also holds when nothing
        // has been logged.
        if (!f.open(QIODevice::ReadOnly)) return 0;
        int n = 0;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (QString::fromUtf8(line).contains(text)) ++n;
        return n;
    }

    // What the control of a key shows, in the key's encoding.
    static QString Shown(TarvelConfig* c, const SettingsLayout::Key& k) {
        using SettingsLayout::Control;
        const auto id = k.control.id;
        const int element = k.control.element;
        switch (k.control.kind) {
            case Control::ScrollBar: return QString::number(TarvelConfig::Control<QScrollBar>(id, element)->value());
            case Control::Swatch:
                if (k.control.id == ConfigBoxes::DXSwatch) return QString::number(c->DXSwatch[0]->ColorValue());
                return QString::number(c->CallsignBackground[k.control.element]);
            case Control::OptionButtons:
                // The button's element number is the stored value: with a range of 0 to 2 and the
                // third button checked, the result is "2".
                for (int i = k.minValue; i <= k.maxValue; ++i) {
                    auto* b = TarvelConfig::Control<QRadioButton>(id, i);
                    if (b && b->isChecked()) return QString::number(i);
                }
                return QStringLiteral("<none>");
            case Control::CheckBox: {
                auto* b = TarvelConfig::Control<QCheckBox>(id, element);
                return b ? (b->isChecked() ? QStringLiteral("1") : QStringLiteral("0")) : QStringLiteral("<no control>");
            }
            case Control::LineEdit: {
                auto* e = TarvelConfig::Control<QLineEdit>(id, element);
                return e ? e->text() : QStringLiteral("<no control>");
            }
            default: return QStringLiteral("<not shown by the window>");
        }
    }

    // A value other than the key's default that still fits it.
    static QString OtherValue(const SettingsLayout::Key& k) {
        using SettingsLayout::Encoding;
        const int def = SettingsLayout::ToNumber(k.defaultValue);
        switch (k.encoding) {
            case Encoding::Check: return def ? QStringLiteral("0") : QStringLiteral("1");
            case Encoding::Option:
            // Takes the maximum unless that is the default: a default of 60 with maximum 500 gives
            // 500, a default of 500 gives 499.
            case Encoding::Number: return QString::number(def == k.maxValue ? k.maxValue - 1 : k.maxValue);
            case Encoding::Color: return QStringLiteral("1193046");
            // Stays below the maximum when there is one: 500 gives 123, 100 gives 99, and a
            // maximum of 0 sets no bound and gives 123.
            case Encoding::Digits: return QString::number(k.maxValue > 0 ? std::min(123, k.maxValue - 1) : 123);
            case Encoding::SignedDigits: return QStringLiteral("-7");
            case Encoding::Lifetime: return QStringLiteral("2.5");
            default: return QStringLiteral("/opt/some browser/run");
        }
    }

    static std::vector<const SettingsLayout::Key*> LoadedKeys() {
        std::vector<const SettingsLayout::Key*> v;
        for (const auto& k : SettingsLayout::All())
            if (k.app == QLatin1String("Tarvel") && k.load == SettingsLayout::Load::Window) v.push_back(&k);
        return v;
    }

    // Loading may paint as well, so tests compare the count before and after an action or zero it
    // after the load.
    int paints = 0;
    std::unique_ptr<TempHome> home_;
};
