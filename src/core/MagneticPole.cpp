#include "core/MagneticPole.h"
#include "platform/ProgramFolder.h"

#include "core/Angles.h"
#include "core/Common.h"
#include "core/GeodesyState.h"
#include "platform/SettingsStore.h"

namespace TarvelModule {
namespace {
const QString kLatitudeKey = QStringLiteral("MagneticPoleLatitude");
const QString kLongitudeKey = QStringLiteral("MagneticPoleLongitude");
const QString kLatitudeDefault = QStringLiteral("82 18' N");
const QString kLongitudeDefault = QStringLiteral("113 24' W");

QString stored(const QString& key, const QString& defaultValue) {
    return Platform::SettingsStore::Get(Platform::AppName(), QStringLiteral("Configuration"), key, defaultValue);
}
}  // namespace

void SetMagneticPolePosition() {
    Common::GuardVoid(QStringLiteral("TarvelModule.SetMagneticPolePosition"), [] {
        GetGeodesyHooks().setConfigText(QStringLiteral("MagPoleLatitude"), stored(kLatitudeKey, kLatitudeDefault));
        GetGeodesyHooks().setConfigText(QStringLiteral("MagPoleLongitude"), stored(kLongitudeKey, kLongitudeDefault));
        UpdateMagneticPolePosition();
    });
}

void UpdateMagneticPolePosition() {
    Common::GuardVoid(QStringLiteral("TarvelModule.UpdateMagneticPolePosition"), [] {
        // Until the configuration window is there, its boxes hold the settings.
        const QString lat = GetGeodesyHooks().configText(QStringLiteral("MagPoleLatitude"), stored(kLatitudeKey, kLatitudeDefault));
        const QString lon = GetGeodesyHooks().configText(QStringLiteral("MagPoleLongitude"), stored(kLongitudeKey, kLongitudeDefault));
        Position& pole = Geodesy().MagneticPolePosition;
        pole.Latitude = ParseAngle(lat);
        pole.Longitude = ParseAngle(lon);
    });
}

Position GetMagneticPolePosition() { return Geodesy().MagneticPolePosition; }

}  // namespace TarvelModule
