/*
 * Runs the wiring steps in sequence, empty-seam report first, so a seam called too early is
 * already reported.
 */
#include "app/wiring/Wiring.h"

namespace Wiring {

void WireAll(TarvelMain& window) {
    WireEmptySeamReport();
    WireMessageSink();
    WireProgram(window);
    WireMainWindow(window);
    WireWorldMap();
    WireMessaging();
    WireQth();
    WirePlotting();
    WireRotator();
    WireReferenceEditor();
    WireProgress();
    WireOuterMap();
}

}  // namespace Wiring
