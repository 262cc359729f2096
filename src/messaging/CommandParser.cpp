/*
 * Splits a command's text into an index, a word and an argument, and judges from field counts
 * whether a record can serve its word. ParseCommand walks kWords from the top and takes the first
 * word that starts the remaining text; the build-time checks on the table keep its rows in step
 * with Word and stop an earlier word from hiding a later one. CheckRecord compares the caller's
 * counts with FieldsOf and parses nothing itself. The number helpers keep no state.
 */
#include "messaging/CommandParser.h"

#include "core/RecordCodec.h"
#include "platform/HandleTable.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace DDEServerCommands {
namespace {

// One row per word, in the order of Word.
constexpr std::array<std::pair<Word, const char16_t*>, kWordCount> kWords{{
    {Word::Test, u"test"},
    {Word::Shutdown, u"shutdown"},
    {Word::Iconify, u"iconify"},
    {Word::Activate, u"activate"},
    {Word::ResetWindows, u"resetwindows"},
    {Word::Log, u"log"},
    {Word::Lookup, u"lookup"},
    {Word::PrefixLookup, u"prefixlookup"},
    {Word::SpotLookup, u"spotlookup"},
    {Word::GetPrefix, u"getprefix"},
    {Word::ClearSpots, u"clearspots"},
    {Word::PlotPrefix, u"plotprefix"},
    {Word::PlotFullPrefix, u"plotfullprefix"},
    {Word::PlotFullCall, u"plotfullcall"},
    {Word::PlotCall, u"plotcall"},
    {Word::PlotGrid, u"plotgrid"},
    {Word::PlotLoggedQSO, u"plotloggedqso"},
    {Word::ClearLoggedQSOs, u"clearloggedqsos"},
    {Word::DisplayLoggedQSOs, u"displayloggedqsos"},
    {Word::CompleteLoggedQSOs, u"completeloggedqsos"},
    {Word::SelectPosition, u"selectposition"},
    {Word::ShowGrid, u"showgrid"},
    {Word::UpdateWithGrid, u"updatewithgrid"},
    {Word::NewLog, u"newlog"},
    {Word::UpdateProgress, u"updateprogress"},
    {Word::UpdateStatus, u"updatestatus"},
    {Word::UpdateLogFilter, u"updatelogfilter"},
    {Word::BeaconLookup, u"beaconlookup"},
    {Word::SelectBearing, u"selectbearing"},
    {Word::RotateSP, u"rotatesp"},
    {Word::RotateLP, u"rotatelp"},
    {Word::UpdateOverideCall, u"updateoveridecall"},
    {Word::UpdateOverideEntity, u"updateoverideentity"},
    {Word::NewAwards, u"newawards"},
}};
static_assert(Platform::InHandleOrder(kWords), "one row per word, in the order of DDEServerCommands::Word");

// A word left without its text, or one that would hide a later word behind
// it in the first-match walk, stops the build.
constexpr bool startsWith(const char16_t* text, const char16_t* head) {
    // A text shorter than head is caught at its terminator, which differs from the next character
    // of head, so the walk does not run past its end.
    for (; *head; ++text, ++head)
        if (*text != *head) return false;
    return true;
}
// Only later rows are compared with row i, because the first match wins. "log" may stand before
// "lookup" since they differ at the third letter; a word listed twice fails.
constexpr bool wordsAreWellFormed() {
    for (size_t i = 0; i < kWords.size(); ++i) {
        if (*kWords[i].second == u'\0') return false;
        for (size_t j = i + 1; j < kWords.size(); ++j)
            if (startsWith(kWords[j].second, kWords[i].second)) return false;
    }
    return true;
}
static_assert(wordsAreWellFormed(), "every command word needs a text, and no word may start a later one");

}  // namespace

RecordFields FieldsOf(Word w) {
    switch (w) {
    case Word::PrefixLookup: return {3, 2};     // no third field: an explicit request
    case Word::PlotFullPrefix: return {4, 4};
    case Word::PlotFullCall: return {11, 5};    // a spot: prefix, band, mode, origin, callsign
    case Word::PlotLoggedQSO: return {7, 7};
    case Word::SelectPosition: return {2, 2};
    case Word::UpdateStatus: return {2, 2};
    case Word::BeaconLookup: return {10, 10};   // shown as sent: a missing zone would show as none
    case Word::UpdateOverideCall: return {2, 2};
    case Word::UpdateOverideEntity: return {2, 2};
    default: return {};
    }
}

// Unreadable fields are tested before missing ones. For PlotFullCall (11 read, 5 required), a
// whole record of 4 fields is refused for field 5, and one cut off after 6 is refused for field 7,
// although that field could have been left out.
RecordRefusal CheckRecord(Word w, bool parsedWhole, int fieldCount, int wholeFields) {
    const RecordFields f = FieldsOf(w);
    const auto refused = [](const char* kind, const char* why, int field) {
        return RecordRefusal{QString::fromLatin1(kind), QString::fromLatin1(why).arg(field)};
    };
    if (!parsedWhole && fieldCount < f.read)
        return refused("a field of the record cannot be read", "field %1 of the record cannot be read", fieldCount + 1);
    // The smaller count limits the test to fields that exist and that the command reads; a bad
    // length further on does not matter.
    if (wholeFields < std::min(fieldCount, f.read))
        return refused("a field of the record cannot be read", "field %1 of the record cannot be read: its length is no number",
                       wholeFields + 1);
    if (fieldCount < f.required)
        return refused("a field of the record is missing", "field %1 of the record is missing", fieldCount + 1);
    return {};
}

QString WordText(Word w) { return QString::fromUtf16(kWords[size_t(w)].second); }

// The result can be partly filled: with a good index and an unknown word, indexOk is true and
// matched stays false.
ParsedCommand ParseCommand(QStringView command) {
    ParsedCommand p;
    int index = 0;
    if (!DDECommon::ParseInt16(command.left(3), index)) return p;
    p.indexOk = true;
    p.programIndex = index;
    // With three characters or fewer the rest is empty and matches nothing, as no word in the
    // table is empty.
    const QStringView rest = command.size() > 3 ? command.mid(3) : QStringView();
    for (int i = 0; i < kWordCount; ++i) {
        const QStringView word(kWords[size_t(i)].second);
        if (rest.size() < word.size()) continue;
        if (rest.left(word.size()).compare(word, Qt::CaseInsensitive) != 0) continue;
        p.matched = true;
        p.word = Word(i);
        // "003LOOKUPabc" leaves "abc". The argument is a copy, so it outlives the caller's text.
        p.argument = rest.mid(word.size()).toString();
        break;
    }
    return p;
}

double LeadingNumber(QStringView text) {
    // As a Val() reads: blanks skipped, optional sign, digits with one point.
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    QString digits;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) digits += text[i++];
    bool point = false, any = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        // isDigit also accepts digits of other scripts; the second test keeps to ASCII.
        if (c.isDigit() && c.unicode() < 128) {
            digits += c;
            any = true;
        } else if (c == u'.' && !point) {
            digits += c;
            point = true;
        } else {
            break;
        }
    }
    if (!any) return 0;
    // "1e9" is no number of this form, not 1.
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        // A digit must follow the e, after an optional sign: "1e+9" becomes NaN, while "12east"
        // stays 12.
        qsizetype j = i + 1;
        if (j < text.size() && (text[j] == u'+' || text[j] == u'-')) ++j;
        if (j < text.size() && text[j].isDigit()) return std::numeric_limits<double>::quiet_NaN();
    }
    bool ok = false;
    const double v = digits.toDouble(&ok);
    return ok || std::isinf(v) ? v : 0;  // an underflow reads as 0
}

// The isfinite test turns the NaN and infinities of LeadingNumber into outOfRange. The limit of
// 2e9 keeps the cast valid where long has 32 bits.
long RoundHalfEven(double value, long outOfRange) {
    if (!std::isfinite(value) || std::fabs(value) > 2e9) return outOfRange;
    return long(std::nearbyint(value));  // default rounding mode: half to even
}

}  // namespace DDEServerCommands
