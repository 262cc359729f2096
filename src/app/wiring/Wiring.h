#pragma once
// The one place where the subsystems are joined: every seam of every
// subsystem is filled here, at start-up, before the first window opens.
class TarvelMain;

namespace Wiring {

// Fills every seam; `window` is the main window that start-up will load.
void WireAll(TarvelMain& window);

// Award progress: the open log, progress grid, logged QSOs, progress plot.
void WireProgress();
// The outside world map (DX Atlas): provider, grid-square files, click.
void WireOuterMap();

}  // namespace Wiring
