#pragma once
// What the world map reads and calls outside its own files: the main
// window's boxes and timers, and the procedures of later parts (plot queue,
// spot activation, rotator, logged QSOs, award progress, pointer selection).
//
// Every field has a default: the main-window ones use TarvelMain when it
// exists, the others do nothing (or answer "nothing there"). Later modules and
// src/app/main.cpp replace them at start-up; tests replace them freely.
#include "core/Position.h"
#include "platform/Seam.h"

#include <QString>
#include <functional>

class QWidget;

namespace WorldMap {

struct Links {
    // Main window.
    std::function<QString(const QString& control)> mainText;  // "K", "ShortPath"
    std::function<void(const QString& control, const QString& text)> setMainText;  // "MaxLat"
    std::function<bool()> mainMinimized;
    std::function<QWidget*()> mainWindow;         // nullptr when there is none
    std::function<void()> startSpotDisplayTimer;  // enabled unless running
    std::function<void()> stopSpotDisplayTimer;
    std::function<void()> startDXAtlasTimer;      // 1000 ms, enabled unless running

    // Pointer selection (main window): the last pointer point in map units and
    // the designation of that point.
    std::function<void(double x, double y)> setEarthMouse;
    std::function<void(double& x, double& y)> earthMouse;
    std::function<void(bool setFocus)> selectMouseLocation;

    // Later parts and subsystems.
    std::function<int()> plotQueuedCount;                         // DDEServerModule.GetPlotQueuedCount
    std::function<void(const MapCoord& coord, int shift)> activateSpot;  // TarvelModule.ActivateSpot
    // TarvelModule.AtlasClick: designates the point of an outside-map click
    // (decimal degrees, north and east positive).
    Platform::Seam<void(float latitude, float longitude)> atlasClick{"WorldMap.atlasClick"};
    std::function<void(bool shortPath)> doRotate;                 // DDEServerModule.DoRotate
    std::function<void()> requestPrediction;                      // DDEClientModule.RequestPrediction
    std::function<bool()> logOpen;                                // TarvelModule.LogOpen
    std::function<bool()> loggedQSOsLoaded;
    std::function<void()> displayLoggedQSOs;                      // plot kind 1
    std::function<void()> displayProgress;                        // plot kind 2
    // Tooltip of the nearest logged QSO / entity, "" when there is none.
    std::function<QString(const MapCoord& coord)> loggedQSOTip;
    std::function<QString(const MapCoord& coord)> progressTip;
};

Links& GetLinks();
// Every field back to its default.
void ResetLinks();

// Safe callers.
QString MainText(const QString& control);
void SetMainText(const QString& control, const QString& text);
bool MainMinimized();
QWidget* MainWindowWidget();
void StartSpotDisplayTimer();
void StopSpotDisplayTimer();
void StartDXAtlasTimer();
int PlotQueuedCount();
bool LogOpen();
bool LoggedQSOsLoaded();

}  // namespace WorldMap
