#include "mainwindow/MainHooks.h"

namespace MainWindow {
namespace {
Hooks& storage() {
    static Hooks hooks;
    return hooks;
}
// Made at load time, so its seams are registered before the wiring runs.
[[maybe_unused]] Hooks& registered = storage();
}  // namespace

Hooks& GetHooks() { return storage(); }
void ResetHooks() {
    storage() = Hooks{};
    TestSeams() = ForTests{};
}

}  // namespace MainWindow
