#include "app/wiring/Wiring.h"

namespace Wiring {

void WireAll(TarvelMain& window) {
    WireEmptySeamReport();
    WireProgram(window);
    WireMainWindow(window);
    WireWorldMap();
    WireMessaging();
    WireQth();
    WireProgress();
    WireOuterMap();
}

}  // namespace Wiring
