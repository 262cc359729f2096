#include "worldmap/WorldMapModule.h"
#include "platform/ProgramFolder.h"

#include "core/Common.h"
#include "core/GeodesyState.h"
#include "core/SettingsLayout.h"
#include "platform/MessageSink.h"
#include "platform/ShutdownHold.h"
#include "settings/TarvelConfig.h"
#include "settings/ColorSwatch.h"
#include "worldmap/DXAtlasGrid.h"
#include "worldmap/DXEarth.h"
#include "worldmap/GrayLine.h"
#include "worldmap/LoggedQSOs.h"
#include "worldmap/OuterMap.h"
#include "worldmap/PaintPipeline.h"
#include "worldmap/ProgressLog.h"
#include "worldmap/SpotTable.h"
#include "worldmap/WorldMapLinks.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QSignalBlocker>

namespace TarvelModule {
namespace {

const QString kApp = Platform::AppName();

EarthMapState& storage() {
    static EarthMapState s;
    return s;
}

QString boolText(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

// A bad stored value reads as the default.
bool readBool(SettingsKeys::Id key) { return SettingsLayout::ReadBool(SettingsLayout::Get(key)); }
void writeBool(SettingsKeys::Id key, bool value) {
    SettingsLayout::Write(SettingsLayout::Get(key), boolText(value));
}

void applyWindowState(QWidget* w, int16_t state) {
    switch (state) {
    case 1: w->showMinimized(); break;
    case 2: w->showMaximized(); break;
    default: w->showNormal(); break;
    }
}

// The map-choice options of the configuration window: choosing the built-in
// map hides the outside one and shows this window; choosing the outside map
// does the reverse.
void nativeMapChosen() {
    Common::GuardVoid(QStringLiteral("TarvelConfig.WorldMapNativeButton_Click"), [] {
        Common::DebugLog(QStringLiteral("TarvelConfig.WorldMapNativeButton_Click"));
        TarvelConfig* c = TarvelConfig::Load();
        if (!c->WorldMapNativeButton->isChecked()) return;
        if (c->WorldMapDXAtlasButton && c->WorldMapDXAtlasButton->isChecked()) c->WorldMapDXAtlasButton->setChecked(false);
        if (DXAtlasModule::Installed()) {
            DXAtlasModule::Module().SaveSettings();
            DXAtlasModule::Module().Show(false);
        }
        SetEarthMapVisibility(true, 0);
        PaintEarthMap();
    });
}

// Back to the built-in option without its handling: the map stays as it is
// and nothing is stored.
void keepNativeChoice(TarvelConfig* c) {
    const QSignalBlocker quietNative(c->WorldMapNativeButton);
    const QSignalBlocker quietOuter(c->WorldMapDXAtlasButton);
    c->WorldMapNativeButton->setChecked(true);
}

void outerMapChosen() {
    Common::GuardVoid(QStringLiteral("TarvelConfig.WorldMapDXAtlasButton_Click"), [] {
        Common::DebugLog(QStringLiteral("TarvelConfig.WorldMapDXAtlasButton_Click"));
        TarvelConfig* c = TarvelConfig::Load();
        OuterMap& outer = DXAtlasModule::Module();
        if (!c->WorldMapDXAtlasButton->isChecked()) {
            Common::DebugLog(QStringLiteral("   DX Atlas disabled"));
            outer.SaveSettings();
            return;
        }
        Common::DebugLog(QStringLiteral("   DX Atlas enabled"));
        if (!outer.Installed()) {
            Common::DebugLog(QStringLiteral("   DX Atlas not installed"));
            keepNativeChoice(c);
            Platform::MessageSink::Show(DXAtlasModule::NotInstalledMessage(), kApp);
            return;
        }
        Common::DebugLog(QStringLiteral("   DX Atlas installed"));
        // Its settings load while the built-in map is still up; the group has
        // cleared the built-in option.
        outer.LoadSettings();
        SetEarthMapVisibility(false, 0);
        outer.Show(true);
        if (c->UpdateGridCheck && c->UpdateGridCheck->isChecked()) DXAtlasModule::ClearGrid();
        if (c->DXSwatch[1]) outer.SetPointColor(c->DXSwatch[1]->ColorValue());
    });
}

// "Update grid status" where it cannot run takes the rule of the outside
// map's "Enable": it can be ticked, to be told why not, and stays cleared, so
// no log refresh tries to write grid files that cannot be written.
void gridStatusChosen(bool on) {
    Common::GuardVoid(QStringLiteral("TarvelConfig.UpdateGridCheck_Click"), [&] {
        const QString problem = DXAtlasModule::GridStatusProblem();
        if (!on || problem.isEmpty()) return;
        TarvelConfig::Load()->UpdateGridCheck->setChecked(false);  // stored cleared by the box's own handling
        Platform::MessageSink::Show(problem, kApp);
    });
}

// The start's view of the outside map's options that cannot run: each says
// why in its tooltip, and a grid status stored ticked is cleared.
void showOuterMapOptions(TarvelConfig* c) {
    if (!DXAtlasModule::Installed()) {
        // Choosing the outside map explains why there is none.
        c->WorldMapDXAtlasButton->setEnabled(true);
        c->WorldMapDXAtlasButton->setToolTip(DXAtlasModule::NotInstalledMessage());
    }
    if (!c->UpdateGridCheck) return;
    const QString problem = DXAtlasModule::GridStatusProblem();
    if (problem.isEmpty()) return;
    c->UpdateGridCheck->setToolTip(problem);
    c->UpdateGridCheck->setChecked(false);
}

void displayLabelsChanged(bool on) {
    Common::GuardVoid(QStringLiteral("TarvelConfig.DXAtlasDisplayLabelsCheck_Click"), [&] {
        OuterMap& outer = DXAtlasModule::Module();
        outer.SetLabelVisibility(on);
        outer.SetPopupVisibility(!on);
        outer.SetPopupData(0, 0, QString());
    });
}

void connectMapChoice(TarvelConfig* c) {
    static QPointer<TarvelConfig> connected;
    if (connected == c || !c->WorldMapNativeButton || !c->WorldMapDXAtlasButton) return;
    connected = c;
    QObject::connect(c->WorldMapNativeButton, &QRadioButton::toggled, c, [](bool on) {
        if (on) nativeMapChosen();
    });
    QObject::connect(c->WorldMapDXAtlasButton, &QRadioButton::toggled, c, [](bool on) {
        if (on) outerMapChosen();
    });
    if (c->DXAtlasDisplayLabelsCheck)
        QObject::connect(c->DXAtlasDisplayLabelsCheck, &QCheckBox::toggled, c, [](bool on) { displayLabelsChanged(on); });
    if (c->UpdateGridCheck)
        QObject::connect(c->UpdateGridCheck, &QCheckBox::toggled, c, [](bool on) { gridStatusChosen(on); });
}

// The map in use as the next start restores it; without the outside map
// only the built-in one can be in use.
void storeMapChoice(TarvelConfig* c) {
    writeBool(SettingsKeys::WorldMapNative, c->WorldMapNativeButton->isChecked());
    writeBool(SettingsKeys::WorldMapDXAtlas, DXAtlasModule::Installed() && c->WorldMapDXAtlasButton->isChecked());
}

void enablePlotControls(bool logOpen) {
    DXEarth* map = DXEarth::Load();
    TarvelConfig* c = TarvelConfig::Load();
    for (int n = 1; n <= 4; ++n) {
        map->ProgressFilter[std::size_t(n)]->setEnabled(logOpen);
        if (c->ProgressFilter[std::size_t(n)]) c->ProgressFilter[std::size_t(n)]->setEnabled(logOpen);
    }
}

}  // namespace

EarthMapState& EarthMap() { return storage(); }
void ResetEarthMapStateForTests() { storage() = EarthMapState{}; }

void InitializeEarthMapVisibility() {
    Common::GuardVoid(QStringLiteral("TarvelModule.InitializeEarthMapVisibility"), [] {
        storage().EarthMapVisibility = readBool(SettingsKeys::EarthMapVisibility);
    });
}

void SetEarthMapVisibility(bool visible, int16_t windowState) {
    Common::GuardVoid(QStringLiteral("TarvelModule.SetEarthMapVisibility"), [&] {
        EarthMapState& s = storage();
        Common::DebugLog(QStringLiteral("TarvelModule.SetEarthMapVisibility, SuppressEarthMapVisibilityChange = %1"
                                        ", SuppressEarthMapWindowstateChange = %2")
                             .arg(boolText(s.SuppressEarthMapVisibilityChange),
                                  boolText(s.SuppressEarthMapWindowstateChange)));
        if (s.SuppressEarthMapVisibilityChange) return;
        s.EarthMapVisibility = visible;
        writeBool(SettingsKeys::EarthMapVisibility, visible);
        if (!visible) {
            s.showPending = false;
            if (DXEarth* map = DXEarth::Find()) map->hide();
            return;
        }
        DXEarth* map = DXEarth::Load();
        if (s.showHeld) {
            s.showPending = true;
            s.pendingWindowState = s.SuppressEarthMapWindowstateChange ? int16_t(-1) : windowState;
            InitPlot();
            return;
        }
        const bool wasHidden = !map->isVisible();
        map->show();
        InitPlot();
        if (!s.SuppressEarthMapWindowstateChange) {
            Common::DebugLog(
                QStringLiteral("TarvelModule.SetEarthMapVisibility setting DXEarth.WindowState to %1").arg(windowState));
            applyWindowState(map, windowState);
        }
        // A hidden map is not painted, so what it last drew is old: the gray
        // line and sun of its last paint, spots cleared since. Shown, it is
        // painted at once rather than at the next solar refresh.
        if (wasHidden) PaintEarthMap();
    });
}

QWidget* HoldEarthMapShow(bool hold) {
    QWidget* shown = nullptr;
    Common::GuardVoid(QStringLiteral("TarvelModule.HoldEarthMapShow"), [&] {
        EarthMapState& s = storage();
        s.showHeld = hold;
        if (hold || !s.showPending) return;
        s.showPending = false;
        DXEarth* map = DXEarth::Find();
        if (!s.EarthMapVisibility || !map) return;
        shown = map;
        const bool wasHidden = !map->isVisible();
        // Shown after the main window, it must not take the focus from it.
        const bool quiet = map->testAttribute(Qt::WA_ShowWithoutActivating);
        map->setAttribute(Qt::WA_ShowWithoutActivating, true);
        map->show();
        map->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
        if (s.pendingWindowState >= 0) applyWindowState(map, s.pendingWindowState);
        // The paints while the show was held (the first clock tick's among
        // them) found the map hidden and drew nothing.
        if (wasHidden) PaintEarthMap();
    });
    return shown;
}

void ShowChosenWorldMap() {
    TarvelConfig* c = TarvelConfig::Load();
    const auto chosen = [](QRadioButton* b) { return b && b->isChecked(); };
    if (DXAtlasModule::Installed()) {
        if (chosen(c->WorldMapDXAtlasButton)) {
            DXAtlasModule::Module().Show(true);
            return;
        }
        if (!chosen(c->WorldMapNativeButton)) return;
    }
    SetEarthMapVisibility(true, 0);
    if (DXEarth* map = DXEarth::Find(); map && map->isVisible()) map->raise();
}

void InitPlot() {
    Common::GuardVoid(QStringLiteral("TarvelModule.InitPlot"), [] {
        const bool logOpen = TarvelModule::LogOpen();
        DXEarth* map = DXEarth::Load();
        TarvelConfig* c = TarvelConfig::Load();
        // A window loaded again after the operator closed it comes with every
        // option enabled; the configuration window's twins keep what the run
        // has enabled so far.
        for (std::size_t k = 1; k <= 2; ++k)
            if (c->PlotKind[k]) map->PlotKind[k]->setEnabled(!c->PlotKind[k]->testAttribute(Qt::WA_Disabled));
        if (logOpen) {
            if (c->LogLabel[1]) map->LogLabel[1]->setText(c->LogLabel[1]->text());
            const bool loaded = LoggedQSOsLoaded();
            map->PlotKind[1]->setEnabled(loaded);
            if (c->PlotKind[1]) c->PlotKind[1]->setEnabled(loaded);
            int kind = 0;
            if (c->PlotKind[1] && c->PlotKind[1]->isChecked()) kind = 1;
            else if (c->PlotKind[2] && c->PlotKind[2]->isChecked()) kind = 2;
            map->PlotKind[std::size_t(kind)]->setChecked(true);
        } else {
            map->PlotKind[0]->setChecked(true);
        }
        enablePlotControls(logOpen);
        for (int n = 1; n <= 4; ++n) {
            // Quietly: the configuration window's load reports a bad value.
            const SettingsLayout::Key key =
                SettingsLayout::Get(SettingsKeys::ProgressFilter, n).With(SettingsLayout::Damaged::Default);
            map->ProgressFilter[std::size_t(n)]->setChecked(SettingsLayout::ReadInt(key) != 0);
        }
    });
}

void InitializeWorldMaps() {
    Common::GuardVoid(QStringLiteral("TarvelModule.InitializeWorldMaps"), [] {
        Common::DebugLog(QStringLiteral("TarvelModule.InitializeWorldMaps"));
        OuterMap& outer = DXAtlasModule::Module();
        DXAtlasModule::Initialize();
        EarthMapState& s = storage();
        TarvelConfig* c = TarvelConfig::Load();
        connectMapChoice(c);
        s.SuppressEarthMapVisibilityChange = !s.EarthMapVisibility;
        s.SuppressEarthMapWindowstateChange = true;
        if (readBool(SettingsKeys::WorldMapNative)) {
            // Set to True, the option runs its handling, also when it was set already.
            if (c->WorldMapNativeButton->isChecked()) nativeMapChosen();
            else c->WorldMapNativeButton->setChecked(true);
        }
        Platform::PumpEvents();
        s.SuppressEarthMapVisibilityChange = false;
        s.SuppressEarthMapWindowstateChange = false;
        if (DXAtlasModule::Installed()) {
            Common::DebugLog(QStringLiteral("TarvelModule.InitializeWorldMaps, DXAtlas installed"));
            c->WorldMapDXAtlasButton->setEnabled(true);
            if (readBool(SettingsKeys::WorldMapDXAtlas))
                c->WorldMapDXAtlasButton->setChecked(true);
            Platform::PumpEvents();
            if (!c->WorldMapDXAtlasButton->isChecked()) outer.Show(false);
        } else {
            Common::DebugLog(QStringLiteral("TarvelModule.InitializeWorldMaps, DXAtlas not installed"));
            // Selecting an option already selected runs nothing, so a window
            // the operator closed in the previous run stays closed.
            c->WorldMapNativeButton->setChecked(true);
            // A stored choice of it is told once and becomes the built-in map,
            // as the shutdown stores it, so that the next start says nothing.
            if (readBool(SettingsKeys::WorldMapDXAtlas)) {
                storeMapChoice(c);
                Platform::MessageSink::Show(DXAtlasModule::NotInstalledMessage(), kApp);
            }
        }
        showOuterMapOptions(c);
        const bool logOpen = TarvelModule::LogOpen();
        enablePlotControls(logOpen);
        DXEarth* map = DXEarth::Load();
        map->PlotKind[1]->setEnabled(false);
        map->PlotKind[2]->setEnabled(logOpen);
        map->PlotKind[0]->setEnabled(true);
        if (c->PlotKind[1]) c->PlotKind[1]->setEnabled(false);
        if (c->PlotKind[2]) c->PlotKind[2]->setEnabled(logOpen);
    });
}

void TerminateWorldMaps() {
    Common::GuardVoid(QStringLiteral("TarvelModule.TerminateWorldMaps"), [] {
        DXAtlasModule::Module().Finalize();
        if (TarvelConfig* c = TarvelConfig::Find()) storeMapChoice(c);
    });
}

void ResetWorldMapState() {
    ResetPaintState();
    ResetGrayLineState();
    InitializeSpotTable();
}

}  // namespace TarvelModule
