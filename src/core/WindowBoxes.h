#pragma once
// The boxes and labels of the windows built above core that core reads and
// writes through its seams (and the world map through WorldMap::MainText),
// by handle: a misspelt handle stops the build. WindowBoxes.cpp has one
// table per window giving each box its objectName there.
#include <QString>

#include <cstdint>

// The main window's.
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

QString ObjectName(Id box);

}  // namespace MainBoxes

// The configuration window's.
namespace ConfigBoxes {

enum class Id : uint8_t {
    // The station's position and the magnetic pole's (General tab).
    Latitude, Longitude, MagPoleLatitude, MagPoleLongitude,
    // The subsolar point's frame (World Map tab), its offset from the QTH (Rotator Control tab).
    SolarFrame, SolarOffset,
    IdCount  // not a box
};
using enum Id;

QString ObjectName(Id box);

}  // namespace ConfigBoxes
