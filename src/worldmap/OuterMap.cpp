#include "worldmap/OuterMap.h"

#include "platform/ProgramFolder.h"
#include "worldmap/DXAtlasGrid.h"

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

void Initialize() {
    Provider().Initialize();
    if (Provider().Installed()) InitializeGridFiles(Platform::ProgramFolder());
}

QString NotInstalledMessage() {
    return QStringLiteral("DX Atlas is not installed on this computer, so Tarvel keeps using its own world map.");
}
}  // namespace DXAtlasModule
