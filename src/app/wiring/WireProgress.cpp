// Award progress: the open log, its progress grid, the logged-QSO grid and
// the entity-progress plot, joined to the main window, the configuration
// window and the reference database's regeneration.
#include "app/wiring/Wiring.h"

#include "mainwindow/MainHooks.h"
#include "mainwindow/TarvelMain.h"
#include "reference/ReferenceHooks.h"
#include "settings/ConfigHooks.h"
#include "settings/TarvelConfig.h"
#include "worldmap/LoggedQSOs.h"
#include "worldmap/ProgressLog.h"
#include "worldmap/StatusString.h"

namespace Wiring {

void WireProgress() {
    using namespace TarvelModule;

    MainWindow::GetHooks().updateProgressGrid = [] { UpdateProgressGrid(); };

    TarvelConfigHooks& config = TarvelConfig::GetHooks();
    config.openPrevLog = [] { OpenPrevLog(); };
    config.formatProgressGrid = [](bool bold) {
        if (TarvelMain* w = TarvelMain::Find()) StatusString::FormatGrid(w->controls().ProgressGrid, bold);
    };

    Reference::Hooks& reference = Reference::GetHooks();
    reference.closeLog = [] { CloseLog(); };
    reference.reOpenProgressTable = [] { ReOpenProgressTable(); };
}

}  // namespace Wiring
