#pragma once
// What the world map reads and calls outside its own files: the main
// window's boxes and timers, and the procedures of later parts (plot queue,
// spot activation, rotator, logged QSOs, award progress, pointer selection).
//
// The wiring (src/app/wiring/) fills them at start-up; tests fill them
// freely. The main window's boxes are read and written through
// TarvelModule::GetGeodesyHooks().mainText / setMainText, whether a log is
// open through MainWindow::Hooks::logIsOpen.
#include "core/Position.h"

#include <QString>
#include "platform/Seam.h"

class QWidget;

namespace TarvelModule {
struct PaintInputs;
}

namespace WorldMap {

struct Links {
    // Main window.
    Platform::Seam<bool()> mainMinimized{"WorldMap.mainMinimized"};
    Platform::Seam<QWidget*()> mainWindow{"WorldMap.mainWindow"};         // nullptr when there is none
    Platform::Seam<void()> startSpotDisplayTimer{"WorldMap.startSpotDisplayTimer"};  // enabled unless running
    Platform::Seam<void()> stopSpotDisplayTimer{"WorldMap.stopSpotDisplayTimer"};
    Platform::Seam<void()> startDXAtlasTimer{"WorldMap.startDXAtlasTimer"};      // 1000 ms, enabled unless running

    // Pointer selection (main window): the last pointer point in map units and
    // the designation of that point.
    Platform::Seam<void(double x, double y)> setEarthMouse{"WorldMap.setEarthMouse"};
    Platform::Seam<void(double& x, double& y)> earthMouse{"WorldMap.earthMouse"};
    Platform::Seam<void(bool setFocus)> selectMouseLocation{"WorldMap.selectMouseLocation"};

    // Later parts and subsystems.
    Platform::Seam<int()> plotQueuedCount{"WorldMap.plotQueuedCount"};                         // DDEServerModule.GetPlotQueuedCount
    Platform::Seam<void(const MapCoord& coord, int shift)> activateSpot{"WorldMap.activateSpot"};  // TarvelModule.ActivateSpot
    Platform::Seam<void(bool shortPath)> doRotate{"WorldMap.doRotate"};                 // DDEServerModule.DoRotate
    Platform::Seam<void()> requestPrediction{"WorldMap.requestPrediction"};                      // DDEClientModule.RequestPrediction
    Platform::Seam<bool()> loggedQSOsLoaded{"WorldMap.loggedQSOsLoaded"};
    Platform::Seam<void(const TarvelModule::PaintInputs& in)> displayLoggedQSOs{"WorldMap.displayLoggedQSOs"};  // plot kind 1
    Platform::Seam<void(const TarvelModule::PaintInputs& in)> displayProgress{"WorldMap.displayProgress"};      // plot kind 2
    // Tooltip of the nearest logged QSO / entity, "" when there is none.
    Platform::Seam<QString(const MapCoord& coord)> loggedQSOTip{"WorldMap.loggedQSOTip"};
    Platform::Seam<QString(const MapCoord& coord)> progressTip{"WorldMap.progressTip"};
};

Links& GetLinks();
// Every seam empty again (tests).
void ResetLinks();

}  // namespace WorldMap
