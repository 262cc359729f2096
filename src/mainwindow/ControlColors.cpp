#include "mainwindow/ControlColors.h"

#include <QPalette>
#include <QWidget>

namespace ControlColors {

void SetTextColor(QWidget* control, const QColor& color) {
    QPalette p = control->palette();
    if (p.color(QPalette::Text) == color && p.color(QPalette::ButtonText) == color &&
        p.color(QPalette::WindowText) == color)
        return;
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::ButtonText, color);
    p.setColor(QPalette::WindowText, color);  // what a label draws its text with
    control->setPalette(p);
}

QColor TextColor(const QWidget* control) { return control->palette().color(QPalette::Text); }

void SetBackColor(QWidget* control, const QColor& color) {
    QPalette p = control->palette();
    if (p.color(QPalette::Base) == color && p.color(QPalette::Button) == color) return;
    p.setColor(QPalette::Base, color);
    p.setColor(QPalette::Button, color);
    control->setPalette(p);
}

QColor BackColor(const QWidget* control) { return control->palette().color(QPalette::Base); }

}  // namespace ControlColors
