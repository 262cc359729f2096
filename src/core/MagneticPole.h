#pragma once
// The geomagnetic north pole, kept as the two angle texts of the
// configuration window (Configuration\MagneticPoleLatitude and
// MagneticPoleLongitude, defaults "82 18' N" and "113 24' W").
#include "core/Position.h"

namespace TarvelModule {

// Start-up: writes the stored texts into TarvelConfig.MagPoleLatitude and
// MagPoleLongitude (their change handling stores them again) and parses them.
void SetMagneticPolePosition();
// Parses the two boxes; a text that does not read gives a zero angle with
// Sign +1, without a message.
void UpdateMagneticPolePosition();
Position GetMagneticPolePosition();

}  // namespace TarvelModule
