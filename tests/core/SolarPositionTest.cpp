#include "GeodesyFixture.h"
#include "core/Angles.h"
#include "core/MagneticPole.h"
#include "core/SolarPositionModule.h"
#include "platform/Locale.h"
#include "platform/SettingsStore.h"
#include "platform/Vb.h"
#include "SunAltitudeOracle.h"
#include "TempHome.h"

#include <QDate>

#include <libnova/julian_day.h>
#include <libnova/precession.h>
#include <libnova/rise_set.h>
#include <libnova/sidereal_time.h>
#include <libnova/solar.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace TarvelModule;
using namespace SolarPositionModule;
using Platform::Vb::DateSerial;

namespace {

bool measuring() { return std::getenv("TARVEL_MEASURE") != nullptr; }

double angleDegrees(const Angle& a) { return (a.Degrees + a.Minutes / 60.0) * (a.Sign == -1 ? -1 : 1); }

// The oracle's sun, referred to the equinox of the date: libnova's solar
// coordinates are J2000, which alone is minutes off in 2026.
void sunOfDate(double jd, ln_equ_posn* out) {
    ln_equ_posn j2000;
    ln_get_solar_equ_coords(jd, &j2000);
    ln_get_equ_prec(&j2000, jd, out);
}

double julianDay(int y, int m, int d, double hours = 0) {
    ln_date date{y, m, d, 0, 0, 0.0};
    return ln_get_julian_day(&date) + hours / 24;
}

// Minutes of the day of an HHMM number.
double minutesOf(double hhmm) { return std::floor(hhmm / 100) * 60 + std::fmod(hhmm, 100); }

struct Day {
    int y, m, d;
};
std::vector<Day> days() {
    std::vector<Day> out;
    for (int y : {2007, 2026}) {
        for (int m = 1; m <= 12; ++m) out.push_back({y, m, 15});
        for (Day d : {Day{y, 3, 20}, Day{y, 6, 21}, Day{y, 9, 23}, Day{y, 12, 21}, Day{y, 1, 1}, Day{y, 12, 31}})
            out.push_back(d);
    }
    return out;
}

// libnova's rises and sets of the day before, the day and the day after at a
// place; kind is libnova's answer for the day itself (0 the sun crosses the
// horizon, 1 it stays above, -1 below).
struct Oracle {
    double jd0 = 0;  // 00:00 UTC of the day
    ln_rst_time rst[3];
    int kind = 0;

    Oracle(const Day& d, double lat, double lonW) : jd0(julianDay(d.y, d.m, d.d)) {
        ln_lnlat_posn observer{-lonW, lat};
        for (int k = 0; k < 3; ++k) {
            const int r = ln_get_body_rst_horizon(jd0 + k - 1, &observer, sunOfDate, LN_SOLAR_STANDART_HORIZON, &rst[k]);
            if (k == 1) kind = r;
        }
    }
    // Minutes from a program time (HHMM) to the nearest event of the same kind.
    double Nearest(double hhmm, double ln_rst_time::*field) const {
        const double target = jd0 + minutesOf(hhmm) / 1440;
        double best = 1e9;
        for (const ln_rst_time& r : rst)
            best = std::min(best, std::fabs(std::remainder((r.*field - target) * 1440, 1440.0)));
        return best;
    }
};

}  // namespace

using SolarTest = GeodesyTest;

TEST_F(SolarTest, DayNumbers) {
    struct Row {
        int d, m, y, dayOfYear, dayInYear;
    };
    const Row rows[] = {{1, 1, 2008, 1, 1},        {1, 3, 2008, 61, 60},     {1, 3, 2007, 60, 60},
                        {31, 12, 2008, 366, 365},  {29, 2, 2008, 60, 60},    {31, 12, 2007, 365, 365},
                        {1, 3, 2000, 61, 60},      {1, 3, 1900, 60, 60}};
    for (const Row& r : rows) {
        EXPECT_EQ(DayOfYear(int16_t(r.d), int16_t(r.m), int16_t(r.y)), r.dayOfYear) << r.d << "." << r.m << "." << r.y;
        EXPECT_EQ(DayInYear(DateSerial(r.y, r.m, r.d, 13, 30)), r.dayInYear) << r.d << "." << r.m << "." << r.y;
    }
    EXPECT_EQ(DayOfYear(5, 13, 2007), 5);  // a month outside 1..12 adds nothing
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_TRUE(IsLeapYear(2024));
    EXPECT_FALSE(IsLeapYear(2026));
}

TEST_F(SolarTest, SubsolarPointAndItsCaptions) {
    struct Row {
        double utc;
        double qthEast;
        const char* frame;
        const char* offset;
    };
    const Row rows[] = {
        {DateSerial(2007, 6, 21, 12, 0), 0, "Solar position:  23  23' N,  0  7' W", "-0.12"},
        {DateSerial(2007, 12, 21, 0, 0), 0, "Solar position:  23  23' S,  178  57' E", "178.94"},
        // Unwrapped this would be 181 43' E, beyond the map's edge.
        {DateSerial(2007, 2, 11, 0, 5), 0, "Solar position:  13  55' S,  178  17' W", "-178.29"},
        // Sun at 178 57' E seen from 170 W: 11 degrees west of the QTH, not 349 east.
        {DateSerial(2007, 12, 21, 0, 0), -170, "Solar position:  23  23' S,  178  57' E", "-11.06"},
    };
    for (const Row& r : rows) {
        QTHLongitudeDegrees() = r.qthEast;
        ComputeSolarPosition(r.utc);
        EXPECT_EQ(w.config[ConfigBoxes::SolarFrame], r.frame);
        // A caption: the operator's decimal separator.
        EXPECT_EQ(w.config[ConfigBoxes::SolarOffset], QString::fromLatin1(r.offset).replace(u'.', Platform::Locale::Current().decimal));
        const GeodesyState& st = Geodesy();
        EXPECT_TRUE(st.SolarTimeValid);
        EXPECT_EQ(st.SolarTime, r.utc);
        EXPECT_GE(st.SolarLongitude, -180);
        EXPECT_LE(st.SolarLongitude, 180);
        EXPECT_EQ(st.SunCoord.Xoffset, GetCoordinates(st.SunPosition).Xoffset);
        EXPECT_EQ(st.SunCoord.Yoffset, GetCoordinates(st.SunPosition).Yoffset);
    }
    ComputeSolarPosition(DateSerial(2007, 6, 21, 12, 0));
    EXPECT_NEAR(Geodesy().SolarDeclination, -23.39, 0.005);
}

// Every minute of a year's worth of times: the shown angle is the value
// rounded to the minute, 60 carried into the degrees, zero unsigned.
TEST_F(SolarTest, SunPositionIsItsValueRoundedToTheMinute) {
    for (int day = 0; day < 365; day += 3) {
        for (int minute = 0; minute < 1440; minute += 7) {
            const double utc = DateSerial(2026, 1, 1) + day + minute / 1440.0;
            ComputeSolarPosition(utc);
            const GeodesyState& st = Geodesy();
            for (const auto& [a, v] : {std::pair{st.SunPosition.Latitude, st.SolarDeclination},
                                       std::pair{st.SunPosition.Longitude, st.SolarLongitude}}) {
                ASSERT_LT(a.Minutes, 60) << v;
                ASSERT_NEAR(angleDegrees(a), v, 1 / 120.0 + 1e-9) << v;
                if (a.Degrees == 0 && a.Minutes == 0) {
                    ASSERT_EQ(a.Sign, 0) << v;
                }
            }
        }
    }
}

TEST_F(SolarTest, SunriseAndSunsetAtTheKnownPlaces) {
    constexpr double kNone = -1;  // the event does not happen that day
    struct Row {
        int d, m, y;
        double lat, lonWest;
        double rise, set;
        bool alwaysDay;
    };
    const Row rows[] = {
        // London by the almanac: 03:43 and 20:21, 08:04 and 15:53, 06:55 and 16:34 UTC
        // (the shown minute is truncated).
        {21, 6, 2007, 51.5, 0.1167, 342, 2021, false},
        {21, 12, 2007, 51.5, 0.1167, 803, 1553, false},
        {1, 11, 2007, 51.5, 0.1167, 653, 1634, false},
        // Tromsø's last sunrise before the polar night, and the first day of it.
        {25, 11, 2026, 69.65, -18.95, 943, 1118, false},
        {28, 11, 2026, 69.65, -18.95, kNone, kNone, false},
        // Utqiagvik at each edge of its polar night and midnight sun: the
        // first day of the midnight sun rises and does not set, its last day
        // sets without rising again; and so at 71 30' S.
        {21, 1, 2026, 71 + 17 / 60.0, 156 + 47 / 60.0, kNone, kNone, false},
        {22, 1, 2026, 71 + 17 / 60.0, 156 + 47 / 60.0, 2222, 2255, false},
        {10, 5, 2026, 71 + 17 / 60.0, 156 + 47 / 60.0, 1057, kNone, true},
        {11, 5, 2026, 71 + 17 / 60.0, 156 + 47 / 60.0, kNone, kNone, true},
        {1, 8, 2026, 71 + 17 / 60.0, 156 + 47 / 60.0, kNone, 1000, true},
        {2, 8, 2026, 71 + 17 / 60.0, 156 + 47 / 60.0, 1107, 941, false},
        {18, 11, 2026, 71 + 17 / 60.0, 156 + 47 / 60.0, 2140, 2242, false},
        {19, 11, 2026, 71 + 17 / 60.0, 156 + 47 / 60.0, kNone, kNone, false},
        {12, 11, 2026, -71.5, 0, 2357, kNone, true},
        {30, 1, 2026, -71.5, 0, kNone, 2336, true},
        {21, 6, 2007, 70, 0, kNone, kNone, true},
        {21, 12, 2007, 70, 0, kNone, kNone, false},
        {21, 6, 2007, -70, 0, kNone, kNone, false},
        {21, 6, 2007, 90, 0, kNone, kNone, true},     // the poles are defined
        {21, 6, 2007, -90, 0, kNone, kNone, false},
        {21, 12, 2007, -90, 45, kNone, kNone, true},
        {21, 3, 2007, std::nan(""), 0, kNone, kNone, false},
    };
    for (const Row& r : rows) {
        const SolarTransitions t = GetSolarTransitions(int16_t(r.d), int16_t(r.m), int16_t(r.y), r.lat, r.lonWest);
        SCOPED_TRACE(std::to_string(r.d) + "." + std::to_string(r.m) + " at " + std::to_string(r.lat));
        EXPECT_EQ(t.DayOfYear, DayOfYear(int16_t(r.d), int16_t(r.m), int16_t(r.y)));
        EXPECT_EQ(t.HasSunrise, r.rise != kNone);
        EXPECT_EQ(t.HasSunset, r.set != kNone);
        EXPECT_EQ(t.HasTransitions, r.rise != kNone && r.set != kNone);
        EXPECT_EQ(t.Sunrise, r.rise == kNone ? 0 : r.rise);
        EXPECT_EQ(t.Sunset, r.set == kNone ? 0 : r.set);
        EXPECT_EQ(t.AlwaysDay, r.alwaysDay);
    }
}

// Times stay on the clock for every place, the date line and beyond it
// included; an event before midnight UTC is wrapped into the day.
TEST_F(SolarTest, TransitionTimesAreAlwaysClockTimes) {
    for (double lat = -89.5; lat <= 89.5; lat += 3.5) {
        for (double lon : {-540.0, -180.0, -179.99, -100.0, 0.0, 97.5, 179.99, 180.0, 360.0}) {
            for (const Day& d : days()) {
                const SolarTransitions t = GetSolarTransitions(int16_t(d.d), int16_t(d.m), int16_t(d.y), lat, lon);
                if (!t.HasSunrise) {
                    ASSERT_EQ(t.Sunrise, 0);
                }
                if (!t.HasSunset) {
                    ASSERT_EQ(t.Sunset, 0);
                }
                for (double v : {t.Sunrise, t.Sunset}) {
                    ASSERT_GE(v, 0) << lat << " " << lon;
                    ASSERT_LE(v, 2400) << lat << " " << lon;
                    ASSERT_LT(std::fmod(v, 100), 60) << lat << " " << lon;
                }
            }
        }
    }
    // 100 E at the equator rises before 00:00 UTC.
    const SolarTransitions t = GetSolarTransitions(21, 3, 2007, 0, -100);
    ASSERT_TRUE(t.HasTransitions);
    EXPECT_GE(t.Sunrise, 2300);
}

TEST_F(SolarTest, MagnitudeIsNorthAndWestPositive) {
    EXPECT_DOUBLE_EQ(Magnitude(Ang(51, 30, -1)), 51.5);
    EXPECT_DOUBLE_EQ(Magnitude(Ang(0, 7, -1)), 7 / 60.0);
    EXPECT_DOUBLE_EQ(Magnitude(Ang(33, 45, 1)), -33.75);
    EXPECT_DOUBLE_EQ(Magnitude(Ang(0, 0, 0)), 0);
    EXPECT_DOUBLE_EQ(Magnitude(Ang(10, 0, 1, 30)), -10);
}

// Against libnova's solar theory, precessed to the date. The program's
// formulae are deliberately cheap; these bounds are what they achieve (the
// measured maxima with a small margin), so a change to them shows.
TEST_F(SolarTest, SubsolarPointAgreesWithLibnova) {
    double maxDecl = 0, maxLon = 0;
    for (const Day& d : days()) {
        for (int hour : {0, 5, 12, 18, 23}) {
            const double utc = DateSerial(d.y, d.m, d.d, hour, 17);
            ComputeSolarPosition(utc);
            const double jd = julianDay(d.y, d.m, d.d, hour + 17 / 60.0);
            ln_equ_posn sun;
            sunOfDate(jd, &sun);
            const double lon = std::remainder(sun.ra - 15 * ln_get_apparent_sidereal_time(jd), 360.0);
            maxDecl = std::max(maxDecl, std::fabs(-Geodesy().SolarDeclination - sun.dec));
            maxLon = std::max(maxLon, std::fabs(std::remainder(Geodesy().SolarLongitude - lon, 360.0)));
        }
    }
    if (measuring()) std::printf("subsolar: declination %.3f deg, longitude %.3f deg\n", maxDecl, maxLon);
    EXPECT_LT(maxDecl, 2.05);  // the sine's equinoxes are days off the real ones
    EXPECT_LT(maxLon, 1.05);
}

// Every day of two years against the sun's own altitude (libnova's theory):
// the times within 10 minutes up to 72 degrees, north and south, and which
// events happen exact on every day at every latitude, the days next to the
// midnight sun with their one event included.
TEST_F(SolarTest, EveryDayHoldsToAnAlmanacUpTo72Degrees) {
    const double lats[] = {0,  23.4, -23.4, 45,  -45,   60, -60, 65,    -65, 66.5, -66.5, 68,  -68,
                           69.65, -69.65, 71,  -71, 72,  -72, 75, -75, 80, -80, 85, -85, 89.5, -89.5};
    const double lonsWest[] = {0, -18.95, 120};
    double worst = 0, worstDayToDay = 0;
    int compared = 0, oneSided = 0, skimming = 0, flagMismatch = 0;
    for (double lat : lats) {
        for (double lonW : lonsWest) {
            for (int y : {2026}) {
                double lastRise = NAN, lastOracleRise = NAN;
                for (QDate d(y, 1, 1); d.year() == y; d = d.addDays(1)) {
                    const SolarTransitions t =
                        GetSolarTransitions(int16_t(d.day()), int16_t(d.month()), int16_t(y), lat, lonW);
                    const SunOracle::Day o(y, d.month(), d.day(), lat, -lonW);
                    const bool flagsAgree = t.HasSunrise == o.rises && t.HasSunset == o.sets &&
                                            t.HasTransitions == (o.kind == SunOracle::Kind::Rises) &&
                                            (t.HasTransitions || t.AlwaysDay == (o.kind != SunOracle::Kind::Night));
                    // Where a culmination lies within 0.02 degree of the horizon
                    // the sun is up for a minute or two: either answer is fair.
                    if (!flagsAgree && o.margin < 0.02) {
                        ++skimming;
                        lastRise = NAN;
                        continue;
                    }
                    if (!flagsAgree) {
                        ++flagMismatch;
                        ADD_FAILURE() << "events at " << lat << "," << lonW << " on "
                                      << d.toString(Qt::ISODate).toStdString();
                    }
                    if (o.kind == SunOracle::Kind::OneSided && flagsAgree && std::fabs(lat) <= 72) {
                        ++oneSided;
                        const double off = t.HasSunrise ? SunOracle::ClockMinutes(SunOracle::HoursOf(t.Sunrise), o.rise)
                                                        : SunOracle::ClockMinutes(SunOracle::HoursOf(t.Sunset), o.set);
                        if (off >= 10)
                            ADD_FAILURE() << off << " min for the one event at " << lat << "," << lonW << " on "
                                          << d.toString(Qt::ISODate).toStdString();
                    }
                    if (!t.HasTransitions || o.kind != SunOracle::Kind::Rises || std::fabs(lat) > 72) {
                        lastRise = NAN;
                        continue;
                    }
                    ++compared;
                    const double rise = SunOracle::HoursOf(t.Sunrise), set = SunOracle::HoursOf(t.Sunset);
                    const double off = std::max(SunOracle::ClockMinutes(rise, o.rise), SunOracle::ClockMinutes(set, o.set));
                    if (off > worst) worst = off;
                    if (off >= 10)
                        ADD_FAILURE() << off << " min at " << lat << "," << lonW << " on "
                                      << d.toString(Qt::ISODate).toStdString();
                    // From one day to the next the time moves as the almanac's does.
                    if (!std::isnan(lastRise))
                        worstDayToDay = std::max(worstDayToDay, std::fabs(SunOracle::ClockMinutes(rise, lastRise) -
                                                                          SunOracle::ClockMinutes(o.rise, lastOracleRise)));
                    lastRise = rise;
                    lastOracleRise = o.rise;
                }
            }
        }
    }
    if (measuring())
        std::printf("every day to 72 deg: worst %.2f min, day-to-day change off by %.2f min, %d days compared, "
                    "%d one-sided, %d skimming, %d flag mismatches\n",
                    worst, worstDayToDay, compared, oneSided, skimming, flagMismatch);
    EXPECT_LT(worst, 10);
    EXPECT_LT(worstDayToDay, 6);
    EXPECT_EQ(flagMismatch, 0);
    EXPECT_GT(compared, 15000);
    // The midnight sun's first and last days add their grazes at midnight,
    // where the two theories part by a day.
    EXPECT_LT(skimming, 12);
}

// Near the polar circles at the solstices and equinoxes the day is either
// as libnova has it ("day"/"night" exactly where the sun does not cross the
// horizon) or its times are within 3 minutes of libnova's. A
// correction once pushed sunrise past sunset at 65.8-66.5 N on 21 June,
// which read as 23.6 hours of night under the midnight sun.
TEST_F(SolarTest, PolarCirclesAgreeWithLibnova) {
    const double lats[] = {64, 65, 65.5, 66, 66.25, 66.5, 67, 68};
    const Day dates[] = {{2007, 3, 20}, {2007, 6, 21}, {2007, 9, 23}, {2007, 12, 21},
                         {2026, 3, 20}, {2026, 6, 21}, {2026, 9, 23}, {2026, 12, 21}};
    double worst = 0;
    for (double north : lats) {
        for (double lat : {north, -north}) {
            for (double lonW : {0.0, -25.0, 147.5}) {
                for (const Day& d : dates) {
                    SCOPED_TRACE(std::to_string(lat) + " " + std::to_string(d.y) + "-" + std::to_string(d.m) + "-" +
                                 std::to_string(d.d));
                    const SolarTransitions t = GetSolarTransitions(int16_t(d.d), int16_t(d.m), int16_t(d.y), lat, lonW);
                    const Oracle oracle(d, lat, lonW);
                    const int kind = oracle.kind;
                    ASSERT_EQ(t.HasTransitions, kind == 0);
                    if (kind != 0) {
                        EXPECT_EQ(t.AlwaysDay, kind == 1);
                        continue;
                    }
                    worst = std::max({worst, oracle.Nearest(t.Sunrise, &ln_rst_time::rise),
                                      oracle.Nearest(t.Sunset, &ln_rst_time::set)});
                    // Sunrise before its own sunset by the length of the day, not after it.
                    const double dayMinutes = std::fmod(minutesOf(t.Sunset) - minutesOf(t.Sunrise) + 1440, 1440);
                    double oracleDay = 1e9;
                    for (const ln_rst_time& r : oracle.rst)
                        if (r.set > oracle.rst[1].rise) oracleDay = std::min(oracleDay, (r.set - oracle.rst[1].rise) * 1440);
                    EXPECT_NEAR(dayMinutes, oracleDay, 40);
                }
            }
        }
    }
    if (measuring()) std::printf("polar circles: worst %.1f min\n", worst);
    EXPECT_LT(worst, 3);  // measured 1.4 against libnova's own rise and set on these days
}

TEST_F(SolarTest, MagneticPoleFollowsItsBoxes) {
    TempHome home;
    Platform::SettingsStore::DropCache();
    SetMagneticPolePosition();
    EXPECT_EQ(w.config[ConfigBoxes::MagPoleLatitude], "82 18' N");
    EXPECT_EQ(w.config[ConfigBoxes::MagPoleLongitude], "113 24' W");
    EXPECT_TRUE(SameAngle(GetMagneticPolePosition().Latitude, Ang(82, 18, -1)));
    EXPECT_TRUE(SameAngle(GetMagneticPolePosition().Longitude, Ang(113, 24, -1)));

    // A box emptied or holding no angle of its axis (one half typed) once
    // put the pole at 0 0' S: that axis stays where it was.
    for (const char* text : {"", "82 18' E", "8x"}) {
        w.config[ConfigBoxes::MagPoleLatitude] = text;
        UpdateMagneticPolePosition();
        EXPECT_TRUE(SameAngle(GetMagneticPolePosition().Latitude, Ang(82, 18, -1))) << text;
        EXPECT_TRUE(SameAngle(GetMagneticPolePosition().Longitude, Ang(113, 24, -1))) << text;
    }
    w.config[ConfigBoxes::MagPoleLatitude] = "80 30' N";
    UpdateMagneticPolePosition();
    EXPECT_TRUE(SameAngle(GetMagneticPolePosition().Latitude, Ang(80, 30, -1)));

    // Without the configuration window the stored texts are the boxes.
    TarvelModule::GetGeodesyHooks().configText = [](ConfigBoxes::Id, const QString& fallback) { return fallback; };
    ASSERT_TRUE(Platform::SettingsStore::Save("Tarvel", "Configuration", "MagneticPoleLatitude", "86 N"));
    UpdateMagneticPolePosition();
    EXPECT_TRUE(SameAngle(GetMagneticPolePosition().Latitude, Ang(86, 0, -1)));
    Platform::SettingsStore::DropCache();
}

