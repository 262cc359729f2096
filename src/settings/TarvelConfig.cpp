/*
 * Builds the five-tab settings window, sizes it, and gives other code its ways to reach the
 * window's values. The constructor makes the controls of four tabs, gives them starting states and
 * then connects their handlers; the override rows wait for EnsureEntityOverides, which the show
 * event calls. formLoad and formUnload are handed to the window slot as its steps, and the
 * destructor runs the save itself if it has not run yet. The static accessors look the window up
 * through Find, so they also have an answer when there is none.
 */
#include "settings/TarvelConfig.h"

#include "core/Common.h"
#include "core/LocaleInfo.h"
#include "platform/LoadTime.h"
#include "settings/ColorSwatch.h"
#include "core/SettingsLayout.h"
#include "platform/Controls.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QShowEvent>
#include <QLineEdit>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

struct State {
    TarvelConfigHooks hooks;
};
State& state() {
    return Platform::MadeAtLoad<State>::Get();
}

// The window's design size in twips; twips become pixels at 15 a pixel.
constexpr int kWidthTwips = 7350;
constexpr int kHeightTwips = 7785;
// Adding 7 before the division rounds to the nearest pixel for sizes of zero or more: 7350 gives
// 7357 / 15 = 490, and 7785 gives 519.
int TwipsToPixels(int twips) { return (twips + 7) / 15; }

}  // namespace

Platform::WindowSlot<TarvelConfig>::Steps TarvelConfig::SlotSteps() { return Steps(&TarvelConfig::formLoad, &TarvelConfig::formUnload); }

TarvelConfigHooks& TarvelConfig::GetHooks() { return state().hooks; }
// Empties the hooks in place, so a reference taken earlier from GetHooks stays valid and sees the
// emptied set.
void TarvelConfig::ResetHooksForTests() { state().hooks = TarvelConfigHooks{}; }

TarvelConfig::TarvelConfig() : QDialog(nullptr) {
    setObjectName(QStringLiteral("TarvelConfig"));
    setWindowTitle(QStringLiteral("Tarvel Configuration"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(false);

    ConfigTab = new QTabWidget(this);
    ConfigTab->setObjectName(QStringLiteral("ConfigTab"));
    const char* const captions[5] = {"&General", "&Plot Settings", "&Rotator Control", "&World Map",
                                     "&Entity Overides"};
    // The index ties a caption to its page and to the builder called below, so a change of tab
    // order must be made in all three places.
    QWidget* pages[5];
    for (int i = 0; i < 5; ++i) {
        pages[i] = new QWidget(ConfigTab);
        pages[i]->setObjectName(QStringLiteral("ConfigTabPage(%1)").arg(i));
        ConfigTab->addTab(pages[i], QString::fromLatin1(captions[i]));
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(ConfigTab);

    buildGeneralTab(pages[0]);
    buildPlotTab(pages[1]);
    buildRotatorTab(pages[2]);
    buildWorldMapTab(pages[3]);
    // The sixteen override rows (a sixth of this window) wait for their first use.
    overidesPage_ = pages[4];

    // The states the controls hold before the load.
    TooltipsCheckbox->setChecked(true);
    CWMode[0]->setChecked(true);
    RTTYMode[0]->setChecked(true);
    SpotLifetime->setText(QStringLiteral("1"));
    for (QLabel* l : {DXCCDatabaseVersion, IOTADatabaseVersion, LotWDatabaseVersion}) l->setText(QStringLiteral("1"));

    // Connected only after the starting states are set; otherwise those setChecked and setText
    // calls would run handlers, some of which save their key, before the load has read the stored
    // values.
    connectGeneralHandlers();
    connectPlotHandlers();
    connectRotatorHandlers();
    connectWorldMapHandlers();
    // The design size now; what the layouts need beyond it only once the
    // window is first shown: laying out five hidden tabs was a sixteenth of
    // the program's start.
    setFixedSize(TwipsToPixels(kWidthTwips), TwipsToPixels(kHeightTwips));
}

// The save reads the child controls, so it has to run here, before the base class destructor
// deletes them. unloaded_ keeps it to one save.
TarvelConfig::~TarvelConfig() {
    if (!unloaded_) formUnload();
    slot().Release(this);
}

// The design size, or what the layouts need when fonts or the screen's
// resolution make the content larger, so nothing is ever clipped.
void TarvelConfig::fixWindowSize() {
    // Activating first makes the size hint current. expandedTo takes the larger value of each
    // dimension: a hint of 520 by 500 against the design's 490 by 519 gives 520 by 519.
    layout()->activate();
    const QSize design(TwipsToPixels(kWidthTwips), TwipsToPixels(kHeightTwips));
    setFixedSize(design.expandedTo(layout()->totalSizeHint()));
}

void TarvelConfig::showEvent(QShowEvent* event) {
    // The rows must exist before the size is measured, or their tab would not count in it.
    EnsureEntityOverides();
    if (!sizeFixed_) {
        sizeFixed_ = true;
        // With this policy a combo's width hint no longer follows its longest entry, which would
        // otherwise widen the whole window.
        for (QComboBox* combo : EntityOverideCombo)
            if (combo) combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        fixWindowSize();
    }
    QDialog::showEvent(event);
}

// The close box only hides the window: every value stays live.
void TarvelConfig::closeEvent(QCloseEvent* event) {
    event->ignore();
    hide();
}

int32_t TarvelConfig::GetBackgroundColor(int16_t kind) {
    return Common::Guard(QStringLiteral("TarvelConfig.GetBackgroundColor"), [&]() -> int32_t {
        // The array's operator[] checks no bounds, so the range is checked first; the raise ends
        // in the surrounding guard.
        if (kind < 0 || kind > 1) Common::Raise(Common::kSubscriptOutOfRange);
        return int32_t(CallsignBackground[kind]);
    });
}

void TarvelConfig::SetInhibitPlotControlPropagation(bool flag) { InhibitPlotControlPropagation = flag; }

// Saves at once because the unload save leaves out scroll bar keys. The bar itself is not moved
// here; setControlValue sets it before calling this.
void TarvelConfig::UpdateMapQuestZoom(int16_t zoom) {
    Common::GuardVoid(QStringLiteral("TarvelConfig.UpdateMapQuestZoom"), [&] {
        MapQuestZoom = zoom;
        MapQuestZoomValue->setText(QString::number(zoom));
        SettingsLayout::Write(SettingsLayout::Get(SettingsKeys::MapQuestZoom), QString::number(zoom));
    });
}

void TarvelConfig::UpdateGoogleZoom(int16_t zoom) {
    Common::GuardVoid(QStringLiteral("TarvelConfig.UpdateGoogleZoom"), [&] {
        GoogleZoom = zoom;
        GoogleZoomValue->setText(QString::number(zoom));
        SettingsLayout::Write(SettingsLayout::Get(SettingsKeys::GoogleZoom), QString::number(zoom));
    });
}

void TarvelConfig::PaintDXSwatches(quint32 color) {
    for (ColorSwatch* s : DXSwatch) s->SetColorValue(color);
}

QChar TarvelConfig::decimalSeparator() const {
    const QString p = LocaleInfo::GetLocaleDecimalSeparator();
    return p.isEmpty() ? QLatin1Char('.') : p.at(0);
}

QWidget* TarvelConfig::Box(ConfigBoxes::Id box) {
    const TarvelConfig* config = Find();
    if (!config) return nullptr;
    // Element -1 finds only controls that stand outside an array.
    const QList<QWidget*>& found = config->boxWidgets(box, -1);
    return found.isEmpty() ? nullptr : found.front();
}

QString TarvelConfig::ControlText(ConfigBoxes::Id box, const QString& fallback) {
    // The fallback stands in for a missing window only, not for an empty box.
    return Find() ? Platform::Controls::ShownText(Box(box)) : fallback;
}

void TarvelConfig::SetControlText(ConfigBoxes::Id box, const QString& text) {
    Platform::Controls::SetShownText(Box(box), text);
}

bool TarvelConfig::DistanceInMiles() {
    const TarvelConfig* config = Find();
    return config && config->DistanceUnitsButton[0] && config->DistanceUnitsButton[0]->isChecked();
}
