// The seams left empty on purpose, each with why. The wiring test fails
// when a seam outside this list is empty after WireAll, and when a seam on
// it is filled or does not exist: fill a seam, remove its line.
#include "app/wiring/Wiring.h"

#include <vector>

namespace Wiring {
namespace {

struct Gap {
    const char* seam;
    const char* reason;
};

// Empty: every seam of the program is filled. A seam whose other side
// cannot exist here would be listed as {"Struct.field", "why"}.
const std::vector<Gap> kGaps = {};

}  // namespace

QStringList SeamGaps() {
    QStringList names;
    for (const Gap& g : kGaps) names << QLatin1String(g.seam);
    return names;
}

QString SeamGapReason(const QString& seam) {
    for (const Gap& g : kGaps)
        if (seam == QLatin1String(g.seam)) return QLatin1String(g.reason);
    return QString();
}

}  // namespace Wiring
