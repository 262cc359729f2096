/*
 * Hooks a callback to the destruction of a thread_local object, which exit() triggers on the
 * calling thread. Guard fills and empties that one slot per thread, so a second Guard on a thread
 * replaces the first one's callback.
 */
#include "platform/AbruptExit.h"

#include <QGuiApplication>
#include <utility>
#include <xcb/xcb.h>

namespace Platform::AbruptExit {
namespace {

bool running = false;

struct Armed {
    std::function<void()> ending;
    ~Armed() {
        if (!ending) return;
        // Emptied before the call, so the callback cannot be started twice.
        const std::function<void()> run = std::exchange(ending, {});
        running = true;
        run();
        running = false;
    }
};
// Destroyed by exit() on its thread before anything static.
thread_local Armed armed;

}  // namespace

Guard::Guard(std::function<void()> ending) { armed.ending = std::move(ending); }
Guard::~Guard() { armed.ending = nullptr; }

bool Running() { return running; }

QString Reason() {
    const auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // Null without a GUI application or on a platform other than X11.
    if (const auto* x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        if (const int error = xcb_connection_has_error(x11->connection()))
            return QStringLiteral("the connection to the display broke (X11 error %1)").arg(error);
    return QStringLiteral("a library called exit()");
}

}  // namespace Platform::AbruptExit
