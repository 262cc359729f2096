#include "settings/ColorSwatch.h"

#include <QKeyEvent>
#include <QMouseEvent>

QColor ColorFromValue(quint32 value) { return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }

quint32 ValueFromColor(const QColor& color) {
    return quint32(color.red()) | (quint32(color.green()) << 8) | (quint32(color.blue()) << 16);
}

ColorSwatch::ColorSwatch(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    SetColorValue(0);
}

void ColorSwatch::SetColorValue(quint32 value) {
    value_ = value & 0xFFFFFF;
    QPalette p = palette();
    p.setColor(QPalette::Window, ColorFromValue(value_));
    setPalette(p);
    update();
}

QSize ColorSwatch::sizeHint() const { return QSize(40, 18); }

void ColorSwatch::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT clicked();
    QFrame::mouseReleaseEvent(event);
}

// Space opens the chooser too, so the swatch works without a mouse.
void ColorSwatch::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) {
        Q_EMIT clicked();
        return;
    }
    QFrame::keyPressEvent(event);
}
