#include "core/MagneticPole.h"

#include "core/Angles.h"
#include "core/Common.h"
#include "core/GeodesyState.h"
#include "core/SettingsLayout.h"

namespace TarvelModule {
namespace {
QString stored(SettingsKeys::Id key) { return SettingsLayout::Read(SettingsLayout::Get(key)); }
}  // namespace

void SetMagneticPolePosition() {
    Common::GuardVoid(QStringLiteral("TarvelModule.SetMagneticPolePosition"), [] {
        GetGeodesyHooks().setConfigText(ConfigBoxes::MagPoleLatitude, stored(SettingsKeys::MagneticPoleLatitude));
        GetGeodesyHooks().setConfigText(ConfigBoxes::MagPoleLongitude, stored(SettingsKeys::MagneticPoleLongitude));
        UpdateMagneticPolePosition();
    });
}

void UpdateMagneticPolePosition() {
    Common::GuardVoid(QStringLiteral("TarvelModule.UpdateMagneticPolePosition"), [] {
        // Until the configuration window is there, its boxes hold the settings.
        const QString lat = GetGeodesyHooks().configText(ConfigBoxes::MagPoleLatitude, stored(SettingsKeys::MagneticPoleLatitude));
        const QString lon = GetGeodesyHooks().configText(ConfigBoxes::MagPoleLongitude, stored(SettingsKeys::MagneticPoleLongitude));
        Position& pole = Geodesy().MagneticPolePosition;
        pole.Latitude = ParseAngle(lat);
        pole.Longitude = ParseAngle(lon);
    });
}

Position GetMagneticPolePosition() { return Geodesy().MagneticPolePosition; }

}  // namespace TarvelModule
