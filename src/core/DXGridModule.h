#pragma once
// Maidenhead grid locators: "FN31" (field, square) or "FN31pq" (with the
// subsquare), letters in either case on input; fields upper and subsquares
// lower case on output. A locator stands for the south-west corner of its
// square or subsquare.
#include "core/Position.h"

#include <QString>

namespace DXGridModule {

// The corner of the locator; pos is left exactly as it was when the text is
// not a locator. The corner is exact: Minutes are rounded half to even as
// shown (41 42.5' reads 41 42') and Seconds carry the difference (+-30), so
// the locator of the position is the locator typed.
void GetGridLocation(const QString& GridSquare, Position& pos);
// The 6-character locator of pos, "undefined" beyond 90 degrees of latitude
// or 180 of longitude, "" after an unexpected error. Exactly 90 N is put in
// the last square of field R (R9..x).
QString GetGridSquare(const Position& pos);

bool IsGridSquare(const QString& text);         // 4 or 6 characters, no blanks
bool IsPrimaryGridChar(const QString& text);    // one letter A..R, any case
bool IsSecondaryGridChar(const QString& text);  // one letter A..X, any case
bool IsDigit(const QString& text);              // one character 0..9

}  // namespace DXGridModule
