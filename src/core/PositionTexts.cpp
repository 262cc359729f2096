/*
 * Finds the digit, decimal mark and letters that take the most room in the given font, then builds
 * each written form of a position from those alone.
 */
#include "core/PositionTexts.h"

#include <QFontMetrics>
#include <QLocale>

namespace TarvelModule {
namespace {

// Starting from -1 lets even a choice of zero width win, so only an empty list gives "". On a tie
// the earlier choice stays.
QString widest(const QFontMetrics& m, const QStringList& choices) {
    QString best;
    int bestAdvance = -1;
    for (const QString& c : choices) {
        if (const int a = m.horizontalAdvance(c); a > bestAdvance) {
            best = c;
            bestAdvance = a;
        }
    }
    return best;
}

// The letters from first to last, in both cases.
QStringList letters(char16_t first, char16_t last) {
    QStringList out;
    for (char16_t c = first; c <= last; ++c) out << QString(QChar(c)) << QString(QChar(c)).toLower();
    return out;
}

}  // namespace

QStringList WidestPositionTexts(PositionKind kind, const QFontMetrics& metrics) {
    const QLocale locale;
    QStringList digits;
    // Western digits compete with the locale's own, since a box may hold either.
    for (int d = 0; d <= 9; ++d) digits << QString(QChar(u'0' + d)) << locale.toString(d);
    const QString digit = widest(metrics, digits);
    const QString mark = widest(metrics, {QStringLiteral("."), QStringLiteral(","), locale.decimalPoint()});

    if (kind == PositionKind::GridSquare) {
        const QString field = widest(metrics, letters(u'A', u'R'));
        const QString sub = widest(metrics, letters(u'A', u'X'));
        return {field + field + digit + digit + sub + sub};
    }
    const bool latitude = kind == PositionKind::Latitude;
    const QString hemisphere =
        widest(metrics, latitude ? QStringList{"N", "S", "n", "s"} : QStringList{"E", "W", "e", "w"});
    // Latitude degrees need two digits, longitude degrees three. If "8" and "N" are widest, the
    // first latitude form below becomes " 88  88' N", with the program's own leading blank and
    // double blank kept.
    const QString deg = digit.repeated(latitude ? 2 : 3), two = digit.repeated(2), four = digit.repeated(4);
    return {
        u' ' + deg + u' ' + u' ' + two + QStringLiteral("' ") + hemisphere,
        deg + u'°' + two + u'\'' + two + u'"' + hemisphere,
        deg + QStringLiteral("° ") + two + QStringLiteral("′ ") + two + QStringLiteral("″ ") + hemisphere,
        u'-' + deg + mark + four + u' ' + hemisphere,
        deg + mark + four + QStringLiteral("° ") + hemisphere,
    };
}

}  // namespace TarvelModule
