#pragma once
// Calls from the main window up into the world map, messaging, rotator and
// the small windows, which are built on top of this subsystem. Each later
// module (or src/app/main.cpp) sets its fields at start-up; an empty field is
// a step that does nothing yet, so the start-up and shutdown orders stay as
// they are while the rest of the program grows in.
#include "platform/Seam.h"

#include <QString>
#include <functional>

namespace MainWindow {

struct Hooks {
    // World map, plotting and award progress.
    std::function<void()> resetWorldMapState;   // paint and gray-line flags, empty spot table
    std::function<void()> resetLoggedQSOsLoaded;
    std::function<void()> initializeEarthMapVisibility;
    std::function<void()> loadWorldMapWindow;
    std::function<void(bool)> setLogOpen;
    std::function<void()> progressTableDefinitions;
    std::function<void()> initializeProgressGrid;
    std::function<void()> initPlot;
    std::function<void()> loadAwardGoals;
    std::function<void()> initializeLoggedQSOTables;
    std::function<void()> initializeWorldMaps;
    std::function<void()> openPrevLog;
    std::function<void()> terminateWorldMaps;
    std::function<bool()> logIsOpen;
    std::function<void()> closeLog;             // progress recordset, then the log database
    std::function<void()> paintEarthMap;
    std::function<void()> refreshEarthMap;
    std::function<void()> updateProgressGrid;
    std::function<void()> updateDXAtlasGridProgress;
    std::function<void(const QString&)> setWorldMapCaption;
    std::function<void()> unloadWorldMapWindow;
    std::function<void()> unloadPlotDialog;
    std::function<void()> showWorldMap;         // the chosen world map: built-in window or outside map
    std::function<void()> clearSpotTable;
    // The Plot button: TarvelModule.SpotCurrentPosition, or (Ctrl) the plot dialog shown.
    Platform::Seam<void()> spotCurrentPosition{"MainWindow.spotCurrentPosition"};
    Platform::Seam<void()> showPlotDialog{"MainWindow.showPlotDialog"};

    // Inter-program messaging.
    std::function<void()> initializeLogIntake;  // the DDE server's cursor groups
    std::function<void()> loadDDEServer;
    std::function<void()> loadDDEClient;
    std::function<void()> connectPeers;         // links to Galvin, Tessaly, Brindle
    std::function<void()> announceStart;        // start announcements to the suite
    std::function<void()> terminateDDEClient;
    std::function<void()> terminateDDEServer;   // stop announcement, then the server
    std::function<void()> keepFrequencyLink;    // every clock tick
    std::function<void()> doLog;                // received log records, 1 ms after "log"
    std::function<void(const QString&)> setMainWindowState;   // reply item "MainWindowState"
    std::function<void(const QString&)> requestQSLInfo;
    std::function<void(const QString&, const QString&, const QString&)> sendProgressFilter;
    // Executes "001" + command + record on the logging program's "DDEServer" topic.
    std::function<void(const QString&)> executeOnLogger;
    // One tagged field: "<name:length>value".
    std::function<QString(const QString&, const QString&)> encodeField;

    // Online callbook (through the callbook program).
    struct CallbookFields {
        QString state, province, grid;
        int cqZone = -1, ituZone = -1;
        double timeZone = -1;
    };
    std::function<CallbookFields(const QString& callsign)> internetLookup;

    // Rotator control.
    std::function<void()> initializeRotor;
    std::function<void()> terminateRotor;
    std::function<void()> issueDelayedRotorCommand;

    // Small windows of this subsystem that come with later work.
    std::function<void()> loadSunriseSunset;
    std::function<void()> unloadSunriseSunset;
    std::function<void(const QString&)> setSunriseSunsetCaption;
    std::function<void()> loadCountryMap;
    std::function<void()> unloadCountryMap;
    std::function<void()> showQTHPrompt;

    // The last step of shutdown; main.cpp ends the event loop with it.
    std::function<void(int exitCode)> endProcess;
};

Hooks& GetHooks();
void ResetHooks();

// Runs a hook when it is set; true when it was.
template <class F, class... A>
bool Call(const F& hook, A&&... args) {
    if (!hook) return false;
    hook(std::forward<A>(args)...);
    return true;
}

}  // namespace MainWindow
