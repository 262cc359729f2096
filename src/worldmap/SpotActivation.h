#pragma once
// Spot activation: the operator's gesture for working a plotted station (a
// double click on the built-in map, a modified click on the outside map).
// The spot's station becomes the subject of the main window; the transceiver
// is tuned (or Faldric takes the QSY), split is set, the logging program gets
// a new entry and the callbook program a QSL-route request; shift 2 (Ctrl)
// or 4 (Alt) also turns the antenna to the short- or long-path heading.
#include "core/Position.h"

namespace TarvelModule {

void ActivateSpot(const MapCoord& coord, int shift);

}  // namespace TarvelModule
