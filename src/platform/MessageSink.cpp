/*
 * Shows modal message boxes, or answers them without showing when nobody can or should reply. Show
 * passes the text to the recorder, then tries the ending state, then the unattended one, and only
 * then builds a Qt box. EndAsked sets the ending flag that Show reads and closes the modal windows
 * already open; a box closed that way returns through Show with UnansweredAnswer. The log hook,
 * recorder and flag share one State, and the log hook serves Log as well.
 */
#include "platform/MessageSink.h"

#include "platform/AbruptExit.h"
#include "platform/LoadTime.h"
#include "platform/ProgramFolder.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>

namespace Platform::MessageSink {
namespace {
struct State {
    Hooks hooks;
    std::function<void(const QString&, const QString&)> recorder;
    bool ending = false;  // EndAsked
};
State& state() {
    // Made at load time so that the log seam inside Hooks exists, and is registered, before main()
    // runs.
    return Platform::MadeAtLoad<State>::Get();
}

QMessageBox::StandardButton toQt(Answer a) {
    switch (a) {
        case Answer::Ok: return QMessageBox::Ok;
        case Answer::Cancel: return QMessageBox::Cancel;
        case Answer::Yes: return QMessageBox::Yes;
        case Answer::No: return QMessageBox::No;
        case Answer::Retry: return QMessageBox::Retry;
    }
    return QMessageBox::Ok;
}

QString answerName(Answer a) {
    switch (a) {
        case Answer::Ok: return QStringLiteral("OK");
        case Answer::Cancel: return QStringLiteral("Cancel");
        case Answer::Yes: return QStringLiteral("Yes");
        case Answer::No: return QStringLiteral("No");
        case Answer::Retry: return QStringLiteral("Retry");
    }
    return {};
}

Answer fromQt(int b, Answer fallback) {
    switch (b) {
        case QMessageBox::Ok: return Answer::Ok;
        case QMessageBox::Cancel: return Answer::Cancel;
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        case QMessageBox::Retry: return Answer::Retry;
        default: return fallback;
    }
}
}  // namespace

Answer Show(const QString& text, const QString& title, Buttons buttons, Icon icon, Answer defaultAnswer) {
    // Runs ahead of both early returns, so tests also see the boxes that are never put on screen.
    if (state().recorder) state().recorder(text, title);
    // Tested before the unattended case, so an ending program never takes the default: a YesNo box
    // whose default is Yes answers No here.
    if (state().ending) {
        const Answer a = UnansweredAnswer(buttons);
        // One arg() call with three texts fills the places in a single pass, so a "%2" inside the
        // title is left as it is.
        state().hooks.log(QStringLiteral("message box \"%1\": %2 (the program is ending: %3)").arg(title, text, answerName(a)));
        return a;
    }
    // QMessageBox is a widget and needs a QApplication; with a plain QCoreApplication, or none,
    // the text is only logged.
    if (Unattended() || AbruptExit::Running() || !qobject_cast<QApplication*>(QCoreApplication::instance())) {
        state().hooks.log(QStringLiteral("message box \"%1\": %2").arg(title, text));
        return defaultAnswer;
    }
    QMessageBox::StandardButtons qtButtons;
    switch (buttons) {
        case Buttons::Ok: qtButtons = QMessageBox::Ok; break;
        case Buttons::OkCancel: qtButtons = QMessageBox::Ok | QMessageBox::Cancel; break;
        case Buttons::YesNo: qtButtons = QMessageBox::Yes | QMessageBox::No; break;
        case Buttons::YesNoCancel: qtButtons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
        case Buttons::RetryCancel: qtButtons = QMessageBox::Retry | QMessageBox::Cancel; break;
    }
    QMessageBox::Icon qtIcon = QMessageBox::NoIcon;
    switch (icon) {
        case Icon::None: break;
        case Icon::Information: qtIcon = QMessageBox::Information; break;
        case Icon::Warning: qtIcon = QMessageBox::Warning; break;
        case Icon::Critical: qtIcon = QMessageBox::Critical; break;
        case Icon::Question: qtIcon = QMessageBox::Question; break;
    }
    QMessageBox box(qtIcon, title, text, qtButtons);
    // Without this Qt guesses the format, and a text that looks like HTML would be rendered
    // instead of shown as written.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(toQt(defaultAnswer));
    box.exec();
    // No button clicked: the box was closed under the operator (an end
    // asked for, the event loop told to end), which answers nothing.
    if (!box.clickedButton()) return UnansweredAnswer(buttons);
    return fromQt(box.standardButton(box.clickedButton()), UnansweredAnswer(buttons));
}

Answer UnansweredAnswer(Buttons buttons) {
    switch (buttons) {
        case Buttons::Ok: return Answer::Ok;
        // There is no Cancel button to stand for a refusal, so No takes its place.
        case Buttons::YesNo: return Answer::No;
        case Buttons::OkCancel:
        case Buttons::YesNoCancel:
        case Buttons::RetryCancel: return Answer::Cancel;
    }
    return Answer::Cancel;
}

bool EndAsked() {
    // Set before anything is closed, so a box asked for while the open ones unwind is answered at
    // once instead of opening anew.
    state().ending = true;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    bool closed = false;
    // Innermost first: hiding a modal window hands the modality to the one
    // below it. A window that will not close stops the walk.
    while (QWidget* w = QApplication::activeModalWidget()) {
        // reject() leaves a message box with no clicked button, which is how Show tells this from
        // an operator's answer. Other windows get close(), which they may refuse.
        if (auto* dialog = qobject_cast<QDialog*>(w)) dialog->reject();
        else w->close();
        // Still the active one, so it refused; going on would loop on it forever. The result still
        // tells whether windows above it were closed.
        if (QApplication::activeModalWidget() == w) break;
        closed = true;
    }
    return closed;
}

void ResetEndForTests() { state().ending = false; }

bool QuotedWhole(const QString& text) { return text.size() <= kQuotedLength; }

QString Quoted(const QString& text) {
    // A text of 60 characters stays whole; one of 61 keeps its first 60 and gains the ellipsis, 63
    // in all with the quotes.
    const QString shown = QuotedWhole(text) ? text : text.left(kQuotedLength) + QChar(0x2026);
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

Hooks& GetHooks() { return state().hooks; }
void Log(const QString& line) {
    state().hooks.log(line);
}
void SetRecorderForTests(std::function<void(const QString&, const QString&)> recorder) {
    state().recorder = std::move(recorder);
}

}  // namespace Platform::MessageSink
