// The configuration window's load (Form_Load) and its save at unload.
#include "core/Common.h"
#include "platform/ProgramFolder.h"
#include "core/CommonWindows.h"
#include "core/DXQTHModule.h"
#include "platform/Clock.h"
#include "settings/ColorSwatch.h"
#include "settings/ConfigWidgets.h"
#include "settings/ScopedFlag.h"
#include "core/SettingsLayout.h"
#include "settings/TarvelConfig.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabWidget>

using SettingsLayout::Encoding;
using SettingsLayout::Key;

namespace {
const QString kConfiguration = QStringLiteral("Configuration");
const QString kLoadLocation = QStringLiteral("TarvelConfig.Form_Load");
}  // namespace

// Puts a value that fits its key into the key's control; the control's own
// change handling runs when the value differs from what it holds.
void TarvelConfig::setControlValue(const Key& key, const QString& value) {
    using SettingsLayout::Control;
    const int number = SettingsLayout::ToNumber(value);
    switch (key.control.kind) {
        case Control::ScrollBar: {
            const bool mapQuest = key.control.id == ConfigBoxes::MapQuestScroll;
            int16_t& zoom = mapQuest ? MapQuestZoom : GoogleZoom;
            QScrollBar* bar = mapQuest ? MapQuestScroll : GoogleZoomScroll;
            zoom = int16_t(number);
            bar->setRange(key.minValue, key.maxValue);
            bar->setSingleStep(1);
            bar->setPageStep(3);
            bar->setValue(zoom);
            mapQuest ? UpdateMapQuestZoom(zoom) : UpdateGoogleZoom(zoom);
            return;
        }
        case Control::Swatch:
            if (key.control.id == ConfigBoxes::DXSwatch) {
                // The world map keeps the colour and paints the swatches.
                GetHooks().setDXColor(quint32(number));
            } else {
                CallsignBackground[key.control.element] = quint32(number);
                BackgroundSwatch[key.control.element]->SetColorValue(quint32(number));
            }
            return;
        case Control::OptionButtons: {
            auto* b = boxControl<QRadioButton>(key.control.id, number);
            if (!b) Common::Raise(Common::kInvalidPropertyValue);
            b->setChecked(true);
            return;
        }
        case Control::CheckBox: {
            auto* c = boxControl<QCheckBox>(key.control.id, key.control.element);
            if (!c) Common::Raise(Common::kObjectVariableNotSet);
            c->setChecked(number != 0);
            return;
        }
        case Control::LineEdit: {
            auto* e = boxControl<QLineEdit>(key.control.id, key.control.element);
            if (!e) Common::Raise(Common::kObjectVariableNotSet);
            if (key.encoding == Encoding::Lifetime) {
                // The box shows the operator's separator, whatever the file holds.
                QString shown = value;
                for (QChar& c : shown)
                    if (c == u'.' || c == u',') c = decimalSeparator();
                e->setText(shown);
                return;
            }
            e->setText(value);
            return;
        }
        case Control::None:
        case Control::RadioButton:
        case Control::ComboBox: break;  // not loaded by the window
    }
    Common::Raise(Common::kObjectVariableNotSet);
}

// What the key's control holds, in the key's encoding.
QString TarvelConfig::controlValue(const Key& key) const {
    using SettingsLayout::Control;
    switch (key.control.kind) {
        case Control::OptionButtons: {
            // The origin area lives with the QTH; the buttons only show it.
            if (&key == &SettingsLayout::Get(SettingsKeys::QTHLocation))
                return QString::number(TarvelModule::GetQTHLocation());
            for (int i = key.minValue; i <= key.maxValue; ++i) {
                auto* b = boxControl<QRadioButton>(key.control.id, i);
                if (b && b->isChecked()) return QString::number(i);
            }
            return key.defaultValue;  // nothing selected: nothing better to store
        }
        case Control::CheckBox: {
            auto* c = boxControl<QCheckBox>(key.control.id, key.control.element);
            if (!c) Common::Raise(Common::kObjectVariableNotSet);
            return c->checkState() == Qt::Unchecked ? QStringLiteral("0") : QStringLiteral("1");
        }
        case Control::LineEdit: {
            auto* e = boxControl<QLineEdit>(key.control.id, key.control.element);
            if (!e) Common::Raise(Common::kObjectVariableNotSet);
            // A number box stores the number it shows, in one form in every
            // locale; a text that is no number leaves the stored value.
            if (key.encoding == Encoding::Lifetime || key.encoding == Encoding::Digits ||
                key.encoding == Encoding::SignedDigits)
                return SettingsLayout::StoredNumber(key, e->text()).value_or(SettingsLayout::Read(key));
            return e->text();
        }
        case Control::None:
        case Control::RadioButton:
        case Control::ScrollBar:
        case Control::Swatch:
        case Control::ComboBox: break;  // saved as they change, never at unload
    }
    Common::Raise(Common::kObjectVariableNotSet);
}

const QList<QWidget*>& TarvelConfig::boxWidgets(ConfigBoxes::Id box, int element) const {
    // Built once, after the constructor made every control.
    if (controlsByBox_.isEmpty()) {
        for (QWidget* w : findChildren<QWidget*>()) {
            const QVariant id = w->property(ConfigWidgets::kBoxProperty);
            if (id.isValid())
                controlsByBox_[{id.toInt(), w->property(ConfigWidgets::kElementProperty).toInt()}].append(w);
        }
    }
    static const QList<QWidget*> none;
    const auto it = controlsByBox_.constFind({int(box), element});
    return it == controlsByBox_.constEnd() ? none : *it;
}

void TarvelConfig::loadKey(const Key& key) {
    setControlValue(key, SettingsLayout::Read(key, kLoadLocation, decimalSeparator()));
    loadedKeys_.insert(&key);
}

void TarvelConfig::formLoad() {
    int step = 0;
    try {
        const TarvelConfigHooks& h = GetHooks();
        const auto& layout = SettingsLayout::All();
        auto loadSection = [&](const QString& section, auto&& filter) {
            for (const Key& k : layout)
                if (k.app == Platform::AppName() && k.load == SettingsLayout::Load::Window &&
                    k.section == section && filter(k))
                    loadKey(k);
        };
        auto isProgressFilter = [](const Key& k) {
            const SettingsLayout::RunRange filters = SettingsLayout::Range(SettingsKeys::ProgressFilter);
            for (int n = filters.first; n <= filters.last; ++n)
                if (&k == &SettingsLayout::Get(SettingsKeys::ProgressFilter, n)) return true;
            return false;
        };

        step = 1;
        RotorSpeedFrame->setVisible(true);
        HygainOptionsFrame->setVisible(false);
        InhibitPlotControlPropagation = false;
        step = 2;
        Common::RestoreWindowPosition(this, objectName());
        step = 3;
        DualMonitorCheck->setChecked(Common::GetDualMonitor());
        step = 4;
        for (QLabel* l : {DXCCDatabaseVersion, IOTADatabaseVersion, LotWDatabaseVersion}) l->setText(QString());
        step = 5;
        DXQTHModule::LoadQTHData();
        step = 6;  // 7 and 8, the two zoom levels, come last in the section
        loadSection(kConfiguration, [&](const Key& k) { return !isProgressFilter(k); });
        Common::SetBrowserPathname(BrowserPathname->text());
        DXAtlasDisplayLabelDetailsCheck->setEnabled(DXAtlasDisplayLabelsCheck->isChecked());
        step = 9;
        SolarUpdateModeButton[0]->setChecked(true);
        step = 10;
        {
            ScopedFlag band(InhibitBandFilterEvents), mode(InhibitModeFilterEvents), origin(InhibitOriginFilterEvents);
            loadSection(QStringLiteral("Filters"), [](const Key&) { return true; });
        }
        {
            // Only their saving runs; the world map pushes its own state here later.
            ScopedFlag plot(InhibitPlotControlPropagation);
            loadSection(kConfiguration, isProgressFilter);
            loadSection(QStringLiteral("Plot"), [](const Key&) { return true; });
        }
        if (!h.rotorKeysOwnedElsewhere) loadSection(QStringLiteral("Rotor"), [](const Key&) { return true; });
        step = 11;
        const Key* dxColor = &SettingsLayout::Get(SettingsKeys::DXColor);
        loadSection(QStringLiteral("Colors"), [&](const Key& k) { return &k == dxColor; });
        step = 12;
        loadSection(QStringLiteral("Colors"), [&](const Key& k) { return &k != dxColor; });
        step = 13;
        SolarPositionDateTime->setText(Platform::Clock::UtcNow().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        step = 14;
        h.resetLotW();
        step = 15;
        ConfigTab->setCurrentIndex(0);
        step = 16;
    } catch (...) {
        Common::ReportCurrentException(QStringLiteral("TarvelConfig.Form_Load, state = %1").arg(step));
    }
}

// Saves the window's place and the keys it writes at unload, once. Only keys
// the load read are written, so a load that stopped half-way never replaces
// good stored values with the controls' initial states.
void TarvelConfig::formUnload() {
    if (unloaded_) return;
    unloaded_ = true;
    Common::GuardVoid(QStringLiteral("TarvelConfig.Form_Unload"), [&] {
        const TarvelConfigHooks& h = GetHooks();
        Common::SaveWindowPosition(this, objectName());
        QString section;
        QList<QPair<Key, QString>> values;
        auto flush = [&] {
            if (!SettingsLayout::WriteAtClose(values))
                SettingsLayout::ReportWriteFailure(QStringLiteral("TarvelConfig.Form_Unload"));
            values.clear();
        };
        for (const Key& k : SettingsLayout::All()) {
            if (k.app != Platform::AppName() || k.save != SettingsLayout::Save::Unload) continue;
            if (!loadedKeys_.contains(&k)) continue;
            if (k.section == QLatin1String("Rotor") && h.rotorKeysOwnedElsewhere) continue;
            if (k.section != section) {
                flush();
                section = k.section;
            }
            const QString value = controlValue(k);
            values.append({k, value});
        }
        flush();
    });
}
