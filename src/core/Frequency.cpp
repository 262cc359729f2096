#include "core/Frequency.h"

#include "platform/Vb.h"

#include <cmath>

namespace TarvelModule {

std::optional<double> ReadFrequencyNumber(const QString& text) {
    const QString t = text.trimmed();
    if (t.size() > kMaxFrequencyTextLength) return std::nullopt;
    return Platform::Vb::ReadMachineNumber(t);
}

std::optional<double> ReadFrequencyKHz(const QString& text) {
    const std::optional<double> kHz = ReadFrequencyNumber(text);
    if (!kHz || *kHz < kMinFrequencyKHz || *kHz > kMaxFrequencyKHz) return std::nullopt;
    return kHz;
}

bool FrequencyReads(const QString& text, bool zeroMeansNone) {
    if (text.trimmed().isEmpty()) return true;
    if (ReadFrequencyKHz(text)) return true;
    return zeroMeansNone && ReadFrequencyNumber(text) == 0.0;
}

double FrequencyKHz(const QString& text) { return ReadFrequencyKHz(text).value_or(0); }

QString FrequencyPeerText(const QString& text) {
    if (!ReadFrequencyNumber(text)) return QString();
    // The machine text is a sign, digits and at most one point; a
    // transceiver program need not read "+14025", "014025" or "14025.".
    QString t = Platform::Vb::MachineNumberText(text);
    const bool negative = t.startsWith(u'-');
    if (negative || t.startsWith(u'+')) t.remove(0, 1);
    const qsizetype point = t.indexOf(u'.');
    QString whole = point < 0 ? t : t.left(point);
    QString fraction = point < 0 ? QString() : t.mid(point + 1);
    while (whole.size() > 1 && whole.startsWith(u'0')) whole.remove(0, 1);
    if (whole.isEmpty()) whole = QStringLiteral("0");
    while (fraction.endsWith(u'0')) fraction.chop(1);
    QString plain = fraction.isEmpty() ? whole : whole + u'.' + fraction;
    if (negative && plain != u"0") plain.prepend(u'-');
    return plain;
}

namespace {
QString notInRange(const QString& text) {
    return QStringLiteral("\"%1\" is not a number of kHz from %2 to %3")
        .arg(text)
        .arg(kMinFrequencyKHz, 0, 'f', 0)
        .arg(kMaxFrequencyKHz, 0, 'f', 0);
}
}  // namespace

std::optional<QString> TypedFrequencyText(const QString& typed, QString* why) {
    if (typed.trimmed().isEmpty()) return QString();
    if (typed.trimmed().size() > kMaxFrequencyTextLength) {
        if (why) *why = NotAFrequency(typed);
        return std::nullopt;
    }
    const Platform::Vb::NumberReading r = Platform::Vb::ReadTypedNumber(typed);
    if (!r.value || !std::isfinite(*r.value)) {
        if (why)
            *why = notInRange(typed) + QStringLiteral(": ") +
                   (r.why.isEmpty() ? QStringLiteral("it is too long a number") : r.why);
        return std::nullopt;
    }
    // Every digit as typed, in the one form a peer reads.
    return FrequencyPeerText(r.plain);
}

QString NotAFrequency(const QString& text) {
    // Past the length limit the text is not quoted: the length is the cause.
    if (const qsizetype length = text.trimmed().size(); length > kMaxFrequencyTextLength)
        return QStringLiteral("has %1 characters, more than the %2 any frequency needs")
            .arg(length)
            .arg(kMaxFrequencyTextLength);
    // The number's own fault is named: a peer or a transceiver program has
    // to know whether an exponent, a digit or a blank stopped it.
    const Platform::Vb::NumberReading r = Platform::Vb::ReadNumber(text, Platform::Vb::MachineNumberSyntax());
    const QString range = notInRange(text);
    return r.value ? range : range + QStringLiteral(": ") + r.why;
}

}  // namespace TarvelModule
