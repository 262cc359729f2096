#pragma once
// The sun by cheap closed forms (no ephemeris): the subsolar point, day
// numbers, an equation of time, and the UTC sunrise and sunset of a place.
//
// Accuracy, measured against a full solar theory (2007 and 2026): the
// subsolar point's declination within 2 degrees (the sine's equinoxes are days
// off the real ones) and its longitude within 1 degree. Sunrise and sunset
// use the almanacs' low-precision sun taken at the moment of each event:
// on every day of 2026, within 1 minute to 60 degrees and 5.7 minutes up to
// 72 degrees north and south (the last days before the polar night
// included); which events happen (polar day and night, and the one event of
// the midnight sun's first and last days), judged at the transit and the
// lower culminations either side on the refracted horizon, match except
// where the sun grazes the horizon by under 0.02 degree.
#include "core/Position.h"

#include <cstdint>

// Sunrise and sunset of a place on one day, as UTC HHMM numbers (344 is
// 03:44), each 0 when it does not happen. HasTransitions: both happen.
// Without them AlwaysDay tells whether the sun stays up in place of the
// missing event (polar day, or the one event of a midnight sun's first or
// last day) or stays down (polar night).
struct SolarTransitions {
    bool HasTransitions = false;
    bool HasSunrise = false;
    bool HasSunset = false;
    int16_t DayOfYear = 0;
    double Sunrise = 0;
    double Sunset = 0;
    bool AlwaysDay = false;
};

namespace SolarPositionModule {

bool IsLeapYear(int year);
// 1 January is 1; leap days counted; a month outside 1..12 adds nothing.
int16_t DayOfYear(int16_t day, int16_t month, int16_t year);
// Minutes by which the sun is ahead of mean time.
double GetCheapSolarCorrection(double day, int16_t month, int16_t year);
// Latitude north positive and longitude west positive, degrees. A place at
// or beyond a pole, or a day the sun only touches the horizon, has no
// transitions; times are always within 0..2400.
SolarTransitions GetSolarTransitions(int16_t day, int16_t month, int16_t year, double latitude, double longitude);
// Decimal degrees of an angle, north and west positive.
double Magnitude(const Angle& a);

}  // namespace SolarPositionModule

namespace TarvelModule {

// The subsolar point for a UTC date value: SunPosition, SunCoord,
// SolarDeclination, SolarLongitude (wrapped into -180..180), SolarTime;
// shown in TarvelConfig.SolarFrame, with the sun's longitude less the QTH's
// (wrapped into -180..180 degrees, i.e. -12..12 hours) in SolarOffset.
void ComputeSolarPosition(double utc);
Position getSunPosition();
// Day of the year counting February as 28 days (1 March is always 60).
int16_t DayInYear(double dateValue);

}  // namespace TarvelModule
