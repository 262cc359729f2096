#pragma once
// Calls from the main window up into the world map, messaging and rotator,
// which are built on top of this subsystem. The wiring
// (src/app/wiring/) fills them at start-up. Calls also made from lower
// layers live in their lower struct: paintEarthMap, openPrevLog and
// requestQSLInfo in TarvelConfigHooks, refreshEarthMap in
// TarvelModule::GeodesyHooks, closeLog in Reference::Hooks; the antenna turn
// is MainWindow::PositionSeams::moveRotor.
#include <QString>
#include "platform/Seam.h"
#include "platform/TestSeam.h"
#include "reference/CallbookAccess.h"

class QWidget;

namespace MainWindow {

struct Hooks {
    // World map, plotting and award progress.
    Platform::Seam<void()> resetWorldMapState{"MainWindow.resetWorldMapState"};   // paint and gray-line flags, empty spot table
    Platform::Seam<void()> resetLoggedQSOsLoaded{"MainWindow.resetLoggedQSOsLoaded"};
    Platform::Seam<void()> initializeEarthMapVisibility{"MainWindow.initializeEarthMapVisibility"};
    Platform::Seam<void()> loadWorldMapWindow{"MainWindow.loadWorldMapWindow"};
    // true: the world map's show waits; false (after this window's first
    // paint): it is shown if it was asked for meanwhile, and returned.
    Platform::Seam<QWidget*(bool hold)> holdWorldMapShow{"MainWindow.holdWorldMapShow"};
    Platform::Seam<void(bool)> setLogOpen{"MainWindow.setLogOpen"};
    Platform::Seam<void()> progressTableDefinitions{"MainWindow.progressTableDefinitions"};
    Platform::Seam<void()> initializeProgressGrid{"MainWindow.initializeProgressGrid"};
    Platform::Seam<void()> initPlot{"MainWindow.initPlot"};
    Platform::Seam<void()> loadAwardGoals{"MainWindow.loadAwardGoals"};
    Platform::Seam<void()> initializeLoggedQSOTables{"MainWindow.initializeLoggedQSOTables"};
    Platform::Seam<void()> initializeWorldMaps{"MainWindow.initializeWorldMaps"};
    Platform::Seam<void()> terminateWorldMaps{"MainWindow.terminateWorldMaps"};
    Platform::Seam<bool()> logIsOpen{"MainWindow.logIsOpen"};
    Platform::Seam<void()> updateProgressGrid{"MainWindow.updateProgressGrid"};
    Platform::Seam<void()> updateDXAtlasGridProgress{"MainWindow.updateDXAtlasGridProgress"};
    Platform::Seam<void(const QString&)> setWorldMapCaption{"MainWindow.setWorldMapCaption"};
    Platform::Seam<void()> unloadWorldMapWindow{"MainWindow.unloadWorldMapWindow"};
    Platform::Seam<void()> unloadPlotDialog{"MainWindow.unloadPlotDialog"};
    Platform::Seam<void()> showWorldMap{"MainWindow.showWorldMap"};         // the chosen world map: built-in window or outside map
    Platform::Seam<void()> clearSpotTable{"MainWindow.clearSpotTable"};
    // The Plot button: TarvelModule.SpotCurrentPosition, or (Ctrl) the plot dialog shown.
    Platform::Seam<void()> spotCurrentPosition{"MainWindow.spotCurrentPosition"};
    Platform::Seam<void()> showPlotDialog{"MainWindow.showPlotDialog"};

    // Inter-program messaging.
    Platform::Seam<void()> initializeLogIntake{"MainWindow.initializeLogIntake"};  // the DDE server's cursor groups
    Platform::Seam<void()> loadDDEServer{"MainWindow.loadDDEServer"};
    Platform::Seam<void()> loadDDEClient{"MainWindow.loadDDEClient"};
    Platform::Seam<void()> connectPeers{"MainWindow.connectPeers"};         // links to Galvin, Tessaly, Brindle
    Platform::Seam<void()> announceStart{"MainWindow.announceStart"};        // start announcements to the suite
    Platform::Seam<void()> terminateDDEClient{"MainWindow.terminateDDEClient"};
    Platform::Seam<void()> terminateDDEServer{"MainWindow.terminateDDEServer"};   // stop announcement, then the server
    Platform::Seam<void()> keepFrequencyLink{"MainWindow.keepFrequencyLink"};    // every clock tick
    Platform::Seam<void()> doLog{"MainWindow.doLog"};                // received log records, 1 ms after "log"
    Platform::Seam<void(const QString&)> setMainWindowState{"MainWindow.setMainWindowState"};   // reply item "MainWindowState"
    Platform::Seam<void(const QString&, const QString&, const QString&)> sendProgressFilter{"MainWindow.sendProgressFilter"};
    // Executes "001" + command + record on the logging program's "DDEServer" topic.
    Platform::Seam<void(const QString&)> executeOnLogger{"MainWindow.executeOnLogger"};

    // Rotator control.
    Platform::Seam<void()> initializeRotor{"MainWindow.initializeRotor"};
    Platform::Seam<void()> terminateRotor{"MainWindow.terminateRotor"};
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
