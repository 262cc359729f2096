#include "mainwindow/MainHooks.h"

namespace MainWindow {
namespace {
Hooks& storage() {
    static Hooks hooks;
    return hooks;
}
}  // namespace

Hooks& GetHooks() { return storage(); }
void ResetHooks() { storage() = Hooks{}; }

}  // namespace MainWindow
