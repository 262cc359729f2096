#include "worldmap/WorldMapLinks.h"

namespace WorldMap {
namespace {

Links& storage() {
    static Links links;
    return links;
}
// Made at load time, so its seams are registered before the wiring runs.
[[maybe_unused]] Links& registered = storage();

}  // namespace

Links& GetLinks() { return storage(); }
void ResetLinks() { storage() = Links{}; }

}  // namespace WorldMap
