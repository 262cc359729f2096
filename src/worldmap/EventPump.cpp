#include "worldmap/EventPump.h"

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
    QCoreApplication::processEvents();
    sinceLast.start();
    return true;
}

}  // namespace TarvelModule
