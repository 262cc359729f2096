#pragma once
// Angle text, map coordinates and radians.
//
// Angle text is degrees, a blank, minutes and a hemisphere letter, each
// number with one leading blank when not negative: " 82  18' N". Map
// coordinates are minutes of arc, west and north negative. Radians use pi as
// 3.14159 (57.295827908797776 degrees per radian), so stored values and
// peers see the same numbers as always.
#include "core/GeodesyState.h"
#include "core/Position.h"

#include <QString>

#include <optional>

namespace TarvelModule {

inline constexpr double kDegreesPerRadian = 57.295827908797776;

// Reads "41 30' N", "41 30'", "30' W", "41", "41 N" (letter anywhere, any
// case) and the same written with a degree sign, primes and seconds
// ("40°14'20\"N", "40° 14′ 20″ N"). The masculine ordinal and the ring
// above ("40º14'N", "40˚14'N") are the degree sign as keyboards give it;
// typographic quotes are primes. The degrees are the text before the degree
// sign or else the first blank; the minutes the next number, with or
// without its apostrophe ("40 14 N" is 40 14' N); seconds after them are
// ignored. Numbers may have decimals after "." or "," in every locale, and
// digits of any script: decimal degrees are rounded to the minute ("40,5 N"
// is 40 30' N) and take no minutes, decimal minutes are rounded half to
// even. A number before the apostrophe alone is minutes ("4014' N" is 4014
// minutes, which the position boxes refuse). No range is checked: negative
// degrees, degrees beyond the axis and minutes of 60 or more come back as
// typed, for the caller to judge. A part that is no number, a letter besides
// the one hemisphere letter ("41 30' X", "N 41 N") or a second degree sign
// gives 0 degrees, 0 minutes, Sign +1 and sets the error flag; nothing is
// reported.
Angle ParseAngle(const QString& text);
bool GetAngleError();

// The one reader of a latitude (latitude true) or longitude that an operator
// typed or a peer sent: ParseAngle's forms, and a letter that is no
// hemisphere of the axis ("40 14' E" as a latitude) refused. Nothing when the
// text is none; *refusal then says so, quoting the text and saying why:
// "\"40 14' X\" is not a valid latitude (X is not N or S); a correct example
// is 30 14' S or 30°14'20\"S". The range is the caller's, as for ParseAngle.
std::optional<Angle> ReadAngle(const QString& text, bool latitude, QString* refusal = nullptr);

// ReadAngle with the range a position box holds: 0..90 degrees (latitude)
// or 0..180, minutes 0..59. Every box an operator types a position into
// (the main window's, the QTH prompt's, the QTH and magnetic-pole boxes)
// and a peer's position refuse anything else, with *refusal saying why,
// instead of storing a minute figure that rolls into the next degree or
// moving to the equator.
std::optional<Angle> ReadQthAngle(const QString& text, bool latitude, QString* refusal = nullptr);

// Minutes of 60 or more carry into the degrees; a zero angle prints as
// " 0  0' S" (" 0  0' E") whatever its Sign. Seconds are not shown.
QString LatitudeString(const Position& pos);
QString LongitudeString(const Position& pos);

// The angle of whole degrees and minutes with its sign, Seconds 0. Only a
// grid corner carries seconds (its half-minute, so that its locator reads
// back as typed); every position designated from degrees and minutes is
// made of these, so none keeps what an earlier grid designation left.
Angle MinutesAngle(int16_t degrees, int16_t minutes, int16_t sign);

// Fills Xoffset, then Yoffset; an offset beyond 16 bits is reported (error 6)
// and leaves the rest of coord as it was.
void GetCoordinates(const Position& pos, MapCoord& coord);
MapCoord GetCoordinates(const Position& pos);
// The inverse, in whole minutes (Seconds 0).
void GetPosition(const MapCoord& coord, Position& pos);

// Radians, north and west negative; Seconds ignored.
float ToRadians(const Angle& a);
double RadiansOf(const Angle& a);  // the same in double precision

// Arc sine as arctan(x / sqrt(1 - x^2)); +-1.570795 for |x| >= 1.
float arcsin(float& x);
// 1.570795 - arcsin(x), after bringing x below -3.14159 or above 3.14159
// back by 6.28318 (the caller's variable receives the shifted value).
float arccos(float& x);
double ArcSine(double x);    // double-precision twins used by the geometry
double ArcCosine(double x);

}  // namespace TarvelModule
