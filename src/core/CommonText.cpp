/*
 * Cuts paths at their last slash, tests text for digits and 16-bit integers, and builds file
 * addresses, keeping no state between calls.
 */
#include "core/CommonText.h"

#include <QUrl>

namespace Common {

QString ContainingDirectory(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0) return QString();
    // For "/a", left(0) would give "", the answer for a path without a slash.
    if (slash == 0) return QStringLiteral("/");
    return path.left(slash);
}

QString SimpleName(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

bool IsDigit(const QString& text) { return !text.isEmpty() && text[0] >= u'0' && text[0] <= u'9'; }

bool IsInteger(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    // Empty text, blanks alone or a lone sign end here.
    if (i == text.size()) return false;
    long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') return false;
        value = value * 10 + (text[i].unicode() - u'0');
        // 32768 itself must pass, since "-32768" is valid; stopping above it keeps long digit runs
        // from overflowing value.
        if (value > 32768) return false;  // no need to read further
    }
    return negative ? value <= 32768 : value <= 32767;
}

QString HTTPFilename(const QString& path) { return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded); }

}  // namespace Common
