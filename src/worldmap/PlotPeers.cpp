#include "worldmap/PlotPeers.h"

namespace WorldMap {

PlotPeers& GetPlotPeers() {
    static PlotPeers peers;
    return peers;
}

}  // namespace WorldMap
