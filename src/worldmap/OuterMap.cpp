#include "worldmap/OuterMap.h"

namespace DXAtlasModule {
namespace {
std::unique_ptr<OuterMap>& slot() {
    static std::unique_ptr<OuterMap> provider = std::make_unique<NullOuterMap>();
    return provider;
}
}  // namespace

OuterMap& Provider() { return *slot(); }

void SetProvider(std::unique_ptr<OuterMap> provider) {
    slot() = provider ? std::move(provider) : std::make_unique<NullOuterMap>();
}
}  // namespace DXAtlasModule
