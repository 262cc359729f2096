#pragma once
// The signals that end a program unasked (SIGTERM, SIGINT, SIGHUP when its
// terminal or connection goes, SIGQUIT, and every other whose default is to
// end the process but a fault's: SIGUSR1, SIGPWR, the real-time signals...)
// turned into a call on the event loop, so the program ends through its
// normal close path instead of dying mid-write. SIGPIPE is ignored.
#include <QString>
#include <functional>
#include <vector>

namespace Platform::Signals {
// Installs the handlers; onSignal runs on the Qt thread, once per signal,
// with the signal's number.
void OnTerminate(std::function<void(int signal)> onSignal);
// The signals OnTerminate catches.
std::vector<int> EndingSignals();
// "SIGHUP (hang-up)", for the error log.
QString Name(int signal);
}
