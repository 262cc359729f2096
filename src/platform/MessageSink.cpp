#include "platform/MessageSink.h"

#include "platform/AbruptExit.h"
#include "platform/LoadTime.h"
#include "platform/ProgramFolder.h"

#include <QApplication>
#include <QMessageBox>

namespace Platform::MessageSink {
namespace {
struct State {
    Hooks hooks;
    std::function<void(const QString&, const QString&)> recorder;
};
State& state() {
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
    if (state().recorder) state().recorder(text, title);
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
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(toQt(defaultAnswer));
    return fromQt(box.exec(), defaultAnswer);
}

Hooks& GetHooks() { return state().hooks; }
void Log(const QString& line) {
    state().hooks.log(line);
}
void SetRecorderForTests(std::function<void(const QString&, const QString&)> recorder) {
    state().recorder = std::move(recorder);
}

}  // namespace Platform::MessageSink
