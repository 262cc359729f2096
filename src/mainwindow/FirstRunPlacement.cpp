#include "mainwindow/FirstRunPlacement.h"

#include "core/SettingsLayout.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace {

bool placeStored(const QString& name) {
    return SettingsLayout::Stored(SettingsLayout::WindowPlacementKey(name, QStringLiteral("Left"))) ||
           SettingsLayout::Stored(SettingsLayout::WindowPlacementKey(name, QStringLiteral("Top")));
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
    void place() {
        if (!main_ || !window_) return;
        const QRect m = main_->frameGeometry();
        const QScreen* screen = main_->screen() ? main_->screen() : QGuiApplication::primaryScreen();
        const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 15, 1 << 15);
        const QSize size = window_->frameGeometry().size();
        int x = m.right() + 1;
        if (x + size.width() > avail.right() + 1) x = std::max(avail.left(), avail.right() + 1 - size.width());
        int y = m.top() + row_ * 40;
        if (y + size.height() > avail.bottom() + 1) y = std::max(avail.top(), avail.bottom() + 1 - size.height());
        window_->move(x, y);
    }

    QPointer<QWidget> window_, main_;
    int row_;
};

}  // namespace

namespace MainWindow {

void PlaceBesideMainOnFirstShow(QWidget* window, QWidget* main, int row) {
    if (!window || !main || placeStored(window->objectName())) return;
    new Placer(window, main, row);
}

}  // namespace MainWindow
