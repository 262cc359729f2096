#pragma once
// What a callsign may hold, in one place for every box and peer that gives one.
#include <QString>

namespace TarvelModule {

constexpr int kMaxCallsignLength = 20;

// A character a callsign holds as stored: A-Z, 0-9, "/" and "-" (ASCII only:
// a full-width "\uFF24" or "\u00DF", which upper-cases to two letters, is none).
bool IsCallsignCharacter(QChar c);
inline bool IsCallsignDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Trimmed and upper-cased; "" when the text cannot be a callsign (empty,
// over kMaxCallsignLength characters, an empty part between "/", only digits
// and "/", characters other than A-Z, 0-9, "/" and "-").
QString NormalizeCallsign(const QString& text);

}  // namespace TarvelModule
