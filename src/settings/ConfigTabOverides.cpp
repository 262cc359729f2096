// Tab 4 "Entity Overides": up to sixteen callsigns whose DXCC entity comes
// from this table instead of the callsign rules. Rows are seeded from the
// spot-collecting program's own overrides, saved on every change, and the
// callsign shown in the main window is looked up again when its row changes.
#include "core/Common.h"
#include "core/CallsignText.h"
#include "settings/ConfigWidgets.h"
#include "settings/KeyFilter.h"
#include "core/SettingsLayout.h"
#include "settings/ScopedFlag.h"
#include "settings/TarvelConfig.h"
#include "platform/ShutdownHold.h"

#include <QComboBox>
#include <QStandardItemModel>
#include <QCoreApplication>
#include <QGridLayout>
#include <QSignalBlocker>
#include <algorithm>

using namespace ConfigWidgets;

namespace {
}  // namespace

void TarvelConfig::buildOveridesTab(QWidget* tab) {
    auto* g = new QGridLayout(tab);
    QFont bold = tab->font();
    bold.setBold(true);
    auto* callHeading = Label(tab, QStringLiteral("callsign"));
    auto* entityHeading = Label(tab, QStringLiteral("DXCC entity"));
    callHeading->setFont(bold);
    entityHeading->setFont(bold);
    g->addWidget(callHeading, 0, 0);
    g->addWidget(entityHeading, 0, 1);
    for (int n = 0; n < kOverideRows; ++n) {
        SpecialCall[n] = Text(tab, ArrayName(ConfigBoxes::SpecialCall, n),
                              QStringLiteral("callsign whose DXCC entity should be overridden"));
        SpecialCall[n]->setMaxLength(TarvelModule::kMaxCallsignLength);
        EntityOverideCombo[n] = Named(new QComboBox(tab), ArrayName(ConfigBoxes::EntityOverideCombo, n),
                                      QStringLiteral("DXCC entity associate with callsign"));
        // Its size policy is set at the window's first show: setting it
        // builds the list's popup at once, sixteen of them before the first
        // paint of the program.
        EntityOverideCombo[n]->setMinimumContentsLength(24);
        EntityOveride[n] = Text(tab, ArrayName(QStringLiteral("EntityOveride"), n));
        EntityOveride[n]->setVisible(false);
        g->addWidget(SpecialCall[n], n + 1, 0);
        g->addWidget(EntityOverideCombo[n], n + 1, 1);
    }
    g->setColumnStretch(0, 2);
    g->setColumnStretch(1, 3);
    g->setRowStretch(kOverideRows + 1, 1);
}

void TarvelConfig::connectOverideHandlers() {
    for (int n = 0; n < kOverideRows; ++n) {
        KeyFilter::Install(SpecialCall[n], KeyFilter::Kind::Callsign);
        connect(SpecialCall[n], &QLineEdit::textChanged, this, [this, n] { specialCallChange(n); });
        connect(EntityOverideCombo[n], &QComboBox::currentIndexChanged, this, [this, n] { entityOverideComboClick(n); });
    }
}

void TarvelConfig::ensureOveridesTab() {
    if (SpecialCall[0] || !overidesPage_) return;
    buildOveridesTab(overidesPage_);
    connectOverideHandlers();
    controlsByBox_.clear();  // the table of controls by handle is made anew with them
}

void TarvelConfig::EnsureEntityOverides() {
    ensureOveridesTab();
    if (overidesPending_) InitializeEntityOverides();
}

void TarvelConfig::InitializeEntityOverides() {
    ensureOveridesTab();
    // First: the rows' own handlers look up callsigns, which reads the rows.
    overidesPending_ = false;
    Common::GuardVoid(QStringLiteral("TarvelConfig.InitializeEntityOverides"), [&] {
        const TarvelConfigHooks& h = GetHooks();
        std::vector<OverideEntity> current;
        for (OverideEntity& e : h.dxccEntities())
            if (e.current) current.push_back(std::move(e));
        // Sorted by name without regard to case, as every list shows them.
        std::stable_sort(current.begin(), current.end(), [](const OverideEntity& a, const OverideEntity& b) {
            return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
        });
        // One list serves all sixteen boxes: filling each its own copy of
        // some 340 entities was a sixth of the program's start-up.
        auto* entities = new QStandardItemModel(this);
        auto addEntity = [entities](const QString& name, int countryCode) {
            auto* item = new QStandardItem(name);
            item->setData(countryCode, Qt::UserRole);
            entities->appendRow(item);
        };
        addEntity(QString(), 0);
        for (const OverideEntity& e : current) addEntity(e.name, e.countryCode);
        for (QComboBox* combo : EntityOverideCombo) {
            const QSignalBlocker quiet(combo);
            // The combo deletes its own first model; an earlier shared list is ours.
            QAbstractItemModel* previous = combo->model();
            const bool ours = previous && previous != entities && previous->parent() == this;
            combo->setModel(entities);
            if (ours) previous->deleteLater();
            combo->setCurrentIndex(-1);
        }
        // A row this program never stored takes the spot-collecting program's.
        const auto stored = [](SettingsKeys::Run own, SettingsKeys::Run sibling, int n) {
            const SettingsLayout::Key& k = SettingsLayout::Get(own, n);
            return SettingsLayout::Read(SettingsLayout::Stored(k) ? k : SettingsLayout::Get(sibling, n));
        };
        ScopedFlag loading(loadingRows_);
        for (int n = 0; n < kOverideRows; ++n) {
            overides_[n].SpecialCall = stored(SettingsKeys::SpecialCall, SettingsKeys::BrindleSpecialCall, n);
            SpecialCall[n]->setText(overides_[n].SpecialCall);

            const int code = SettingsLayout::LeadingNumber(stored(SettingsKeys::EntityOveride, SettingsKeys::BrindleEntityOveride, n));
            overides_[n].OveridePrefix = code != 0 ? h.countryCodePrefix(code) : QString();
            const QString name = overides_[n].OveridePrefix.isEmpty()
                                     ? QString()
                                     : h.entityNameOfPrefix(overides_[n].OveridePrefix);
            if (name.isEmpty()) {
                EntityOverideCombo[n]->setCurrentIndex(0);
            } else {
                // An entity that has ended is not listed: the row shows no
                // selection and keeps its prefix.
                const int at = EntityOverideCombo[n]->findText(name, Qt::MatchFixedString);
                if (at >= 0) EntityOverideCombo[n]->setCurrentIndex(at);
            }
        }
    });
}

void TarvelConfig::specialCallChange(int row) {
    Common::GuardVoid(QStringLiteral("TarvelConfig.SpecialCall_Change"), [&] {
        overides_[row].SpecialCall = SpecialCall[row]->text().toUpper();
        saveOnChange(SettingsLayout::Get(SettingsKeys::SpecialCall, row), overides_[row].SpecialCall);
        reResolve(row);
    });
}

void TarvelConfig::entityOverideComboClick(int row) {
    Common::GuardVoid(QStringLiteral("TarvelConfig.EntityOverideCombo_Click"), [&] {
        QComboBox* combo = EntityOverideCombo[row];
        const int position = combo->currentIndex();
        if (position < 0) return;
        const int code = combo->itemData(position).toInt();
        saveOnChange(SettingsLayout::Get(SettingsKeys::EntityOveride, row), QString::number(code));
        const TarvelConfigHooks& h = GetHooks();
        overides_[row].OveridePrefix = code != 0 ? h.countryCodePrefix(code) : QString();
        reResolve(row);
        EntityOveride[row]->setText(QString::number(position));
    });
}

// When the changed row's callsign is the one the main window shows, that
// callsign is looked up again at once.
void TarvelConfig::reResolve(int row) {
    const TarvelConfigHooks& h = GetHooks();
    const QString shown = h.shownCallsign();
    // Both sides upper-cased: a peer may set a row's text in lower case.
    if (SpecialCall[row]->text().toUpper() != shown.toUpper()) return;
    h.markCallsignLookedUp();
    const QString prefix = h.getCallInfo(shown);
    if (!prefix.isEmpty()) {
        h.requestQSLInfo(shown);
    } else {
        h.clearInfo();
    }
    // Not while the rows are filled: that may run inside a lookup (or a
    // peer's command) that needs the rows first.
    if (!loadingRows_) Platform::PumpEvents();
}

QString TarvelConfig::GetOveridePrefix(const QString& callsign) {
    return Common::Guard(QStringLiteral("TarvelConfig.GetOveridePrefix"), [&]() -> QString {
        if (callsign.isEmpty()) return QString();
        EnsureEntityOverides();
        const QString call = callsign.toUpper();
        for (const EntityOverideSlot& slot : overides_)
            if (slot.SpecialCall == call) return slot.OveridePrefix;
        return QString();
    });
}

const EntityOverideSlot& TarvelConfig::EntityOverides(int slot) {
    if (slot < 0 || slot >= kOverideRows) Common::Raise(Common::kSubscriptOutOfRange);
    EnsureEntityOverides();
    return overides_[slot];
}
