#include "core/RecordCodec.h"

namespace DDECommon {

bool ParseInt16(QStringView text, int& out) {
    text = text.trimmed();
    if (text.isEmpty()) return false;
    qsizetype i = 0;
    bool negative = false;
    if (text[0] == u'+' || text[0] == u'-') {
        negative = text[0] == u'-';
        i = 1;
    }
    if (i == text.size()) return false;
    long value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') return false;
        value = value * 10 + (c - u'0');
        if (value > 32768) return false;
    }
    if (negative) value = -value;
    if (value < -32768 || value > 32767) return false;
    out = int(value);
    return true;
}

ParsedRecord ParseTaggedRecord(QStringView text) {
    ParsedRecord result;
    const qsizetype n = text.size();
    qsizetype pos = 0;  // start of the rest
    const auto fail = [&](ParseFailure f) {
        result.failure = f;
        return result;
    };
    while (pos < n) {
        const qsizetype lt = text.indexOf(u'<', pos);
        if (lt < 0) break;
        if (lt - pos + 1 > kMaxPosition) return fail(ParseFailure::BeyondPositions);
        if (text.mid(lt, 5).compare(u"<eor>", Qt::CaseInsensitive) == 0) break;
        const qsizetype gt = text.indexOf(u'>', lt + 1);
        if (gt < 0) break;
        if (gt - pos + 1 > kMaxPosition) return fail(ParseFailure::BeyondPositions);
        const QStringView tag = text.mid(lt + 1, gt - lt - 1);
        const qsizetype colon = tag.indexOf(u':');
        if (colon < 0) break;
        int length = 0;
        if (!ParseInt16(tag.mid(colon + 1), length)) length = 0;  // unreadable counts as 0
        if (length < 0) return fail(ParseFailure::NegativeLength);
        const qsizetype valueStart = gt + 1;
        if (valueStart + length > n) return fail(ParseFailure::LengthPastEnd);
        if (valueStart + length - pos > kMaxPosition) return fail(ParseFailure::BeyondPositions);
        if (int(result.fields.size()) == kMaxTokens) return fail(ParseFailure::TooManyFields);
        result.fields.push_back({tag.left(colon).toString(), text.mid(valueStart, length).toString()});
        pos = valueStart + length;
    }
    return result;
}

QString EncodeTaggedField(const QString& name, const QString& value, bool* tooLong) {
    if (tooLong) *tooLong = false;
    if (name.isEmpty()) return {};
    if (value.size() > kMaxPosition) {
        if (tooLong) *tooLong = true;
        return {};
    }
    return u'<' + name + u':' + QString::number(value.size()) + u'>' + value;
}

}  // namespace DDECommon
