#include "mainwindow/ControlColors.h"

#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace ControlColors {
namespace {

// Below this a fixed colour gets a partner chosen for it. The program's own
// pairs pass (red on white is 4:1).
constexpr double kEnough = 3.0;

double channel(int c) {
    const double v = c / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// Black or white, whichever reads better on colour.
QColor partnerOf(const QColor& colour) {
    return Contrast(colour, Qt::black) >= Contrast(colour, Qt::white) ? QColor(Qt::black) : QColor(Qt::white);
}

}  // namespace

double Luminance(const QColor& c) {
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A fixed text colour comes with a background it reads on: the control's own
// when it does, else a plain light or dark one.
void SetTextColor(QWidget* control, const QColor& color) {
    QPalette p = control->palette();
    const QPalette::ColorRole back = control->backgroundRole();
    const bool readable = Contrast(color, p.color(QPalette::Base)) >= kEnough &&
                          Contrast(color, p.color(back)) >= kEnough;
    if (p.color(QPalette::Text) == color && p.color(QPalette::ButtonText) == color &&
        p.color(QPalette::WindowText) == color && readable)
        return;
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::ButtonText, color);
    p.setColor(QPalette::WindowText, color);  // what a label draws its text with
    if (!readable) {
        const QColor ground = partnerOf(color);
        p.setColor(QPalette::Base, ground);
        p.setColor(QPalette::Button, ground);
        p.setColor(back, ground);
        control->setAutoFillBackground(true);
    }
    control->setPalette(p);
}

QColor TextColor(const QWidget* control) { return control->palette().color(QPalette::Text); }

// A fixed background (a stored colour) comes with a text colour that reads on
// it: the control's own when it does, else black or white.
void SetBackColor(QWidget* control, const QColor& color) {
    QPalette p = control->palette();
    const bool readable = Contrast(p.color(QPalette::Text), color) >= kEnough;
    if (p.color(QPalette::Base) == color && p.color(QPalette::Button) == color && readable) return;
    p.setColor(QPalette::Base, color);
    p.setColor(QPalette::Button, color);
    if (!readable) {
        const QColor ink = partnerOf(color);
        p.setColor(QPalette::Text, ink);
        p.setColor(QPalette::ButtonText, ink);
        p.setColor(QPalette::WindowText, ink);
    }
    control->setPalette(p);
}

QColor BackColor(const QWidget* control) { return control->palette().color(QPalette::Base); }

}  // namespace ControlColors
