#pragma once
// The texts a position box must show whole: each form of a latitude,
// longitude or grid square that the program writes or reads, at its widest
// in the box's font, so a box sized for them clips none.
#include <QStringList>

class QFontMetrics;

namespace TarvelModule {

enum class PositionKind { Latitude, Longitude, GridSquare };

// The program's own " 82  18' N", degrees, minutes and seconds with their
// signs ("90°59'59\"S", spaced with primes), negative and decimal degrees;
// each digit, letter and decimal mark the widest the font has of those the
// form may hold, the regional settings' digits and mark among them.
QStringList WidestPositionTexts(PositionKind kind, const QFontMetrics& metrics);

}  // namespace TarvelModule
