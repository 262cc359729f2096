#include "GeodesyFixture.h"
#include "core/Angles.h"

#include "platform/Locale.h"

#include <QLocale>

using namespace TarvelModule;

using AnglesTest = GeodesyTest;

TEST_F(AnglesTest, ParseAngleReadsTheAcceptedForms) {
    struct Row {
        const char* text;
        int degrees, minutes, sign;
    };
    const Row rows[] = {
        {" 82  18' N", 82, 18, -1},   // the printed form
        {"82 18'N", 82, 18, -1},
        {"n 82 18'", 82, 18, -1},     // letter first, lower case
        {"113 24' w", 113, 24, -1},
        {"41 30' S", 41, 30, 1},
        {"41 30' E", 41, 30, 1},
        {"41 30'", 41, 30, 1},        // no letter: south/east
        {"41  30 '", 41, 30, 1},      // blanks before the apostrophe
        {"41 30", 41, 30, 1},         // the second number is the minutes, mark or none (once 41 0')
        {"30'", 0, 30, 1},            // minutes only
        {"42", 42, 0, 1},
        {"42.5", 42, 30, 1},          // decimal degrees to the minute (once 42 0', the 30' lost)
        {"43.5", 43, 30, 1},
        {"40.2583 N", 40, 15, -1},
        {"40.99999", 41, 0, 1},       // a rounded 60 minutes carries
        {"41 30.5'", 41, 30, 1},
        {"90 N", 90, 0, -1},
        {"180 W", 180, 0, -1},
        {"0 0' S", 0, 0, 1},
        {"  7 N  ", 7, 0, -1},
        // What follows the degrees' blank or the minutes' apostrophe is ignored.
        {"40 14' 20\" N", 40, 14, -1},  // seconds
        {"40 30 15 N", 40, 30, -1},      // three numbers, no apostrophe
        {"41 30'5", 41, 30, 1},
        {"30'5", 0, 30, 1},
        // Degree sign, primes and seconds as operators write them; the
        // degree sign once lost its number into the minutes ("4014'").
        {"40°14'20\"N", 40, 14, -1},
        {"40° 14′ 20″ N", 40, 14, -1},
        {"40 14' 20'' N", 40, 14, -1},
        {"n40°14'", 40, 14, -1},
        {"151°27'40\"e", 151, 27, 1},
        {"40°14", 40, 14, 1},       // after the degree sign, the number is the minutes
        {"40° N", 40, 0, -1},
        // What keyboards give for the degree sign and the apostrophe: once
        // dropped by the key filter, so "4014'N", 0 degrees.
        {"40º14'N", 40, 14, -1},
        {"40˚14'N", 40, 14, -1},
        {"40º 14’ N", 40, 14, -1},
        {"4014' N", 0, 4014, -1},   // minutes alone, for the position boxes to refuse
        {"٤٠ ١٤' N", 40, 14, -1},  // Arabic-Indic digits
        {"40,5 N", 40, 30, -1},     // a comma before the decimals under every locale
    };
    // These forms are written with a point: read them under a point locale
    // (the comma locale's forms are the next test's).
    Platform::Locale::SetForTests(Platform::Locale::FromQLocale(QLocale(QLocale::English, QLocale::UnitedStates)));
    for (const Row& r : rows) {
        const Angle a = ParseAngle(r.text);
        EXPECT_FALSE(GetAngleError()) << r.text;
        EXPECT_TRUE(SameAngle(a, Ang(r.degrees, r.minutes, r.sign))) << r.text << " gave " << Describe(a);
    }
    Platform::Locale::SetForTests(std::nullopt);
}

// The callers judge the range: every position box refuses minutes of 60
// or more. A parser that refused them itself would
// hand every caller 0 degrees instead.
TEST_F(AnglesTest, ParseAngleReturnsOutOfRangeFiguresAsTheyStand) {
    struct Row {
        const char* text;
        int degrees, minutes, sign;
    };
    const Row rows[] = {
        {"45 75' N", 45, 75, -1}, {"41 60'", 41, 60, 1}, {"91 N", 91, 0, -1},  {"90 1' S", 90, 1, 1},
        {"181 E", 181, 0, 1},     {"200", 200, 0, 1},    {"-5", -5, 0, 1},     {"41 -3'", 41, -3, 1},
        {"10 75' W", 10, 75, -1},
    };
    for (const Row& r : rows) {
        ParseAngle("");  // set the flag first
        const Angle a = ParseAngle(r.text);
        EXPECT_FALSE(GetAngleError()) << r.text;
        EXPECT_TRUE(SameAngle(a, Ang(r.degrees, r.minutes, r.sign))) << r.text << " gave " << Describe(a);
    }
}

TEST_F(AnglesTest, QthAngleRefusesWhatTheAxisCannotTake) {
    struct Row {
        const char* text;
        bool latitude, accepted;
    };
    const Row rows[] = {
        {"41 30' N", true, true},    {"90 0' S", true, true},    {"180 0' W", false, true},
        {"0", true, true},           {"151 27' e", false, true}, {"45 59' N", true, true},
        {"45 60' N", true, false},   {"45 75' N", true, false},  {"10 75' E", false, false},
        {"90 1' N", true, false},    {"180 1' E", false, false}, {"-5", true, false},
        {"41 -3'", false, false},    {"41 30' E", true, false},  {"41 30' N", false, false},
        {"xyz", true, false},        {"", false, false},         {"42°23'N", true, true},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ReadQthAngle(QString::fromUtf8(r.text), r.latitude).has_value(), r.accepted)
            << '"' << r.text << (r.latitude ? "\" latitude" : "\" longitude");
}

// What the operator (or a peer's error log) is told: the text as typed, in
// quotes, and why it is no angle of the axis.
TEST_F(AnglesTest, AnAngleRefusedQuotesTheTextAndSaysWhy) {
    struct Row {
        const char* text;
        bool latitude, qthRange;
        const char* why;
    };
    const Row rows[] = {
        {"", true, false, "it is empty"},  // once " is not a valid latitude", the text a blank
        {"40 14' X", true, false, "X is not N or S"},
        {"40 14' e", true, false, "e is not N or S"},  // a hemisphere of the other axis
        {"40 14' N", false, false, "N is not E or W"},
        {"N 41 S", true, false, "it names two hemispheres"},
        {"N 41 N", true, false, "it names its hemisphere twice"},
        {"30' 41", true, false, "the degrees \"30'\" cannot be read"},
        {"41 '", false, false, "the minutes are missing"},
        {"95 0' N", true, true, "it is beyond 90 degrees"},
        {"30 75' S", true, true, "minutes go from 0 to 59"},
        {"-5", false, true, "the letter gives the hemisphere, not a minus sign"},
        {"4014' N", true, true, "minutes go from 0 to 59"},
        {"40.5 14' N", true, false, "degrees with decimals take no minutes"},
        {"40 1x' N", true, false, "x is not N or S"},
    };
    for (const Row& r : rows) {
        const QString text = QString::fromUtf8(r.text);
        QString refusal;
        const bool read = (r.qthRange ? ReadQthAngle(text, r.latitude, &refusal) : ReadAngle(text, r.latitude, &refusal))
                              .has_value();
        EXPECT_FALSE(read) << r.text;
        const QString want = r.latitude
            ? QStringLiteral("\"%1\" is not a valid latitude (%2); a correct example is 30 14' S or 30°14'20\"S")
            : QStringLiteral("\"%1\" is not a valid longitude (%2); a correct example is 151 27' E or 151°27'40\"E");
        EXPECT_EQ(refusal, want.arg(text, QString::fromUtf8(r.why)));
    }
}

TEST_F(AnglesTest, ParseAngleRejectsMalformedText) {
    const char* rows[] = {
        "",            "   ",          "41 30' N 10 W",  // two hemisphere letters
        "4l 30'",      "41 3O'",       "x 41",           // a letter in the degrees or minutes
        "30' 41",      "30' 20\"",                       // apostrophe before the first blank
        "99999",       "'",            "41 '",           // beyond 16 bits, no number
        // A letter that is no hemisphere read as none made them south.
        "41 30' X",    "41 x",         "N 41 N",
        "°14'",   "40°20\"",  "40°14'°",  // no degrees, seconds without minutes, two degree signs
    };
    for (const char* text : rows) {
        ParseAngle("10 N");  // clear the flag first
        const Angle a = ParseAngle(text);
        EXPECT_TRUE(GetAngleError()) << '"' << text << '"';
        EXPECT_TRUE(SameAngle(a, Ang(0, 0, 1))) << '"' << text << "\" gave " << Describe(a);
    }
}

TEST_F(AnglesTest, AngleTextPrintsAndReadsBack) {
    struct Row {
        Angle lat, lon;
        const char* latText;
        const char* lonText;
    };
    const Row rows[] = {
        {Ang(82, 18, -1), Ang(113, 24, -1), " 82  18' N", " 113  24' W"},
        {Ang(5, 7, 1), Ang(5, 7, 1), " 5  7' S", " 5  7' E"},
        {Ang(0, 0, 0), Ang(0, 0, 0), " 0  0' S", " 0  0' E"},
        {Ang(0, 0, -1), Ang(0, 0, -1), " 0  0' S", " 0  0' E"},   // negative zero is zero
        {Ang(41, 60, -1), Ang(179, 60, 1), " 42  0' N", " 180  0' E"},  // a rounded 60 carries
        {Ang(0, 60, -1), Ang(0, 30, -1), " 1  0' N", " 0  30' W"},
        {Ang(10, 20, 1, 30), Ang(1, 2, 1), " 10  20' S", " 1  2' E"},  // seconds not shown
    };
    for (const Row& r : rows) {
        Position p{r.lat, r.lon};
        EXPECT_EQ(LatitudeString(p), r.latText);
        EXPECT_EQ(LongitudeString(p), r.lonText);
        const Angle lat = ParseAngle(LatitudeString(p));
        EXPECT_FALSE(GetAngleError()) << r.latText;
        EXPECT_EQ(lat.Degrees * 60 + lat.Minutes, r.lat.Degrees * 60 + r.lat.Minutes) << r.latText;
    }
}

TEST_F(AnglesTest, ParseAngleFollowsTheLocaleDecimalSeparator) {
    Platform::Locale::SetForTests(Platform::Locale::FromQLocale(QLocale(QLocale::German, QLocale::Germany)));
    // No angle has a thousand degrees to group: either symbol marks the
    // decimals ("40.5 N" under German settings was once refused).
    const Angle a = ParseAngle("42,5");
    const bool err = GetAngleError();
    const Angle b = ParseAngle("42.5");
    const bool pointErr = GetAngleError();
    Platform::Locale::SetForTests(std::nullopt);
    EXPECT_FALSE(err);
    EXPECT_TRUE(SameAngle(a, Ang(42, 30, 1))) << Describe(a);
    EXPECT_FALSE(pointErr);
    EXPECT_TRUE(SameAngle(b, Ang(42, 30, 1))) << Describe(b);
}

TEST_F(AnglesTest, MapCoordinatesBothWays) {
    struct Row {
        Position pos;
        int x, y;
    };
    const Row rows[] = {
        {{Ang(45, 12, 1), Ang(123, 5, -1)}, -7385, 2712},
        {{Ang(0, 0, 0), Ang(0, 0, 0)}, 0, 0},
        {{Ang(90, 0, -1), Ang(180, 0, 1)}, 10800, -5400},
        {{Ang(0, 1, -1), Ang(0, 1, -1)}, -1, -1},
    };
    for (const Row& r : rows) {
        const MapCoord c = GetCoordinates(r.pos);
        EXPECT_EQ(c.Xoffset, r.x);
        EXPECT_EQ(c.Yoffset, r.y);
        Position back;
        back.Latitude.Seconds = 30;  // an earlier grid corner's half-minute is not kept
        GetPosition(c, back);
        EXPECT_TRUE(SameAngle(back.Longitude, r.pos.Longitude)) << Describe(back.Longitude);
        EXPECT_TRUE(SameAngle(back.Latitude, r.pos.Latitude)) << Describe(back.Latitude);
    }
}

TEST_F(AnglesTest, CoordinateOverflowKeepsWhatWasStored) {
    MapCoord c{11, 22};
    GetCoordinates({Ang(10, 0, 1), Ang(600, 0, 1)}, c);  // 36000 minutes do not fit
    EXPECT_EQ(c.Xoffset, 11);
    EXPECT_EQ(c.Yoffset, 22);
    GetCoordinates({Ang(600, 0, -1), Ang(10, 0, 1)}, c);
    EXPECT_EQ(c.Xoffset, 600);
    EXPECT_EQ(c.Yoffset, 22);
}

TEST_F(AnglesTest, RadiansAndArcFunctions) {
    EXPECT_FLOAT_EQ(ToRadians(Ang(90, 0, -1)), float(-90 / kDegreesPerRadian));  // north negative
    EXPECT_FLOAT_EQ(ToRadians(Ang(45, 30, 1)), float(45.5 / kDegreesPerRadian));
    EXPECT_FLOAT_EQ(ToRadians(Ang(45, 30, 0)), float(45.5 / kDegreesPerRadian));
    EXPECT_FLOAT_EQ(ToRadians(Ang(45, 30, 1, 59)), ToRadians(Ang(45, 30, 1)));

    float zero = 0, two = 2, four = 4, minusFour = -4, one = 1, minusOne = -1;
    EXPECT_EQ(arccos(zero), 1.570795f);
    EXPECT_NEAR(arccos(two), 0.0f, 1e-6f);
    EXPECT_NEAR(arccos(four), 3.14159f, 1e-5f);
    EXPECT_NEAR(four, -2.28318f, 1e-5f);  // the caller's variable was shifted
    EXPECT_NEAR(arccos(minusFour), 0.0f, 1e-5f);
    EXPECT_EQ(arcsin(one), 1.570795f);
    EXPECT_EQ(arcsin(minusOne), -1.570795f);
    float half = 0.5f;
    EXPECT_NEAR(arcsin(half), float(std::asin(0.5)), 1e-6f);
}
