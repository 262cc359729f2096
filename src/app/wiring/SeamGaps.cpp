// The seams left empty on purpose, each with why. The wiring test fails
// when a seam outside this list is empty after WireAll, and when a seam on
// it is filled or does not exist: fill a seam, remove its line.
#include "app/wiring/Wiring.h"

#include <QString>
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

struct TestGap {
    QString seam, reason;
};
TestGap& testGap() {
    static TestGap gap;
    return gap;
}

}  // namespace

QStringList SeamGaps() {
    QStringList names;
    for (const Gap& g : kGaps) names << QLatin1String(g.seam);
    if (!testGap().seam.isEmpty()) names << testGap().seam;
    return names;
}

QString SeamGapReason(const QString& seam) {
    for (const Gap& g : kGaps)
        if (seam == QLatin1String(g.seam)) return QLatin1String(g.reason);
    if (!seam.isEmpty() && seam == testGap().seam) return testGap().reason;
    return QString();
}

void SetSeamGapForTests(const QString& seam, const QString& reason) {
    testGap() = seam.isEmpty() ? TestGap{} : TestGap{seam, reason};
}

}  // namespace Wiring
