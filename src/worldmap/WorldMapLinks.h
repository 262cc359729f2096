#pragma once
// What the world map calls in messaging, which is built on top of it: the
// plot queue's length, the command server's rotation and the prediction
// request. The wiring (src/app/wiring/) fills them at start-up; tests fill
// them freely. Everything else it needs of the main window and of its own
// folder it calls plainly; the main window's timers and state go through
// the functions below, so that a test can stand in for them.
#include "core/WindowBoxes.h"
#include "core/Position.h"
#include "platform/Seam.h"
#include "platform/TestSeam.h"

#include <QString>

class QWidget;

namespace TarvelModule {
struct PaintInputs;
}

namespace WorldMap {

struct Links {
    Platform::Seam<int()> plotQueuedCount{"WorldMap.plotQueuedCount"};      // DDEServerModule.GetPlotQueuedCount
    Platform::Seam<void(bool shortPath)> doRotate{"WorldMap.doRotate"};     // DDEServerModule.DoRotate
    Platform::Seam<void()> requestPrediction{"WorldMap.requestPrediction"};  // DDEClientModule.RequestPrediction
};

Links& GetLinks();
// Every seam empty again (tests).
void ResetLinks();

// The main window, nullptr when there is none, and whether it is minimized.
QWidget* MainWindow();
bool MainMinimized();
// Its spot-display timer started unless running, or stopped; its DX Atlas
// timer started at 1000 ms unless running. Nothing without a main window.
void StartSpotDisplayTimer();
void StopSpotDisplayTimer();
void StartDXAtlasTimer();
// A main-window box by handle (the heading, the K index, the path's highest
// latitude): its text, and its text set.
QString MainText(MainBoxes::Id box);
void SetMainText(MainBoxes::Id box, const QString& text);

// Test seams: the world map's tests stand in for these plain calls into the
// main window and the map's own parts; empty in the program.
struct ForTests {
    Platform::TestSeam<QWidget*()> mainWindow;
    Platform::TestSeam<bool()> mainMinimized;
    Platform::TestSeam<QString(MainBoxes::Id box)> mainText;
    Platform::TestSeam<void(MainBoxes::Id box, const QString& text)> setMainText;
    Platform::TestSeam<void()> startSpotDisplayTimer;
    Platform::TestSeam<void(bool setFocus)> selectMouseLocation;
    Platform::TestSeam<void(const MapCoord& coord, int shift)> activateSpot;
    Platform::TestSeam<void(const TarvelModule::PaintInputs& in)> displayLoggedQSOs;
};
inline ForTests& TestSeams() { return Platform::TestSeamsOf<ForTests>(); }

}  // namespace WorldMap
