#pragma once
// The one rule from a transceiver frequency to a BandIndex, and the rotate
// bands' enables.
#include <QString>

namespace TarvelModule {

// A frequency in kHz as a peer writes it (ReadFrequencyNumber: a plain
// decimal, "." the decimal point in every locale) to the BandIndex 0..16:
// 0 for no frequency, a text that is no number, or one between the bands;
// 12 below 1800 kHz (negative values too); 16 above 450000 kHz; otherwise the
// band whose range holds it, both ends included. Never fails.
int RotorBandIndex(const QString& frequencyKHz);

}  // namespace TarvelModule
