#pragma once
// The main window's boxes and labels that the layers below it and the world
// map read and write through their seams, by handle: a misspelt handle stops
// the build. The table in MainBoxes.cpp gives each its objectName there.
#include <QString>

#include <cstdint>

namespace MainBoxes {

enum class Id : uint8_t {
    // The designated position and the path to it.
    SelectedLatitude, SelectedLongitude, ShortPath, Longpath, Distance, LPDistance, DistanceLabel,
    LPDistanceLabel,
    // The geomagnetic figures.
    K, MaxLat,
    IdCount  // not a box
};
using enum Id;

// The box's objectName in the main window.
QString ObjectName(Id box);

}  // namespace MainBoxes
