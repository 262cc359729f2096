#pragma once
// The world map's module procedures: whether the built-in map window is
// shown (remembered across runs), the start-up choice between it and the
// outside map, the save of that choice at shutdown, the set-up of the plot
// controls each time the window is shown, and the wiring of the world map
// into the lower subsystems' hooks.
#include <QString>
#include <cstdint>

class QWidget;

namespace TarvelModule {

struct EarthMapState {
    bool EarthMapVisibility = true;
    bool SuppressEarthMapVisibilityChange = false;
    bool SuppressEarthMapWindowstateChange = false;
    // While the main window's first paint is awaited the window is not
    // shown yet: a show asked for meanwhile waits (with its window state,
    // -1 for none) until HoldEarthMapShow(false).
    bool showHeld = false;
    bool showPending = false;
    int16_t pendingWindowState = -1;
};
EarthMapState& EarthMap();
void ResetEarthMapStateForTests();

void InitializeEarthMapVisibility();
// windowState 0 normal, 1 minimized, 2 maximized.
void SetEarthMapVisibility(bool visible, int16_t windowState);
// Holds a show of the window back, or shows what was held back (and
// returns the window it showed).
QWidget* HoldEarthMapShow(bool hold);
void InitPlot();
// The main window's "World": the outside map when it is installed and
// chosen, else the built-in window (nothing when neither map is chosen).
void ShowChosenWorldMap();
void InitializeWorldMaps();
void TerminateWorldMaps();
// Start-up state of the paint pipeline, gray line and spot table.
void ResetWorldMapState();

}  // namespace TarvelModule
