#pragma once
// SIGTERM and SIGINT turned into a call on the event loop, so the program
// ends through its normal close path instead of dying mid-write.
#include <functional>

namespace Platform::Signals {
// Installs the handlers; onSignal runs on the Qt thread, once per signal.
void OnTerminate(std::function<void()> onSignal);
}
