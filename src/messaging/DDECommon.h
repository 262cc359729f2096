#pragma once
// The suite's message format and program table: the command envelope, the
// tagged field record (writer, reader and the table of the last parse), the
// program numbers with their nicknames, and two window routines of the
// command server. Every routine reports its own failures and returns.
#include "core/RecordCodec.h"

#include <QString>
#include <array>
#include <cstdint>

class QWidget;

namespace DDECommon {

// The suite's program numbers: the first three characters of a command.
enum ProgramIndex : int {
    kGalvin = 0,
    kCorvath = 1,
    kTessaly = 2,
    kTarvel = 3,
    kBrindle = 4,
    kWendrel = 5,
    kFaldric = 6,
};
constexpr int kProgramCount = 7;

// "003" for 3: the envelope's first three characters.
QString FormatIndex(int index);
// Envelope + word + argument ("003start").
QString BuildCommand(int index, const QString& word, const QString& argument = QString());

// The table of the last parse, shared by every reader.
struct State {
    std::array<TaggedField, kMaxTokens> Tokens;  // entries 1..100 at 0..99
    int TokenCount = 0;
    int WholeCount = 0;  // the leading entries whose values were read whole
};
State& GetState();
void ResetForTests();

// A peer's command or record refused for what it holds, which is no fault of
// this program: one line saying what was refused and why, "<location>:
// refused <input>: <why>" (input and why made printable; why is kind when
// empty). Lines of one location and kind, which holds none of the peer's
// text, are counted rather than written again while a peer repeats them.
void LogRefusal(const QString& location, const QString& kind, const QString& input, const QString& why = QString());

// False when the parse failed: the fields before the failing one stay readable.
bool ParseRecord(const QString& text);
TaggedField GetToken(int position);
QString ServerNickName(int index);

void Activate(QWidget* window);
void Iconify();

}  // namespace DDECommon
