#pragma once
// Text and background colours of the main window's boxes and lists. Colours
// arrive as 0x00BBGGRR numbers, red in the lowest byte, as the settings keep them.
#include <QColor>

class QWidget;

namespace ControlColors {

inline const QColor kLookedUp(0, 0, 255);  // pure blue: looked up or set by the program
inline const QColor kEdited(255, 0, 0);    // pure red: edited since the last lookup

void SetTextColor(QWidget* control, const QColor& color);
QColor TextColor(const QWidget* control);
void SetBackColor(QWidget* control, const QColor& color);
QColor BackColor(const QWidget* control);

}  // namespace ControlColors
