#pragma once
// Message boxes. In normal runs a modal box; in unattended runs (tests,
// TARVEL_UNATTENDED=1) the text goes to the log hook and the default button
// is the answer, so nothing ever waits for a person who is not there. A box
// closed by anything but one of its buttons (the program ending under it)
// answers as Cancel or No, never by its default.
#include "platform/Seam.h"

#include <QString>
#include <functional>

namespace Platform::MessageSink {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class Icon { None, Information, Warning, Critical, Question };
enum class Answer { Ok, Cancel, Yes, No, Retry };

Answer Show(const QString& text, const QString& title, Buttons buttons = Buttons::Ok, Icon icon = Icon::None,
            Answer defaultAnswer = Answer::Ok);

// An end was asked for (a signal): every modal box and dialog open now is
// closed as its Cancel would close it (No where there is none), and every
// box asked from then on gets that answer at once, logged, so no end waits
// for an operator or takes an answer nobody gave. True when something was
// closed: its caller has yet to return to the event loop.
bool EndAsked();
// The answer of a box that nobody answered: Cancel, else No, else OK.
Answer UnansweredAnswer(Buttons buttons);
// Forgets an end asked for, for tests.
void ResetEndForTests();

// A text the operator gave, as a message quotes it: in double quotes, cut
// after kQuotedLength characters with an ellipsis, so a box never grows
// past the screen. QuotedWhole(text) tells whether it is quoted whole.
inline constexpr qsizetype kQuotedLength = 60;
QString Quoted(const QString& text);
bool QuotedWhole(const QString& text);

struct Hooks {
    // Where unattended boxes, Log lines and the bus's lines (Bus::Log) are
    // written (the wiring sends them to the error log). Until it is filled,
    // and in tools without that log, the empty-seam handler gets each line
    // (by default a warning on stderr).
    Platform::Seam<void(const QString& line)> log{"MessageSink.log"};
};
Hooks& GetHooks();
// One line to the same log, for platform layers with nothing to show.
void Log(const QString& line);
// Every box shown, for tests; an empty function stops recording.
void SetRecorderForTests(std::function<void(const QString& text, const QString& title)> recorder);

}  // namespace Platform::MessageSink
