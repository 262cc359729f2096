/*
 * Checks conversions between calendar times, day-number doubles, numbers and typed or printed
 * text. Most tests hold a table of rows, run each row through one or two conversions and stream
 * the input into the failure message. The results depend on two pieces of process-wide state: the
 * facts set through Locale::SetForTests and, for typed dates, the default QLocale. The fixture
 * sets and clears only the facts, so a test that changes the QLocale default has to put it back
 * itself.
 */
#include "platform/Locale.h"
#include "platform/Vb.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <cmath>

using namespace Platform;

namespace {

// English symbols and months for every case unless a test sets others.
class VbTest : public ::testing::Test {
protected:
    void SetUp() override { Locale::SetForTests(Locale::FromQLocale(QLocale::c())); }
    // Runs even after an ASSERT has left the test early, so facts set in one test don't reach the
    // next.
    void TearDown() override { Locale::SetForTests(std::nullopt); }
    // Only the four symbols differ from the C locale, so month names stay English. The time
    // separator is a dot here, which shows whether a colon in a pattern is really replaced.
    static Locale::Facts german() {
        Locale::Facts f = Locale::FromQLocale(QLocale::c());
        f.decimal = u',';
        f.grouping = u'.';
        f.timeSeparator = u'.';
        f.dateSeparator = u'.';
        return f;
    }
};

// Fixed to UTC, so the time zone and daylight saving of the machine can't shift an expected value.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

}  // namespace

TEST_F(VbTest, DateValueOfCalendarTimes) {
    struct Row {
        const char* what;
        QDateTime time;
        double value;
    };
    // Day 0 is 1899-12-30. Before it the whole part counts days back while the fraction still
    // counts forward from midnight: 06:00 on the 29th is -1 and .25, written -1.25, not -0.75.
    // 1900-03-01 is 2 + 31 + 28 = 61, which fails if 1900 is given a 29 February.
    const Row rows[] = {
        {"epoch", utc(1899, 12, 30), 0.0},
        {"day before epoch, 06:00: whole part back, fraction forward", utc(1899, 12, 29, 6), -1.25},
        {"two days before, noon", utc(1899, 12, 28, 12), -2.5},
        {"1900-01-01", utc(1900, 1, 1), 2.0},
        {"1900 is no leap year", utc(1900, 3, 1), 61.0},
        {"1999-12-31", utc(1999, 12, 31), 36525.0},
        {"2000-01-01", utc(2000, 1, 1), 36526.0},
        {"2000 is a leap year", utc(2000, 2, 29), 36585.0},
        {"2004-03-01 noon", utc(2004, 3, 1, 12), 38047.5},
        {"2100 is no leap year", utc(2100, 12, 31), 73415.0},
        {"one second", utc(2000, 1, 1, 0, 0, 1), 36526.0 + 1.0 / 86400},
        {"last second of a day", utc(2000, 1, 1, 23, 59, 59), 36526.0 + 86399.0 / 86400},
    };
    for (const Row& r : rows) {
        EXPECT_DOUBLE_EQ(Vb::DateValue(r.time), r.value) << r.what;
        // The comparison below is exact to the millisecond, though 1/86400 has no exact binary
        // form. It holds because ToDateTime rounds to the whole second.
        const QDateTime back = Vb::ToDateTime(r.value);
        EXPECT_EQ(back, r.time) << r.what << " back: " << back.toString(Qt::ISODate).toStdString();
        EXPECT_DOUBLE_EQ(Vb::DateSerial(r.time.date().year(), r.time.date().month(), r.time.date().day(),
                                        r.time.time().hour(), r.time.time().minute(), r.time.time().second()),
                         r.value)
            << r.what;
    }
}

TEST_F(VbTest, ToDateTimeRoundsToTheSecondAndRejectsOutOfRange) {
    // 0.49 s rounds down, 0.51 s up; a fraction just short of a day is the next day.
    EXPECT_EQ(Vb::ToDateTime(36526.0 + 0.49 / 86400), utc(2000, 1, 1));
    EXPECT_EQ(Vb::ToDateTime(36526.0 + 0.51 / 86400), utc(2000, 1, 1, 0, 0, 1));
    // 86399.7 s rounds to 86400, a full day, so the carry must reach the date.
    EXPECT_EQ(Vb::ToDateTime(36526.0 + 86399.7 / 86400), utc(2000, 1, 2));
    // The same carry before day 0: whole part -1 is the 29th, and its fraction rounds up to a full
    // day forward, giving the 30th and not the 28th.
    EXPECT_EQ(Vb::ToDateTime(-1.0 - 86399.7 / 86400), utc(1899, 12, 30));
    EXPECT_EQ(Vb::ToDateTime(-0.25), utc(1899, 12, 30, 6));  // -0.25 and 0.25 are the same time
    EXPECT_EQ(Vb::ToDateTime(Vb::kMinDateValue), utc(100, 1, 1));
    EXPECT_EQ(Vb::ToDateTime(2958465.0), utc(9999, 12, 31));
    // 2958465 is the last day of year 9999, so this value lies past the end of the range. The next
    // one lies before year 100, its start.
    EXPECT_FALSE(Vb::ToDateTime(2958466.5).isValid());
    EXPECT_FALSE(Vb::ToDateTime(-700000.0).isValid());
    // NaN compares false with every bound, so a plain check for too small or too large would let
    // it through.
    EXPECT_FALSE(Vb::ToDateTime(std::nan("")).isValid());
    EXPECT_EQ(Vb::FormatDate(std::nan(""), "dd-mmm-yyyy"), "");
    // DateValue keeps milliseconds that ToDateTime rounds away, so a round trip is exact only for
    // whole seconds.
    EXPECT_DOUBLE_EQ(Vb::DateValue(utc(2000, 1, 1, 0, 0, 0, 500)), 36526.0 + 0.5 / 86400);
    // A local time is taken at its UTC instant.
    const QDateTime east(QDate(2000, 1, 1), QTime(2, 0), Qt::OffsetFromUTC, 7200);
    // 02:00 at an offset of 7200 s is midnight UTC, hence no fraction.
    EXPECT_DOUBLE_EQ(Vb::DateValue(east), 36526.0);
}

TEST_F(VbTest, FormatDatePatterns) {
    const double t = Vb::DateSerial(2006, 1, 5, 14, 3, 7);
    struct Row {
        const char* pattern;
        const char* text;
    };
    // Letters count in either case, and n is minutes wherever it stands, while m is the month
    // unless it follows an hour. A single h, n or d writes no leading zero. In the last row the
    // backslash keeps the next character as text and the quotes keep a whole run, so neither the h
    // nor the min is read as a field.
    const Row rows[] = {
        {"dd-mmm-yyyy hh:nn:ss", "05-Jan-2006 14:03:07"},
        {"dd-mmm-yyyy hh:nn", "05-Jan-2006 14:03"},
        {"dd-mmm-yyyy", "05-Jan-2006"},
        {"DD-MMM-YYYY", "05-Jan-2006"},
        {"yyyy-mm-dd hh:nn", "2006-01-05 14:03"},
        {"hh:nn", "14:03"},
        {"hhnn", "1403"},
        {"hh:mm", "14:03"},  // m after an hour is minutes
        {"d/m/yy", "5/1/06"},
        {"mmmm", "January"},
        {"h\\h n\"min\"", "14h 3min"},
    };
    for (const Row& r : rows) EXPECT_EQ(Vb::FormatDate(t, r.pattern), r.text) << r.pattern;
}

TEST_F(VbTest, FormatDateUsesTheLocaleSeparatorsAndMonths) {
    Locale::Facts f = german();
    // The list counts from 0, so index 2 is March.
    f.monthAbbreviations[2] = QStringLiteral("Mär");
    Locale::SetForTests(f);
    EXPECT_EQ(Vb::FormatDate(Vb::DateSerial(2004, 3, 1, 9, 5, 0), "dd-mmm-yyyy hh:nn:ss"), "01-Mär-2004 09.05.00");
    // The slash stands for the locale's date separator, as the colon does for the time separator.
    // The hyphens in the case above are plain text and stay.
    EXPECT_EQ(Vb::FormatDate(Vb::DateSerial(2004, 3, 1), "dd/mm/yyyy"), "01.03.2004");
}

// A typed date: the program's own form and the regional ones, a two-digit
// year in 1930..2029 (Qt alone would read 00 as 1900, which has no 29 February).
TEST_F(VbTest, ParseDateReadsTwoDigitYearsInTheUsualWindow) {
    const QLocale before;
    struct Row {
        const char* locale;
        const char* text;
        QDate date;
    };
    // An empty QDate means the text must be refused, as for 31 April or 29 February 2001. The
    // window turns at 29 to 2029 and 30 to 1930. The order of the parts follows the locale:
    // 12/11/10 is 11 December in en_US, 01.02.03 is 1 February in de_DE.
    const Row rows[] = {
        {"C", "27-Feb-2000", QDate(2000, 2, 27)},  {"C", "27-Feb-00", QDate(2000, 2, 27)},
        {"C", "29-Feb-00", QDate(2000, 2, 29)},    {"C", "1-Jan-26", QDate(2026, 1, 1)},
        {"C", "31-Dec-29", QDate(2029, 12, 31)},   {"C", "1-Jan-30", QDate(1930, 1, 1)},
        {"C", "31-Dec-99", QDate(1999, 12, 31)},   {"C", " 5 Jan 2006 ", QDate(2006, 1, 5)},
        {"C", "2007-04-30", QDate(2007, 4, 30)},   {"C", "31-Apr-07", QDate()},
        {"C", "29-Feb-01", QDate()},               {"C", "no date", QDate()},
        {"en_US", "2/29/00", QDate(2000, 2, 29)},  {"en_US", "12/11/10", QDate(2010, 12, 11)},
        {"en_US", "1/2/45", QDate(1945, 1, 2)},    {"de_DE", "01.02.03", QDate(2003, 2, 1)},
        {"de_DE", "29.02.00", QDate(2000, 2, 29)}, {"de_DE", "31.12.30", QDate(1930, 12, 31)},
        // As typed: a four-digit year, a one-digit day or month, English months.
        {"de_DE", "17.12.2026", QDate(2026, 12, 17)}, {"de_DE", "1.3.2026", QDate(2026, 3, 1)},
        {"de_DE", "01-Mar-2026", QDate(2026, 3, 1)},
    };
    for (const Row& r : rows) {
        // The facts stay those of the C locale from SetUp, so the QLocale default is all that
        // changes between locales here.
        QLocale::setDefault(QLocale(QString::fromLatin1(r.locale)));
        EXPECT_EQ(Vb::ParseDate(QString::fromLatin1(r.text)), r.date) << r.locale << " " << r.text;
    }
    QLocale::setDefault(before);
}

// What FormatDate writes in the program's own form reads back under every
// locale, with the locale's month names as FormatDate wrote them or typed
// without their dot in any case.
TEST_F(VbTest, ParseDateReadsTheOwnFormInTheLocalesMonths) {
    const QLocale before;
    for (const char* name : {"de_DE", "fr_FR", "nl_NL", "C", "en_GB"}) {
        const QLocale locale{QString::fromLatin1(name)};
        QLocale::setDefault(locale);
        // FormatDate takes its month names from the facts, so they have to change together with
        // the QLocale default.
        Locale::SetForTests(Locale::FromQLocale(locale));
        for (int month = 1; month <= 12; ++month) {
            // Days 11 to 22 exist in every month and never equal the month number, so a swap of
            // day and month can't pass unseen.
            const QDate day(2026, month, month + 10);
            for (const char* pattern : {"dd-mmm-yyyy", "d mmm yyyy", "d-mmmm-yy"}) {
                const QString shown = Vb::FormatDate(Vb::DateSerial(2026, month, month + 10), QLatin1String(pattern));
                EXPECT_EQ(Vb::ParseDate(shown), day) << name << " " << shown.toStdString();
                QString typed = shown.toUpper();
                // remove changes typed in place, so the message shows the text that was parsed.
                // shown keeps its dots and case.
                EXPECT_EQ(Vb::ParseDate(typed.remove(u'.')), day) << name << " " << typed.toStdString();
            }
        }
    }
    // Only the facts become German. The QLocale default is still en_GB from the last round of the
    // loop, so it is not what supplies the name with the dot.
    Locale::SetForTests(Locale::FromQLocale(QLocale(QLocale::German, QLocale::Germany)));
    EXPECT_EQ(Vb::ParseDate(QStringLiteral("17-Dez.-2026")), QDate(2026, 12, 17));
    EXPECT_EQ(Vb::ParseDate(QStringLiteral("17-Dec-2026")), QDate(2026, 12, 17));
    EXPECT_EQ(Vb::ParseDate(QStringLiteral("31-Apr.-2026")), QDate());
    QLocale::setDefault(before);
}

TEST_F(VbTest, FormatNumberPatterns) {
    struct Row {
        double value;
        const char* pattern;
        const char* text;
    };
    // A 0 always writes a digit and a # only where one is needed, so 0.5 under #.00 has no leading
    // zero. Whole digits beyond the pattern are kept: 1234 under 000 stays 1234. Rounding comes
    // before the digits are laid out, so 9.96 grows to 10.0, and before the sign is chosen, so
    // -0.01 loses its minus.
    const Row rows[] = {
        {5, "000", "005"},
        {12, "000", "012"},
        {1234, "000", "1234"},
        {7, "00", "07"},
        {3.25, "0.0", "3.3"},   // half away from zero
        {-3.25, "0.0", "-3.3"},
        {2.675, "0.00", "2.68"}, // as the value reads in text, not its binary neighbour
        {0.0, "##0.0", "0.0"},
        {12.34, "##0.0", "12.3"},
        {14.05, "####.0000", "14.0500"},
        {0.5, "#.00", ".50"},
        {1.5, "0.0#", "1.5"},
        {1.256, "0.0#", "1.26"},
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {9.96, "0.0", "10.0"},
        {999.96, "##0.0", "1000.0"},
        {-0.01, "0.0", "0.0"},  // no minus on a zero
        {45, "0 deg", "45 deg"},
    };
    for (const Row& r : rows) EXPECT_EQ(Vb::FormatInvariant(r.value, r.pattern), r.text) << r.value << " " << r.pattern;
    Locale::SetForTests(german());
    // Comma and point in a pattern are placeholders: Format writes the locale's symbols for them,
    // and FormatInvariant keeps the English ones under the same facts.
    EXPECT_EQ(Vb::Format(1234.5, "#,##0.00"), "1.234,50");
    EXPECT_EQ(Vb::FormatInvariant(1234.5, "#,##0.00"), "1,234.50");
    // The pattern decides between number and date.
    const double t = Vb::DateSerial(2006, 1, 5, 14, 3, 7);
    EXPECT_EQ(Vb::Format(t, "hh:nn"), "14.03");
    EXPECT_EQ(Vb::FormatInvariant(t, "yyyy-mm-dd hh:nn"), "2006-01-05 14:03");
    // 5 January 2006 is day 38722, and 14:03:07 is 50587 / 86400, about 0.586 of a day, which
    // rounds to .6.
    EXPECT_EQ(Vb::FormatInvariant(t, "0.0"), "38722.6");
}

TEST_F(VbTest, CIntAndCLngRoundHalfToEvenAndOverflow) {
    struct Row {
        double value;
        int expected;
    };
    // The range applies to the rounded value: 32767.4 becomes 32767 and -32768.5 goes to the even
    // -32768, so both fit.
    const Row rows[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
                        {2.4999, 2}, {2.5001, 3}, {32767.4, 32767}, {-32768.5, -32768}};
    for (const Row& r : rows) EXPECT_EQ(Vb::CInt(r.value), r.expected) << r.value;
    // 32767.5 goes to the even 32768 and -32768.51 to -32769, each one step out of range. NaN and
    // infinity must report overflow too.
    for (double bad : {32767.5, -32768.51, 40000.0, std::nan(""), HUGE_VAL}) {
        try {
            Vb::CInt(bad);
            // Reached only if nothing was thrown. EXPECT_THROW would check the type of the error
            // but not its number.
            ADD_FAILURE() << bad << " converted";
        } catch (const Vb::Error& e) {
            EXPECT_EQ(e.number, Vb::kOverflow) << bad;
        }
    }
    EXPECT_EQ(Vb::CLng(2147483647.4), 2147483647);
    // Written as a subtraction because 2147483648 doesn't fit an int, and the minus sign is
    // applied only after the literal is read.
    EXPECT_EQ(Vb::CLng(-2147483648.0), -2147483647 - 1);
    EXPECT_THROW(Vb::CLng(2147483647.5), Vb::Error);
    EXPECT_EQ(Vb::CLng(QStringLiteral(" 1200 ")), 1200);
    try {
        // Text after the number is an error here, whereas Val stops in front of it and keeps what
        // it has.
        Vb::CLng(QStringLiteral("12px"));
        ADD_FAILURE() << "junk converted";
    } catch (const Vb::Error& e) {
        EXPECT_EQ(e.number, Vb::kTypeMismatch);
    }
}

TEST_F(VbTest, ValTakesTheLeadingNumber) {
    struct Row {
        const char* text;
        double value;
    };
    // Blanks are skipped even between digits, and reading ends at the first character that can't
    // continue the number. An exponent without digits is dropped, so 2e+ is 2. D works like E, &H
    // starts hexadecimal and &o octal: 17 is 8 + 7 = 15. The comma ends the number, so 14,070 is
    // 14.
    const Row rows[] = {
        {"", 0},          {"abc", 0},         {"42", 42},          {"  42abc", 42},  {"1 2 3", 123},
        {"-3.5kHz", -3.5}, {".5", 0.5},        {"-.5", -0.5},      {"5.", 5},        {"1.2.3", 1.2},
        {"1e3", 1000},    {"1.5D2", 150},     {"2e", 2},           {"2e+", 2},       {"&HFF", 255},
        {"&o17", 15},     {"&H", 0},          {"+7", 7},           {"-", 0},         {"14,070", 14},
        {"1e-999", 0},
    };
    for (const Row& r : rows) EXPECT_DOUBLE_EQ(Vb::Val(r.text), r.value) << '"' << r.text << '"';
    // Too large a number throws, while one too small, 1e-999 above, quietly becomes 0.
    EXPECT_THROW(Vb::Val("1e999"), Vb::Error);
}

TEST_F(VbTest, StrPutsABlankBeforeNonNegativeNumbers) {
    struct Row {
        double value;
        const char* text;
    };
    // The blank stands where a minus would, and negative zero counts as zero. A zero before the
    // point is dropped. 0.0001 is still written out, while 1e-5 and 1e16 take an exponent of at
    // least two digits.
    const Row rows[] = {{0, " 0"},         {-0.0, " 0"},      {41, " 41"},        {-74, "-74"},     {0.5, " .5"},
                        {-0.25, "-.25"},   {1.5, " 1.5"},     {1e16, " 1E+16"},   {1e-5, " 1E-05"}, {0.0001, " .0001"},
                        {123456789012345.0, " 123456789012345"}};
    for (const Row& r : rows) EXPECT_EQ(Vb::Str(r.value), r.text) << r.value;
}

TEST_F(VbTest, IsNumericFollowsTheLocale) {
    struct Row {
        const char* text;
        bool english;
        bool german;
    };
    // A grouping symbol stands only between groups of three digits: " -12.5 "
    // once read as -125 with German symbols, "12,5" as 125 with English ones.
    const Row rows[] = {
        {"12", true, true},         {" -12.5 ", true, false}, {"12,5", false, true},  {"1,234.5", true, false},
        {"1,234,567", true, false}, {"1,23", false, true},    {"12,345,67", false, false}, {",123", false, true},
        {"1.234,5", false, true},   {"1e5", true, true},       {"1e", false, false},   {"", false, false},
        {"  ", false, false},       {"-", false, false},       {"12a", false, false},  {"&HFF", true, true},
        {".", false, false},        {"+.5", true, false},      {"1 2", false, false},
    };
    for (const Row& r : rows) EXPECT_EQ(Vb::IsNumeric(r.text), r.english) << "english " << r.text;
    Locale::SetForTests(german());
    // The same texts again with comma and dot in swapped roles. 12,345,67 fails both times: its
    // last English group has two digits, and in German it has two decimal symbols.
    for (const Row& r : rows) EXPECT_EQ(Vb::IsNumeric(r.text), r.german) << "german " << r.text;
    EXPECT_DOUBLE_EQ(Vb::CDbl("1.234,5"), 1234.5);
}

// What a number box reads, and why not, under English, German and Arabic
// (Egypt) symbols: a separator is read as what it is in that locale, never
// dropped to join the digits around it.
TEST_F(VbTest, ATypedNumberReadsAsTypedOrSaysWhy) {
    struct Row {
        const char* text;
        const char* english;  // the value, or "!" and the start of the reason
        const char* german;
        const char* arabic;
    };
    // 1.000 is refused in German because the dot could be either symbol, but 1.000.000 is accepted
    // since two dots can only be grouping. Under the Arabic facts both comma and dot read as the
    // decimal symbol. Exponents are refused here, though IsNumeric accepts them.
    const Row rows[] = {
        {"10,6", "!the grouping symbol \",\"", "10.6", "10.6"},  // once 106
        {"10.6", "10.6", "!the grouping symbol \".\"", "10.6"},
        {"1,234.5", "1234.5", "!it has a second decimal symbol", "!it has a second decimal symbol"},
        {"1.234,5", "!it has a second decimal symbol", "1234.5", "!it has a second decimal symbol"},
        {"١٢٠", "120", "120", "120"},
        {"٤٦٫٥", "46.5", "46.5", "46.5"},
        {"١٢٬٣٤٥", "!\"٬\" is no digit", "!\"٬\" is no digit", "12345"},
        {"1٢", "!it mixes the digits of two scripts", "!it mixes the digits of two scripts",
         "!it mixes the digits of two scripts"},
        {" -5 ", "-5", "-5", "-5"},
        {"1e3", "!an exponent", "!an exponent", "!an exponent"},
        {"1 5", "!it has a blank inside", "!it has a blank inside", "!it has a blank inside"},
        {"", "!it is empty", "!it is empty", "!it is empty"},
        {"5-", "!a sign stands only in front", "!a sign stands only in front", "!a sign stands only in front"},
        // A grouping symbol that marks decimals elsewhere, before three digits
        // alone: a thousand or one, so neither.
        {"1.000", "1", "!it may mean 1000 or 1,000", "1"},
        {"1,000", "!it may mean 1000 or 1.000", "1", "1"},
        {"-14.025", "-14.025", "!it may mean -14025 or -14,025", "-14.025"},
        {"1.000.000", "!it has a second decimal symbol", "1000000", "!it has a second decimal symbol"},
        {"1,000.5", "1000.5", "!it has a second decimal symbol", "!it has a second decimal symbol"},
        // Numerals that are no digits are named as such.
        {"一〇", "!\"一\" is a numeral, not a digit", "!\"一\" is a numeral, not a digit", "!\"一\" is a numeral, not a digit"},
        {"Ⅻ", "!\"Ⅻ\" is a numeral", "!\"Ⅻ\" is a numeral", "!\"Ⅻ\" is a numeral"},
    };
    // The order must match the columns of Row, since the loop picks the column by this index.
    const Locale::Facts locales[] = {Locale::FromQLocale(QLocale(QLocale::English, QLocale::UnitedStates)),
                                     Locale::FromQLocale(QLocale(QLocale::German, QLocale::Germany)),
                                     Locale::FromQLocale(QLocale(QLocale::Arabic, QLocale::Egypt))};
    for (int l = 0; l < 3; ++l) {
        Locale::SetForTests(locales[l]);
        for (const Row& r : rows) {
            const char* want = l == 0 ? r.english : l == 1 ? r.german : r.arabic;
            const Vb::NumberReading got = Vb::ReadTypedNumber(QString::fromUtf8(r.text));
            SCOPED_TRACE(std::string(r.text) + " in locale " + std::to_string(l));
            if (want[0] == '!') {
                EXPECT_FALSE(got.value.has_value());
                // Only the start of the reason is compared, so the wording after it may change
                // without breaking the test.
                EXPECT_TRUE(got.why.startsWith(QString::fromUtf8(want + 1))) << got.why.toStdString();
            } else {
                // ASSERT leaves the test here, because the next line would otherwise read an empty
                // optional.
                ASSERT_TRUE(got.value.has_value()) << got.why.toStdString();
                EXPECT_DOUBLE_EQ(*got.value, QString::fromLatin1(want).toDouble());
            }
        }
    }
    Locale::SetForTests(std::nullopt);
}

TEST_F(VbTest, CBoolReadsTrueFalseAndNumbers) {
    EXPECT_TRUE(Vb::CBool("True"));
    EXPECT_TRUE(Vb::CBool(" true "));
    EXPECT_FALSE(Vb::CBool("FALSE"));
    EXPECT_TRUE(Vb::CBool("-1"));
    EXPECT_FALSE(Vb::CBool("0"));
    // Any other word throws, and so does empty text, which Val would read as 0.
    EXPECT_THROW(Vb::CBool("yes"), Vb::Error);
    EXPECT_THROW(Vb::CBool(""), Vb::Error);
}

// Needs no fixture: it only builds facts from a given QLocale and never sets them for the process.
TEST(Locale, FactsOfKnownLocales) {
    const Locale::Facts c = Locale::FromQLocale(QLocale::c());
    EXPECT_EQ(c.decimal, u'.');
    EXPECT_EQ(c.grouping, u',');
    EXPECT_EQ(c.timeSeparator, u':');
    EXPECT_EQ(c.monthAbbreviations.value(0), "Jan");
    EXPECT_EQ(c.monthAbbreviations.value(11), "Dec");
    EXPECT_TRUE(c.country.isEmpty()) << "the C locale is no user locale";
    EXPECT_TRUE(c.language.isEmpty());

    const Locale::Facts de = Locale::FromQLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(de.decimal, u',');
    EXPECT_EQ(de.grouping, u'.');
    EXPECT_EQ(de.dateSeparator, u'.');
    EXPECT_EQ(de.country, "Germany");
    EXPECT_EQ(de.language, "German");

    const Locale::Facts fi = Locale::FromQLocale(QLocale(QLocale::Finnish, QLocale::Finland));
    // Finnish writes times with a dot, so this fails if the separator is a fixed colon and not
    // taken from the locale.
    EXPECT_EQ(fi.timeSeparator, u'.');
}
