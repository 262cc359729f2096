#include "core/DXGridModule.h"

#include "core/Common.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace DXGridModule {
namespace {

// Upper-cases ASCII letters only: a locator is ASCII.
char16_t upper(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') ? char16_t(u - 32) : u;
}

int16_t signOf(int v) { return int16_t(v > 0 ? 1 : (v < 0 ? -1 : 0)); }

// Whole degrees and minutes of a magnitude in minutes.
void split(int minutes, Angle& a) {
    a.Degrees = int16_t(minutes / 60);
    a.Minutes = int16_t(minutes % 60);
}

// How many of the boundaries step, 2 step, ... the value reaches, from 0 to
// the last one of the field. The 0.001 lets a value that arithmetic leaves a
// hair below a boundary count as on it; a value with seconds just below the
// far edge stays in the last square.
int count(double value, double step, int last) {
    const int n = int(std::floor((value + 0.001) / step));
    return std::clamp(n, 0, last);
}

// One axis of a locator: field letter, square digit and subsquare letter.
struct LocatorAxis {
    QChar field, square, subsquare;
};

// The axis of a magnitude in degrees on the negative (west, south) or
// positive side; a field is fieldDegrees wide, a square a tenth of it and a
// subsquare a 24th of a square. atStart puts the value on field A's edge.
LocatorAxis locatorAxis(double degrees, bool negative, bool atStart, double fieldDegrees) {
    const double squareDegrees = fieldDegrees / 10;
    const double subsquareMinutes = squareDegrees * 60 / 24;
    LocatorAxis a;
    double offset = 0;  // degrees from the field's west or south edge
    if (atStart) {
        a.field = u'A';
    } else if (negative) {
        const int n = std::clamp(int(std::ceil(degrees / fieldDegrees)), 1, 9);
        a.field = QChar(u'J' - n);
        offset = fieldDegrees * n - degrees;
    } else {
        const int n = std::clamp(int(std::floor(degrees / fieldDegrees)), 0, 8);
        a.field = QChar(u'J' + n);
        offset = degrees - fieldDegrees * n;
    }
    const int digit = count(offset, squareDegrees, 9);
    a.square = QChar(u'0' + digit);
    a.subsquare = QChar(u'a' + count((offset - squareDegrees * digit) * 60, subsquareMinutes, 23));
    return a;
}

}  // namespace

bool IsPrimaryGridChar(const QString& text) {
    if (text.size() != 1) return false;
    const char16_t c = upper(text[0]);
    return c >= u'A' && c <= u'R';
}

bool IsSecondaryGridChar(const QString& text) {
    if (text.size() != 1) return false;
    const char16_t c = upper(text[0]);
    return c >= u'A' && c <= u'X';
}

bool IsDigit(const QString& text) { return text.size() == 1 && text[0] >= u'0' && text[0] <= u'9'; }

bool IsGridSquare(const QString& text) {
    if (text.size() != 4 && text.size() != 6) return false;
    if (!IsPrimaryGridChar(text.mid(0, 1)) || !IsPrimaryGridChar(text.mid(1, 1))) return false;
    if (!IsDigit(text.mid(2, 1)) || !IsDigit(text.mid(3, 1))) return false;
    if (text.size() == 6 && (!IsSecondaryGridChar(text.mid(4, 1)) || !IsSecondaryGridChar(text.mid(5, 1)))) return false;
    return true;
}

void GetGridLocation(const QString& GridSquare, Position& pos) {
    if (!IsGridSquare(GridSquare)) return;
    Common::GuardVoid(QStringLiteral("DXGridModule.GetGridLocation, GridSquare = ") + GridSquare, [&] {
        const int f1 = upper(GridSquare[0]) - u'A';
        const int f2 = upper(GridSquare[1]) - u'A';
        const int s1 = GridSquare[2].unicode() - u'0';
        const int s2 = GridSquare[3].unicode() - u'0';
        const int x = 20 * f1 + 2 * s1 - 180;  // degrees east
        const int y = 10 * f2 + s2 - 90;       // degrees north
        Position p = pos;
        p.Longitude.Seconds = 0;
        p.Latitude.Seconds = 0;
        if (GridSquare.size() == 4) {
            p.Longitude.Degrees = int16_t(std::abs(x));
            p.Longitude.Minutes = 0;
            p.Longitude.Sign = signOf(x);
            p.Latitude.Degrees = int16_t(std::abs(y));
            p.Latitude.Minutes = 0;
            p.Latitude.Sign = int16_t(-signOf(y));
        } else {
            const int east = 5 * (upper(GridSquare[4]) - u'A');   // minutes
            const int north2 = 5 * (upper(GridSquare[5]) - u'A');  // half-minutes
            if (x < 0) {
                p.Longitude.Sign = -1;
                split(-x * 60 - east, p.Longitude);
            } else {
                p.Longitude.Sign = 1;
                split(x * 60 + east, p.Longitude);
            }
            int half;  // the latitude's magnitude in half-minutes
            if (y < 0) {
                p.Latitude.Sign = 1;
                half = -y * 120 - north2;
            } else {
                p.Latitude.Sign = -1;
                half = y * 120 + north2;
            }
            // The shown minute is rounded half to even; the seconds keep the
            // exact corner, so the locator of this position is the one typed.
            int minutes = half / 2;
            if (half % 2 != 0 && minutes % 2 != 0) ++minutes;
            split(minutes, p.Latitude);
            p.Latitude.Seconds = int16_t(half * 30 - minutes * 60);
        }
        pos = p;
    });
}

QString GetGridSquare(const Position& pos) {
    return Common::Guard(QStringLiteral("DXGridModule.GetGridSquare"), [&]() -> QString {
        const Angle& la = pos.Latitude;
        const Angle& lo = pos.Longitude;
        const double lat = la.Degrees + la.Minutes / 60.0 + la.Seconds / 3600.0;
        const double lon = lo.Degrees + lo.Minutes / 60.0 + lo.Seconds / 3600.0;
        if (lat > 90 || lat < 0 || lon > 180 || lon < 0) return QStringLiteral("undefined");
        const bool north = la.Sign == -1 || lat == 0;
        const bool west = lo.Sign == -1 && lon != 0;

        // The antimeridian and the south pole start field A.
        const LocatorAxis x = locatorAxis(lon, west, lon == 180, 20);
        const LocatorAxis y = locatorAxis(lat, !north, !north && lat == 90, 10);
        QString grid(6, u' ');
        grid[0] = x.field;
        grid[1] = y.field;
        grid[2] = x.square;
        grid[3] = y.square;
        grid[4] = x.subsquare;
        grid[5] = y.subsquare;
        return grid;
    });
}

}  // namespace DXGridModule
