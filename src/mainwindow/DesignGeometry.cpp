/*
 * Turns twip rectangles into pixel geometry for widgets. Place stores the twip rectangle as a
 * dynamic property on the control itself; SetTop and SetHeight read it back, change one value and
 * apply the whole again, so pixel rounding never accumulates. Both need an earlier Place: without
 * a stored rectangle the control would get zero width.
 */
#include "mainwindow/DesignGeometry.h"

#include "platform/Twips.h"

#include <QApplication>
#include <QFontMetrics>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace DesignGeometry {
namespace {
constexpr double kTwipsPerPixel = Platform::Twips::kPerPixel;
// Line height and mean character width of the design's 8-point font at 96 dpi.
constexpr double kDesignLineHeight = 13.0;
constexpr double kDesignCharWidth = 5.5;
constexpr double kMinimumScale = 1.2;
constexpr const char* kProperty = "designTwips";

void apply(QWidget* control, const QRect& r) {
    control->setGeometry(ToPixels(r.left()), ToPixels(r.top()), ToPixels(r.width()), ToPixels(r.height()));
}
}  // namespace

// Computed once, at the first call, so the application and its font must be set up by then. A
// 20-pixel line gives 20 / 13 = 1.54; results stay within 1.2 and 3.0.
double FontScale() {
    static const double scale = [] {
        const QFontMetrics fm(QApplication::font());
        const double scale = std::max(fm.height() / kDesignLineHeight, fm.averageCharWidth() / kDesignCharWidth);
        // Qt's frames and boxes carry wider margins than the design's controls.
        return std::clamp(scale, kMinimumScale, 3.0);
    }();
    return scale;
}

int ToPixels(int twips) { return int(std::lround(twips / kTwipsPerPixel * FontScale())); }

void Place(QWidget* control, int left, int top, int width, int height) {
    const QRect r(left, top, width, height);
    control->setProperty(kProperty, r);
    apply(control, r);
}

QRect Twips(const QWidget* control) { return control->property(kProperty).toRect(); }

void SetTop(QWidget* control, int top) {
    QRect r = Twips(control);
    r.moveTop(top);
    control->setProperty(kProperty, r);
    apply(control, r);
}

void SetHeight(QWidget* control, int height) {
    QRect r = Twips(control);
    r.setHeight(height);
    control->setProperty(kProperty, r);
    apply(control, r);
}

}  // namespace DesignGeometry
