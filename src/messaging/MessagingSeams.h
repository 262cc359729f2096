#pragma once
// What the command handlers call in parts that are built elsewhere (plotting,
// logged QSOs, award progress, DX Atlas, the rotator, position selection on
// the main window). The wiring (src/app/wiring/) fills them at start-up; an
// empty one is reported by the seam itself and answers its default, so every
// command still runs to its end. The spot table is cleared through
// MainWindow::Hooks::clearSpotTable, DX Atlas progress through
// MainWindow::Hooks::updateDXAtlasGridProgress.
#include <QString>
#include <QStringList>
#include "platform/Seam.h"

class QWidget;
struct DXCCRecordsets;

namespace Messaging {

struct Seams {
    // Plotting and the spot table.
    Platform::Seam<void(const QString& location, DXCCRecordsets& group)> plotLocation{"Messaging.plotLocation"};
    Platform::Seam<void(const QString& prefix, const QString& location, const QString& band, const QString& mode,
                       const QString& origin, DXCCRecordsets& group)> plotFullLocation{"Messaging.plotFullLocation"};
    // Fields in the order of TarvelModule.PlotFullCall after the group:
    // callsign, frequency, spot time, extra text, prefix, grid, other grid, QSX.
    Platform::Seam<void(const QString& location, const QString& band, const QString& mode, const QString& origin,
                       DXCCRecordsets& group, const QStringList& rest)> plotFullCall{"Messaging.plotFullCall"};
    // A persistent spot at the south-west corner of the grid square.
    Platform::Seam<void(const QString& grid)> plotGrid{"Messaging.plotGrid"};
    Platform::Seam<void()> updateSpotDiameter{"Messaging.updateSpotDiameter"};

    // Logged QSOs.
    Platform::Seam<void(const QString& call, const QString& grid, const QString& prefix, const QString& band,
                       const QString& mode, const QString& status, DXCCRecordsets& group)> plotLoggedQSO{"Messaging.plotLoggedQSO"};
    Platform::Seam<void()> initializeLoggedQSODisplay{"Messaging.initializeLoggedQSODisplay"};

    // Award progress of the open log.
    Platform::Seam<void(const QString& pathname)> openProgressTable{"Messaging.openProgressTable"};
    Platform::Seam<void(DXCCRecordsets& group)> plotProgress{"Messaging.plotProgress"};
    Platform::Seam<void(const QString& filter)> updateLogFilter{"Messaging.updateLogFilter"};
    Platform::Seam<void(const QString& entityNumber, const QString& status)> ddeUpdateProgressGrid{"Messaging.ddeUpdateProgressGrid"};

    // The world-map window (nullptr while it does not exist) and DX Atlas.
    Platform::Seam<QWidget*()> worldMapWindow{"Messaging.worldMapWindow"};
    Platform::Seam<void(bool show)> dxAtlasShow{"Messaging.dxAtlasShow"};
    Platform::Seam<void()> dxAtlasClearGrid{"Messaging.dxAtlasClearGrid"};
    Platform::Seam<void()> dxAtlasCreateGridFiles{"Messaging.dxAtlasCreateGridFiles"};

    // Rotator.
    Platform::Seam<void(int heading, int path, bool show)> setAntPath{"Messaging.setAntPath"};
    Platform::Seam<int(const QString& frequencyKHz)> rotorBandIndex{"Messaging.rotorBandIndex"};
    Platform::Seam<void(int heading)> moveRotor{"Messaging.moveRotor"};

    // Position selection in the main window.
    Platform::Seam<void()> selectLatLong{"Messaging.selectLatLong"};              // from SelectedLatitude / SelectedLongitude
    Platform::Seam<void(const QString& grid)> selectGridSquare{"Messaging.selectGridSquare"};
    Platform::Seam<void(const QString& latitude, const QString& longitude)> showLatLong{"Messaging.showLatLong"};
    Platform::Seam<void()> selectBearing{"Messaging.selectBearing"};               // from ShortPath

    // The online callbook lookup gives up waiting (its 30 s time-out).
    Platform::Seam<void()> abortInternetLookup{"Messaging.abortInternetLookup"};

    // The two small windows that "resetwindows" shows besides the others.
    Platform::Seam<QWidget*()> countryMapWindow{"Messaging.countryMapWindow"};
    Platform::Seam<QWidget*()> sunriseSunsetWindow{"Messaging.sunriseSunsetWindow"};
};

Seams& GetSeams();
void ResetSeams();

}  // namespace Messaging
