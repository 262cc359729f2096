#include "worldmap/EventPump.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace TarvelModule {

bool PumpEventsSometimes() {
    static QElapsedTimer sinceLast;
    if (sinceLast.isValid() && sinceLast.elapsed() < kPumpSliceMs) return false;
    QCoreApplication::processEvents();
    sinceLast.start();
    return true;
}

}  // namespace TarvelModule
