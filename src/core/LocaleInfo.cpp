/*
 * Reads the locale's number symbols from Platform::Locale::Current() into one static State, from
 * which the separator getters and ConvertStandardNumericString work. Initialize fills it through
 * GetLocaleSeparators, compares the two symbols and logs them. Until one of these two has run,
 * both symbols are empty and a conversion changes nothing. Language, country and the date and time
 * separators are not kept: GetUserLocaleInfo looks them up at each call.
 */
#include "core/LocaleInfo.h"

#include "core/Common.h"
#include "platform/Locale.h"
#include "platform/MessageSink.h"

namespace LocaleInfo {
namespace {

struct State {
    QString thousandSeparator;
    QString decimalSeparator;
    bool warned = false;  // the identical-symbols box is shown once per run
};
State& state() {
    static State s;
    return s;
}

// A null QChar would otherwise become a string of one U+0000 character, which isEmpty() does not
// catch.
QString symbol(QChar c) { return c.isNull() ? QString() : QString(c); }

QString traceLine(const QString& label, const QString& symbolText) {
    // The character code tells look-alikes apart in the log, such as a space (32) and a no-break
    // space (160); 0 stands for no symbol.
    const int code = symbolText.isEmpty() ? 0 : symbolText.front().unicode();
    return QStringLiteral("LocaleInfo.Initialize: %1: %2 [ascii %3]").arg(label, symbolText).arg(code);
}

}  // namespace

void GetLocaleSeparators() {
    Common::GuardVoid(QStringLiteral("LocaleInfo.GetLocaleSeparators"), [] {
        state().thousandSeparator = GetUserLocaleInfo(kUserDefaultLocale, kGroupingSymbol).left(1);
        state().decimalSeparator = GetUserLocaleInfo(kUserDefaultLocale, kDecimalSymbol).left(1);
    });
}

void Initialize() {
    Common::GuardVoid(QStringLiteral("LocaleInfo.Initialize"), [] {
        GetLocaleSeparators();
        State& s = state();
        if (s.thousandSeparator == s.decimalSeparator && !s.warned) {
            // Set before the box is shown, so an Initialize reached while it is still open does
            // not bring up a second one.
            s.warned = true;
            Platform::MessageSink::Show(
                QStringLiteral("Your PC's regional options are incorrectly configured: its 'digit grouping symbol' and "
                               "'decimal symbol' are identical. This may prevent correct operation of Tarvel; you can "
                               "rectify this via the Windows Control panel's Regional Options applet"),
                QStringLiteral("Tarvel"), Platform::MessageSink::Buttons::Ok, Platform::MessageSink::Icon::Warning);
        }
        Common::DebugLog(traceLine(QStringLiteral("decimal symbol       "), s.decimalSeparator));
        Common::DebugLog(traceLine(QStringLiteral("digit grouping symbol"), s.thousandSeparator));
        Common::DebugLog(traceLine(QStringLiteral("date separator       "),
                                   GetUserLocaleInfo(kUserDefaultLocale, kDateSeparator).left(1)));
        Common::DebugLog(traceLine(QStringLiteral("time separator       "),
                                   GetUserLocaleInfo(kUserDefaultLocale, kTimeSeparator).left(1)));
    });
}

QString GetLocaleThousandSeparator() { return state().thousandSeparator; }
QString GetLocaleDecimalSeparator() { return state().decimalSeparator; }

QString ConvertStandardNumericString(const QString& text) {
    const State& s = state();
    const QChar grouping = s.thousandSeparator.isEmpty() ? QChar() : s.thousandSeparator.front();
    const QChar decimal = s.decimalSeparator.isEmpty() ? QChar() : s.decimalSeparator.front();
    QString out = text;
    for (QChar& c : out) {
        // One pass with an else, so no character is converted twice: with "." grouping and "," as
        // decimal symbol, "14.025,5" becomes "14,025.5". Two replacements over the whole text
        // would run the symbols together.
        if (!grouping.isNull() && c == grouping) c = u',';
        else if (!decimal.isNull() && c == decimal) c = u'.';
    }
    return out;
}

QString GetUserLocaleInfo(int32_t locale, int32_t type) {
    // Only 0 is turned away; the number is not passed on, so any other value gets the facts of the
    // current locale.
    if (locale == 0) return QString();
    const Platform::Locale::Facts& f = Platform::Locale::Current();
    switch (type) {
        case kLanguageName: return f.language;
        case kCountryName: return f.country;
        case kDecimalSymbol: return symbol(f.decimal);
        case kGroupingSymbol: return symbol(f.grouping);
        case kDateSeparator: return symbol(f.dateSeparator);
        case kTimeSeparator: return symbol(f.timeSeparator);
        default: return QString();
    }
}

QString GetLocaleLanguage() { return GetUserLocaleInfo(kUserDefaultLocale, kLanguageName); }
QString GetLocaleCountry() { return GetUserLocaleInfo(kUserDefaultLocale, kCountryName); }

// Clears warned too, so a later Initialize can show the box again.
void ResetForTests() { state() = State{}; }

}  // namespace LocaleInfo
