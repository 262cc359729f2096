#pragma once
// Calls from the main window up into the layers built on top of it: the
// program's start and end (app), and the world map, messaging and rotator
// reached from this window's own events and timers. The wiring
// (src/app/wiring/) fills them at start-up. Calls also made from lower
// layers live in their lower struct: paintEarthMap and requestQSLInfo in
// TarvelConfigHooks, refreshEarthMap in TarvelModule::GeodesyHooks; the
// antenna turn is MainWindow::PositionSeams::moveRotor.
#include <QString>
#include "platform/Seam.h"
#include "platform/TestSeam.h"
#include "reference/CallbookAccess.h"

class QWidget;

namespace MainWindow {

struct Hooks {
    // The program's end, which this window's unload runs (Program::Form_Unload).
    Platform::Seam<void()> programEnd{"MainWindow.programEnd"};

    // World map, plotting and award progress.
    // After this window's first paint: the world map, held by the start, is
    // shown if it was asked for meanwhile, and returned.
    Platform::Seam<QWidget*()> showHeldWorldMap{"MainWindow.showHeldWorldMap"};
    Platform::Seam<void()> updateProgressGrid{"MainWindow.updateProgressGrid"};   // the shown entity's progress
    Platform::Seam<void()> updateDXAtlasGridProgress{"MainWindow.updateDXAtlasGridProgress"};   // the DX Atlas timer
    Platform::Seam<void(const QString&)> setWorldMapCaption{"MainWindow.setWorldMapCaption"};   // the caption's tick
    Platform::Seam<void()> showWorldMap{"MainWindow.showWorldMap"};         // the World button: built-in window or outside map
    Platform::Seam<void()> clearSpotTable{"MainWindow.clearSpotTable"};     // the Clear button
    // The Plot button: TarvelModule.SpotCurrentPosition, or (Ctrl) the plot dialog shown.
    Platform::Seam<void()> spotCurrentPosition{"MainWindow.spotCurrentPosition"};
    Platform::Seam<void()> showPlotDialog{"MainWindow.showPlotDialog"};

    // Inter-program messaging.
    Platform::Seam<void()> keepFrequencyLink{"MainWindow.keepFrequencyLink"};    // every clock tick
    Platform::Seam<void()> doLog{"MainWindow.doLog"};                // received log records, 1 ms after "log"
    Platform::Seam<void(const QString&)> setMainWindowState{"MainWindow.setMainWindowState"};   // reply item "MainWindowState", at each resize
    // A progress-grid click: the logging program's filter.
    Platform::Seam<void(const QString&, const QString&, const QString&)> sendProgressFilter{"MainWindow.sendProgressFilter"};
    // Executes "001" + command + record on the logging program's "DDEServer" topic (a Ctrl lookup, a logged entry).
    Platform::Seam<void(const QString&)> executeOnLogger{"MainWindow.executeOnLogger"};

    // Rotator control: the second command, 500 ms after the first (this window's timer).
    Platform::Seam<void()> issueDelayedRotorCommand{"MainWindow.issueDelayedRotorCommand"};
};

Hooks& GetHooks();
// Every seam and test seam empty again.
void ResetHooks();

// Test seams: the main window's tests stand in for the online callbook
// lookup and for the end of the process; empty in the program.
struct ForTests {
    Platform::TestSeam<CallbookAccess::CallbookRecord(const QString& callsign)> internetLookup;
    Platform::TestSeam<void(int exitCode)> endProcess;
};
inline ForTests& TestSeams() { return Platform::TestSeamsOf<ForTests>(); }

}  // namespace MainWindow
