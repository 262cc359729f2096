#include "core/MagneticPole.h"

#include "core/Angles.h"
#include "core/Common.h"
#include "core/GeodesyState.h"
#include "core/SettingsLayout.h"
#include "platform/Vb.h"

#include <limits>

namespace TarvelModule {
namespace {
// A stored text that is no position (written before the boxes refused
// one) reads as the key's default, not as 0 degrees.
QString stored(SettingsKeys::Id key) {
    const SettingsLayout::Key& k = SettingsLayout::Get(key);
    const QString text = SettingsLayout::Read(k);
    return ReadQthAngle(text, key == SettingsKeys::MagneticPoleLatitude) ? text : k.defaultValue;
}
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
        // A text that is no position of its axis (one half typed, "40º14'N"
        // before the degree sign was known) leaves that axis of the pole
        // where it was; the box refuses it when the operator leaves it.
        Position& pole = Geodesy().MagneticPolePosition;
        if (const std::optional<Angle> a = ReadQthAngle(lat, true)) pole.Latitude = *a;
        if (const std::optional<Angle> a = ReadQthAngle(lon, false)) pole.Longitude = *a;
    });
}

Position GetMagneticPolePosition() { return Geodesy().MagneticPolePosition; }

}  // namespace TarvelModule

namespace TarvelModule {

std::optional<double> ReadKIndex(const QString& text, QString* why) {
    if (text.trimmed().isEmpty()) return 0.0;
    const Platform::Vb::NumberReading typed = Platform::Vb::ReadTypedNumber(text);
    std::optional<double> k = typed.value;
    if (!k) k = Platform::Vb::ReadMachineNumber(text);  // a peer's "12.5" in every locale
    // A peer writes a whole number with an exponent now and then, one too
    // large for any number among them: above 9 all the same.
    if (!k && Platform::Vb::IsNumeric(text)) {
        try {
            k = Platform::Vb::Val(text);
        } catch (const Platform::Vb::Error&) {
            k = std::numeric_limits<double>::infinity();
        }
    }
    QString refusal;
    if (!k) refusal = QStringLiteral("\"%1\" is not a number (%2)").arg(text, typed.why);
    else if (*k < 0) refusal = QStringLiteral("\"%1\" is no K index: the K index goes from 0 to 9").arg(text);
    if (refusal.isEmpty()) return k;
    if (why) *why = refusal;
    return std::nullopt;
}

}  // namespace TarvelModule
