/*
 * Checks the conversion between grid locators and positions in both directions. GetGridLocation
 * turns a text into the south-west corner of its square, and GetGridSquare turns a position into a
 * six-character locator. Tables pin the edges of the grid and the refused texts, then the last
 * test sends locators through both functions and expects them back. Latitude sign -1 is north,
 * longitude sign -1 is west.
 */
#include "GeodesyFixture.h"
#include "core/DXGridModule.h"

using namespace DXGridModule;

using GridTest = GeodesyTest;

TEST_F(GridTest, LocatorGivesItsSouthWestCorner) {
    struct Row {
        const char* grid;
        Angle lat, lon;
    };
    // FN31pr: longitude is -180 + 5*20 + 3*2 degrees + 15*5' = 72 45' W, latitude is -90 + 13*10 +
    // 1 degrees + 17*2.5' = 41 42.5' N. The seconds correct the shown minute and can be negative:
    // 57.5' is held as 58' and -30".
    const Row rows[] = {
        {"FN31", Ang(41, 0, -1), Ang(74, 0, -1)},
        {"fn31pr", Ang(41, 42, -1, 30), Ang(72, 45, -1)},  // 41 42.5' shown as 41 42'
        {"FN31PR", Ang(41, 42, -1, 30), Ang(72, 45, -1)},
        {"FN31pq", Ang(41, 40, -1), Ang(72, 45, -1)},
        {"JJ00", Ang(0, 0, 0), Ang(0, 0, 0)},
        {"JJ00aa", Ang(0, 0, -1), Ang(0, 0, 1)},
        {"AA00aa", Ang(90, 0, 1), Ang(180, 0, -1)},
        {"AA00", Ang(90, 0, 1), Ang(180, 0, -1)},
        {"RR99xx", Ang(89, 58, -1, -30), Ang(179, 55, 1)},  // 89 57.5' shown as 89 58'
        {"IH99xb", Ang(10, 58, 1, -30), Ang(0, 5, -1)},      // 10 57.5' S
        {"JJ00ab", Ang(0, 2, -1, 30), Ang(0, 0, 1)},
    };
    for (const Row& r : rows) {
        Position p{Ang(7, 7, 1, 7), Ang(7, 7, 1, 7)};  // stale seconds must not survive
        GetGridLocation(r.grid, p);
        EXPECT_TRUE(SameAngle(p.Latitude, r.lat)) << r.grid << " latitude " << Describe(p.Latitude);
        EXPECT_TRUE(SameAngle(p.Longitude, r.lon)) << r.grid << " longitude " << Describe(p.Longitude);
    }
}

TEST_F(GridTest, TextThatIsNoLocatorLeavesThePositionAlone) {
    // A locator has exactly four or six characters, with field letters up to R and subsquare
    // letters up to X. Blanks are not trimmed.
    const char* rows[] = {"FN3", "FN31P", "FN31pq ", " FN31", "SN31", "FN31py", "FNA1", "", "FN31pqr", "F N31",
                          "ÄN31"};
    for (const char* text : rows) {
        // Decoding as UTF-8 makes the Ä one character, so that row has a valid length and fails on
        // its letter.
        const QString t = QString::fromUtf8(text);
        EXPECT_FALSE(IsGridSquare(t)) << text;
        // Every field is filled with its own value, so a write by a refused text shows.
        Position p{Ang(1, 2, -1, 3), Ang(4, 5, 1, 6)};
        GetGridLocation(t, p);
        EXPECT_TRUE(SameAngle(p.Latitude, Ang(1, 2, -1, 3))) << text;
        EXPECT_TRUE(SameAngle(p.Longitude, Ang(4, 5, 1, 6))) << text;
    }
    for (const char* text : {"FN31", "FN31PQ", "fn31pq", "rr99xx", "AA00aa"}) EXPECT_TRUE(IsGridSquare(text)) << text;
    EXPECT_TRUE(IsPrimaryGridChar("r"));
    EXPECT_FALSE(IsPrimaryGridChar("S"));
    EXPECT_FALSE(IsPrimaryGridChar("AB"));
    EXPECT_TRUE(IsSecondaryGridChar("x"));
    EXPECT_FALSE(IsSecondaryGridChar("y"));
    EXPECT_TRUE(IsDigit("0"));
    EXPECT_FALSE(IsDigit("a"));
    EXPECT_FALSE(IsDigit("12"));
}

TEST_F(GridTest, PositionGivesItsLocator) {
    struct Row {
        Angle lat, lon;
        const char* grid;
    };
    // Latitude subsquares are 2.5' high: 42' / 2.5 = 16.8 gives q, while 42' 30" gives 17, which
    // is r. 180 E wraps round to field A, and positions past a pole or the date line give
    // "undefined".
    const Row rows[] = {
        {Ang(41, 42, -1), Ang(72, 45, -1), "FN31pq"},
        {Ang(0, 2, -1), Ang(0, 0, 1), "JJ00aa"},
        {Ang(0, 0, 1), Ang(0, 0, -1), "JJ00aa"},    // zero is north and east
        {Ang(10, 0, -1), Ang(20, 0, -1), "IK00aa"},  // 20 W: field I, square 0, subsquare a
        {Ang(10, 0, 1), Ang(20, 0, 1), "KI00aa"},    // 10 S: field I, square 0, subsquare a
        {Ang(90, 0, 1), Ang(180, 0, -1), "AA00aa"},
        {Ang(90, 0, 1), Ang(180, 0, 1), "AA00aa"},
        {Ang(90, 0, -1), Ang(0, 0, 1), "JR09ax"},   // exactly 90 N: last square of field R
        {Ang(89, 59, -1), Ang(179, 59, 1), "RR99xx"},
        {Ang(90, 1, -1), Ang(0, 0, 1), "undefined"},
        {Ang(0, 0, 1), Ang(180, 1, -1), "undefined"},
        {Ang(-1, 0, 1), Ang(0, 0, 1), "undefined"},
        {Ang(89, 59, -1, 59), Ang(179, 59, 1, 59), "RR99xx"},  // seconds just below the edge stay inside
    };
    for (const Row& r : rows) {
        const Position p{r.lat, r.lon};
        EXPECT_EQ(GetGridSquare(p), r.grid) << Describe(r.lat) << " / " << Describe(r.lon);
    }
}

// Every subsquare letter comes back as typed, in every field and square.
TEST_F(GridTest, TypedLocatorsRoundTrip) {
    auto roundTrip = [](const QString& typed) {
        Position p;
        GetGridLocation(typed, p);
        return GetGridSquare(p);
    };
    // GetGridSquare answers with capitals in the first four characters and small letters in the
    // last two, however the locator was typed.
    auto canonical = [](const QString& g) { return g.left(4).toUpper() + g.mid(4).toLower(); };
    int k = 0;
    for (char f1 = 'A'; f1 <= 'R'; ++f1)
        for (char f2 = 'A'; f2 <= 'R'; ++f2)
            for (char s1 = '0'; s1 <= '9'; ++s1)
                for (char s2 = '0'; s2 <= '9'; ++s2, ++k) {
                    // The first letter runs through a to x while the second is shifted by one more
                    // after each 24 steps, so any 576 steps from a multiple of 24 cover all letter
                    // pairs. For example, k = 0 gives aA and k = 24 gives aB.
                    const char sub1 = char('a' + k % 24), sub2 = char('A' + (k / 24 + k) % 24);
                    const QString g = QString("%1%2%3%4%5%6").arg(f1).arg(f2).arg(s1).arg(s2).arg(sub1).arg(sub2);
                    ASSERT_EQ(roundTrip(g), canonical(g)) << g.toStdString();
                    const QString square = g.left(4);
                    // Four characters name the square's corner, and that corner lies in subsquare
                    // aa.
                    ASSERT_EQ(roundTrip(square), square + "aa") << square.toStdString();
                }
    // These squares include both ends of the grid and squares touching the equator or the zero
    // meridian, where the sign changes. Each is tried with all 576 subsquares.
    for (const char* square : {"FN31", "AA00", "RR99", "JJ00", "IH99", "JI09"})
        for (char a = 'a'; a <= 'x'; ++a)
            for (char b = 'a'; b <= 'x'; ++b) {
                const QString g = QString(square) + a + b;
                ASSERT_EQ(roundTrip(g), g) << g.toStdString();
            }
}
