#include "core/Frequency.h"

#include "platform/Locale.h"
#include "platform/Vb.h"

namespace TarvelModule {

std::optional<double> ReadFrequencyNumber(const QString& text) {
    const QString t = text.trimmed();
    if (t.size() > kMaxFrequencyTextLength) return std::nullopt;
    // The general number reader also takes exponents and "&H" numbers, which
    // no peer writes for a frequency and none must be sent.
    const Platform::Locale::Facts& f = Platform::Locale::Current();
    for (const QChar c : t) {
        const bool plain = (c >= u'0' && c <= u'9') || c == u'.' || c == u'+' || c == u'-' || c == f.decimal ||
                           c == f.grouping;
        if (!plain) return std::nullopt;
    }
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
    return ReadFrequencyNumber(text) ? Platform::Vb::MachineNumberText(text) : QString();
}

QString NotAFrequency(const QString& text) {
    return QStringLiteral("\"%1\" is not a number of kHz from %2 to %3")
        .arg(text)
        .arg(kMinFrequencyKHz, 0, 'f', 0)
        .arg(kMaxFrequencyKHz, 0, 'f', 0);
}

}  // namespace TarvelModule
