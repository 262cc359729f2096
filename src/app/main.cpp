// Tarvel: where is this station, and how do I reach it from here?
#include "app/Program.h"
#include "app/wiring/WindowOwner.h"
#include "app/wiring/Wiring.h"
#include "core/Common.h"
#include "platform/AbruptExit.h"
#include "platform/MessageSink.h"
#include "platform/ProgramFolder.h"
#include "mainwindow/TarvelMain.h"
#include "platform/Signals.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(Platform::AppName());
    QApplication::setOrganizationName(QStringLiteral("Ostrin"));
    // The main window ends the program itself; closing it must not end the
    // event loop before its shutdown sequence has run.
    QApplication::setQuitOnLastWindowClosed(false);

    Wiring::WindowOwner windows;
    TarvelMain window;
    // A signal that ends the program (a hang-up among them) takes the
    // operator's close path; the log says which one came.
    // The boxes and dialogs up are closed unanswered first; where nothing
    // holds the close, it runs once their callers are back in the event loop,
    // so nothing they do on the answer comes after the shutdown.
    Platform::Signals::OnTerminate([&window](int signal) {
        if (!window.ShutdownDone())
            Common::ErrorLog(QStringLiteral("Tarvel ends: ") + Platform::Signals::Name(signal));
        const bool boxesClosed = Platform::MessageSink::EndAsked();
        const auto close = [&window] {
            if (window.isVisible()) window.close();
            else window.Form_Unload(0);
        };
        if (boxesClosed && !window.ShutdownHeld()) QMetaObject::invokeMethod(&window, close, Qt::QueuedConnection);
        else close();
    });
    Wiring::WireAll(window);

    Program::Form_Load(window);
    int exitCode = window.ExitCode();
    if (!window.ProcessEnded()) {
        // The display's connection broken, Qt ends the process from inside
        // the event loop: the close path runs then, without the display.
        const Platform::AbruptExit::Guard abrupt([&window] { window.Form_Unload(1); });
        window.show();
        exitCode = app.exec();
    }
    // What the shutdown unloaded but kept goes now. A start that stopped
    // before any shutdown leaves its windows alone: unloading them would
    // save settings it never read.
    if (window.ShutdownDone()) windows.UnloadAll();
    return exitCode;
}
