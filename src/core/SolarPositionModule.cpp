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

// arcsin as arctan(x / sqrt(1 - x^2)); false where that fails (|x| >= 1).
bool arcSine(double x, double& out) {
    const double root = 1 - x * x;
    if (!(root > 0)) return false;
    out = std::atan(x / std::sqrt(root));
    return true;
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
        const int n = DayOfYear(day, month, year);
        st.DayOfYear = int16_t(n);

        const double d1 = 23.45 * sind(360.0 / 365.0 * (284 + n));
        const double d2 = -23.5 * cosd((((month - 1) * 30.33 + day) * 0.988 + 10));
        const double decl = (d1 + d2) / 2;  // north positive

        double e;  // minutes, positive when the sun is late
        if (n <= 106) e = 15 * sind((107.0 - n) * 180 / 117);
        else if (n <= 159) e = -3.5 * sind((160.0 - n) * 180 / 53);
        else if (n <= 246) e = 8 * sind((247.0 - n) * 180 / 87);
        else e = -14.3 * sind((355.0 - n) * 180 / 108);
        e /= 60;

        if (!std::isfinite(latitude) || !std::isfinite(longitude)) return;  // polar night: nothing to show
        // At a pole the tangent is meaningless: the sun is up exactly when it
        // stands on the pole's side of the equator.
        if (std::fabs(latitude) >= 90) {
            st.AlwaysDay = decl * latitude > 0;
            return;
        }
        // The hour angle at which the sun's upper limb, lifted by refraction,
        // meets the horizon. Polar day and night are judged on this horizon,
        // not the geometric one: the short form of the correction below runs
        // past the half night near the polar circles and once put sunrise
        // after its own sunset under the midnight sun (21 June 2007 at 66 N
        // read as 23.6 hours of night).
        const double cosDecl = cosd(decl);
        const double cosH0 = (sind(-0.835608) - sind(latitude) * sind(decl)) / (cosd(latitude) * cosDecl);
        if (!(cosH0 > -1 && cosH0 < 1)) {
            st.AlwaysDay = cosH0 <= -1;
            return;
        }
        st.HasTransitions = true;
        double sunriseLocal = 12 - std::acos(cosH0) / kRadiansPerDegree / 15;  // hours after local midnight

        // Where the geometric sun crosses too, the short form of the
        // correction keeps the figures as they always were, unless it is
        // outside its range: more than twice the direct correction (it grows
        // without bound towards the polar circles) or longer than the night.
        const double t = std::tan(decl * kRadiansPerDegree) * std::tan(latitude * kRadiansPerDegree);
        double asinT = 0, x = 0, y = 0;
        if (t * t < 1 && arcSine(t, asinT) && cosDecl != 0 &&
            arcSine(std::sin(latitude * kRadiansPerDegree) / cosDecl, x)) {
            const double halfDay = (1.5708 - asinT) / (15 * kRadiansPerDegree);
            x = 1.5708 - x;
            const double sx = std::sin(x);
            if (sx != 0 && arcSine(sind(0.835608) / sx, y)) {
                const double c = 240 * (y / kRadiansPerDegree) / (3600 * cosDecl);
                const double direct = halfDay - sunriseLocal;
                if (halfDay - c > 0 && c <= 2 * direct) sunriseLocal = halfDay - c;
            }
        }

        const double lon = longitude / 15;
        st.Sunrise = hhmm(wrapHours(lon + sunriseLocal + e));
        st.Sunset = hhmm(wrapHours(lon - sunriseLocal + e));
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
        GetGeodesyHooks().setConfigText(QStringLiteral("SolarFrame"), QStringLiteral("Solar position: ") + text);
        GetCoordinates(st.SunPosition, st.SunCoord);

        double offset = std::remainder(st.SolarLongitude - st.QTHLongitudeDegrees, 360.0);
        if (std::fabs(offset) < 0.005) offset = 0;  // never "-0.00"
        GetGeodesyHooks().setConfigText(QStringLiteral("SolarOffset"), Platform::Vb::Format(offset, QStringLiteral("0.00")));
    });
}

Position getSunPosition() { return Geodesy().SunPosition; }

}  // namespace TarvelModule
