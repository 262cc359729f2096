#include "platform/NativeWindow.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>
#include <xcb/xcb.h>

namespace Platform {
namespace {

// Watches the X events for the destruction of its window's native window.
class DestroyWatch : public QObject, public QAbstractNativeEventFilter {
public:
    DestroyWatch(QWidget* window, std::function<void()> gone)
        : QObject(window), window_(window), gone_(std::move(gone)) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (fired_ || !message || type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY) return false;
        const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
        // Only the window the widget has now: when Qt itself destroys one
        // (the widget goes, or makes its native window anew) the widget
        // holds no longer that window by the time the notice arrives.
        if (destroyed->window == 0 || destroyed->window != window_->internalWinId()) return false;
        fired_ = true;
        // Outside the window system's event delivery.
        // A fired watch is spent: it leaves the filters and goes before the
        // callback runs, which may watch the window anew.
        QTimer::singleShot(0, this, [this] {
            QCoreApplication::instance()->removeNativeEventFilter(this);
            deleteLater();
            if (const std::function<void()> gone = std::move(gone_)) gone();
        });
        return false;
    }

private:
    QWidget* window_;  // the parent, so it outlives this watch
    std::function<void()> gone_;
    bool fired_ = false;
};

}  // namespace

void OnNativeWindowDestroyed(QWidget* window, std::function<void()> gone) {
    if (window && QCoreApplication::instance()) new DestroyWatch(window, std::move(gone));
}

}  // namespace Platform
