#pragma once
// The number symbols of the user's regional settings, read once at start-up,
// and the locale's country and language names for the error-log header.
#include <QString>
#include <cstdint>

namespace LocaleInfo {

// Locale fact types of GetUserLocaleInfo.
enum InfoType : int32_t {
    kLanguageName = 2,
    kCountryName = 6,
    kDecimalSymbol = 14,
    kGroupingSymbol = 15,
    kDateSeparator = 29,
    kTimeSeparator = 30,
};
constexpr int32_t kUserDefaultLocale = 1024;

// Reads the symbols; when grouping and decimal symbols are the same, warns
// the operator once per run (a message box through MessageSink).
void Initialize();
void GetLocaleSeparators();
QString GetLocaleThousandSeparator();  // one character; "" before Initialize
QString GetLocaleDecimalSeparator();   // one character; "" before Initialize
// Grouping symbols become ",", decimal symbols "." (grouping tested first).
QString ConvertStandardNumericString(const QString& text);
// One fact of the user's locale; "" for locale 0, an unknown type or a fact
// that is empty.
QString GetUserLocaleInfo(int32_t locale, int32_t type);
QString GetLocaleLanguage();  // "" when there is no user locale
QString GetLocaleCountry();   // "" when there is no user locale

// Back to the state before Initialize, for tests.
void ResetForTests();

}  // namespace LocaleInfo
