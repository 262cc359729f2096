#pragma once
// Message boxes. In normal runs a modal box; in unattended runs (tests,
// TARVEL_UNATTENDED=1) the text goes to the log hook and the default button
// is the answer, so nothing ever waits for a person who is not there.
#include "platform/Seam.h"

#include <QString>
#include <functional>

namespace Platform::MessageSink {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class Icon { None, Information, Warning, Critical, Question };
enum class Answer { Ok, Cancel, Yes, No, Retry };

Answer Show(const QString& text, const QString& title, Buttons buttons = Buttons::Ok, Icon icon = Icon::None,
            Answer defaultAnswer = Answer::Ok);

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
