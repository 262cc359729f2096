/*
 * Converts between text, numbers and dates, a date being a count of days from 30 December 1899
 * with the time as fraction. The strict conversions go through parseNumber, which rewrites text
 * into a plain form for Qt's C locale, and throw Error on failure. Formatting picks formatDate or
 * formatNumber by the pattern alone. ReadNumber is a separate reader, steered by a NumberSyntax,
 * that returns a reason instead of throwing. ParseDate tries fixed English forms before the
 * default locale's own patterns.
 */
#include "platform/Vb.h"

#include "platform/Locale.h"

#include <QLocale>
#include <QRegularExpression>
#include <cfenv>
#include <cmath>

namespace Platform::Vb {
namespace {

// Day 0 of a date value, so 1 January 1900 is 2 and 1 January 2000 is 36526.
const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;

QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// Plain number text to double; an exponent too large gives infinity.
double parseCanonical(const QString& canonical) {
    // Qt gives infinity on overflow and 0 on underflow, with ok false.
    return QLocale::c().toDouble(canonical);
}

// A whole "&H1F" / "&O17" number; false when text is no such number.
bool parseRadix(const QString& t, qsizetype& pos, double& value) {
    // pos and value are written only on success, so after a failure the caller can go on reading
    // from the same place.
    if (pos + 1 >= t.size() || t[pos] != u'&') return false;
    const QChar kind = t[pos + 1].toUpper();
    const int radix = kind == u'H' ? 16 : kind == u'O' ? 8 : 0;
    if (radix == 0) return false;
    qsizetype i = pos + 2;
    double v = 0;
    bool any = false;
    while (i < t.size()) {
        const int d = t[i].isDigit() ? t[i].digitValue() : (radix == 16 && t[i].toUpper() >= u'A' && t[i].toUpper() <= u'F')
                                                                 ? t[i].toUpper().unicode() - 'A' + 10
                                                                 : -1;
        // A digit too large for the radix ends the number: "&O18" stops with value 1 and pos 3.
        // parseNumber then refuses the text because a character is left over, while Val takes the
        // 1.
        if (d < 0 || d >= radix) break;
        v = v * radix + d;
        any = true;
        ++i;
    }
    if (!any) return false;
    pos = i;
    value = v;
    return true;
}

const Locale::Facts& invariantFacts();

// Parses a whole number written with the given symbols (a second decimal
// symbol when otherDecimal is not null); false when it is not one.
bool parseNumber(const QString& text, QChar decimal, QChar grouping, double& value, QChar otherDecimal = QChar()) {
    const auto isDecimal = [&](QChar ch) { return ch == decimal || (!otherDecimal.isNull() && ch == otherDecimal); };
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    qsizetype pos = 0;
    // The prefix must open the trimmed text. "-&H10" is therefore not a radix number, and it fails
    // below for lack of digits.
    if (parseRadix(t, pos, value)) return pos == t.size();
    QString c;
    if (t[pos] == u'+' || t[pos] == u'-') c += t[pos++];
    bool digits = false;
    int run = 0;  // digits since the start or the last grouping symbol
    bool grouped = false;
    // With "," as grouping symbol, "1,234" passes with runs of 1 and 3. "1234,567" fails at the
    // comma on a run of 4, and "1,23" fails after the loop, where the last group is checked. A
    // symbol that is both decimal and grouping counts as decimal.
    while (pos < t.size()) {
        const QChar ch = t[pos];
        if (ch.isDigit() && ch.unicode() < 128) {
            c += ch;
            digits = true;
            ++run;
        } else if (ch == grouping && !isDecimal(ch)) {
            // Only between groups of three: "10,6" is no 106.
            if (run == 0 || run > 3 || (grouped && run != 3)) return false;
            grouped = true;
            run = 0;
        } else {
            break;
        }
        ++pos;
    }
    if (grouped && run != 3) return false;
    if (pos < t.size() && isDecimal(t[pos])) {
        c += u'.';
        ++pos;
        while (pos < t.size() && t[pos].isDigit() && t[pos].unicode() < 128) {
            c += t[pos++];
            digits = true;
        }
    }
    if (!digits) return false;
    // D marks an exponent as E does and is rewritten to the "e" Qt reads, so "1.5D3" is 1500. An
    // exponent without digits refuses the whole text here, whereas Val drops it.
    if (pos < t.size() && QStringLiteral("eEdD").contains(t[pos])) {
        QString e = QStringLiteral("e");
        ++pos;
        if (pos < t.size() && (t[pos] == u'+' || t[pos] == u'-')) e += t[pos++];
        bool expDigits = false;
        while (pos < t.size() && t[pos].isDigit() && t[pos].unicode() < 128) {
            e += t[pos++];
            expDigits = true;
        }
        if (!expDigits) return false;
        c += e;
    }
    if (pos != t.size()) return false;
    // Infinity still counts as read. CDbl turns it into an overflow error, but IsNumeric answers
    // true for it.
    value = parseCanonical(c);
    return true;
}

// Rounds |value| half away from zero to `decimals` places on its 15
// significant digits, as the value is seen in text (2.675 gives 2.68).
void roundDecimal(double magnitude, int decimals, QString& whole, QString& fraction) {
    // Rounding works on decimal text because 2.675 is stored slightly below its written value. Its
    // digits are "2675" and zeros, with exponent 0; two decimals make keep 3, so "267" is kept and
    // the following 5 raises it to "268", split below into 2 and 68.
    const QString e = QString::number(magnitude, 'e', 14);  // d.dddddddddddddde±XX
    QString digits = e.left(1) + e.mid(2, 14);
    const int exponent = e.mid(e.indexOf(u'e') + 1).toInt();
    const int pointPos = exponent + 1;  // digits before the point
    const int keep = pointPos + decimals;
    QString kept;
    // keep is 0 or less for small values. 0.006 at two decimals has keep 0, and its 6 carries into
    // a new 1, later padded to "001". Below 0 the value is under a tenth of the last place and
    // stays zero.
    if (keep >= 0) {
        kept = digits.left(keep);
        while (kept.size() < keep) kept += u'0';
        if (keep < digits.size() && digits[keep] >= u'5') {
            int i = int(kept.size()) - 1;
            for (; i >= 0; --i) {
                if (kept[i] == u'9') {
                    kept[i] = u'0';
                } else {
                    kept[i] = QChar(kept[i].unicode() + 1);
                    break;
                }
            }
            // The carry ran through nines only: 9.996 at two decimals turns "999" into "000" and
            // needs the leading 1 to become "1000", that is 10.00.
            if (i < 0) kept.prepend(u'1');
        }
    }
    // kept holds the digits of round(|v| * 10^decimals).
    while (kept.size() < decimals + 1) kept.prepend(u'0');
    whole = kept.left(kept.size() - decimals);
    fraction = kept.right(decimals);
    while (whole.size() > 1 && whole.front() == u'0') whole.remove(0, 1);
}

QString formatNumber(double value, const QString& pattern, QChar decimal, QChar grouping) {
    if (!std::isfinite(value)) return QString::number(value);
    // The number section is the first unbroken run of placeholders. What stands before it becomes
    // the prefix and everything after it the suffix, so a later placeholder is copied as plain
    // text. A comma cannot open the section.
    qsizetype start = -1, end = -1;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'0' || c == u'#' || c == u'.' || (c == u',' && start >= 0)) {
            if (start < 0) start = i;
            end = i + 1;
        } else if (start >= 0) {
            break;
        }
    }
    if (start < 0) return Str(value).trimmed();
    const QString prefix = pattern.left(start);
    const QString section = pattern.mid(start, end - start);
    const QString suffix = pattern.mid(end);
    const qsizetype point = section.indexOf(u'.');
    const QString wholePattern = point < 0 ? section : section.left(point);
    const QString fractionPattern = point < 0 ? QString() : section.mid(point + 1);
    const int minWhole = int(wholePattern.count(u'0'));
    const bool group = wholePattern.contains(u',');
    const int maxDecimals = int(fractionPattern.count(u'0') + fractionPattern.count(u'#'));
    // Zeros count only up to the first "#", so "0.00##" shows two to four decimals: 1.5 gives 1.50
    // and 1.23456 gives 1.2346.
    int minDecimals = 0;
    for (const QChar c : fractionPattern) {
        if (c == u'0') ++minDecimals;
        else if (c == u'#') break;
    }
    QString whole, fraction;
    roundDecimal(std::fabs(value), maxDecimals, whole, fraction);
    while (fraction.size() > minDecimals && fraction.endsWith(u'0')) fraction.chop(1);
    // Zero is judged on the rounded digits, so -0.001 with "0.00" is written without a minus.
    const bool zero = !whole.contains(QRegularExpression(QStringLiteral("[1-9]"))) &&
                      !fraction.contains(QRegularExpression(QStringLiteral("[1-9]")));
    // Without a 0 before the point a lone zero is dropped, so 0.5 with "#.##" starts at the
    // decimal symbol.
    if (whole == QLatin1String("0") && minWhole == 0) whole.clear();
    while (whole.size() < minWhole) whole.prepend(u'0');
    if (group && whole.size() > 3) {
        // Going from the right keeps the remaining positions valid: 1234567 gets its symbol at 4,
        // then at 1.
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, grouping);
    }
    QString out = (value < 0 && !zero) ? QStringLiteral("-") : QString();
    out += prefix + whole;
    // The decimal symbol goes when optional decimals are all dropped, as for 5 with "0.##", but a
    // pattern that ends in the point, such as "0.", keeps it.
    if (point >= 0 && (!fraction.isEmpty() || fractionPattern.isEmpty())) out += decimal + fraction;
    return out + suffix;
}

double rounded(double value) {
    // nearbyint rounds half to even in the default rounding mode.
    const int mode = std::fegetround();
    // Another mode is swapped out for this one call and then put back, as it applies to the whole
    // thread. CInt(2.5) is thus 2 and CInt(3.5) is 4 whatever the caller had set.
    if (mode != FE_TONEAREST) std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(value);
    if (mode != FE_TONEAREST) std::fesetround(mode);
    return r;
}

}  // namespace

double DateValue(const QDateTime& time) {
    // An invalid time gives 0, which is also the value of the epoch's midnight; a caller that must
    // tell them apart has to check first.
    if (!time.isValid()) return 0;
    const QDateTime utc = time.toUTC();
    const qint64 days = kEpoch.daysTo(utc.date());
    const double fraction = utc.time().msecsSinceStartOfDay() / kMsPerDay;
    // Before the epoch the time of day is counted away from zero: 06:00 on 29 December 1899 is day
    // -1 and becomes -1.25, not -0.75. ToDateTime relies on the same rule.
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

double DateSerial(int year, int month, int day, int hour, int minute, int second) {
    const QDate d(year, month, day);
    // Only the date is checked: 30 February gives 0 and does not roll over into March, while the
    // time parts enter the fraction as they stand.
    if (!d.isValid()) return 0;
    const qint64 days = kEpoch.daysTo(d);
    const double fraction = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

QDateTime ToDateTime(double dateValue) {
    // Times on a day before the epoch lie below its whole number, so the lower limit reaches
    // almost a day past kMinDateValue. The upper one allows less than a second of slack.
    if (!std::isfinite(dateValue) || dateValue < kMinDateValue - 0.99999 || dateValue >= kMaxDateValue + 0.00001)
        return {};
    // Cutting toward zero leaves the day, and the distance from it is the time: -1.25 gives day -1
    // and 21600 seconds, 06:00 on 29 December 1899.
    double whole = std::trunc(dateValue);
    qint64 seconds = std::llround(std::fabs(dateValue - whole) * 86400.0);
    // Rounding can fill the day: 1.999999 comes to 86400 seconds. QTime::addSecs would wrap that
    // to midnight of the same day, so the day has to move on to 2.
    if (seconds >= 86400) {
        // The fraction runs forward on both sides of the epoch.
        whole += 1;
        seconds -= 86400;
    }
    const QDate date = kEpoch.addDays(qint64(whole));
    return QDateTime(date, QTime(0, 0).addSecs(int(seconds)), Qt::UTC);
}

namespace {

// True when the pattern has no digit placeholder but date or time letters,
// so it formats a date value.
bool isDatePattern(const QString& pattern) {
    // Escaped and quoted text is skipped, an unclosed quote running to the end. Outside it a
    // single 0 or # makes the pattern a number's, even after date letters.
    bool letters = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'\\') {
            ++i;
        } else if (c == u'"') {
            const qsizetype close = pattern.indexOf(u'"', i + 1);
            i = close < 0 ? pattern.size() : close;
        } else if (c == u'0' || c == u'#') {
            return false;
        } else if (QStringLiteral("dmyhnsDMYHNS").contains(c)) {
            letters = true;
        }
    }
    return letters;
}

bool parseLocaleNumber(const QString& text, double& value) {
    const Locale::Facts& f = Locale::Current();
    return parseNumber(text, f.decimal, f.grouping, value);
}

const Locale::Facts& invariantFacts() {
    // Built once, since the C locale does not follow the user's settings.
    static const Locale::Facts f = Locale::FromQLocale(QLocale::c());
    return f;
}

QString formatDate(double dateValue, const QString& pattern, const Locale::Facts& f) {
    const QDateTime t = ToDateTime(dateValue);
    // A value outside ToDateTime's range is written as empty text.
    if (!t.isValid()) return QString();
    const QDate d = t.date();
    const QTime tm = t.time();
    QString out;
    // Set by an hour field and cleared by the next date or time field; separators and literal text
    // leave it alone. So "mm" means minutes in "hh:mm" but the month in "mm/dd". Three or more m's
    // give a month name even after an hour.
    bool afterHour = false;
    bool rightToLeftMonth = false;
    // A month name written right to left would take the digits after it into
    // its run ("18-ديسمبر-2026 03:54" shown as "18-03:54 2026-ديسمبر"): a
    // left-to-right mark after it, and one first, keep the text in order.
    const auto month = [&](const QString& name) {
        out += name;
        if (!name.isRightToLeft()) return;
        out += QChar(0x200E);
        rightToLeftMonth = true;
    };
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        const QChar lower = c.toLower();
        // Letters of either case count as one run, so "Dd" is a two-digit day. The escape and
        // quote branches ignore the run and move i themselves.
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern[i + run].toLower() == lower) ++run;
        if (c == u'\\') {
            if (i + 1 < pattern.size()) out += pattern[i + 1];
            i += 2;
            continue;
        }
        if (c == u'"') {
            const qsizetype close = pattern.indexOf(u'"', i + 1);
            const qsizetype stop = close < 0 ? pattern.size() : close;
            out += pattern.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        switch (lower.unicode()) {
            // A single y is the day of the year, not a short year: 1 February gives 32.
            case 'y':
                if (run >= 3) out += QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
                else if (run == 2) out += twoDigits(d.year() % 100);
                else out += QString::number(d.dayOfYear());
                afterHour = false;
                break;
            case 'm':
                if (run <= 2 && afterHour) {
                    out += run == 2 ? twoDigits(tm.minute()) : QString::number(tm.minute());
                } else if (run == 1) {
                    out += QString::number(d.month());
                } else if (run == 2) {
                    out += twoDigits(d.month());
                } else if (run == 3) {
                    month(f.monthAbbreviations.value(d.month() - 1));
                } else {
                    month(f.monthNames.value(d.month() - 1));
                }
                afterHour = false;
                break;
            case 'd':
                out += run >= 2 ? twoDigits(d.day()) : QString::number(d.day());
                afterHour = false;
                break;
            case 'h':
                out += run >= 2 ? twoDigits(tm.hour()) : QString::number(tm.hour());
                afterHour = true;
                break;
            case 'n':
                out += run >= 2 ? twoDigits(tm.minute()) : QString::number(tm.minute());
                afterHour = false;
                break;
            case 's':
                out += run >= 2 ? twoDigits(tm.second()) : QString::number(tm.second());
                afterHour = false;
                break;
            // A colon or slash is replaced by the locale's separator; to appear unchanged it must
            // be escaped or quoted in the pattern.
            case ':':
                out += QString(f.timeSeparator).repeated(run);
                break;
            case '/':
                out += QString(f.dateSeparator).repeated(run);
                break;
            default:
                out += pattern.mid(i, run);
                break;
        }
        i += run;
    }
    return rightToLeftMonth ? QChar(0x200E) + out : out;
}

}  // namespace

QString FormatDate(double dateValue, const QString& pattern) { return formatDate(dateValue, pattern, Locale::Current()); }

QString Format(double value, const QString& pattern) {
    const Locale::Facts& f = Locale::Current();
    // The value plays no part in the choice: 0.5 is noon under "hh:nn" and a plain number under
    // "0.0".
    if (isDatePattern(pattern)) return formatDate(value, pattern, f);
    return formatNumber(value, pattern, f.decimal, f.grouping);
}

QString FormatInvariant(double value, const QString& pattern) {
    if (isDatePattern(pattern)) return formatDate(value, pattern, invariantFacts());
    return formatNumber(value, pattern, u'.', u',');
}

int16_t CInt(double value) {
    if (!std::isfinite(value)) throw Error(kOverflow);
    const double r = rounded(value);
    // The range is tested after rounding and before the cast, which is undefined for values that
    // do not fit. 32767.4 passes as 32767, while 32767.5 rounds to 32768 and overflows.
    if (r < -32768.0 || r > 32767.0) throw Error(kOverflow);
    return int16_t(r);
}

int32_t CLng(double value) {
    if (!std::isfinite(value)) throw Error(kOverflow);
    const double r = rounded(value);
    // A double holds every 32-bit integer exactly, so these limits are sharp.
    if (r < -2147483648.0 || r > 2147483647.0) throw Error(kOverflow);
    return int32_t(r);
}

// The text forms read with the current locale's symbols. Text that is no number throws
// kTypeMismatch, and a number out of range throws kOverflow.
int16_t CInt(const QString& text) { return CInt(CDbl(text)); }
int32_t CLng(const QString& text) { return CLng(CDbl(text)); }

double CDbl(const QString& text) {
    double v = 0;
    if (!parseLocaleNumber(text, v)) throw Error(kTypeMismatch);
    if (!std::isfinite(v)) throw Error(kOverflow);
    return v;
}

double CDblInvariant(const QString& text) {
    double v = 0;
    if (!parseNumber(text, invariantFacts().decimal, invariantFacts().grouping, v)) throw Error(kTypeMismatch);
    if (!std::isfinite(v)) throw Error(kOverflow);
    return v;
}

bool CBoolInvariant(const QString& text) {
    const QString t = text.trimmed();
    // Only the English words are known, whatever the locale. Other text must be a number, so "-1"
    // and "0.5" are true and "yes" throws kTypeMismatch.
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
    return CDblInvariant(t) != 0;
}

bool CBool(const QString& text) {
    const QString t = text.trimmed();
    // Differs from CBoolInvariant only in reading numbers with the current locale's symbols.
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
    return CDbl(t) != 0;
}

double Val(const QString& text) {
    QString t;
    t.reserve(text.size());
    // Blanks go everywhere, not just at the ends, so "1 234 km" reads as 1234. Reading stops at
    // the first character that does not fit, and the point is the only decimal symbol in any
    // locale.
    for (const QChar c : text)
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') t += c;
    qsizetype pos = 0;
    double radixValue = 0;
    if (parseRadix(t, pos, radixValue)) return radixValue;
    QString c;
    if (pos < t.size() && (t[pos] == u'+' || t[pos] == u'-')) c += t[pos++];
    bool digits = false;
    while (pos < t.size() && t[pos].isDigit() && t[pos].unicode() < 128) {
        c += t[pos++];
        digits = true;
    }
    if (pos < t.size() && t[pos] == u'.') {
        c += u'.';
        ++pos;
        while (pos < t.size() && t[pos].isDigit() && t[pos].unicode() < 128) {
            c += t[pos++];
            digits = true;
        }
    }
    if (!digits) return 0;
    if (pos < t.size() && QStringLiteral("eEdD").contains(t[pos])) {
        // A separate position looks ahead, and the exponent is added only once it has digits: "5e"
        // and "5e+" both give 5.
        qsizetype p = pos + 1;
        QString e = QStringLiteral("e");
        if (p < t.size() && (t[p] == u'+' || t[p] == u'-')) e += t[p++];
        bool expDigits = false;
        while (p < t.size() && t[p].isDigit() && t[p].unicode() < 128) {
            e += t[p++];
            expDigits = true;
        }
        if (expDigits) c += e;
    }
    if (c.endsWith(u'.')) c.chop(1);
    if (c == QLatin1String("-") || c == QLatin1String("+")) return 0;
    const double v = parseCanonical(c);
    // The one error raised here, for text such as "1e999"; text without a number gives 0.
    if (!std::isfinite(v)) throw Error(kOverflow);
    return v;
}

QString Str(double value) {
    if (!std::isfinite(value)) return QString::number(value);
    QString s = QString::number(std::fabs(value), 'g', 15);
    const qsizetype e = s.indexOf(u'e');
    if (e >= 0) s[e] = u'E';
    if (s.startsWith(QLatin1String("0."))) s.remove(0, 1);
    // The first column is kept for the sign, blank for zero and above: 0.5 gives " .5" and -0.25
    // gives "-.25". A caller that wants no blank must trim.
    return (value < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + s;
}

bool IsNumeric(const QString& text) {
    double v = 0;
    return parseLocaleNumber(text, v);
}

namespace {

QString quoted(QChar c) { return QLatin1Char('"') + c + QLatin1Char('"'); }

// Blanks of every kind: a locale that groups with one (a narrow no-break
// space) groups with what a keyboard types for it too.
bool isBlank(QChar c) { return c.isSpace(); }

bool isGrouping(QChar c, const NumberSyntax& syntax) {
    for (const QChar g : syntax.grouping)
        if (c == g || (isBlank(g) && isBlank(c))) return true;
    return false;
}

QString groupingWhy(QChar c, const NumberSyntax& syntax) {
    QString why = syntax.refuseGrouping
                      ? QStringLiteral("the grouping symbol %1 is not read here").arg(quoted(c))
                      : QStringLiteral("the grouping symbol %1 stands only between groups of three digits").arg(quoted(c));
    // Only the first entry is named, so a syntax has to list its main decimal symbol first.
    if (!syntax.decimals.isEmpty()) why += QStringLiteral("; the decimal symbol is %1").arg(quoted(syntax.decimals[0]));
    return why;
}

}  // namespace

// One pass builds plain, a text Qt's C locale can read. Each character is tried as digit, refused
// grouping symbol, decimal symbol and grouping symbol, in that order; the tests after these only
// choose the reason for refusing.
NumberReading ReadNumber(const QString& text, const NumberSyntax& syntax) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return {std::nullopt, QStringLiteral("it is empty")};
    QString plain;  // sign, ASCII digits, at most one point
    qsizetype pos = 0;
    // The typographic minus U+2212 counts as "-", and a plus is accepted but left out of plain.
    if (t[0] == u'+' || t[0] == u'-' || t[0] == u'\u2212') {
        if (t[0] != u'+') plain += u'-';
        ++pos;
    }
    int run = 0;            // digits since the start or the last grouping symbol
    bool grouped = false;   // a grouping symbol seen
    bool decimals = false;  // past the decimal symbol
    bool digits = false;
    char32_t zero = 0;      // the zero of the digits' script
    QChar groupedBy;
    for (; pos < t.size(); ++pos) {
        const QChar c = t[pos];
        if (c.category() == QChar::Number_DecimalDigit) {
            const int d = c.digitValue();
            // The ten digits of a script follow one another in Unicode, so the code less the
            // digit's value is that script's zero: U+0663 less 3 is U+0660. Comparing zeros shows
            // whether two digits share a script.
            const char32_t z = c.unicode() - char32_t(d);
            if (!syntax.anyScript && z != u'0')
                return {std::nullopt, QStringLiteral("its digit %1 is not one of 0 to 9").arg(quoted(c))};
            if (digits && z != zero) return {std::nullopt, QStringLiteral("it mixes the digits of two scripts")};
            zero = z;
            digits = true;
            plain += QChar(char16_t(u'0' + d));
            if (!decimals) ++run;
            continue;
        }
        // This comes before the group checks, so the symbol is refused even where it would stand
        // correctly. A symbol listed in both sets counts as decimal.
        if (syntax.refuseGrouping && !syntax.decimals.contains(c) && isGrouping(c, syntax))
            return {std::nullopt, groupingWhy(c, syntax)};
        if (!decimals && syntax.decimals.contains(c)) {
            // The group before the decimal symbol must be complete: "1,234.5" passes and "1,23.4"
            // does not.
            if (grouped && run != 3) return {std::nullopt, groupingWhy(groupedBy, syntax)};
            decimals = true;
            plain += u'.';
            continue;
        }
        // The length test leaves out the minus, so "-0,120" is refused like "0,120", while
        // "10,120" passes.
        if (!decimals && isGrouping(c, syntax)) {
            // A grouped number has no leading zero: "0,120" may mean 0.12.
            if (run == 0 || run > 3 || (grouped && run != 3) || (!grouped && plain.endsWith(u'0') && plain.size() - plain.startsWith(u'-') == 1))
                return {std::nullopt, groupingWhy(c, syntax)};
            grouped = true;
            groupedBy = c;
            run = 0;
            continue;
        }
        // Reached only past the decimal symbol, since both kinds were dealt with above until then.
        if (syntax.decimals.contains(c) || isGrouping(c, syntax))
            return {std::nullopt, QStringLiteral("it has a second decimal symbol or a grouping symbol among its decimals")};
        if (isBlank(c)) return {std::nullopt, QStringLiteral("it has a blank inside")};
        if ((c == u'e' || c == u'E') && digits) return {std::nullopt, QStringLiteral("an exponent is not read here")};
        if (c == u'+' || c == u'-' || c == u'\u2212')
            return {std::nullopt, QStringLiteral("a sign stands only in front")};
        if (IsNumeral(c))
            return {std::nullopt, QStringLiteral("%1 is a numeral, not a digit: type the number in digits, 0 to 9").arg(quoted(c))};
        return {std::nullopt, QStringLiteral("%1 is no digit").arg(quoted(c))};
    }
    if (!digits) return {std::nullopt, QStringLiteral("it has no digits")};
    if (grouped && !decimals && run != 3) return {std::nullopt, groupingWhy(groupedBy, syntax)};
    // Two grouping symbols, as in "1.000.000", or a decimal symbol after the group leave one
    // reading only, so just the single-symbol case is refused.
    if (grouped && !decimals && syntax.ambiguous.contains(groupedBy) && t.count(groupedBy) == 1) {
        // "1.000": a thousand here, one to whoever reads "." as a point.
        const QChar decimal = syntax.decimals.isEmpty() ? QChar(u'.') : syntax.decimals[0];
        QString other = t;
        other.replace(groupedBy, decimal);
        return {std::nullopt, QStringLiteral("it may mean %1 or %2, for %3 groups digits here and marks decimals "
                                             "elsewhere: type %1 or %2")
                                  .arg(plain, other, quoted(groupedBy))};
    }
    // Qt gives infinity for a run of digits past any double.
    return {QLocale::c().toDouble(plain), QString(), plain};
}

bool IsNumeral(QChar c) {
    // Letter numerals ("Ⅻ", "〇") and the ideographs of the Chinese numbers,
    // which Unicode counts as plain letters.
    return (c.isNumber() && c.category() != QChar::Number_DecimalDigit) ||
           QStringView(u"\u96F6\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03\u516B\u4E5D\u5341\u767E\u5343\u4E07\u842C").contains(c);
}

NumberSyntax TypedNumberSyntax() {
    const Locale::Facts& f = Locale::Current();
    NumberSyntax s{QString(f.decimal), QString(f.grouping), true};
    // Where "." groups and "," marks decimals, the point stays out of decimals and becomes
    // ambiguous. Where a blank groups, point and comma both mark decimals and nothing is
    // ambiguous.
    for (const QChar c : {QChar(u'.'), QChar(u','), QChar(u'\u066B')})
        if (c != f.grouping && !s.decimals.contains(c)) s.decimals += c;
    if (f.grouping == u'.' || f.grouping == u',') s.ambiguous = QString(f.grouping);
    return s;
}

NumberReading ReadTypedNumber(const QString& text) { return ReadNumber(text, TypedNumberSyntax()); }

NumberSyntax StoredNumberSyntax() {
    const Locale::Facts& f = Locale::Current();
    NumberSyntax s{QString(f.decimal), QString(), true, true};
    // Unlike in TypedNumberSyntax the point marks decimals even where the locale groups with it.
    // The grouping then stays empty, and "1.000" reads as 1 and is not refused as ambiguous.
    for (const QChar c : {QChar(u'.'), QChar(u'\u066B')})
        if (!s.decimals.contains(c)) s.decimals += c;
    if (!s.decimals.contains(f.grouping)) s.grouping = f.grouping;
    return s;
}

NumberSyntax MachineNumberSyntax() {
    const Locale::Facts& f = Locale::Current();
    NumberSyntax s{QStringLiteral("."), QString(), false};
    // With "," as the locale's decimal symbol, "1.5" and "1,5" both read as one and a half. A
    // grouping symbol that already marks decimals is left out below.
    if (f.decimal != u'.') s.decimals += f.decimal;
    if (f.grouping != u'.' && f.grouping != f.decimal) s.grouping = f.grouping;
    return s;
}

std::optional<double> ReadMachineNumber(const QString& text) {
    const NumberReading r = ReadNumber(text, MachineNumberSyntax());
    // ReadNumber lets a run of digits too long for a double through as infinity; here that is no
    // number.
    if (!r.value || !std::isfinite(*r.value)) return std::nullopt;
    return r.value;
}

QString MachineNumberText(const QString& text) {
    // Text that does not read comes back untouched, blanks at its ends included. Past this check
    // the symbols stand in valid places, so "1,234.5" with "," as grouping symbol can simply
    // become "1234.5".
    if (!ReadMachineNumber(text)) return text;
    const Locale::Facts& f = Locale::Current();
    QString out;
    for (const QChar c : text.trimmed()) {
        if (c == u'.' || c == f.decimal) out += u'.';
        else if (c != f.grouping) out += c;  // a grouping symbol that reads is between digits
    }
    return out;
}

namespace {

// The text in a Qt date pattern, its two-digit year read in the window
// 1930..2029 (Qt alone reads 19yy, so 29-Feb-00 would be no date). The year
// is written out in full at the one place where a four-digit year makes the
// whole text read: a run of two digits elsewhere, made four, no longer fits
// its one- or two-digit day or month. As typed, a day or month may have one
// digit where the pattern shows two and the year four digits where it shows
// two ("1.3.2026" for "dd.MM.yy").
QDate readDate(const QString& text, const QLocale& locale, const QString& shownPattern) {
    // Matches exactly two d's or M's, so "dd.MM.yy" becomes "d.M.yy" while "MMM" stays a month
    // name.
    static const QRegularExpression twoDigitField(QStringLiteral("(?<![dM])(d|M)\\1(?![dM])"));
    const QString pattern = QString(shownPattern).replace(twoDigitField, QStringLiteral("\\1"));
    static const QRegularExpression twoDigitYear(QStringLiteral("(?<!y)yy(?!y)"));
    const QRegularExpressionMatch year = twoDigitYear.match(pattern);
    if (!year.hasMatch()) return locale.toDate(text, pattern);
    const QString fullYear = QString(pattern).replace(year.capturedStart(), 2, QStringLiteral("yyyy"));
    if (const QDate d = locale.toDate(text, fullYear); d.isValid()) return d;
    static const QRegularExpression digitPair(QStringLiteral("(?<!\\d)\\d\\d(?!\\d)"));
    // For "29-Feb-00" with "d-MMM-yy" the first pair gives "2029-Feb-00", which does not fit. The
    // second gives "29-Feb-2000", which does. The first pair that yields a date wins.
    for (auto it = digitPair.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch digits = it.next();
        const QString century = digits.captured().toInt() < 30 ? QStringLiteral("20") : QStringLiteral("19");
        // The century goes into a copy, so the positions found in text stay right for the next
        // pair.
        const QDate d = locale.toDate(QString(text).insert(digits.capturedStart(), century), fullYear);
        if (d.isValid()) return d;
    }
    return {};
}

// Letters and digits as one class each, for the edges of a month name.
int charClass(QChar c) { return c.isLetter() ? 1 : (c.isDigit() ? 2 : 0); }

// The text with its month name in the regional settings' words ("Dez." or
// "Dezember", the dot optional, any case; "12月", digits and all) put as the
// English abbreviation: FormatDate writes the program's own forms with those
// words. The longest name that stands alone is taken, so "1月" is not read
// inside "11月" nor "Dez" inside "Dezember".
QString withEnglishMonth(const QString& text) {
    const auto bare = [](QString w) { return w.endsWith(u'.') ? w.chopped(1) : w; };
    const Locale::Facts& f = Locale::Current();
    qsizetype bestAt = -1, bestLength = 0;
    int bestMonth = 0;
    for (int i = 0; i < 12; ++i) {
        for (const QString& full : {f.monthAbbreviations.value(i), f.monthNames.value(i)}) {
            const QString name = bare(full);
            if (name.isEmpty() || name.size() <= bestLength) continue;
            for (qsizetype at = text.indexOf(name, 0, Qt::CaseInsensitive); at >= 0;
                 at = text.indexOf(name, at + 1, Qt::CaseInsensitive)) {
                const qsizetype end = at + name.size();
                // An edge is free where the class changes: "Dez" is found in "5Dez2026", as its
                // neighbours are digits, but not inside a longer word.
                const bool alone = (at == 0 || charClass(text[at - 1]) != charClass(name.front())) &&
                                   (end == text.size() || charClass(text[end]) != charClass(name.back()));
                if (!alone) continue;
                bestAt = at;
                // A dot typed after the name is replaced with it, so "24 Dez. 2026" becomes "24
                // Dec 2026" and fits "d MMM yyyy".
                bestLength = name.size() + (end < text.size() && text[end] == u'.' ? 1 : 0);
                bestMonth = i;
                break;
            }
        }
    }
    if (bestAt < 0) return text;
    return QString(text).replace(bestAt, bestLength, invariantFacts().monthAbbreviations.value(bestMonth));
}

// Digits of any script as ASCII, and no direction marks (right-to-left
// locales put them around the separators): the English forms read it then.
QString plainDigits(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Drops other invisible format characters as well, such as a zero-width joiner. ParseDate
        // also applies this to the locale's pattern, so that text and pattern lose the same marks.
        if (c.category() == QChar::Other_Format) continue;
        out += c.isDigit() ? QChar(u'0' + c.digitValue()) : c;
    }
    return out;
}

// A locale's date pattern without its weekday ("dddd, d. MMMM yyyy" →
// "d. MMMM yyyy", "yyyy年M月d日dddd" → "yyyy年M月d日"): a typed date rarely
// names the day.
QString withoutWeekday(const QString& pattern) {
    static const QRegularExpression weekday(QStringLiteral("[\\s,]*d{3,}[\\s,]*"));
    // A blank takes the weekday's place, so that fields on either side of it do not run together.
    return QString(pattern).replace(weekday, QStringLiteral(" ")).trimmed();
}

}  // namespace

QDate ParseDate(const QString& text) {
    const QString typed = text.trimmed();
    const QString plain = plainDigits(typed);
    // The text as typed goes before the one with the month put into English, and the fixed forms
    // before any pattern of the locale.
    for (const QString& s : {plain, withEnglishMonth(plain)}) {
        for (const char* pattern : {"d-MMM-yyyy", "d-MMM-yy", "d MMM yyyy", "yyyy-MM-dd"}) {
            const QDate d = readDate(s, QLocale::c(), QLatin1String(pattern));
            if (d.isValid()) return d;
        }
    }
    // The default QLocale supplies the patterns and month words here, whereas withEnglishMonth
    // takes its words from Locale::Current().
    const QLocale local;
    for (QLocale::FormatType f : {QLocale::ShortFormat, QLocale::LongFormat}) {
        const QString shown = local.dateFormat(f);
        for (const QString& pattern : {shown, withoutWeekday(shown), plainDigits(withoutWeekday(shown))}) {
            for (const QString& s : {typed, plain}) {
                const QDate d = readDate(s, local, pattern);
                if (d.isValid()) return d;
            }
        }
    }
    // Text that fits no pattern gives an invalid QDate and no exception, so callers must test
    // isValid().
    return {};
}

}  // namespace Platform::Vb
