#include "mainwindow/FirstRunPlacement.h"

#include "core/CommonWindows.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <tuple>

namespace {

// Marks a window placed by this rule: while it is hidden its place stays
// reserved, since showing it again brings it back there.
constexpr char kPlacedProperty[] = "tarvelFirstRunPlaced";

bool isPlainWindow(const QWidget* w) {
    const Qt::WindowType type = w->windowType();
    return w->isWindow() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool);
}

// The frames of the windows on the screen and, with `reserved`, of the
// hidden ones this rule placed.
QList<QRect> takenFrames(const QWidget* window, bool reserved) {
    QList<QRect> taken;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == window || !isPlainWindow(w) || w->isMinimized()) continue;
        if (w->isVisible() || (reserved && w->property(kPlacedProperty).toBool()))
            taken << QRect(w->frameGeometry().topLeft(), Common::FrameSize(w));
    }
    return taken;
}

// Run when the window is shown, after its own show handling, so its real
// size is measured.
void place(QWidget* window, QWidget* main, int row, MainWindow::Reach reach) {
    const QRect m(main->frameGeometry().topLeft(), Common::FrameSize(main));
    const QScreen* screen = main->screen() ? main->screen() : QGuiApplication::primaryScreen();
    const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 15, 1 << 15);
    const QSize size = Common::FrameSize(window);
    const QPoint beside(m.right() + 1, m.top());
    const QRect touching = reach == MainWindow::Reach::BesideMain ? m : QRect();
    std::optional<QPoint> at = MainWindow::FreePlace(size, avail, takenFrames(window, true), beside, touching);
    if (!at) at = MainWindow::FreePlace(size, avail, takenFrames(window, false), beside, touching);
    if (!at) {
        // No room: the cascade beside the main window, held on the screen.
        int x = beside.x();
        if (x + size.width() > avail.right() + 1) x = std::max(avail.left(), avail.right() + 1 - size.width());
        int y = m.top() + row * 40;
        if (y + size.height() > avail.bottom() + 1) y = std::max(avail.top(), avail.bottom() + 1 - size.height());
        at = QPoint(x, y);
    }
    window->move(*at);
    window->setProperty(kPlacedProperty, true);
}

}  // namespace

namespace MainWindow {

std::optional<QPoint> FreePlace(QSize size, const QRect& screen, const QList<QRect>& taken, QPoint near,
                                const QRect& touching) {
    QList<int> xs{near.x(), screen.left(), screen.right() + 1 - size.width()};
    QList<int> ys{near.y(), screen.top(), screen.bottom() + 1 - size.height()};
    for (const QRect& r : taken) {
        xs << r.left() << r.right() + 1 << r.left() - size.width();
        ys << r.top() << r.bottom() + 1 << r.top() - size.height();
    }
    std::optional<QPoint> best;
    const auto key = [near](QPoint p) {
        return std::tuple(std::abs(p.x() - near.x()) + std::abs(p.y() - near.y()), p.y(), p.x());
    };
    for (int y : ys)
        for (int x : xs) {
            const QRect frame(QPoint(x, y), size);
            if (!screen.contains(frame)) continue;
            if (!touching.isNull() && !frame.intersects(touching.adjusted(-1, -1, 1, 1))) continue;
            if (std::any_of(taken.begin(), taken.end(), [&](const QRect& r) { return r.intersects(frame); })) continue;
            if (!best || key(frame.topLeft()) < key(*best)) best = frame.topLeft();
        }
    return best;
}

void PlaceBesideMainOnFirstShow(QWidget* window, QWidget* main, int row, Reach reach) {
    if (!window || !main) return;
    // Asked at the show, so the window's restore may come before or after this call.
    Common::PlaceOnFirstShow(window, [window = QPointer<QWidget>(window), main = QPointer<QWidget>(main), row, reach] {
        if (window && main && !Common::PlaceRestored(window)) place(window, main, row, reach);
    });
}

}  // namespace MainWindow
