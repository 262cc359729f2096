#include "core/Angles.h"

#include "core/Common.h"
#include "platform/Locale.h"
#include "platform/MessageSink.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace TarvelModule {
namespace {

constexpr double kHalfPi = 1.570795;
constexpr double kPi = 3.14159;
constexpr double kTwoPi = 6.28318;

// A whole number from a part of an angle text: optional sign, digits and a
// fraction after the locale's decimal separator, rounded half to even.
bool toInt16(const QString& part, int16_t& out) {
    const QString t = part.trimmed();
    const QString point(Platform::Locale::Current().decimal);
    QByteArray plain;
    int digits = 0;
    bool seenPoint = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if ((c == u'+' || c == u'-') && i == 0) {
            plain += char(c.unicode());
        } else if (c >= u'0' && c <= u'9') {
            plain += char(c.unicode());
            ++digits;
        } else if (!seenPoint && t.mid(i, point.size()) == point) {
            plain += '.';
            seenPoint = true;
            i += point.size() - 1;
        } else {
            return false;
        }
    }
    if (digits == 0) return false;
    // The C library's strtod follows the process locale (a comma once Qt has
    // set it): the plain text here always has a point.
    bool ok = false;
    const double v = std::nearbyint(QLocale::c().toDouble(QString::fromLatin1(plain), &ok));
    if (!ok) return false;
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
constexpr char16_t kPrime = u'\u2032';
constexpr char16_t kDoublePrime = u'\u2033';

// Why a part holds no number: "the degrees are missing", "the minutes "3x"
// cannot be read". A part too long to quote whole is only named: the
// refusal quotes the text once, cut.
QString unread(const QString& part, const char* what) {
    const QString t = part.trimmed();
    if (t.isEmpty()) return QStringLiteral("the %1 are missing").arg(QLatin1String(what));
    if (!Platform::MessageSink::QuotedWhole(t)) return QStringLiteral("the %1 cannot be read").arg(QLatin1String(what));
    return QStringLiteral("the %1 %2 cannot be read").arg(QLatin1String(what), Platform::MessageSink::Quoted(t));
}

// The angle of a text, or why it is none ("" when it is one).
QString parse(const QString& text, Angle& out) {
    QString s = text.trimmed().toUpper();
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
    s.replace(kPrime, u'\'').replace(kDoublePrime, u'"').replace(QStringLiteral("''"), QStringLiteral("\""));
    s = s.trimmed();

    int16_t deg = 0, min = 0;
    const qsizetype d = s.indexOf(kDegreeSign);
    if (d >= 0 && s.indexOf(kDegreeSign, d + 1) >= 0) return QStringLiteral("it has two degree signs");
    if (d >= 0) {
        // The degree sign marks the degrees: the number after it is the
        // minutes, with or without its apostrophe ("40°14" is 40 14').
        const QString rest = s.mid(d + 1);
        const qsizetype ap = rest.indexOf(u'\'');
        const QString minutes = ap < 0 ? rest : rest.left(ap);
        if (!toInt16(s.left(d), deg)) return unread(s.left(d), "degrees");
        if (!minutes.trimmed().isEmpty() && !toInt16(minutes, min)) return unread(minutes, "minutes");
    } else {
        // Degrees before the first blank, minutes up to the apostrophe; what
        // follows them (seconds, a second number) is ignored.
        const qsizetype b = s.indexOf(u' ');
        const qsizetype ap = s.indexOf(u'\'');
        if (b < 0 && ap < 0) {
            if (!toInt16(s, deg)) return unread(s, "degrees");
        } else if (b < 0) {
            if (!toInt16(s.left(ap), min)) return unread(s.left(ap), "minutes");  // "30'", "30'5"
        } else if (ap < 0) {
            if (!toInt16(s.left(b), deg)) return unread(s.left(b), "degrees");  // "41 30"
        } else if (ap < b) {
            return unread(s.left(b), "degrees");  // "30' 5": the degrees would hold an apostrophe
        } else {
            if (!toInt16(s.left(b), deg)) return unread(s.left(b), "degrees");
            if (!toInt16(s.mid(b + 1, ap - b - 1), min)) return unread(s.mid(b + 1, ap - b - 1), "minutes");
        }
    }
    out = MinutesAngle(deg, min, sign);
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
QString readAxis(const QString& text, bool latitude, Angle& out) {
    // A letter of the other axis or none at all is named as what it is.
    const QString hemispheres = latitude ? QStringLiteral("NS") : QStringLiteral("EW");
    for (const QChar c : text)
        if (c.isLetter() && !hemispheres.contains(c.toUpper()))
            return QStringLiteral("%1 is not %2").arg(c, latitude ? QStringLiteral("N or S") : QStringLiteral("E or W"));
    return parse(text, out);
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
    QString why = readAxis(text, latitude, a);
    const int limit = latitude ? 90 : 180;
    if (!why.isEmpty()) {
        // the text's own fault, said first
    } else if (a.Degrees < 0 || a.Minutes < 0) {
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
