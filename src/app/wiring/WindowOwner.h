#pragma once
// The owner of the program's windows. Each window class keeps its window in
// a slot (platform/WindowSlot.h) and makes, finds and unloads it there; the
// windows still loaded when the program ends are unloaded and destroyed here,
// in one stated order, instead of by hand in each subsystem.
#include <QStringList>

namespace Wiring {

class WindowOwner {
public:
    WindowOwner() = default;
    WindowOwner(const WindowOwner&) = delete;
    WindowOwner& operator=(const WindowOwner&) = delete;

    // The windows, by slot name, in the order they go: the QTH prompt, which
    // nothing reads, then the order of the main window's shutdown: the bus
    // windows, the rotator port, the
    // country map, the world map, sunrise/sunset, the plot dialog, and the
    // configuration window last, which the others read while they go.
    static QStringList TeardownOrder();
    // Unloads and destroys every window still loaded: those named in that
    // order, then any other (none, while every window is named).
    void UnloadAll();
};

}  // namespace Wiring
