#include "core/SolarPositionModule.h"

#include "core/Angles.h"
#include "core/Common.h"
#include "core/GeodesyState.h"

#include "platform/Vb.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943278;

struct DateParts {
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0;
};

// A date value to its UTC calendar parts, to the second.
DateParts partsOf(double dateValue) {
    DateParts p;
    const QDateTime t = Platform::Vb::ToDateTime(dateValue);
    if (!t.isValid()) return p;
    p.year = t.date().year();
    p.month = t.date().month();
    p.day = t.date().day();
    p.hour = t.time().hour();
    p.minute = t.time().minute();
    return p;
}

// Whole degrees and rounded minutes, a minute of 60 carried into the degrees;
// Sign -1 for a negative value, 0 when it rounds to zero.
Angle roundedAngle(double v) {
    Angle a;
    const double m = std::fabs(v);
    int deg = int(std::trunc(m));
    int min = int(std::nearbyint((m - deg) * 60));
    if (min >= 60) {
        deg += 1;
        min -= 60;
    }
    a.Degrees = int16_t(deg);
    a.Minutes = int16_t(min);
    a.Sign = int16_t(deg == 0 && min == 0 ? 0 : (v < 0 ? -1 : 1));
    return a;
}

// Into 0..24 hours; exactly 24 stays 24 as it always has.
double wrapHours(double h) {
    if (h < 0) h += 24;
    if (h > 24) h -= 24;
    if (h < 0 || h > 24) {
        h = std::fmod(h, 24.0);
        if (h < 0) h += 24;
    }
    return h;
}

double hhmm(double h) {
    const double whole = std::floor(h);
    const double minutes = std::min(59.0, std::floor((h - whole) * 60));
    return whole * 100 + minutes;
}

double sind(double degrees) { return std::sin(degrees * kRadiansPerDegree); }
double cosd(double degrees) { return std::cos(degrees * kRadiansPerDegree); }



// The sun by the low-precision theory of the astronomical almanacs
// (apparent longitude within 0.01 degree over centuries around 2000): the
// declination in degrees and the equation of time in minutes (positive
// when the sun is ahead of mean time).
struct SunOfDate {
    double declination = 0;
    double equationOfTime = 0;
};

SunOfDate sunAt(double jd) {
    const double T = (jd - 2451545.0) / 36525.0;
    const double L0 = std::fmod(280.46646 + T * (36000.76983 + 0.0003032 * T), 360.0);
    const double M = 357.52911 + T * (35999.05029 - 0.0001537 * T);
    const double e = 0.016708634 - T * (0.000042037 + 0.0000001267 * T);
    const double C = (1.914602 - T * (0.004817 + 0.000014 * T)) * sind(M) + (0.019993 - 0.000101 * T) * sind(2 * M) +
                     0.000289 * sind(3 * M);
    const double omega = 125.04 - 1934.136 * T;
    const double lambda = L0 + C - 0.00569 - 0.00478 * sind(omega);
    const double eps0 = 23 + (26 + (21.448 - T * (46.815 + T * (0.00059 - T * 0.001813))) / 60) / 60;
    const double eps = eps0 + 0.00256 * cosd(omega);
    SunOfDate s;
    s.declination = std::asin(sind(eps) * sind(lambda)) / kRadiansPerDegree;
    double y = std::tan(eps * kRadiansPerDegree / 2);
    y *= y;
    const double E = y * sind(2 * L0) - 2 * e * sind(M) + 4 * e * y * sind(M) * cosd(2 * L0) -
                     0.5 * y * y * sind(4 * L0) - 1.25 * e * e * sind(2 * M);
    s.equationOfTime = 4 * E / kRadiansPerDegree;
    return s;
}

// Julian day at 0h UTC of a Gregorian date.
double julianDay(int year, int month, int day) {
    if (month <= 2) {
        year -= 1;
        month += 12;
    }
    const int a = year / 100;
    const int b = 2 - a + a / 4;
    return std::floor(365.25 * (year + 4716)) + std::floor(30.6001 * (month + 1)) + day + b - 1524.5;
}

// The sun's upper limb, lifted by refraction, on the horizon: 50 minutes of
// arc below it.
constexpr double kHorizon = -0.8333;

// The sun's altitude in degrees at t hours UTC of the day whose mean local
// noon is noon hours UTC, the sun taken at that moment.
double altitude(double jd0, double noon, double latitude, double t) {
    const SunOfDate s = sunAt(jd0 + t / 24);
    const double hourAngle = 15 * (t - noon) + s.equationOfTime / 4;
    const double x = sind(latitude) * sind(s.declination) + cosd(latitude) * cosd(s.declination) * cosd(hourAngle);
    return std::asin(std::clamp(x, -1.0, 1.0)) / kRadiansPerDegree;
}

bool above(double jd0, double noon, double latitude, double t) { return altitude(jd0, noon, latitude, t) > kHorizon; }

// Hours UTC where the sun meets the horizon between a transit and a lower
// culmination, the sun up at one and down at the other. Halving the span
// finds it wherever it lies: an iteration on the hour angle runs away where
// the sun barely dips, near the lower culmination.
double crossing(double jd0, double noon, double latitude, double from, double to) {
    const bool upAtFrom = above(jd0, noon, latitude, from);
    for (int i = 0; i < 30; ++i) {
        const double mid = (from + to) / 2;
        (above(jd0, noon, latitude, mid) == upAtFrom ? from : to) = mid;
    }
    return (from + to) / 2;
}

}  // namespace

namespace SolarPositionModule {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int16_t DayOfYear(int16_t day, int16_t month, int16_t year) {
    static const int16_t before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    int n = (month >= 1 && month <= 12) ? before[month - 1] : 0;
    n += day;
    if (month > 2 && IsLeapYear(year)) n += 1;
    return int16_t(n);
}

double GetCheapSolarCorrection(double day, int16_t month, int16_t year) {
    return Common::Guard(
        QStringLiteral("SolarPositionModule.GetCheapSolarCorrection"),
        [&]() -> double {
            const double n = DayOfYear(int16_t(std::nearbyint(day)), month, year);
            if (n < 99) return -12.2 * sind(n / 99 * 180);
            if (n <= 173) return 5.55 * sind((n - 99) / 75 * 180);
            if (n <= 237) return -4.47 * sind((n - 174) / 64 * 180);
            return 17.25 * sind((n - 238) / 127 * 180);
        },
        0.0);
}

SolarTransitions GetSolarTransitions(int16_t day, int16_t month, int16_t year, double latitude, double longitude) {
    SolarTransitions st;
    Common::GuardVoid(QStringLiteral("SolarPositionModule.GetSolarTransitions"), [&] {
        st.DayOfYear = DayOfYear(day, month, year);
        if (!std::isfinite(latitude) || !std::isfinite(longitude)) return;  // polar night: nothing to show
        const double jd0 = julianDay(year, month, day);
        const double noon = 12 + longitude / 15;  // mean local noon, hours UTC
        // Day and night are judged on the refracted horizon that the times use.
        const double transit = noon - sunAt(jd0 + noon / 24).equationOfTime / 60;
        const SunOfDate atTransit = sunAt(jd0 + transit / 24);
        if (std::fabs(latitude) >= 90) {  // the hour angle means nothing at a pole
            st.AlwaysDay = atTransit.declination * latitude > 0;
            return;
        }
        // The day runs from the lower culmination before the transit to the
        // one after; the sun rises in the first half when it is down at its
        // start and sets in the second when it is down at its end. Next to
        // the midnight sun only one of the two happens.
        if (!above(jd0, noon, latitude, transit)) return;
        st.HasSunrise = !above(jd0, noon, latitude, transit - 12);
        st.HasSunset = !above(jd0, noon, latitude, transit + 12);
        st.HasTransitions = st.HasSunrise && st.HasSunset;
        st.AlwaysDay = !st.HasTransitions;
        if (st.HasSunrise) st.Sunrise = hhmm(wrapHours(crossing(jd0, noon, latitude, transit, transit - 12)));
        if (st.HasSunset) st.Sunset = hhmm(wrapHours(crossing(jd0, noon, latitude, transit, transit + 12)));
    });
    return st;
}

double Magnitude(const Angle& a) {
    return Common::Guard(
        QStringLiteral("SunriseSunsetModule.Magnitude"),
        [&]() -> double {
            const double m = a.Degrees + a.Minutes / 60.0;
            return a.Sign == -1 ? m : -m;
        },
        0.0);
}

}  // namespace SolarPositionModule

namespace TarvelModule {

int16_t DayInYear(double dateValue) {
    return Common::Guard(
        QStringLiteral("TarvelModule.DayInYear"),
        [&]() -> int16_t {
            const DateParts p = partsOf(dateValue);
            int n = p.day;
            for (int m = 1; m < p.month; ++m) n += Geodesy().DaysPerMonth[m];
            return int16_t(n);
        },
        int16_t(0));
}

void ComputeSolarPosition(double utc) {
    Common::GuardVoid(QStringLiteral("TarvelModule.ComputeSolarPosition"), [=] {
        GeodesyState& st = Geodesy();
        const DateParts p = partsOf(utc);
        Common::DebugLog(QStringLiteral("TarvelModule.ComputeSolarPosition: theUTCTime = ") +
                         Platform::Vb::FormatDate(utc, QStringLiteral("dd-mmm-yyyy hh:nn:ss")));
        st.SolarTime = utc;
        st.SolarTimeValid = true;

        const int n = DayInYear(utc);
        st.SolarDeclination = -23.4 * std::sin((n - 79) * 0.9856474 / kDegreesPerRadian);
        const double lon = 180 - 15 * (p.hour + p.minute / 60.0) -
                           0.25 * SolarPositionModule::GetCheapSolarCorrection(p.day, int16_t(p.month), int16_t(p.year));
        st.SolarLongitude = std::remainder(lon, 360.0);

        st.SunPosition.Latitude = roundedAngle(st.SolarDeclination);
        st.SunPosition.Longitude = roundedAngle(st.SolarLongitude);
        const QString text = LatitudeString(st.SunPosition) + QStringLiteral(", ") + LongitudeString(st.SunPosition);
        Common::DebugLog(QStringLiteral("TarvelModule.ComputeSolarPosition: latitude = ") +
                         LatitudeString(st.SunPosition) + QStringLiteral(", longitude = ") +
                         LongitudeString(st.SunPosition));
        GetGeodesyHooks().setConfigText(ConfigBoxes::SolarFrame, QStringLiteral("Solar position: ") + text);
        GetCoordinates(st.SunPosition, st.SunCoord);

        double offset = std::remainder(st.SolarLongitude - st.QTHLongitudeDegrees, 360.0);
        if (std::fabs(offset) < 0.005) offset = 0;  // never "-0.00"
        GetGeodesyHooks().setConfigText(ConfigBoxes::SolarOffset, Platform::Vb::Format(offset, QStringLiteral("0.00")));
    });
}

Position getSunPosition() { return Geodesy().SunPosition; }

}  // namespace TarvelModule
