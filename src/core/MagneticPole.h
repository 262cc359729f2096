#pragma once
// The geomagnetic north pole, kept as the two angle texts of the
// configuration window (Configuration\MagneticPoleLatitude and
// MagneticPoleLongitude, defaults "82 18' N" and "113 24' W").
#include "core/Position.h"

#include <QString>
#include <optional>

namespace TarvelModule {

// Start-up: writes the stored texts into TarvelConfig.MagPoleLatitude and
// MagPoleLongitude (their change handling stores them again) and parses them.
void SetMagneticPolePosition();
// Parses the two boxes; a text that does not read gives a zero angle with
// Sign +1, without a message.
void UpdateMagneticPolePosition();
Position GetMagneticPolePosition();

// The planetary K index of the main window's K box, typed or a peer's: the
// number as the box reads it, or as a peer writes it ("12.5" in every
// locale); an empty text is 0. nullopt for a text that is no number or one
// below 0, with *why saying so: the ovals have no size for it. Above 9 is
// returned as it stands (the box shows 9).
std::optional<double> ReadKIndex(const QString& text, QString* why = nullptr);

}  // namespace TarvelModule
