#pragma once
// The value conversions the program's procedures are written against: date
// values, Format patterns, whole-number conversion with rounding to even,
// leading-number parsing and the number tests.
//
// Date value: days since 1899-12-30 00:00 as a double, the whole part the
// day and the fraction the time of day. Before that day the whole part
// counts backwards while the fraction still runs forward (-1.25 is
// 1899-12-29 06:00). Valid from 0100-01-01 (-657434) to 9999-12-31 23:59:59
// (2958465.99999). Conversions to calendar time round to the nearest second.
#include "platform/Error.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>

namespace Platform::Vb {

// A conversion that cannot be done: 6 overflow, 13 type mismatch.
struct Error : NumberedError {
    using NumberedError::NumberedError;
};
using Platform::kOverflow;
using Platform::kTypeMismatch;

constexpr double kMinDateValue = -657434.0;
constexpr double kMaxDateValue = 2958465.99999;

// Calendar time (converted to UTC first) to a date value, to the
// millisecond. An invalid QDateTime gives 0.
double DateValue(const QDateTime& time);
// Date value of a calendar date and time of day; an invalid date gives 0.
double DateSerial(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
// Date value to calendar time in UTC, rounded to the nearest second; an
// invalid QDateTime for NaN or values outside the valid range.
QDateTime ToDateTime(double dateValue);

// A date as the operator types it: the program's own "d-mmm-yyyy" with
// English month names (or a two-digit year), "d mmm yyyy", "yyyy-mm-dd",
// then the regional settings' short and long forms. A two-digit year means
// 2000..2029 for 00..29 and 1930..1999 for 30..99. An invalid QDate when no
// form reads the text or the day does not exist (31 April).
QDate ParseDate(const QString& text);

// Formats a date value. Tokens (letters in any case): yyyy, yy, mmmm (month
// name), mmm (abbreviated month), mm, m, dd, d, hh, h, nn, n, ss, s; m or mm
// right after an hour token means minutes. ":" is the locale's time
// separator and "/" its date separator; "\" takes the next character
// literally; everything else is copied. "" for a date value out of range.
// A month name of a right-to-left script comes with a left-to-right mark
// after it and one at the start, so the date and time after it keep their
// order beside it; ParseDate reads such texts back.
QString FormatDate(double dateValue, const QString& pattern);

// Formats a number with a pattern of the form [prefix]#,##0.00#[suffix]:
// '0' a digit always shown, '#' a digit shown only when significant, ','
// in the whole part asks for digit grouping, '.' the decimal point. Rounds
// half away from zero at the last decimal. A pattern without '0' or '#' but
// with date letters formats value as a date value, as FormatDate does.
// Format uses the locale's symbols and month names, as the operator reads
// them; FormatInvariant ".", ",", ":", "/" and English months, for texts
// other programs parse.
QString Format(double value, const QString& pattern);
QString FormatInvariant(double value, const QString& pattern);

// Rounds half to even and converts: CInt to 16 bits, CLng to 32 bits; out of
// range or NaN raises Error(6).
int16_t CInt(double value);
int32_t CLng(double value);
// The same for a text: a number as IsNumeric accepts it, else Error(13).
int16_t CInt(const QString& text);
int32_t CLng(const QString& text);
// A locale-written number to double; Error(13) when IsNumeric is false.
double CDbl(const QString& text);
// "True"/"False" in any case, or a number (non-zero is True); else Error(13).
bool CBool(const QString& text);
// CDbl and CBool of a text written with "." and "," whatever the locale:
// stored settings read the same under every locale.
double CDblInvariant(const QString& text);
bool CBoolInvariant(const QString& text);

// The leading number of a text: blanks, tabs and line breaks are skipped
// anywhere, then an optional sign, digits, "." and digits, an exponent
// (E or D); "&H" and "&O" prefixes read hexadecimal and octal. Stops at the
// first character that does not fit; 0 when there is no number.
double Val(const QString& text);

// The number as text with a blank in front when it is not negative: 15
// significant digits, no leading zero before the point (" .5"), exponent
// form beyond that ("1E+16").
QString Str(double value);

// True when the text reads as a number in the locale: blanks around it, a
// sign in front, grouping symbols between digits, one decimal symbol, an
// exponent; or a "&H"/"&O" number. An empty text is not numeric.
bool IsNumeric(const QString& text);

// A number's text, read by one set of rules; *why, when it is none, says
// what stops it ("the grouping symbol \",\" stands only between groups of
// three digits").
struct NumberSyntax {
    QString decimals;   // each of these marks the decimals, once
    QString grouping;   // each of these groups whole digits in threes ("" none)
    bool anyScript;     // digits of every script ("١٢٠" is 120), else 0 to 9 only
    // The grouping symbols are refused wherever they stand, by name: for a
    // number kept as typed, where "0,120" may have meant 0.12.
    bool refuseGrouping = false;
    // Grouping symbols that other programs and locales read as a decimal
    // symbol: one of them before exactly three digits, with no decimals
    // ("1.000" where "." groups), may mean either number and is refused.
    QString ambiguous = QString();
};
struct NumberReading {
    std::optional<double> value;  // infinite for a run of digits too long for a double
    QString why;                  // "" when value is set
    QString plain = QString();    // when set: the number as typed, in ASCII with "." ("-14025.50")
};
NumberReading ReadNumber(const QString& text, const NumberSyntax& syntax);
// A numeral that is no digit ("〇", "一", "Ⅻ"): a number box takes it in, so
// that its reader can say it is none rather than the key vanish.
bool IsNumeral(QChar c);

// What an operator types into a number box, under the locale in force:
// blanks around it, a sign, digits of any one script, the locale's grouping
// symbol only between groups of three digits, and one decimal symbol: the
// locale's, or "." or "," or the Arabic one where that is not the grouping
// symbol ("10,6" is 10.6 where "." groups, refused where "," does; "10.6"
// the reverse). No exponent, no "&H". A grouping "." or "," before exactly
// three digits and nothing else ("1.000" under German settings) may be a
// thousand or one, and is refused saying so.
NumberSyntax TypedNumberSyntax();
NumberReading ReadTypedNumber(const QString& text);

// A number typed into a box whose value is stored as read (the DXCC editor's
// fields), so no text that may mean two numbers is read: digits of any one
// script; the locale's decimal symbol, "." and the Arabic one mark the
// decimals; the locale's grouping symbol, when it is none of these, is
// refused by name wherever it stands ("0,120" under English, which may mean
// 0.12). No exponent, no "&H".
NumberSyntax StoredNumberSyntax();

// A number as another program writes it (a peer's frequency, say), read
// alike in every locale: digits 0 to 9, "." is always its decimal point, and
// so is the locale's own decimal symbol ("14025,5" under a comma locale); the
// locale's grouping symbol, when it is neither, only between groups of three
// digits ("14,025.5" where the comma groups, "14025,5" there refused). No
// exponent. nullopt for a text that is not a number or not a finite one;
// ReadNumber with MachineNumberSyntax says why.
NumberSyntax MachineNumberSyntax();
std::optional<double> ReadMachineNumber(const QString& text);
// Such a number as machine text, its digits as written: the decimal symbol a
// point, grouping symbols gone ("14025,5" under a comma locale gives
// "14025.5"). A text that is not one comes back unchanged.
QString MachineNumberText(const QString& text);

}  // namespace Platform::Vb
