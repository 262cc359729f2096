#include "core/Angles.h"

#include "core/Common.h"
#include "platform/Locale.h"
#include "platform/MessageSink.h"
#include "platform/Vb.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace TarvelModule {
namespace {

constexpr double kHalfPi = 1.570795;
constexpr double kPi = 3.14159;
constexpr double kTwoPi = 6.28318;

// A number of an angle text: digits of any script, "." or "," (or the
// Arabic decimal symbol) before its decimals whatever the locale, for no
// angle has a thousand degrees to group.
Platform::Vb::NumberReading readPart(const QString& part) {
    return Platform::Vb::ReadNumber(part, {QStringLiteral(".,\u066B"), QString(), true});
}

// Rounded half to even into 16 bits.
bool toInt16(double v, int16_t& out) {
    v = std::nearbyint(v);
    if (!(v >= -32768.0 && v <= 32767.0)) return false;
    out = int16_t(v);
    return true;
}

Angle failed() {
    Angle a;
    a.Sign = 1;
    return a;
}

QString withSign(int v) { return v < 0 ? QString::number(v) : QLatin1Char(' ') + QString::number(v); }

QString angleText(const Angle& a, const char* negative, const char* positive) {
    int deg = a.Degrees;
    int min = a.Minutes;
    if (deg >= 0 && min >= 60) {
        deg += min / 60;
        min %= 60;
    }
    const bool zero = deg == 0 && min == 0;
    return withSign(deg) + QLatin1Char(' ') + withSign(min) + QLatin1String(a.Sign == -1 && !zero ? negative : positive);
}

// One axis of a map coordinate, checked against 16 bits.
bool offsetOf(const Angle& a, int16_t& out) {
    int32_t v = 60 * int32_t(a.Degrees) + int32_t(a.Minutes);
    if (a.Sign == -1) v = -v;
    if (v < std::numeric_limits<int16_t>::min() || v > std::numeric_limits<int16_t>::max()) return false;
    out = int16_t(v);
    return true;
}

Angle angleOf(int16_t offset) {
    const double q = offset / 60.0;
    const auto degrees = int16_t(std::trunc(std::fabs(q)));
    const auto sign = int16_t(q > 0 ? 1 : (q < 0 ? -1 : 0));
    return MinutesAngle(degrees, int16_t(std::abs(int32_t(offset) - int32_t(sign) * degrees * 60)), sign);
}

}  // namespace

namespace {

constexpr char16_t kDegreeSign = u'\u00B0';

// Why a part holds no number: "the degrees are missing", "the minutes "3x"
// cannot be read (x is no digit)". A part too long to quote whole is only
// named: the refusal quotes the text once, cut.
QString unread(const QString& part, const char* what, const QString& why = {}) {
    const QString t = part.trimmed();
    if (t.isEmpty()) return QStringLiteral("the %1 are missing").arg(QLatin1String(what));
    QString text = Platform::MessageSink::QuotedWhole(t)
                       ? QStringLiteral("the %1 %2 cannot be read").arg(QLatin1String(what), Platform::MessageSink::Quoted(t))
                       : QStringLiteral("the %1 cannot be read").arg(QLatin1String(what));
    if (!why.isEmpty()) text += QStringLiteral(" (%1)").arg(why);
    return text;
}

// The marks keyboards give for degrees, minutes and seconds, as one each:
// the masculine ordinal and the ring above stand for the degree sign on
// many keyboards, and typographic quotes for the apostrophe and the quote.
QString plainMarks(QString s) {
    for (QChar& c : s) {
        switch (c.unicode()) {
            case 0x00BA:  // º
            case 0x02DA:  // ˚
                c = kDegreeSign;
                break;
            case 0x2032:  // ′
            case 0x2019:  // ’
            case 0x00B4:  // ´
                c = u'\'';
                break;
            case 0x2033:  // ″
            case 0x201D:  // ”
                c = u'"';
                break;
            default: break;
        }
    }
    return s.replace(QStringLiteral("''"), QStringLiteral("\""));
}

// The first blank-separated word of a text.
QString firstWord(const QString& text) { return text.trimmed().section(u' ', 0, 0, QString::SectionSkipEmpty); }

bool minusInFront(const QString& part) {
    const QString t = part.trimmed();
    return !t.isEmpty() && (t[0] == u'-' || t[0] == u'\u2212');
}

// Why the degrees or minutes do not read, and for a minus between numbers
// ("51-30") what to type instead.
QString whyUnread(const QString& part, const Platform::Vb::NumberReading& r) {
    const QString t = part.trimmed();
    if (r.why.startsWith(QLatin1String("a sign stands only in front")) && t.size() > 1 &&
        (t.indexOf(u'-', 1) > 0 || t.indexOf(u'\u2212', 1) > 0))
        return r.why + QStringLiteral("; degrees and minutes are parted by a blank, as in \"%1\"")
                           .arg(QString(t).replace(u'\u2212', u'-').replace(QRegularExpression(QStringLiteral("(?<=\\d)-")),
                                                                           QStringLiteral(" ")));
    return r.why;
}

// The angle of a text, or why it is none ("" when it is one); *negative
// tells whether a minus stands in front of the degrees or the minutes,
// zero degrees too ("-0.5", "-0 30"), which the angle alone cannot hold.
QString parse(const QString& text, Angle& out, bool* negative = nullptr) {
    // First: the masculine ordinal is a letter to Unicode.
    QString s = plainMarks(text).trimmed().toUpper();
    if (s.isEmpty()) return QStringLiteral("it is empty");

    const qsizetype n = s.indexOf(u'N'), so = s.indexOf(u'S'), e = s.indexOf(u'E'), w = s.indexOf(u'W');
    const int letters = (n >= 0) + (so >= 0) + (e >= 0) + (w >= 0);
    if (letters > 1) return QStringLiteral("it names two hemispheres");

    int16_t sign = 1;
    const qsizetype letter = std::max({n, so, e, w});
    if (letter >= 0) {
        if (n >= 0 || w >= 0) sign = -1;
        s[letter] = u' ';
    }
    // Any letter left is no hemisphere: read as if absent, "41 30' X"
    // would have been 41 30' S.
    for (const QChar c : s) {
        if (!c.isLetter()) continue;
        if (QStringLiteral("NSEW").contains(c)) return QStringLiteral("it names its hemisphere twice");
        return QStringLiteral("%1 is not a hemisphere letter").arg(c);
    }
    s = s.trimmed();

    // The degrees end at the degree sign, else at the first blank; the
    // minutes are the next number, up to their apostrophe or the next blank
    // ("40 14 N" is 40 14' N); seconds after them are ignored.
    QString degrees, rest;
    bool minutesAlone = false;
    const qsizetype d = s.indexOf(kDegreeSign);
    if (d >= 0 && s.indexOf(kDegreeSign, d + 1) >= 0) return QStringLiteral("it has two degree signs");
    const qsizetype b = s.indexOf(u' ');
    const qsizetype ap = s.indexOf(u'\'');
    if (d >= 0) {
        degrees = s.left(d);
        rest = s.mid(d + 1);
    } else if (ap >= 0 && (b < 0 || ap < b)) {
        // Minutes alone ("30' W"); a number before the apostrophe with more
        // after it would hold the degrees where the minutes stand.
        if (b >= 0 && !s.mid(ap + 1).trimmed().isEmpty() && !s.mid(ap + 1).trimmed().startsWith(u'"'))
            return unread(s.left(b), "degrees");
        rest = s;
        minutesAlone = true;
    } else if (b >= 0) {
        degrees = s.left(b);
        rest = s.mid(b + 1);
    } else {
        degrees = s;
    }
    const qsizetype restAp = rest.indexOf(u'\'');
    const QString minutes = restAp >= 0 ? rest.left(restAp).trimmed() : firstWord(rest);
    if (restAp >= 0 && minutes.isEmpty()) return unread(minutes, "minutes");
    if (minutes.contains(u'"')) return unread(minutes, "minutes");

    double deg = 0, min = 0;
    if (!minutesAlone) {
        const Platform::Vb::NumberReading r = readPart(degrees);
        if (!r.value)
            return unread(degrees, "degrees", r.why == QLatin1String("it is empty") ? QString() : whyUnread(degrees, r));
        deg = *r.value;
    }
    if (!minutes.isEmpty()) {
        const Platform::Vb::NumberReading r = readPart(minutes);
        if (!r.value) return unread(minutes, "minutes", whyUnread(minutes, r));
        min = *r.value;
    }
    if (negative) *negative = (!minutesAlone && minusInFront(degrees)) || minusInFront(minutes);
    int16_t wholeDeg = 0, wholeMin = 0;
    if (deg != std::trunc(deg)) {
        // Decimal degrees ("40,5 N" is 40 30' N), to the nearest minute.
        if (!minutes.isEmpty()) return QStringLiteral("degrees with decimals take no minutes");
        const double total = std::nearbyint(std::fabs(deg) * 60.0);
        const double whole = std::trunc(total / 60.0);
        if (!toInt16(std::copysign(whole, deg), wholeDeg) || !toInt16(total - whole * 60.0, wholeMin))
            return unread(degrees, "degrees");
    } else {
        if (!toInt16(deg, wholeDeg)) return unread(degrees, "degrees");
        if (!toInt16(min, wholeMin)) return unread(minutes, "minutes");
    }
    out = MinutesAngle(wholeDeg, wholeMin, sign);
    return {};
}

QString refusalOf(const QString& text, bool latitude, const QString& why) {
    const QString quoted = Platform::MessageSink::Quoted(text);
    return latitude ? QStringLiteral("%1 is not a valid latitude (%2); a correct example is 30 14' S or "
                                     "30\u00B014'20\"S")
                          .arg(quoted, why)
                    : QStringLiteral("%1 is not a valid longitude (%2); a correct example is 151 27' E or "
                                     "151\u00B027'40\"E")
                          .arg(quoted, why);
}

// Why the text is no angle of the axis, or "" with out set.
QString readAxis(const QString& text, bool latitude, Angle& out, bool* negative = nullptr) {
    // A letter of the other axis or none at all is named as what it is.
    const QString hemispheres = latitude ? QStringLiteral("NS") : QStringLiteral("EW");
    for (const QChar c : plainMarks(text))
        if (c.isLetter() && !hemispheres.contains(c.toUpper()))
            return QStringLiteral("%1 is not %2").arg(c, latitude ? QStringLiteral("N or S") : QStringLiteral("E or W"));
    return parse(text, out, negative);
}

}  // namespace

Angle ParseAngle(const QString& text) {
    Angle a;
    const bool read = parse(text, a).isEmpty();
    Geodesy().AngleError = !read;
    // No range check: each caller applies its own limits (the main window
    // repairs minutes of 60 or more, the QTH boxes refuse them).
    return read ? a : failed();
}

bool GetAngleError() { return Geodesy().AngleError; }

std::optional<Angle> ReadAngle(const QString& text, bool latitude, QString* refusal) {
    Angle a;
    const QString why = readAxis(text, latitude, a);
    if (why.isEmpty()) return a;
    if (refusal) *refusal = refusalOf(text, latitude, why);
    return std::nullopt;
}

std::optional<Angle> ReadQthAngle(const QString& text, bool latitude, QString* refusal) {
    Angle a;
    bool negative = false;
    QString why = readAxis(text, latitude, a, &negative);
    const int limit = latitude ? 90 : 180;
    if (!why.isEmpty()) {
        // the text's own fault, said first
    } else if (negative || a.Degrees < 0 || a.Minutes < 0) {
        // "-0.5" as "-1.5": never the other hemisphere in silence.
        why = QStringLiteral("the letter gives the hemisphere, not a minus sign");
    } else if (a.Minutes > 59) {
        why = QStringLiteral("minutes go from 0 to 59");
    } else if (a.Degrees * 60 + a.Minutes > limit * 60) {
        why = QStringLiteral("it is beyond %1 degrees").arg(limit);
    }
    if (why.isEmpty()) return a;
    if (refusal) *refusal = refusalOf(text, latitude, why);
    return std::nullopt;
}

QString LatitudeString(const Position& pos) { return angleText(pos.Latitude, "' N", "' S"); }
QString LongitudeString(const Position& pos) { return angleText(pos.Longitude, "' W", "' E"); }

void GetCoordinates(const Position& pos, MapCoord& coord) {
    int16_t x = 0, y = 0;
    if (!offsetOf(pos.Longitude, x)) {
        Common::ReportError(Common::kOverflow, QStringLiteral("TarvelModule.GetCoordinates"));
        return;
    }
    coord.Xoffset = x;
    if (!offsetOf(pos.Latitude, y)) {
        Common::ReportError(Common::kOverflow, QStringLiteral("TarvelModule.GetCoordinates"));
        return;
    }
    coord.Yoffset = y;
}

MapCoord GetCoordinates(const Position& pos) {
    MapCoord c;
    GetCoordinates(pos, c);
    return c;
}

Angle MinutesAngle(int16_t degrees, int16_t minutes, int16_t sign) {
    Angle a;
    a.Degrees = degrees;
    a.Minutes = minutes;
    a.Seconds = 0;
    a.Sign = sign;
    return a;
}

void GetPosition(const MapCoord& coord, Position& pos) {
    pos.Longitude = angleOf(coord.Xoffset);
    pos.Latitude = angleOf(coord.Yoffset);
}

double RadiansOf(const Angle& a) {
    const double r = (a.Degrees + a.Minutes / 60.0) / kDegreesPerRadian;
    return a.Sign < 0 ? -r : r;
}

float ToRadians(const Angle& a) { return float(RadiansOf(a)); }

double ArcSine(double x) {
    if (std::fabs(x) < 1.0) return std::atan(x / std::sqrt(1.0 - x * x));
    if (x > 0) return double(float(kHalfPi));
    if (x < 0) return -double(float(kHalfPi));
    return 0;  // NaN
}

double ArcCosine(double x) {
    if (x < -kPi) x += kTwoPi;
    else if (x > kPi) x -= kTwoPi;
    return kHalfPi - ArcSine(x);
}

float arcsin(float& x) {
    if (std::fabs(x) < 1.0f) return float(std::atan(double(x) / std::sqrt(1.0 - double(x) * double(x))));
    if (x > 0) return float(kHalfPi);
    if (x < 0) return -float(kHalfPi);
    return 0.0f;
}

float arccos(float& x) {
    if (x < float(-kPi)) x = float(double(x) + kTwoPi);
    else if (x > float(kPi)) x = float(double(x) - kTwoPi);
    return float(kHalfPi - double(arcsin(x)));
}

}  // namespace TarvelModule
