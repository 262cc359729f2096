#include "worldmap/PlotPeers.h"

namespace WorldMap {

PlotPeers& GetPlotPeers() {
    static PlotPeers peers;
    return peers;
}
namespace {
// Made at load time, so its seams are registered before the wiring runs.
[[maybe_unused]] PlotPeers& registered = GetPlotPeers();
}  // namespace

}  // namespace WorldMap
