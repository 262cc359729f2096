#include "platform/TextFit.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <algorithm>

namespace Platform::TextFit {

int LineEditWidth(const QLineEdit& box, const QStringList& texts) {
    const QFontMetrics fm(box.font());
    // Qt's size hint is room for 17 x's plus what the box itself takes.
    const int chrome = box.sizeHint().width() - 17 * fm.horizontalAdvance(QLatin1Char('x'));
    int widest = 0;
    for (const QString& t : texts) widest = std::max(widest, fm.horizontalAdvance(t));
    return widest + chrome + 1;  // the cursor after the last character
}

}  // namespace Platform::TextFit
