#include "messaging/MessagingSeams.h"

namespace Messaging {

Seams& GetSeams() {
    static Seams s;
    return s;
}
namespace {
// Made at load time, so its seams are registered before the wiring runs.
[[maybe_unused]] Seams& registered = GetSeams();
}  // namespace

void ResetSeams() { GetSeams() = Seams{}; }

}  // namespace Messaging
