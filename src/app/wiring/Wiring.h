#pragma once
// The one place where the subsystems are joined: every seam of every
// subsystem is filled here, at start-up, before the first window opens.
// One file per subsystem area, each with one function below, called in
// order from WireAll. Seams left empty on purpose are listed in
// SeamGaps.cpp with their reason.
#include <QStringList>

class TarvelMain;

namespace Wiring {

// Fills every seam; `window` is the main window that start-up will load.
void WireAll(TarvelMain& window);

// An empty seam called: a trace line with its name and arguments each time,
// and once per name a program error in the error log, or for a deliberate
// gap a trace line with its reason.
void WireEmptySeamReport();
// Unattended message boxes and the platform layers' log lines, to the error log.
void WireMessageSink();
// The program's start and end, which the main window's load and unload run,
// and the end-to-end tests' state file.
void WireProgram(TarvelMain& window);
// The main window's boxes and display, for the shared services, the
// configuration window and the reference databases.
void WireMainWindow(TarvelMain& window);
// The world map, for the main window, the configuration window and geodesy.
void WireWorldMap();
// Messaging, for the main window, the reference databases, the world map
// and the bus.
void WireMessaging();
// The QTH, position selection, sunrise/sunset and country-map windows.
void WireQth();
// Rotator control: start-up and shutdown, the delayed command, the command
// server's rotations, the Rotator Control tab and its band boxes.
void WireRotator();
// The DXCC database editor, the IOTA database and the online callbook.
void WireReferenceEditor();

// Award progress: the open log, progress grid, logged QSOs, progress plot.
void WireProgress();
// The outside world map (DX Atlas): provider, grid-square files, click.
void WireOuterMap();

// The seams deliberately left empty, as "Struct.field" names, and why one
// is ("" when it is not a deliberate gap).
QStringList SeamGaps();
QString SeamGapReason(const QString& seam);
// A gap that only a test declares, so the handling of gaps is tried while
// the program itself has none; "" forgets it.
void SetSeamGapForTests(const QString& seam, const QString& reason);
// Plot commands and "clearspots", the Plot button and dialog, spot
// activation and its peers, the map window for the command handlers, the
// solar-position choice.
void WirePlotting();

}  // namespace Wiring
