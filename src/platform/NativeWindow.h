#pragma once
// Another client destroying one of the program's windows (an X client's
// XDestroyWindow, "xdotool windowclose"): the window system sends no close
// request, and Qt sees only a window that is no longer exposed.
#include <functional>

class QWidget;

namespace Platform {

// Runs gone once, on the event loop, when the window system reports the
// native window that `window` has at that moment destroyed. Only X11 reports
// it; on other platforms gone never runs.
void OnNativeWindowDestroyed(QWidget* window, std::function<void()> gone);

}  // namespace Platform
