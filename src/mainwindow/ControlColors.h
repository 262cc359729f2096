#pragma once
// Text and background colours of the main window's boxes and lists. Colours
// arrive as 0x00BBGGRR numbers, red in the lowest byte, as the settings keep them.
#include <QColor>

class QWidget;

namespace ControlColors {

inline const QColor kLookedUp(0, 0, 255);  // pure blue: looked up or set by the program
inline const QColor kEdited(255, 0, 0);    // pure red: edited since the last lookup

// Relative luminance (0 black .. 1 white) and the contrast ratio of two
// colours (1 .. 21), as screen-readability guides measure them.
double Luminance(const QColor& c);
double Contrast(const QColor& a, const QColor& b);

// A colour set here always comes with a partner that reads with it: a text
// colour that does not read on the control's own background brings a plain
// background. A background set here is the operator's and stays: the text
// colour last asked for (red edited, blue looked up) is drawn in a lighter or
// darker shade of itself that reads on it, so the state still shows; text
// with no colour asked for becomes black or white. A caption (a label that
// does not fill its ground, a box whose ground is see-through) never gets a
// ground: its text takes a shade of the colour that reads on what is behind it.
void SetTextColor(QWidget* control, const QColor& color);
QColor TextColor(const QWidget* control);
void SetBackColor(QWidget* control, const QColor& color);
QColor BackColor(const QWidget* control);

}  // namespace ControlColors
