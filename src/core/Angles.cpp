#include "core/Angles.h"

#include "core/Common.h"
#include "platform/Locale.h"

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

Angle ParseAngle(const QString& text) {
    GeodesyState& st = Geodesy();
    st.AngleError = true;
    QString s = text.trimmed().toUpper();

    const qsizetype n = s.indexOf(u'N'), so = s.indexOf(u'S'), e = s.indexOf(u'E'), w = s.indexOf(u'W');
    const int letters = (n >= 0) + (so >= 0) + (e >= 0) + (w >= 0);
    if (letters > 1) return failed();

    int16_t sign = 1;
    const qsizetype letter = std::max({n, so, e, w});
    if (letter >= 0) {
        if (n >= 0 || w >= 0) sign = -1;
        s[letter] = u' ';
    }
    s = s.trimmed();

    // Degrees before the first blank, minutes up to the apostrophe; what
    // follows them (seconds, a second number, a word) is ignored.
    const qsizetype b = s.indexOf(u' ');
    const qsizetype ap = s.indexOf(u'\'');
    int16_t deg = 0, min = 0;
    if (b < 0 && ap < 0) {
        if (!toInt16(s, deg)) return failed();
    } else if (b < 0) {
        if (!toInt16(s.left(ap), min)) return failed();  // "30'", "30'5"
    } else if (ap < 0) {
        if (!toInt16(s.left(b), deg)) return failed();  // "41 30", "41 x"
    } else {
        if (ap < b) return failed();  // "30' 5": the degrees would hold an apostrophe
        if (!toInt16(s.left(b), deg) || !toInt16(s.mid(b + 1, ap - b - 1), min)) return failed();
    }
    // No range check: each caller applies its own limits (the main window
    // repairs minutes of 60 or more, the QTH boxes refuse them).
    st.AngleError = false;
    return MinutesAngle(deg, min, sign);
}

bool GetAngleError() { return Geodesy().AngleError; }

QString NotAnAngleMessage(const QString& text, bool latitude) {
    return text + (latitude ? QStringLiteral(" is not a valid latitude; a correct example is 30 14' S")
                            : QStringLiteral(" is not a valid longitude; a correct example is 151 27' E"));
}

bool IsQthAxisText(const QString& text, bool latitude) {
    const Angle a = ParseAngle(text);
    if (GetAngleError()) return false;
    const QString upper = text.toUpper();
    const bool otherAxis = latitude ? (upper.contains(u'E') || upper.contains(u'W'))
                                    : (upper.contains(u'N') || upper.contains(u'S'));
    if (otherAxis) return false;
    if (a.Degrees < 0 || a.Minutes < 0 || a.Minutes > 59) return false;
    return a.Degrees + a.Minutes / 60.0 <= (latitude ? 90 : 180);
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
