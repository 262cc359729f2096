/*
 * Keeps one shared Hooks object for the main window; resetting overwrites it in place, so
 * references stay valid.
 */
#include "mainwindow/MainHooks.h"

#include "platform/LoadTime.h"

namespace MainWindow {
namespace {
Hooks& storage() {
    return Platform::MadeAtLoad<Hooks>::Get();
}
}  // namespace

Hooks& GetHooks() { return storage(); }
void ResetHooks() {
    storage() = Hooks{};
    TestSeams() = ForTests{};
}

}  // namespace MainWindow
