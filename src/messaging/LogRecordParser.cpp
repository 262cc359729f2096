/*
 * Reads a log record in a single pass and turns a failed parse into a line for the error log. The
 * state says what the current character belongs to: text between tags, a tag's name or its length.
 * A value is never scanned: its length moves the index past it, so a "<" inside a value opens no
 * tag.
 */
#include "messaging/LogRecordParser.h"

#include "core/RecordCodec.h"

namespace ADIF {

ParsedLogRecord ParseLogRecordText(QStringView record) {
    ParsedLogRecord out;
    const auto finish = [&](LogParseResult r) {
        out.result = r;
        return out;
    };
    // Lengths and positions count characters (code points), as the tagged
    // record does.
    if (record.size() > kMaxLogRecord && DDECommon::CharacterCount(record) > kMaxLogRecord)
        return finish(LogParseResult::ParseFailed);
    enum class State { Between, Name, Length } state = State::Between;
    QString name, lengthText;
    qsizetype i = 0;
    while (i < record.size()) {
        const QChar c = record[i];
        switch (state) {
        case State::Between:
            if (c == u'<') state = State::Name;
            ++i;
            break;
        case State::Name:
            // A ">" that does not end "EOR" is dropped and the name goes on: "<EOH><CALL:3>JA1"
            // gives one field named "EOH<CALL", and "<X><EOR>" is not seen as the end.
            if (c == u'>') {
                if (name.compare(u"EOR", Qt::CaseInsensitive) == 0) return finish(LogParseResult::EndedWithEOR);
            } else if (c == u':') {
                state = State::Length;
            } else {
                name += c;
            }
            ++i;
            break;
        case State::Length:
            if (c != u'>') {
                lengthText += c;
                ++i;
                break;
            }
            int n = 0;
            if (!DDECommon::ParseInt16(lengthText, n)) return finish(LogParseResult::BadLength);
            // The limit is tested before the field is added, so 100 fields and then the end tag
            // still succeed; a 101st fails.
            if (n < 0 || int(out.fields.size()) == kMaxLogFields) return finish(LogParseResult::ParseFailed);
            ++i;  // past ">"
            // A value the record ends inside is cut, not a shorter value:
            // "<CALL:6>JA1" is no call JA1, and "<CALL:10>ABCD<EOR>" none
            // holding the end tag.
            const qsizetype end = DDECommon::AfterCharacters(record, i, n);
            if (end < 0) return finish(LogParseResult::ParseFailed);
            out.fields.push_back({name, n, record.mid(i, end - i).toString()});
            i = end;
            name.clear();
            lengthText.clear();
            state = State::Between;
            break;
        }
    }
    // A tag left open counts as well: "<CALL:5" ends here and not as BadLength, since the length
    // is read only at ">".
    return finish(LogParseResult::NoEOR);
}

QString LogParseFailureLine(LogParseResult result, const QString& record) {
    switch (result) {
    case LogParseResult::EndedWithEOR: return {};
    case LogParseResult::NoEOR: return QStringLiteral("no <EOR> in log record: ") + record;
    case LogParseResult::BadLength: return QStringLiteral("Bad length in log record: ") + record;
    case LogParseResult::ParseFailed: return QStringLiteral("Parse failed in log record: ") + record;
    }
    return {};
}

}  // namespace ADIF
