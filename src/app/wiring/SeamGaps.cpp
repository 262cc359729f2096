// The seams left empty on purpose, each with why. The wiring test fails
// when a seam outside this list is empty after WireAll, and when a seam on
// it is filled or does not exist: fill a seam, remove its line.
#include "app/wiring/Wiring.h"

namespace Wiring {
namespace {

struct Gap {
    const char* seam;
    const char* reason;
};

const Gap kGaps[] = {
    {"Messaging.plotLocation",                "plotting not built yet"},
    {"Messaging.plotFullLocation",            "plotting not built yet"},
    {"Messaging.plotFullCall",                "plotting not built yet"},
    {"Messaging.plotGrid",                    "plotting not built yet"},
    {"Messaging.updateSpotDiameter",          "plotting not built yet"},
    {"Messaging.worldMapWindow",              "plotting not built yet"},
    {"MainWindow.unloadPlotDialog",           "plotting not built yet"},
    {"MainWindow.showPlotDialog",             "plotting not built yet"},
    {"MainWindow.spotCurrentPosition",        "plotting not built yet"},
    {"WorldMap.activateSpot",                 "plotting not built yet"},
    {"MainWindow.initializeRotor",            "rotator control not built yet"},
    {"MainWindow.terminateRotor",             "rotator control not built yet"},
    {"MainWindow.issueDelayedRotorCommand",   "rotator control not built yet"},
    {"MainWindow.stopRotor",                  "rotator control not built yet"},
    {"Messaging.moveRotor",                   "rotator control not built yet"},
    {"Messaging.rotorBandIndex",              "rotator control not built yet"},
    {"Messaging.setAntPath",                  "rotator control not built yet"},
    {"TarvelConfig.updateAntPath",            "rotator control not built yet"},
    {"MainWindow.internetLookup",             "DXCC editor, IOTA database and online callbook not built yet"},
    {"MainWindow.selectIOTATag",              "DXCC editor, IOTA database and online callbook not built yet"},
    {"Messaging.abortInternetLookup",         "DXCC editor, IOTA database and online callbook not built yet"},
    {"Reference.openIotaDatabase",            "DXCC editor, IOTA database and online callbook not built yet"},
    {"Reference.closeIotaDatabase",           "DXCC editor, IOTA database and online callbook not built yet"},
    {"Reference.hourglass",                   "DXCC editor, IOTA database and online callbook not built yet"},
    {"Reference.showMasterRow",               "DXCC editor, IOTA database and online callbook not built yet"},
};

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
