/*
 * Rations event pumping with one clock that all callers share.
 */
#include "worldmap/EventPump.h"
#include "platform/ShutdownHold.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace TarvelModule {

namespace {
int sliceMs = kPumpSliceMs;
}

void SetPumpSliceForTests(int ms) { sliceMs = ms; }

bool PumpEventsSometimes() {
    static QElapsedTimer sinceLast;
    if (sinceLast.isValid() && sinceLast.elapsed() < sliceMs) return false;
    Platform::PumpEvents();
    // Started after the pump, so time spent on events does not count toward the next slice.
    sinceLast.start();
    return true;
}

}  // namespace TarvelModule
