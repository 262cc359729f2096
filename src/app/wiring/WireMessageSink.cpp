#include "app/wiring/Wiring.h"

#include "core/Common.h"
#include "platform/MessageSink.h"

namespace Wiring {

void WireMessageSink() {
    // Boxes nobody can answer (unattended runs) and the bus's refusals are
    // kept in the error log.
    Platform::MessageSink::GetHooks().log = [](const QString& text) { Common::ErrorLog(text); };
}

}  // namespace Wiring
