// The QTH and position selection, and what the configuration window's QTH
// boxes tell the sunrise/sunset table.
#include "app/wiring/Wiring.h"

#include "core/GeodesyState.h"
#include "mainwindow/DisplayModule.h"
#include "mainwindow/PositionSelection.h"
#include "mainwindow/SunriseSunset.h"
#include "settings/TarvelConfig.h"

#include <QLineEdit>

namespace Wiring {

void WireQth() {
    TarvelModule::GetGeodesyHooks().selectLocation = [](const MapCoord& coord) { TarvelModule::SelectLocation(coord); };

    TarvelConfigHooks& config = TarvelConfig::GetHooks();
    config.qthTextChanged = [](const QString& latitude, const QString& longitude) {
        SunriseSunset::Show(SunriseSunset::Shown::QTHLatitude, latitude);
        SunriseSunset::Show(SunriseSunset::Shown::QTHLongitude, longitude);
    };
}

}  // namespace Wiring
