// Award progress: the open log, its progress grid, the logged-QSO grid and
// the entity-progress plot, joined to the main window, the configuration
// window, the reference database's regeneration, the command handlers and
// the world-map window.
#include "app/wiring/Wiring.h"

#include "mainwindow/MainHooks.h"
#include "mainwindow/TarvelMain.h"
#include "reference/DXCCRecordsets.h"
#include "messaging/MessagingSeams.h"
#include "reference/ReferenceHooks.h"
#include "settings/ConfigHooks.h"
#include "settings/TarvelConfig.h"
#include "worldmap/LoggedQSOs.h"
#include "worldmap/ProgressLog.h"
#include "worldmap/ProgressPlot.h"
#include "worldmap/StatusString.h"
#include "worldmap/WorldMapLinks.h"

namespace Wiring {

void WireProgress() {
    using namespace TarvelModule;

    MainWindow::Hooks& main = MainWindow::GetHooks();
    main.setLogOpen = [](bool open) { SetLogOpen(open); };
    main.progressTableDefinitions = [] { ProgressTableDefinitions::Initialize(); };
    main.initializeProgressGrid = [] { InitializeProgressGrid(); };
    main.loadAwardGoals = [] { LoadAwardGoals(); };
    main.initializeLoggedQSOTables = [] { InitializeLoggedQSOTables(); };
    main.resetLoggedQSOsLoaded = [] { ResetLoggedQSOsLoaded(); };
    main.logIsOpen = [] { return LogOpen(); };
    main.updateProgressGrid = [] { UpdateProgressGrid(); };

    TarvelConfigHooks& config = TarvelConfig::GetHooks();
    config.openPrevLog = [] { OpenPrevLog(); };
    config.formatProgressGrid = [](bool bold) {
        if (TarvelMain* w = TarvelMain::Find()) StatusString::FormatGrid(w->controls().ProgressGrid, bold);
    };

    Reference::Hooks& reference = Reference::GetHooks();
    reference.closeLog = [] { CloseLog(); };
    reference.reOpenProgressTable = [] { ReOpenProgressTable(); };

    Messaging::Seams& seams = Messaging::GetSeams();
    seams.openProgressTable = [](const QString& pathname) { OpenProgressTable(pathname); };
    seams.plotProgress = [](DXCCRecordsets& group) { PlotProgress(group); };
    seams.updateLogFilter = [](const QString& filter) { UpdateLogFilter(filter); };
    seams.ddeUpdateProgressGrid = [](const QString& entity, const QString& status) {
        DDEUpdateProgressGrid(entity, status);
    };
    seams.plotLoggedQSO = [](const QString& call, const QString& grid, const QString& prefix, const QString& band,
                             const QString& mode, const QString& status, DXCCRecordsets& group) {
        PlotLoggedQSO(call, grid, prefix, band, mode, status, group);
    };
    seams.initializeLoggedQSODisplay = [] { InitializeLoggedQSODisplay(); };

    WorldMap::Links& links = WorldMap::GetLinks();
    links.loggedQSOsLoaded = [] { return LoggedQSOsLoaded(); };
    links.displayLoggedQSOs = [] { DisplayLoggedQSOs(); };
    links.displayProgress = [] { DisplayProgress(LookupRecordsets()); };
    links.loggedQSOTip = [](const MapCoord& coord) { return LoggedQSOTip(coord); };
    links.progressTip = [](const MapCoord& coord) { return ProgressTip(coord); };
}

}  // namespace Wiring
