#include "mainwindow/FirstRunPlacement.h"

#include "core/SettingsLayout.h"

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

bool placeStored(const QString& name) {
    return SettingsLayout::Stored(SettingsLayout::WindowPlacementKey(name, QStringLiteral("Left"))) ||
           SettingsLayout::Stored(SettingsLayout::WindowPlacementKey(name, QStringLiteral("Top")));
}

bool isPlainWindow(const QWidget* w) {
    const Qt::WindowType type = w->windowType();
    return w->isWindow() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool);
}

class Placer : public QObject {
public:
    Placer(QWidget* window, QWidget* main, int row) : QObject(window), window_(window), main_(main), row_(row) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Show) {
            place();
            window_->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    // A window not shown yet has no frame; it gets the main window's.
    QSize frameSize(const QWidget* w) const {
        const QSize frame = w->frameGeometry().size();
        if (frame != w->size()) return frame;
        return w->size() + (main_->frameGeometry().size() - main_->size());
    }

    // The frames of the windows on the screen and, with `reserved`, of the
    // hidden ones this rule placed.
    QList<QRect> takenFrames(bool reserved) const {
        QList<QRect> taken;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w == window_ || !isPlainWindow(w) || w->isMinimized()) continue;
            if (w->isVisible()) taken << QRect(w->frameGeometry().topLeft(), frameSize(w));
            else if (reserved && w->property(kPlacedProperty).toBool())
                taken << QRect(w->frameGeometry().topLeft(), frameSize(w));
        }
        return taken;
    }

    void place() {
        if (!main_ || !window_) return;
        const QRect m = main_->frameGeometry();
        const QScreen* screen = main_->screen() ? main_->screen() : QGuiApplication::primaryScreen();
        const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 15, 1 << 15);
        const QSize size = frameSize(window_);
        const QPoint beside(m.right() + 1, m.top());
        std::optional<QPoint> at = MainWindow::FreePlace(size, avail, takenFrames(true), beside);
        if (!at) at = MainWindow::FreePlace(size, avail, takenFrames(false), beside);
        if (!at) {
            // No room: the cascade beside the main window, held on the screen.
            int x = beside.x();
            if (x + size.width() > avail.right() + 1) x = std::max(avail.left(), avail.right() + 1 - size.width());
            int y = m.top() + row_ * 40;
            if (y + size.height() > avail.bottom() + 1) y = std::max(avail.top(), avail.bottom() + 1 - size.height());
            at = QPoint(x, y);
        }
        window_->move(*at);
        window_->setProperty(kPlacedProperty, true);
    }

    QPointer<QWidget> window_, main_;
    int row_;
};

}  // namespace

namespace MainWindow {

std::optional<QPoint> FreePlace(QSize size, const QRect& screen, const QList<QRect>& taken, QPoint near) {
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
            if (std::any_of(taken.begin(), taken.end(), [&](const QRect& r) { return r.intersects(frame); })) continue;
            if (!best || key(frame.topLeft()) < key(*best)) best = frame.topLeft();
        }
    return best;
}

void PlaceBesideMainOnFirstShow(QWidget* window, QWidget* main, int row) {
    if (!window || !main || placeStored(window->objectName())) return;
    new Placer(window, main, row);
}

}  // namespace MainWindow
