#pragma once
// The main window's layout is given in twips (15 to a pixel at the design's
// 8-point font). Controls keep their design rectangle in twips, the layout
// steps move them in twips, and the pixels follow from one conversion that
// also grows with the font in use, so a larger system font never clips text.
#include <QRect>

class QWidget;

namespace DesignGeometry {

// Screen pixels per design pixel: 1 for the design font, more for a larger one.
double FontScale();
// Twips to screen pixels, rounded.
int ToPixels(int twips);

// Gives a control its design rectangle (twips) and applies it.
void Place(QWidget* control, int left, int top, int width, int height);
// The control's rectangle in twips (an empty rectangle when never placed).
QRect Twips(const QWidget* control);
void SetTop(QWidget* control, int top);
void SetHeight(QWidget* control, int height);

}  // namespace DesignGeometry
