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
#include "messaging/MessagingSeams.h"
#include "settings/TarvelConfig.h"
#include "worldmap/WorldMapLinks.h"

#include <QLineEdit>

namespace Wiring {

void WireQth() {
    MainWindow::Hooks& main = MainWindow::GetHooks();
    main.showQTHPrompt = [] { MainWindow::ShowQTHPrompt(); };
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
    main.setSunriseSunsetCaption = [](const QString& caption) {
        SunriseSunset::Show(SunriseSunset::Shown::Caption, caption);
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

    Messaging::Seams& bus = Messaging::GetSeams();
    bus.selectLatLong = [] { TarvelModule::SelectLatLong(); };
    bus.selectGridSquare = [](const QString& grid) { TarvelModule::SelectGridSquare(grid); };
    bus.showLatLong = [](const QString& latitude, const QString& longitude) {
        TarvelModule::ShowLatLong(latitude, longitude);
    };
    bus.selectBearing = [] { TarvelModule::SelectBearing(); };
    bus.countryMapWindow = []() -> QWidget* { return DXCCMap::Load(); };
    bus.sunriseSunsetWindow = []() -> QWidget* { return SunriseSunset::Load(); };

    WorldMap::Links& map = WorldMap::GetLinks();
    map.setEarthMouse = [](double x, double y) { TarvelModule::SetEarthMouse(x, y); };
    map.earthMouse = [](double& x, double& y) {
        x = TarvelModule::EarthMouseX();
        y = TarvelModule::EarthMouseY();
    };
    map.selectMouseLocation = [](bool setFocus) { TarvelModule::SelectMouseLocation(setFocus); };

    // The SP and LP buttons turn the antenna through the rotator's own calls.
    MainWindow::PositionSeams& fields = MainWindow::GetPositionSeams();
    fields.moveRotor = [](int heading) { Messaging::GetSeams().moveRotor(heading); };
    fields.setAntPath = [](int heading, int path, bool show) { Messaging::GetSeams().setAntPath(heading, path, show); };
}

}  // namespace Wiring
