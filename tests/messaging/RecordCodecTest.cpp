/*
 * Checks the text formats that messages travel in, going both ways: fields are encoded as a name,
 * a character count and a value, then read back by the tagged-record parser, the log-record parser
 * and the command parser. Most tests walk a table of inputs and stream the input into the failure
 * message, so a broken row names itself. The parsers return their result by value and can be
 * called in any order. The exception is ParseRecord, which fills a token table shared through
 * DDECommon, so the test that reads it resets it first.
 */
#include "messaging/CommandParser.h"
#include "messaging/DDECommon.h"
#include "messaging/LogRecordParser.h"

#include <cmath>
#include <gtest/gtest.h>

using DDECommon::ParseFailure;
using DDECommon::TaggedField;

namespace DDECommon {
// gtest finds this by argument-dependent lookup, so it has to stand in the namespace of
// TaggedField. Without it a failed comparison would not show fields as name=value.
void PrintTo(const TaggedField& f, std::ostream* os) { *os << f.Name.toStdString() << '=' << f.Value.toStdString(); }
}  // namespace DDECommon

// Lengths count characters: one outside the basic plane (an emoji, a rare
// CJK ideograph) is one, though a QString holds it in two units.
TEST(TaggedRecord, EncodeField) {
    // In the mixed row the count is 6 letters, a space, 2 ideographs and the emoji, which makes
    // 10. The same text takes 11 UTF-16 units, so a count taken from QString::size() fails here.
    const std::pair<const char*, const char*> rows[] = {
        {"abcd", "<v:4>abcd"},
        {"", "<v:0>"},
        {"Zürich", "<v:6>Zürich"},
        {"😀", "<v:1>😀"},
        {"Zürich 日本😀", "<v:10>Zürich 日本😀"},
        {"𠀋𠀋x", "<v:3>𠀋𠀋x"},
    };
    for (auto [value, field] : rows)
        EXPECT_EQ(DDECommon::EncodeField("v", QString::fromUtf8(value)).toStdString(), field) << value;
    // A field with no name encodes to nothing at all, although the parser does accept one: "<:1>x"
    // is a row of the parse table below.
    EXPECT_EQ(DDECommon::EncodeField("", "abcd"), "");
    bool tooLong = false;
    // 32768 is one more than a signed 16-bit length can hold. The encoder returns no text rather
    // than a shortened value, and reports the reason through the flag.
    EXPECT_EQ(DDECommon::EncodeTaggedField("v", QString(32768, u'x'), &tooLong), "");
    EXPECT_TRUE(tooLong);
    // 32767 characters in 65534 units still fit.
    QString emoji;
    for (int i = 0; i < 32767; ++i) emoji += QString::fromUtf8("😀");
    // The flag goes in still true from the call above, so the check after this one also proves
    // that a successful encode clears it.
    EXPECT_TRUE(DDECommon::EncodeTaggedField("v", emoji, &tooLong).startsWith("<v:32767>"));
    EXPECT_FALSE(tooLong);
}

TEST(TaggedRecord, ParseTable) {
    using F = std::vector<TaggedField>;
    struct Case {
        const char* text;
        F fields;
        ParseFailure failure;
        // Counts the unbroken run of good fields at the start. "<a:x>bc<d:1>e" has 0 although d
        // reads well, because a before it lost its value; "<a:1>b<c:6:S>JA1XYZ" has 1.
        int whole = -1;  // the leading fields read whole; -1: all of them
    };
    // A value is taken by count and not searched for tags, so "<text:5>a<b>c" gives "a<b>c" as one
    // value. Text between fields is skipped. After a bad length such as "3:S" the parser goes on
    // to the next tag, while a negative length, or one past the end, stops it and leaves that
    // field out of the list.
    const Case cases[] = {
        {"<call:4>abcd<band:3>20m", {{"call", "abcd"}, {"band", "20m"}}, ParseFailure::None},
        {"<text:5>a<b>c", {{"text", "a<b>c"}}, ParseFailure::None},
        {"xx<a:1>byy<c:1>d", {{"a", "b"}, {"c", "d"}}, ParseFailure::None},
        {"<a:1>b<EOR><c:1>d", {{"a", "b"}}, ParseFailure::None},
        {"<a:1>b<eor>", {{"a", "b"}}, ParseFailure::None},
        // A length that is no number keeps the field but not its value.
        {"<a:x>bc<d:1>e", {{"a", ""}, {"d", "e"}}, ParseFailure::None, 0},
        {"<a:3:S>abc", {{"a", ""}}, ParseFailure::None, 0},
        {"<a:1>b<c:6:S>JA1XYZ", {{"a", "b"}, {"c", ""}}, ParseFailure::None, 1},
        {"<eoh><a:1>b", {}, ParseFailure::None},
        // A record that ends inside a tag is cut, not ended.
        {"<a:1", {}, ParseFailure::CutInTag},
        {"<s:1>3<c:6", {{"s", "3"}}, ParseFailure::CutInTag},
        {"<s:1>3<c:", {{"s", "3"}}, ParseFailure::CutInTag},
        {"<s:1>3<c", {{"s", "3"}}, ParseFailure::CutInTag},
        {"<s:1>3<", {{"s", "3"}}, ParseFailure::CutInTag},
        {"<s:1>3<eo", {{"s", "3"}}, ParseFailure::CutInTag},
        {"<s:1>3<c:6>JA1", {{"s", "3"}}, ParseFailure::LengthPastEnd},
        {"", {}, ParseFailure::None},
        {"<a:0>", {{"a", ""}}, ParseFailure::None},
        {"<a:99999>b", {{"a", ""}}, ParseFailure::None, 0},  // out of 16-bit range reads as 0
        {"<a:1>b<c:5>de", {{"a", "b"}}, ParseFailure::LengthPastEnd},
        {"<a:-1>b", {}, ParseFailure::NegativeLength},
        {"<a:32767>b", {}, ParseFailure::LengthPastEnd},
        {"<:1>x", {{"", "x"}}, ParseFailure::None},
        // Characters outside the basic plane count one each.
        {"<loc:10>Zürich 日本😀<p:2>HB", {{"loc", "Zürich 日本😀"}, {"p", "HB"}}, ParseFailure::None},
        {"<a:1>😀<b:2>😀x", {{"a", "😀"}, {"b", "😀x"}}, ParseFailure::None},
        {"<a:2>😀", {}, ParseFailure::LengthPastEnd},  // one character, not two
        {"<a:1>😀😀", {{"a", "😀"}}, ParseFailure::None},
    };
    for (const Case& c : cases) {
        const DDECommon::ParsedRecord r = DDECommon::ParseTaggedRecord(QString::fromUtf8(c.text));
        EXPECT_EQ(r.fields, c.fields) << c.text;
        EXPECT_EQ(r.failure, c.failure) << c.text;
        // With -1 the row expects each listed field to be whole. This holds for the failing rows
        // too, as the field that failed is not in the list.
        EXPECT_EQ(r.wholeFields, c.whole < 0 ? int(c.fields.size()) : c.whole) << c.text;
    }
}

TEST(TaggedRecord, LimitsOfFieldsAndPositions) {
    QString many;
    // The names run from 0 to 100, so there is one field more than the parser takes. The first
    // hundred are kept and the failure tells the caller that the record went on.
    for (int i = 0; i < 101; ++i) many += DDECommon::EncodeField(QString::number(i), "v");
    DDECommon::ParsedRecord r = DDECommon::ParseTaggedRecord(many);
    EXPECT_EQ(r.fields.size(), 100u);
    EXPECT_EQ(r.failure, ParseFailure::TooManyFields);

    // A tag beyond character 32767 of the rest cannot be addressed.
    r = DDECommon::ParseTaggedRecord(QString(40000, u' ') + "<a:1>b");
    EXPECT_TRUE(r.fields.empty());
    EXPECT_EQ(r.failure, ParseFailure::BeyondPositions);

    // 20000 characters in 40000 units are within the positions, and read whole.
    QString emoji;
    for (int i = 0; i < 20000; ++i) emoji += QString::fromUtf8("😀");
    r = DDECommon::ParseTaggedRecord("<a:20000>" + emoji + "<b:1>c");
    // An assert, not an expect, since the next line indexes the list. Were the length counted in
    // units, the value would hold only 10000 emoji and the comparison would fail.
    ASSERT_EQ(r.fields.size(), 2u);
    EXPECT_EQ(r.fields[0].Value, emoji);
    EXPECT_EQ(r.failure, ParseFailure::None);

    // A lone surrogate unit is one character; at the end of the text the
    // length cannot run past it.
    const QString lone(QChar(0xD83D));
    // 0xD83D is the first half of a surrogate pair with no second half after it. Reading it as a
    // pair would step beyond the end of the text.
    r = DDECommon::ParseTaggedRecord("<a:1>" + lone);
    EXPECT_EQ(r.fields, (std::vector<TaggedField>{{"a", lone}}));
    r = DDECommon::ParseTaggedRecord("<a:2>" + lone);
    EXPECT_EQ(r.failure, ParseFailure::LengthPastEnd);
    EXPECT_EQ(ADIF::ParseLogRecordText("<CALL:2>x" + lone).fields.front().value, "x" + lone);
}

TEST(TaggedRecord, TokenTableFollowsTheLastParse) {
    // The token table outlives a test, so anything parsed earlier is cleared before the counts are
    // checked.
    DDECommon::ResetForTests();
    DDECommon::ParseRecord(DDECommon::EncodeField("a", "1") + DDECommon::EncodeField("b", "2"));
    EXPECT_EQ(DDECommon::GetState().TokenCount, 2);
    // Tokens are numbered from 1. Numbers outside the table, here 0 and 3, give an empty field
    // instead of failing.
    EXPECT_EQ(DDECommon::GetToken(2), (TaggedField{"b", "2"}));
    EXPECT_EQ(DDECommon::GetToken(3), TaggedField{});
    EXPECT_EQ(DDECommon::GetToken(0), TaggedField{});
    // This parse fails at its second field. Slot 1 holds the field read before the failure, and
    // slot 2 must be empty rather than still hold b=2 from the parse before.
    DDECommon::ParseRecord("<a:1>b<c:5>de");
    EXPECT_EQ(DDECommon::GetToken(1), (TaggedField{"a", "b"}));
    EXPECT_EQ(DDECommon::GetToken(2), TaggedField{});
    DDECommon::ParseRecord("");
    EXPECT_EQ(DDECommon::GetToken(1), TaggedField{});
}

TEST(TaggedRecord, NicknamesAndEnvelope) {
    // Indexes run from 0 to 6; one step outside at either end gives an empty name.
    const std::pair<int, const char*> cases[] = {{0, "GV"}, {1, "CRV"}, {2, "TS"}, {3, "TVL"},
                                                 {4, "BR"}, {5, "WD"},  {6, "FD"}, {7, ""}, {-1, ""}};
    for (auto [index, name] : cases) EXPECT_EQ(DDECommon::ServerNickName(index), name) << index;
    // The index is padded to three digits, and the word and argument follow with no separator.
    // ParseCommand relies on this fixed width to find where the word starts.
    EXPECT_EQ(DDECommon::BuildCommand(3, "start"), "003start");
    EXPECT_EQ(DDECommon::BuildCommand(0, "split", "14025"), "000split14025");
}

TEST(LogRecord, ParseTable) {
    using ADIF::LogParseResult;
    struct Case {
        const char* record;
        LogParseResult result;
        const char* call;  // value of the first CALL field, nullptr for none
    };
    // A bad length leaves no CALL field here, where the tagged-record parser keeps one with an
    // empty value. In "<CALL:10>ABCD<EOR>" only 9 characters follow the tag, so the value runs
    // past the end. In "<CALL:2>😀<EOR>" the value takes the "<" of the end mark, and the "EOR>"
    // left over is no tag, hence NoEOR.
    const Case cases[] = {
        {"<CALL:4>ABCD<EOR>", LogParseResult::EndedWithEOR, "ABCD"},
        {"<call:4>ABCD<eor>", LogParseResult::EndedWithEOR, "ABCD"},
        {"<BAND:3>20M<CALL:4>ABCD<MODE:2>CW<EOR>", LogParseResult::EndedWithEOR, "ABCD"},
        {"<CALL:4>ABCD junk <EOR>", LogParseResult::EndedWithEOR, "ABCD"},
        {"<CALL:4>ABCD", LogParseResult::NoEOR, "ABCD"},
        {"<EOH><CALL:4>ABCD<EOR>", LogParseResult::EndedWithEOR, nullptr},
        {"<CALL:4:S>ABCD<EOR>", LogParseResult::BadLength, nullptr},
        {"<CALL:>ABCD<EOR>", LogParseResult::BadLength, nullptr},
        {"<CALL:40000>ABCD<EOR>", LogParseResult::BadLength, nullptr},
        {"<CALL:-1>ABCD<EOR>", LogParseResult::ParseFailed, nullptr},
        // A value the record ends inside is lost, not read shorter: once
        // "ABCD<EOR>", "JA1" and "x😀" were looked up as calls.
        {"<CALL:10>ABCD<EOR>", LogParseResult::ParseFailed, nullptr},
        {"<CALL:6>JA1", LogParseResult::ParseFailed, nullptr},
        {"<CALL:4>ABCD<NAME:9>Ken", LogParseResult::ParseFailed, "ABCD"},
        {"<CALL:4>ABCD<NAME:9", LogParseResult::NoEOR, "ABCD"},
        {"<CALL:4>ABCD<CALL:4>WXYZ<EOR>", LogParseResult::EndedWithEOR, "ABCD"},
        {"", LogParseResult::NoEOR, nullptr},
        {"<CALL:4>JA1😀<EOR>", LogParseResult::EndedWithEOR, "JA1😀"},  // a character outside the basic plane is one
        {"<CALL:2>😀<EOR>", LogParseResult::NoEOR, "😀<"},
        {"<CALL:3>x😀", LogParseResult::ParseFailed, nullptr},
    };
    for (const Case& c : cases) {
        const ADIF::ParsedLogRecord r = ADIF::ParseLogRecordText(QString::fromUtf8(c.record));
        EXPECT_EQ(r.result, c.result) << c.record;
        const ADIF::LogField* call = nullptr;
        for (const ADIF::LogField& f : r.fields)
            if (f.name.compare("CALL", Qt::CaseInsensitive) == 0) {
                call = &f;
                // The first CALL wins. Without the break the row with two of them would yield
                // "WXYZ" instead of "ABCD".
                break;
            }
        if (c.call) {
            // Stops the test before the pointer is followed on the next line.
            ASSERT_NE(call, nullptr) << c.record;
            EXPECT_EQ(call->value.toStdString(), c.call) << c.record;
        } else {
            EXPECT_EQ(call, nullptr) << c.record;
        }
    }
    EXPECT_EQ(ADIF::LogParseFailureLine(LogParseResult::NoEOR, "<CALL:4>ABCD"), "no <EOR> in log record: <CALL:4>ABCD");
}

TEST(LogRecord, HundredAndFirstFieldFailsButKeepsTheFirstHundred) {
    QString record = "<CALL:4>ABCD";
    // With CALL in front this makes 101 fields. The record is properly ended, yet the result is
    // ParseFailed, because the limit is met before the end mark is reached.
    for (int i = 0; i < 100; ++i) record += "<X:1>y";
    record += "<EOR>";
    const ADIF::ParsedLogRecord r = ADIF::ParseLogRecordText(record);
    EXPECT_EQ(r.result, ADIF::LogParseResult::ParseFailed);
    EXPECT_EQ(r.fields.size(), 100u);
    EXPECT_EQ(r.fields.front().value, "ABCD");
}

TEST(CommandEnvelope, ParseTable) {
    using DDEServerCommands::Word;
    struct Case {
        const char* command;
        // Two separate stages: indexOk says that the leading characters read as a number, matched
        // that a known word follows them. "003hello" passes the first and fails the second.
        bool indexOk, matched;
        Word word;
        const char* argument;
    };
    // The index is the first three characters, so "3shutdown" fails on "3sh", while "-01" is a
    // valid number. The word is matched as a prefix in either case and the rest is the argument,
    // untrimmed: "003testing" is Test with "ing", and " ABCD" keeps its space.
    const Case cases[] = {
        {"003test", true, true, Word::Test, ""},
        {"003TEST", true, true, Word::Test, ""},
        {"003testing", true, true, Word::Test, "ing"},
        {"abcshutdown", false, false, Word::Test, ""},
        {"3shutdown", false, false, Word::Test, ""},
        {"", false, false, Word::Test, ""},
        {"003", true, false, Word::Test, ""},
        {"003hello", true, false, Word::Test, ""},
        {"003lookupABCD", true, true, Word::Lookup, "ABCD"},
        {"003lookup ABCD", true, true, Word::Lookup, " ABCD"},
        {"003LOG<CALL:4>ABCD<EOR>", true, true, Word::Log, "<CALL:4>ABCD<EOR>"},
        {"001plotfullcall<a:1>x", true, true, Word::PlotFullCall, "<a:1>x"},
        {"003plotcallK1ABC", true, true, Word::PlotCall, "K1ABC"},
        {"003updateoverideentity<s:1>2", true, true, Word::UpdateOverideEntity, "<s:1>2"},
        {"-01test", true, true, Word::Test, ""},
        {"12", true, false, Word::Test, ""},
    };
    for (const Case& c : cases) {
        const DDEServerCommands::ParsedCommand p = DDEServerCommands::ParseCommand(QString::fromUtf8(c.command));
        EXPECT_EQ(p.indexOk, c.indexOk) << c.command;
        EXPECT_EQ(p.matched, c.matched) << c.command;
        // Rows without a match carry Word::Test only to fill the column, so the word and argument
        // are compared just for matched rows.
        if (c.matched) {
            EXPECT_EQ(p.word, c.word) << c.command;
            EXPECT_EQ(p.argument, c.argument) << c.command;
        }
    }
}

TEST(CommandEnvelope, EveryWordIsReachable) {
    // Guards the word list as it grows: if a shorter word that begins a longer one were matched
    // first, the longer one would come back as the wrong word and fail here.
    for (int i = 0; i < DDEServerCommands::kWordCount; ++i) {
        const auto w = DDEServerCommands::Word(i);
        const DDEServerCommands::ParsedCommand p = DDEServerCommands::ParseCommand("003" + DDEServerCommands::WordText(w));
        EXPECT_TRUE(p.matched && p.word == w) << DDEServerCommands::WordText(w).toStdString();
    }
}

TEST(CommandEnvelope, LeadingNumberAndRounding) {
    using namespace DDEServerCommands;
    // Leading space is skipped and reading stops at the first character that cannot belong to the
    // number, so " -7.5x" is -7.5. Text with no number at all gives 0, not NaN.
    const std::pair<const char*, double> numbers[] = {{"45", 45}, {"12abc", 12}, {"abc", 0}, {" -7.5x", -7.5}, {"", 0}};
    for (auto [text, want] : numbers) EXPECT_DOUBLE_EQ(LeadingNumber(QString::fromUtf8(text)), want) << text;
    // An exponent makes no number of any range (1e9 once read as 1); an "e"
    // with no digits after it is text after the number.
    for (const char* text : {"1e9", "1E300", "2e-3", "5e+1"}) EXPECT_TRUE(std::isnan(LeadingNumber(QString::fromUtf8(text)))) << text;
    EXPECT_DOUBLE_EQ(LeadingNumber(u"1east"), 1);
    // Halves go to the even neighbour: 2.5 becomes 2 but 3.5 becomes 4. std::round would give 3
    // and -3 for 2.5 and -2.5.
    const std::pair<double, long> rounding[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {0.4, 0}};
    for (auto [v, want] : rounding) EXPECT_EQ(RoundHalfEven(v), want) << v;
}
