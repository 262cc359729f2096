#pragma once
// The command envelope of the "DDEServer" topic: three characters that read
// as a number (the addressee, not checked further), a command word matched
// without case as a prefix of what follows, and the argument after the word,
// taken as it stands. Pure text work; the actions live in DDEServer.
#include <QString>
#include <QStringView>
#include <array>

namespace DDEServerCommands {

// The words in the order they are tried; none is a prefix of another.
// Count is no word: it counts them.
enum class Word {
    Test, Shutdown, Iconify, Activate, ResetWindows, Log, Lookup, PrefixLookup, SpotLookup, GetPrefix,
    ClearSpots, PlotPrefix, PlotFullPrefix, PlotFullCall, PlotCall, PlotGrid, PlotLoggedQSO, ClearLoggedQSOs,
    DisplayLoggedQSOs, CompleteLoggedQSOs, SelectPosition, ShowGrid, UpdateWithGrid, NewLog, UpdateProgress,
    UpdateStatus, UpdateLogFilter, BeaconLookup, SelectBearing, RotateSP, RotateLP, UpdateOverideCall,
    UpdateOverideEntity, NewAwards, Count
};
constexpr int kWordCount = int(Word::Count);
// The word's text, lower case ("plotfullcall").
QString WordText(Word w);

struct ParsedCommand {
    bool indexOk = false;   // the first three characters read as a number
    int programIndex = 0;
    bool matched = false;   // a word matched
    Word word = Word::Test;
    QString argument;       // everything after the word
};
ParsedCommand ParseCommand(QStringView command);

// The fields of a command's record: how many the command reads, and how
// many of them, from the first, a peer must send; a field after those may be
// left out and reads as "". {0, 0} for a word whose argument is no record.
struct RecordFields {
    int read = 0;
    int required = 0;
};
RecordFields FieldsOf(Word w);

// Why a parsed record cannot serve its command; kind is empty when it can.
// Refused: a field the command reads that the record lost (the record cut
// inside a tag or a value before it, or a length that is no number, which
// keeps the field but not its value), and a required field the record ends
// before. kind holds none of the peer's text; why names the field.
struct RecordRefusal {
    QString kind;
    QString why;
};
RecordRefusal CheckRecord(Word w, bool parsedWhole, int fieldCount, int wholeFields);

// The number at the start of a text, 0 when there is none ("12abc" gives
// 12, "-7.5x" gives -7.5); one with too many digits for a double is an
// infinity of its sign, beyond every range, not 0, and one with an exponent
// ("1e9") is NaN, no number of any range, not 1.
double LeadingNumber(QStringView text);
// A value rounded half to even ("2.5" gives 2); outOfRange beyond +-2e9.
long RoundHalfEven(double value, long outOfRange = 0);

}  // namespace DDEServerCommands
