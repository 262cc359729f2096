#pragma once
// A library may end the process with exit() from inside the event loop: Qt's
// X11 plugin does when its connection to the display breaks (the X server
// ended, or another client killed ours as xkill does). Nothing returns to the
// program then, and no close or signal comes first.
#include <QString>
#include <functional>

namespace Platform::AbruptExit {

// While it lives, an exit() called on the thread that made it runs `ending`
// first: a thread's own objects are destroyed before any static one and
// before the atexit functions, so everything the program has is still
// there. `ending` runs on a stack that never unwinds, with the display gone:
// no event may be processed (the display's reader would call exit() again
// and cut it short) and no window shown.
class Guard {
public:
    explicit Guard(std::function<void()> ending);
    ~Guard();  // a return from main() is no abrupt exit
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
};

// True while `ending` runs: what would show a window or wait on the event
// loop (a message box, a wait for a peer's answer) does without.
bool Running();

// Why the process ends, for the error log.
QString Reason();

}  // namespace Platform::AbruptExit
