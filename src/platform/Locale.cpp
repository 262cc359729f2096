/*
 * Gathers regional symbols and names from a QLocale and hands out one set of them as the facts in
 * force. Current reads the system locale on its first need and keeps the result, so later changes
 * to the system's settings go unseen. SetForTests lays other facts over that cached set without
 * discarding it.
 */
#include "platform/Locale.h"

namespace Platform::Locale {
namespace {

struct State {
    std::optional<Facts> system;
    std::optional<Facts> forTests;
};
State& state() {
    static State s;
    return s;
}

// Qt has no call for the separators themselves; the short formats show them
// as the first character that is neither a field letter nor a blank.
QChar separatorIn(const QString& format, const QString& fieldLetters, QChar fallback) {
    // Skips anything ahead of the first field letter. In "dd/MM/yy" the d sets this and the slash
    // is returned; a format with no such character gives the fallback.
    bool inField = false;
    for (const QChar c : format) {
        if (fieldLetters.contains(c)) {
            inField = true;
        } else if (inField && c != u' ' && c != u'\'' && !c.isLetter()) {
            return c;
        }
    }
    return fallback;
}

QChar firstOr(const QString& s, QChar fallback) { return s.isEmpty() ? fallback : s.front(); }

}  // namespace

Facts FromQLocale(const QLocale& locale) {
    Facts f;
    const bool none = locale.language() == QLocale::C;
    const QLocale source = none ? QLocale::c() : locale;
    f.decimal = firstOr(source.decimalPoint(), u'.');
    f.grouping = firstOr(source.groupSeparator(), u',');
    f.dateSeparator = separatorIn(source.dateFormat(QLocale::ShortFormat), QStringLiteral("dMy"), u'/');
    f.timeSeparator = separatorIn(source.timeFormat(QLocale::ShortFormat), QStringLiteral("hHm"), u':');
    // The C locale borrows US English for its month names only; its symbols still come from
    // QLocale::c().
    const QLocale english = none ? QLocale(QLocale::English, QLocale::UnitedStates) : source;
    for (int m = 1; m <= 12; ++m) {
        // Month m ends up at list index m - 1.
        f.monthAbbreviations << english.monthName(m, QLocale::ShortFormat);
        f.monthNames << english.monthName(m, QLocale::LongFormat);
    }
    if (!none) {
        f.country = QLocale::territoryToString(source.territory());
        f.language = QLocale::languageToString(source.language());
    }
    return f;
}

const Facts& Current() {
    State& s = state();
    // Returns a reference into the shared state, so one to test facts must not be kept across the
    // next SetForTests.
    if (s.forTests) return *s.forTests;
    if (!s.system) s.system = FromQLocale(QLocale::system());
    return *s.system;
}

void SetForTests(std::optional<Facts> facts) {
    if (facts) {
        // Month lists are indexed 1..12 by every caller; keep them whole.
        const Facts english = FromQLocale(QLocale::c());
        if (facts->monthAbbreviations.size() != 12) facts->monthAbbreviations = english.monthAbbreviations;
        if (facts->monthNames.size() != 12) facts->monthNames = english.monthNames;
    }
    state().forTests = std::move(facts);
}

}  // namespace Platform::Locale
