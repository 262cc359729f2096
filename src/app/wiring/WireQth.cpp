// The QTH, position selection and the small windows of the main window:
// the QTH prompt, the sunrise/sunset table and the country map.
#include "app/wiring/Wiring.h"

#include "core/GeodesyState.h"
#include "mainwindow/DXCCMap.h"
#include "mainwindow/DisplayModule.h"
#include "mainwindow/FirstRunPlacement.h"
#include "mainwindow/GetQTH.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/PositionSelection.h"
#include "mainwindow/SunriseSunset.h"
#include "mainwindow/TarvelMain.h"
#include "settings/TarvelConfig.h"

#include <QLineEdit>

namespace Wiring {

void WireQth() {
    MainWindow::Hooks& main = MainWindow::GetHooks();
    // Made on first use: then it loads, and takes its first place beside the main window.
    main.loadSunriseSunset = [] {
        SunriseSunset::WhenMade([](SunriseSunset* sun) {
            sun->Form_Load();
            MainWindow::PlaceBesideMainOnFirstShow(sun, TarvelMain::Find(), 1);
        });
    };
    main.unloadSunriseSunset = [] {
        SunriseSunset* sun = SunriseSunset::Find();
        if (!sun) return;
        sun->Form_Unload();
        sun->close();
    };
    main.loadCountryMap = [] { DXCCMap::Load()->Form_Load(); };
    main.unloadCountryMap = [] {
        DXCCMap* map = DXCCMap::Find();
        if (!map) return;
        map->Form_Unload();
        map->close();
    };

    TarvelModule::GetGeodesyHooks().selectLocation = [](const MapCoord& coord) { TarvelModule::SelectLocation(coord); };

    TarvelConfigHooks& config = TarvelConfig::GetHooks();
    config.qthTextChanged = [](const QString& latitude, const QString& longitude) {
        SunriseSunset::Show(SunriseSunset::Shown::QTHLatitude, latitude);
        SunriseSunset::Show(SunriseSunset::Shown::QTHLongitude, longitude);
    };
    config.checkLotW = [] { TarvelModule::CheckLotW(); };
}

}  // namespace Wiring
