#pragma once
// What the Rotator Control tab's handlers call in rotator control, which is
// built on top of this subsystem. Filled in the wiring home at start-up.
// setAntPath is the one antenna-path call of every layer: the main window's
// SP and LP buttons, the map's spot activation and the command server call
// it here too, this being the lowest of them.
#include "platform/Seam.h"

namespace RotorTab {

struct Seams {
    // True while rotator control sets this tab's controls by code; the
    // guarded handlers then do nothing.
    Platform::Seam<bool()> ignoreRotorControls{"RotorTab.ignoreRotorControls"};
    Platform::Seam<void()> openRotorPort{"RotorTab.openRotorPort"};
    Platform::Seam<void()> closeRotorPort{"RotorTab.closeRotorPort"};
    Platform::Seam<void(int heading, int path, bool show)> setAntPath{"RotorTab.setAntPath"};
    Platform::Seam<void(int model)> setRotorModel{"RotorTab.setRotorModel"};
    Platform::Seam<void(int port)> setRotorPort{"RotorTab.setRotorPort"};
    Platform::Seam<void(int index)> setRotorPortSpeed{"RotorTab.setRotorPortSpeed"};
    Platform::Seam<void(int index)> setRotorPortParity{"RotorTab.setRotorPortParity"};
    Platform::Seam<void(int index)> setRotorPortWordlen{"RotorTab.setRotorPortWordlen"};
    Platform::Seam<void(int index)> setRotorPortStopbits{"RotorTab.setRotorPortStopbits"};
    Platform::Seam<void()> updateRotorPortSettings{"RotorTab.updateRotorPortSettings"};
    Platform::Seam<void(int speed)> setRotorSpeed{"RotorTab.setRotorSpeed"};
    Platform::Seam<void()> setHygainRotorOptions{"RotorTab.setHygainRotorOptions"};
};

Seams& GetSeams();

}  // namespace RotorTab
