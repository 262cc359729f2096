/*
 * Scales mouse positions on the widget to map units before passing them to the owning window, so
 * the window never depends on the widget's size. Painting hands the scene on show to the renderer.
 * Two flags kept between mouse events decide whether a release counts as a click.
 */
#include "worldmap/EarthMapPicture.h"

#include "worldmap/DXEarth.h"
#include "worldmap/PaintPipeline.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

namespace WorldMap {

// The bits add without overlap: Shift with Alt gives 1 + 4 = 5.
int ModifierMask(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? 1 : 0) + (m & Qt::ControlModifier ? 2 : 0) + (m & Qt::AltModifier ? 4 : 0);
}

int ModifierMask() { return ModifierMask(QGuiApplication::queryKeyboardModifiers()); }

EarthMapPicture::EarthMapPicture(DXEarth* window, QWidget* parent) : QWidget(parent), window_(window) {
    setMouseTracking(true);
    // Qt no longer clears the background first, so the renderer has to cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QPointF EarthMapPicture::toMapUnits(const QPointF& pixel) const {
    // An empty widget yields (0, 0) instead of a division by zero.
    if (width() <= 0 || height() <= 0) return {};
    return {pixel.x() * kMapWidthUnits / width(), pixel.y() * kMapHeightUnits / height()};
}

void EarthMapPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    renderer_.render(painter, size(), devicePixelRatioF(), TarvelModule::Paint().shown);
}

void EarthMapPicture::mousePressEvent(QMouseEvent* event) {
    const QPointF u = toMapUnits(event->position());
    pressed_ = true;
    window_->EarthMap_MouseDown(ModifierMask(event->modifiers()), u.x(), u.y());
}

void EarthMapPicture::mouseReleaseEvent(QMouseEvent* event) {
    // Dragging off the widget before releasing cancels the click. Both flags are read before they
    // are cleared for the next gesture.
    const bool click = pressed_ && !doubleClicked_ && rect().contains(event->position().toPoint());
    pressed_ = false;
    doubleClicked_ = false;
    if (click) window_->EarthMap_Click();
}

void EarthMapPicture::mouseDoubleClickEvent(QMouseEvent*) {
    // The release that follows belongs to the double click, not to a click.
    doubleClicked_ = true;
    pressed_ = true;
    window_->EarthMap_DblClick();
}

void EarthMapPicture::mouseMoveEvent(QMouseEvent* event) {
    const QPointF u = toMapUnits(event->position());
    window_->EarthMap_MouseMove(u.x(), u.y());
}

}  // namespace WorldMap
