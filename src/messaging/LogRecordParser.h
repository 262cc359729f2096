#pragma once
// The log record of the "log" command, read by its own character state
// machine: fields "<name:length>value" with anything between them skipped,
// ended by the tag "<EOR>" in any letter case. It differs from the tagged
// record reader: a tag without a length runs on into the next name, and a
// length that is no number ends the parse. Lengths count characters (code
// points), as the tagged record's do; a value the record ends inside fails
// the parse, the fields before it kept.
#include <QString>
#include <QStringView>
#include <vector>

namespace ADIF {

struct LogField {
    QString name;
    int length = 0;
    QString value;
};

constexpr int kMaxLogFields = 100;
constexpr int kMaxLogRecord = 32767;

enum class LogParseResult { EndedWithEOR, NoEOR, BadLength, ParseFailed };

struct ParsedLogRecord {
    std::vector<LogField> fields;  // the fields completed, at most kMaxLogFields
    LogParseResult result = LogParseResult::NoEOR;
};

ParsedLogRecord ParseLogRecordText(QStringView record);

// The error-log line of a failed parse ("" for EndedWithEOR).
QString LogParseFailureLine(LogParseResult result, const QString& record);

}  // namespace ADIF
