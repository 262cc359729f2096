#pragma once
// Facts of the user's regional settings: number and date/time symbols, month
// abbreviations, country and language names. Read once from the system
// locale (LANG, LC_*); tests put their own facts in place.
#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>

namespace Platform::Locale {

struct Facts {
    QChar decimal = u'.';
    QChar grouping = u',';
    QChar dateSeparator = u'/';
    QChar timeSeparator = u':';
    QStringList monthAbbreviations;  // 12 entries, January first
    QStringList monthNames;          // 12 entries
    QString country;                 // "" when there is no user locale
    QString language;                // "" when there is no user locale
};

// The facts in force: the test facts when set, else the system locale's.
const Facts& Current();
// The facts of one locale; the C/POSIX locale counts as no user locale and
// gives empty country and language names with English months.
Facts FromQLocale(const QLocale& locale);
// Replaces the facts until called with std::nullopt.
void SetForTests(std::optional<Facts> facts);

}  // namespace Platform::Locale
