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
    {"MainWindow.initializeLoggedQSOTables",  "award progress and logged QSOs not built yet"},
    {"MainWindow.initializeProgressGrid",     "award progress and logged QSOs not built yet"},
    {"MainWindow.loadAwardGoals",             "award progress and logged QSOs not built yet"},
    {"MainWindow.logIsOpen",                  "award progress and logged QSOs not built yet"},
    {"MainWindow.progressTableDefinitions",   "award progress and logged QSOs not built yet"},
    {"MainWindow.resetLoggedQSOsLoaded",      "award progress and logged QSOs not built yet"},
    {"MainWindow.setLogOpen",                 "award progress and logged QSOs not built yet"},
    {"MainWindow.updateProgressGrid",         "award progress and logged QSOs not built yet"},
    {"Messaging.ddeUpdateProgressGrid",       "award progress and logged QSOs not built yet"},
    {"Messaging.initializeLoggedQSODisplay",  "award progress and logged QSOs not built yet"},
    {"Messaging.openProgressTable",           "award progress and logged QSOs not built yet"},
    {"Messaging.plotLoggedQSO",               "award progress and logged QSOs not built yet"},
    {"Messaging.plotProgress",                "award progress and logged QSOs not built yet"},
    {"Messaging.updateLogFilter",             "award progress and logged QSOs not built yet"},
    {"Reference.closeLog",                    "award progress and logged QSOs not built yet"},
    {"Reference.reOpenProgressTable",         "award progress and logged QSOs not built yet"},
    {"TarvelConfig.formatProgressGrid",       "award progress and logged QSOs not built yet"},
    {"TarvelConfig.openPrevLog",              "award progress and logged QSOs not built yet"},
    {"WorldMap.displayLoggedQSOs",            "award progress and logged QSOs not built yet"},
    {"WorldMap.displayProgress",              "award progress and logged QSOs not built yet"},
    {"WorldMap.loggedQSOTip",                 "award progress and logged QSOs not built yet"},
    {"WorldMap.loggedQSOsLoaded",             "award progress and logged QSOs not built yet"},
    {"WorldMap.progressTip",                  "award progress and logged QSOs not built yet"},
    {"MainWindow.updateDXAtlasGridProgress",  "DX Atlas bridge not built yet"},
    {"Messaging.dxAtlasShow",                 "DX Atlas bridge not built yet"},
    {"Messaging.dxAtlasClearGrid",            "DX Atlas bridge not built yet"},
    {"Messaging.dxAtlasCreateGridFiles",      "DX Atlas bridge not built yet"},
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
