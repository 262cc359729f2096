/*
 * Shows one stored colour as a framed box and turns a left click, Space or Return into clicked().
 * The owner then picks the new colour and hands it to SetColorValue, which emits nothing.
 */
#include "settings/ColorSwatch.h"

#include "core/SettingsLayout.h"

#include <QKeyEvent>
#include <QMouseEvent>

ColorSwatch::ColorSwatch(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    SetColorValue(0);
}

void ColorSwatch::SetColorValue(quint32 value) {
    // Keeps the low 24 bits, so 0xFF0000FF is held and returned as 0x0000FF.
    value_ = value & 0xFFFFFF;
    QPalette p = palette();
    p.setColor(QPalette::Window, SettingsLayout::ColorFromValue(value_));
    setPalette(p);
    update();
}

QSize ColorSwatch::sizeHint() const { return QSize(40, 18); }

void ColorSwatch::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go outside the box cancels the click, as with a button.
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
