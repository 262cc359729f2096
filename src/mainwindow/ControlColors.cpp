#include "mainwindow/ControlColors.h"

#include <QLabel>
#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <optional>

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

// What the program asked a control's text and background to be: the text
// colour says a state (edited, looked up), the background is the operator's.
constexpr char kInkProperty[] = "tarvelInk";
constexpr char kBackProperty[] = "tarvelBack";

// The colour itself when it reads on back, else the colour drawn towards
// black or white (whichever reads better on back) just far enough to read:
// red stays reddish and blue bluish, so the state still shows. Black or white
// reads on every colour at 4.58:1 or better, so the walk always ends below it.
QColor readableOn(const QColor& colour, const QColor& back) {
    if (Contrast(colour, back) >= kEnough) return colour;
    const QColor towards = partnerOf(back);
    for (int step = 1; step <= 20; ++step) {
        const double t = step / 20.0;
        const auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
        const QColor c(mix(colour.red(), towards.red()), mix(colour.green(), towards.green()),
                       mix(colour.blue(), towards.blue()));
        if (Contrast(c, back) >= kEnough) return c;
    }
    return towards;
}

void setInk(QPalette& p, const QColor& ink) {
    p.setColor(QPalette::Text, ink);
    p.setColor(QPalette::ButtonText, ink);
    p.setColor(QPalette::WindowText, ink);  // what a label draws its text with
}

// A caption paints no ground of its own: a label that does not fill its
// background, or a box whose ground is see-through. Its text is read on what
// lies behind it.
bool seeThrough(const QWidget* control) {
    if (control->autoFillBackground()) return false;
    return qobject_cast<const QLabel*>(control) || control->palette().color(QPalette::Base).alpha() == 0;
}
QColor groundBehind(const QWidget* control) {
    for (const QWidget* p = control->parentWidget(); p; p = p->parentWidget())
        if (p->autoFillBackground() || p->isWindow()) return p->palette().color(p->backgroundRole());
    return control->palette().color(QPalette::Window);
}

bool inkIs(const QPalette& p, const QColor& ink) {
    return p.color(QPalette::Text) == ink && p.color(QPalette::ButtonText) == ink && p.color(QPalette::WindowText) == ink;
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
// when it does, else a plain light or dark one. On a background the operator
// chose (SetBackColor) the background stays and the text takes a shade of its
// colour that reads there.
void SetTextColor(QWidget* control, const QColor& color) {
    control->setProperty(kInkProperty, color);
    QPalette p = control->palette();
    // On a background the operator chose, or behind a caption that takes no
    // patch of ground, the text takes a shade that reads on that ground.
    std::optional<QColor> ground;
    if (const QVariant back = control->property(kBackProperty); back.isValid())
        ground = back.value<QColor>();
    else if (seeThrough(control))
        ground = groundBehind(control);
    if (ground) {
        const QColor ink = readableOn(color, *ground);
        if (inkIs(p, ink)) return;
        setInk(p, ink);
        control->setPalette(p);
        return;
    }
    const QPalette::ColorRole back = control->backgroundRole();
    const bool readable = Contrast(color, p.color(QPalette::Base)) >= kEnough &&
                          Contrast(color, p.color(back)) >= kEnough;
    if (inkIs(p, color) && readable) return;
    setInk(p, color);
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
// it: the colour the text was last asked to be (its state) in the shade that
// reads there, so that the order of the two calls does not matter; a control
// whose text shows no state keeps its own, or takes black or white.
void SetBackColor(QWidget* control, const QColor& color) {
    control->setProperty(kBackProperty, color);
    QPalette p = control->palette();
    const QVariant asked = control->property(kInkProperty);
    const QColor own = p.color(QPalette::Text);
    const QColor ink = asked.isValid()                       ? readableOn(asked.value<QColor>(), color)
                       : Contrast(own, color) >= kEnough ? own
                                                             : partnerOf(color);
    if (p.color(QPalette::Base) == color && p.color(QPalette::Button) == color && p.color(QPalette::Text) == ink) return;
    p.setColor(QPalette::Base, color);
    p.setColor(QPalette::Button, color);
    setInk(p, ink);
    control->setPalette(p);
}

QColor BackColor(const QWidget* control) { return control->palette().color(QPalette::Base); }

}  // namespace ControlColors
