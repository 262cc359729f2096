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
        // A text that is no angle of its axis (one half typed) leaves that
        // axis of the pole where it was, not at 0.
        Position& pole = Geodesy().MagneticPolePosition;
        if (const std::optional<Angle> a = ReadAngle(lat, true)) pole.Latitude = *a;
        if (const std::optional<Angle> a = ReadAngle(lon, false)) pole.Longitude = *a;
    });
}

Position GetMagneticPolePosition() { return Geodesy().MagneticPolePosition; }

}  // namespace TarvelModule
