/*
 * Keeps one GeodesyState and one GeodesyHooks in a single object and hands out references into it,
 * so a write through a named accessor such as QTHPosition() is seen through Geodesy() as well.
 */
#include "core/GeodesyState.h"

#include "platform/LoadTime.h"

namespace TarvelModule {
namespace {
struct Module {
    GeodesyState state;
    GeodesyHooks hooks;
};
Module& module() {
    return Platform::MadeAtLoad<Module>::Get();
}
}  // namespace

GeodesyState& Geodesy() { return module().state; }
// Assigns default values into the existing object, so references handed out earlier stay valid and
// now read the defaults; the hooks keep their wiring.
void ResetGeodesyForTests() { module().state = GeodesyState{}; }
GeodesyHooks& GetGeodesyHooks() { return module().hooks; }

Position& QTHPosition() { return Geodesy().QTHPosition; }
MapCoord& QTHCoord() { return Geodesy().QTHCoord; }
double& QTHLongitudeDegrees() { return Geodesy().QTHLongitudeDegrees; }
Position& CurrentPosition() { return Geodesy().CurrentPosition; }
MapCoord& CurrentCoord() { return Geodesy().CurrentCoord; }
bool& CurrentLocationSelected() { return Geodesy().CurrentLocationSelected; }
bool& CurrentBearingSelected() { return Geodesy().CurrentBearingSelected; }
int16_t& QTHLocation() { return Geodesy().QTHLocation; }
Position& SunPosition() { return Geodesy().SunPosition; }
MapCoord& SunCoord() { return Geodesy().SunCoord; }
double& SolarTime() { return Geodesy().SolarTime; }
bool& SolarTimeValid() { return Geodesy().SolarTimeValid; }
Position& MagneticPolePosition() { return Geodesy().MagneticPolePosition; }

}  // namespace TarvelModule
