#include "reference/ReferenceHooks.h"

namespace Reference {

Hooks& GetHooks() {
    static Hooks hooks;
    return hooks;
}

void ResetHooks() { GetHooks() = Hooks{}; }

}  // namespace Reference
