/*
 * Reads and writes length-prefixed text fields. The parser walks from tag to tag, taking each
 * value by its character count and not by searching for its end, so a value may itself contain "<"
 * or ">". Encoder and parser both count with CharacterCount and AfterCharacters, which keeps the
 * lengths written and read in agreement.
 */
#include "core/RecordCodec.h"

namespace DDECommon {

// On failure out keeps its old value, so the caller must test the result or set out beforehand.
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
        // Stopping here keeps a long run of digits from overflowing. 32768 must still pass,
        // because "-32768" is valid; the range test after the sign is applied refuses a positive
        // 32768.
        if (value > 32768) return false;
    }
    if (negative) value = -value;
    if (value < -32768 || value > 32767) return false;
    out = int(value);
    return true;
}

qsizetype CharacterCount(QStringView text) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); i = AfterCharacters(text, i, 1)) ++n;
    return n;
}

// Steps over one code point at a time. Ending exactly at the end of the text is a success, so a
// count of 0 there returns text.size(), not -1.
qsizetype AfterCharacters(QStringView text, qsizetype from, qsizetype count) {
    qsizetype i = from;
    for (; count > 0; --count) {
        if (i >= text.size()) return -1;
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        i += pair ? 2 : 1;
    }
    return i;
}

namespace {

// Whether the characters from `from` up to `end` (exclusive) reach beyond the
// 16-bit positions; units are counted first, as no text has more characters.
bool beyondPositions(QStringView text, qsizetype from, qsizetype end) {
    return end - from > kMaxPosition && CharacterCount(text.mid(from, end - from)) > kMaxPosition;
}

}  // namespace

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
        if (beyondPositions(text, pos, lt + 1)) return fail(ParseFailure::BeyondPositions);
        if (text.mid(lt, 5).compare(u"<eor>", Qt::CaseInsensitive) == 0) break;
        const qsizetype gt = text.indexOf(u'>', lt + 1);
        if (gt < 0) return fail(ParseFailure::CutInTag);  // the record ends inside this tag
        if (beyondPositions(text, pos, gt + 1)) return fail(ParseFailure::BeyondPositions);
        const QStringView tag = text.mid(lt + 1, gt - lt - 1);
        const qsizetype colon = tag.indexOf(u':');
        // A tag without a colon ends the record quietly, as "<eor>" does: failure stays None and
        // the fields so far are returned.
        if (colon < 0) break;
        int length = 0;
        const bool lengthRead = ParseInt16(tag.mid(colon + 1), length);
        if (!lengthRead) length = 0;  // unreadable counts as 0
        // This test must come before AfterCharacters, which would treat a negative count as 0 and
        // yield an empty value.
        if (length < 0) return fail(ParseFailure::NegativeLength);
        const qsizetype valueStart = gt + 1;
        const qsizetype valueEnd = AfterCharacters(text, valueStart, length);
        if (valueEnd < 0) return fail(ParseFailure::LengthPastEnd);
        if (beyondPositions(text, pos, valueEnd)) return fail(ParseFailure::BeyondPositions);
        if (int(result.fields.size()) == kMaxTokens) return fail(ParseFailure::TooManyFields);
        result.fields.push_back({tag.left(colon).toString(), text.mid(valueStart, valueEnd - valueStart).toString()});
        // The count grows only while no earlier field was unreadable: if the second of three
        // lengths is no number, it stays at 1.
        if (lengthRead && result.wholeFields + 1 == int(result.fields.size())) ++result.wholeFields;
        // In "<c:2>AB<eor>" the value runs from index 5 to 7, so the next search starts right at
        // "<eor>".
        pos = valueEnd;
    }
    return result;
}

QString EncodeTaggedField(const QString& name, const QString& value, bool* tooLong) {
    if (tooLong) *tooLong = false;
    if (name.isEmpty()) return {};
    const qsizetype length = CharacterCount(value);
    if (length > kMaxPosition) {
        if (tooLong) *tooLong = true;
        return {};
    }
    return u'<' + name + u':' + QString::number(length) + u'>' + value;
}

}  // namespace DDECommon
