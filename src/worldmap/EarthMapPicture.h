#pragma once
// The map picture of the world-map window. Its paint event only draws the
// scene on show; pointer events go to the window in map units, with the
// modifier keys read from the keyboard at the press.
#include "worldmap/MapLayers.h"

#include <QWidget>

class DXEarth;

namespace WorldMap {

class EarthMapPicture : public QWidget {
    Q_OBJECT
public:
    EarthMapPicture(DXEarth* window, QWidget* parent);
    MapRenderer& renderer() { return renderer_; }
    // Widget pixels to map units (0..21600, 0..10800).
    QPointF toMapUnits(const QPointF& pixel) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    DXEarth* window_;
    MapRenderer renderer_;
    bool pressed_ = false;
    bool doubleClicked_ = false;
};

// 1 Shift, 2 Ctrl, 4 Alt, added together: of the keys an event came with, or
// as the keyboard holds them now (for what comes with no event of ours).
int ModifierMask(Qt::KeyboardModifiers keys);
int ModifierMask();

}  // namespace WorldMap
