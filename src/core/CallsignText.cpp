#include "core/CallsignText.h"

#include <algorithm>

namespace TarvelModule {

bool IsCallsignCharacter(QChar c) { return (c >= u'A' && c <= u'Z') || IsCallsignDigit(c) || c == u'/' || c == u'-'; }

QString NormalizeCallsign(const QString& text) {
    // Most text is a callsign as it stands: upper-case letters, digits, "/"
    // and "-" without blanks. It is then its own normal form, and neither
    // trimmed nor upper-cased copies are made.
    const bool asItStands = std::all_of(text.begin(), text.end(), IsCallsignCharacter);
    QString call = asItStands ? text : text.trimmed();
    if (call.isEmpty() || call.size() > kMaxCallsignLength) return QString();
    bool letter = false;
    QChar previous;
    for (QChar& c : call) {
        // Upper-cased here, ASCII only: QString::toUpper makes "SS" of one
        // "\u00DF", which no callsign holds, and passes the length checked above.
        if (c >= u'a' && c <= u'z') c = QChar(char16_t(c.unicode() - 32));
        if (!IsCallsignCharacter(c)) return QString();
        // No empty part between two "/".
        if (c == u'/' && previous == u'/') return QString();
        letter = letter || (c >= u'A' && c <= u'Z');
        previous = c;
    }
    if (!letter) return QString();
    // Nor before or after one.
    if (call.front() == u'/' || call.back() == u'/') return QString();
    return call;
}

}  // namespace TarvelModule
