/*
 * Hands out the one PlotPeers object that plotting calls through.
 */
#include "worldmap/PlotPeers.h"

#include "platform/LoadTime.h"

namespace WorldMap {

PlotPeers& GetPlotPeers() {
    return Platform::MadeAtLoad<PlotPeers>::Get();
}

}  // namespace WorldMap
