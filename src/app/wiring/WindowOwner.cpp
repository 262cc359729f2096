/*
 * Takes the program's windows down by slot name in a fixed order, then sweeps the remaining slots.
 */
#include "app/wiring/WindowOwner.h"

#include "platform/WindowSlot.h"

#include <algorithm>

namespace Wiring {

QStringList WindowOwner::TeardownOrder() {
    return {QStringLiteral("GetQTH"),        QStringLiteral("DDEClient"), QStringLiteral("DDEServer"),
            QStringLiteral("RotorComm"),     QStringLiteral("DXCCMap"),   QStringLiteral("DXEarth"),
            QStringLiteral("SunriseSunset"), QStringLiteral("PlotForm"),  QStringLiteral("TarvelConfig")};
}

void WindowOwner::UnloadAll() {
    // A name that has no slot is passed over, so the list may name a window that never registered
    // one.
    for (const QString& name : TeardownOrder())
        if (Platform::WindowSlotBase* slot = Platform::WindowSlots::Find(name)) slot->Unload();
    // Asked for only after the named windows have gone; the sweep then runs from the last slot to
    // the first.
    std::vector<Platform::WindowSlotBase*> rest = Platform::WindowSlots::All();
    std::reverse(rest.begin(), rest.end());
    for (Platform::WindowSlotBase* slot : rest) slot->Unload();
}

}  // namespace Wiring
