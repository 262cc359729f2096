#pragma once
// Widths taken from the texts a control must show, measured in the
// control's own font and style, so no language, font or scale clips them.
#include <QStringList>

class QLineEdit;

namespace Platform::TextFit {
// The width in pixels at which the box shows the widest of the texts whole:
// its advance plus the box's frame, margins and cursor, as Qt sizes a box.
int LineEditWidth(const QLineEdit& box, const QStringList& texts);
}  // namespace Platform::TextFit
