#include "core/GeodesyState.h"

namespace TarvelModule {
namespace {
struct Module {
    GeodesyState state;
    GeodesyHooks hooks;
};
Module& module() {
    static Module m;
    return m;
}
}  // namespace

GeodesyState& Geodesy() { return module().state; }
void ResetGeodesyForTests() { module().state = GeodesyState{}; }
GeodesyHooks& GetGeodesyHooks() { return module().hooks; }

namespace Seam {
void SetMainText(const QString& control, const QString& text) {
    if (auto& f = module().hooks.setMainText) f(control, text);
}
QString MainText(const QString& control) {
    auto& f = module().hooks.mainText;
    return f ? f(control) : QString();
}
void SetMainToolTip(const QString& control, const QString& tip) {
    if (auto& f = module().hooks.setMainToolTip) f(control, tip);
}
void SetMainVisible(const QString& control, bool visible) {
    if (auto& f = module().hooks.setMainVisible) f(control, visible);
}
void SetConfigText(const QString& control, const QString& text) {
    if (auto& f = module().hooks.setConfigText) f(control, text);
}
QString ConfigText(const QString& control, const QString& fallback) {
    auto& f = module().hooks.configText;
    return f ? f(control) : fallback;
}
bool DistanceInMiles() {
    auto& f = module().hooks.distanceInMiles;
    return f ? f() : false;
}
void SelectLocation(const MapCoord& coord) {
    if (auto& f = module().hooks.selectLocation) f(coord);
}
void UpdateCaption() {
    if (auto& f = module().hooks.updateCaption) f();
}
void RefreshEarthMap() {
    if (auto& f = module().hooks.refreshEarthMap) f();
}
}  // namespace Seam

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
