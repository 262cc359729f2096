#pragma once
// Message boxes. In normal runs a modal box; in unattended runs (tests,
// TARVEL_UNATTENDED=1) the text goes to the log hook and the default button
// is the answer, so nothing ever waits for a person who is not there.
#include <QString>
#include <functional>

namespace Platform::MessageSink {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class Icon { None, Information, Warning, Critical, Question };
enum class Answer { Ok, Cancel, Yes, No, Retry };

Answer Show(const QString& text, const QString& title, Buttons buttons = Buttons::Ok, Icon icon = Icon::None,
            Answer defaultAnswer = Answer::Ok);

// Where unattended boxes are written (core sets the error log here).
void SetLogHook(std::function<void(const QString&)> hook);
// One line to the same log, for platform layers with nothing to show (qWarning
// before the hook is set).
void Log(const QString& line);
// Every box shown, for tests; an empty function stops recording.
void SetRecorderForTests(std::function<void(const QString& text, const QString& title)> recorder);

}  // namespace Platform::MessageSink
