#pragma once
// The suite's tagged field record, without module state: "<name:length>value"
// fields one after the other, read by position and ended by "<eor>" in any
// letter case. Lengths and positions count characters, Unicode code points
// (a character outside the basic plane is one, though a QString holds it in
// two units; a lone surrogate unit also counts as one), so a value never ends
// inside a surrogate pair. The reader never reads outside the text: a
// negative length, a length past the end, a tag or value beyond the 16-bit
// positions, a 101st field and a record that ends inside a tag ("<c:6" with
// no ">") end the parse with a failure, keeping the fields read before it.
#include <QString>
#include <QStringView>
#include <vector>

namespace DDECommon {

struct TaggedField {
    QString Name;
    QString Value;
    bool operator==(const TaggedField&) const = default;
};

constexpr int kMaxTokens = 100;
constexpr int kMaxPosition = 32767;  // positions and lengths are 16-bit

enum class ParseFailure { None, NegativeLength, LengthPastEnd, TooManyFields, BeyondPositions, CutInTag };

struct ParsedRecord {
    std::vector<TaggedField> fields;  // at most kMaxTokens
    ParseFailure failure = ParseFailure::None;
    // The leading fields whose values were read whole: a field whose length
    // is no number ("<c:6:S>") is kept with the value "", which is not what
    // the peer sent.
    int wholeFields = 0;
};

ParsedRecord ParseTaggedRecord(QStringView text);

// One field, or "" for an empty name or a value over 32767 characters
// (*tooLong then set).
QString EncodeTaggedField(const QString& name, const QString& value, bool* tooLong = nullptr);
// The same, reporting a value too long as error 6 (RecordField.cpp: this
// file's own .cpp stands alone, without the error log).
QString EncodeField(const QString& name, const QString& value);

// The characters (code points) of a text.
qsizetype CharacterCount(QStringView text);
// The index in text just past `count` characters from index `from`; -1 when
// the text ends before them.
qsizetype AfterCharacters(QStringView text, qsizetype from, qsizetype count);

// A signed 16-bit number from text: optional blanks, an optional sign and
// decimal digits, optional blanks; false for anything else or out of range.
bool ParseInt16(QStringView text, int& out);

}  // namespace DDECommon
