#pragma once
// An independent almanac for sunrise and sunset: libnova's solar theory
// (referred to the equinox of the date) and the moment the sun's upper limb,
// lifted by standard refraction, meets the horizon, solved on the altitude
// itself. libnova's own rise/set routine takes one interpolation step and is
// up to 26 minutes off its own sun where the sun barely rises, so it is not
// used for the times. Header only; link libnova.
#include <libnova/julian_day.h>
#include <libnova/precession.h>
#include <libnova/sidereal_time.h>
#include <libnova/solar.h>

#include <algorithm>
#include <cmath>

namespace SunOracle {

inline constexpr double kHorizon = -0.8333;
inline constexpr double kRad = M_PI / 180;

inline double JulianDay(int y, int m, int d, double hours = 0) {
    ln_date date{y, m, d, 0, 0, 0.0};
    return ln_get_julian_day(&date) + hours / 24;
}

enum class Kind { Rises, Day, Night, OneSided };

// One local day at a place (latitude north, longitude east): the day runs
// from the lower culmination before the day's transit to the one after.
struct Day {
    Kind kind = Kind::Rises;
    bool rises = false, sets = false;  // both for Rises, one of them for OneSided
    double rise = 0, set = 0;          // hours UTC from 00:00 of the date, may leave 0..24
    double margin = 0;         // degrees between the horizon and the nearest culmination

    Day(int y, int m, int d, double lat, double lonEast) : lat_(lat), lon_(lonEast) {
        const double jd0 = JulianDay(y, m, d);
        noon_ = jd0 + (12 - lonEast / 15) / 24;
        // The sun over the local day, interpolated on three points: far
        // cheaper than the full theory at every step, and within 1e-4 degree.
        for (int k = 0; k < 3; ++k) {
            ln_equ_posn j2000, date;
            ln_get_solar_equ_coords(noon_ + (k - 1) * 0.5, &j2000);
            ln_get_equ_prec(&j2000, noon_ + (k - 1) * 0.5, &date);
            ra_[k] = date.ra;
            dec_[k] = date.dec;
        }
        for (int k : {0, 2}) {
            while (ra_[k] - ra_[1] > 180) ra_[k] -= 360;
            while (ra_[k] - ra_[1] < -180) ra_[k] += 360;
        }
        // The transit: where the hour angle is 0, found by a few steps.
        double t = noon_;
        for (int i = 0; i < 4; ++i) t -= std::remainder(hourAngle(t), 360.0) / 360.0 / 1.0027379;
        const double high = altitude(t), lowBefore = altitude(t - 0.5), lowAfter = altitude(t + 0.5);
        margin = std::min({std::fabs(high - kHorizon), std::fabs(lowBefore - kHorizon), std::fabs(lowAfter - kHorizon)});
        const bool upNoon = high > kHorizon;
        const bool upBefore = lowBefore > kHorizon, upAfter = lowAfter > kHorizon;
        if (!upNoon) kind = Kind::Night;
        else if (upBefore && upAfter) kind = Kind::Day;
        else if (upBefore != upAfter) kind = Kind::OneSided;
        if (kind == Kind::Day || kind == Kind::Night) return;
        rises = !upBefore;
        sets = !upAfter;
        if (rises) rise = (root(t - 0.5, t) - jd0) * 24;
        if (sets) set = (root(t, t + 0.5) - jd0) * 24;
    }

    double altitude(double jd) const {
        const double dec = interpolate(dec_, jd);
        const double h = hourAngle(jd) * kRad;
        return std::asin(std::sin(lat_ * kRad) * std::sin(dec * kRad) +
                         std::cos(lat_ * kRad) * std::cos(dec * kRad) * std::cos(h)) /
               kRad;
    }

private:
    double lat_, lon_, noon_ = 0;
    double ra_[3] = {}, dec_[3] = {};

    double interpolate(const double (&v)[3], double jd) const {
        const double n = (jd - noon_) / 0.5;  // -1 .. 1
        const double a = v[1] - v[0], b = v[2] - v[1];
        return v[1] + n / 2 * (a + b + n * (b - a));
    }
    double hourAngle(double jd) const { return ln_get_mean_sidereal_time(jd) * 15 + lon_ - interpolate(ra_, jd); }
    double root(double a, double b) const {
        const bool aUp = altitude(a) > kHorizon;
        for (int i = 0; i < 40; ++i) {
            const double m = (a + b) / 2;
            if ((altitude(m) > kHorizon) == aUp) a = m;
            else b = m;
        }
        return (a + b) / 2;
    }
};

// Minutes between two clock times in hours, across midnight.
inline double ClockMinutes(double a, double b) { return std::fabs(std::remainder((a - b) * 60, 1440.0)); }
// Hours of an HHMM number.
inline double HoursOf(double hhmm) { return std::floor(hhmm / 100) + std::fmod(hhmm, 100) / 60; }

}  // namespace SunOracle
