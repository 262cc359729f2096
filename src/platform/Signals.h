#pragma once
// The signals that end a program unasked (SIGTERM, SIGINT, SIGHUP when its
// terminal or connection goes, SIGQUIT) turned into a call on the event
// loop, so the program ends through its normal close path instead of dying
// mid-write.
#include <QString>
#include <functional>

namespace Platform::Signals {
// Installs the handlers; onSignal runs on the Qt thread, once per signal,
// with the signal's number.
void OnTerminate(std::function<void(int signal)> onSignal);
// "SIGHUP (hang-up)", for the error log.
QString Name(int signal);
}
