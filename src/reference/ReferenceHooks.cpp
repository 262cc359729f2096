#include "reference/ReferenceHooks.h"

namespace Reference {

Hooks& GetHooks() {
    static Hooks hooks;
    return hooks;
}
namespace {
// Made at load time, so its seams are registered before the wiring runs.
[[maybe_unused]] Hooks& registered = GetHooks();
}  // namespace

void ResetHooks() { GetHooks() = Hooks{}; }

}  // namespace Reference
