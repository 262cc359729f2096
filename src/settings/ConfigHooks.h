#pragma once
// What the configuration window calls outside its own subsystem. The wiring
// (src/app/wiring/) fills every seam at start-up; the window and its tests
// run alone. Later layers that make the same calls use these seams too: the
// reference databases clearInfo, checkLotW and shownCallsign, the main
// window and messaging paintEarthMap, the main window and spot activation
// requestQSLInfo.
#include <QString>
#include "platform/Seam.h"
#include <vector>

class QWidget;

// One row of the DXCC table as the override lists need it.
struct OverideEntity {
    QString name;         // DXCCName
    int countryCode = 0;  // CountryCode
    bool current = true;  // EndDate is Null or empty
};

struct TarvelConfigHooks {
    // World map.
    Platform::Seam<void()> paintEarthMap{"TarvelConfig.paintEarthMap"};               // TarvelModule.PaintEarthMap
    Platform::Seam<void(quint32 color)> setDXColor{"TarvelConfig.setDXColor"};      // TarvelModule.SetDXColor (else the swatches are painted here)
    Platform::Seam<void()> updateMap{"TarvelConfig.updateMap"};                    // DXEarth.UpdateMap (Include Antarctica)
    Platform::Seam<void()> openPrevLog{"TarvelConfig.openPrevLog"};                  // TarvelModule.OpenPrevLog
    Platform::Seam<void(bool bold)> formatProgressGrid{"TarvelConfig.formatProgressGrid"};  // StatusString.FormatGrid on TarvelMain.ProgressGrid
    // The world-map window's twins of the plot controls, set while that
    // window exists (DXEarth::MirrorPlotKind, MirrorProgressFilter,
    // MirrorQSOsCheck): each runs the twin's own click handling, as a click
    // there would, but does not push the change back here.
    Platform::Seam<void(int index)> mirrorPlotKind{"TarvelConfig.mirrorPlotKind"};  // PlotKind(index) selected
    Platform::Seam<void(int n, bool checked)> mirrorProgressFilter{"TarvelConfig.mirrorProgressFilter"};  // n = 1..4
    Platform::Seam<void(bool checked)> mirrorQSOsCheck{"TarvelConfig.mirrorQSOsCheck"};

    // Main window.
    Platform::Seam<void()> resetLotW{"TarvelConfig.resetLotW"};                    // TarvelModule.ResetLotW
    Platform::Seam<void()> checkLotW{"TarvelConfig.checkLotW"};  // TarvelModule.CheckLotW (a background colour changed)
    Platform::Seam<QString()> shownCallsign{"TarvelConfig.shownCallsign"};             // text of TarvelMain.Prefix
    Platform::Seam<void()> markCallsignLookedUp{"TarvelConfig.markCallsignLookedUp"};         // TarvelMain.Prefix in blue
    Platform::Seam<void()> clearInfo{"TarvelConfig.clearInfo"};                    // TarvelModule.ClearInfo
    Platform::Seam<void(const QString& latitude, const QString& longitude)> qthTextChanged{"TarvelConfig.qthTextChanged"};  // SunriseSunset boxes
    // TarvelMain.InitializationComplete: the solar-position choice waits for it.
    Platform::Seam<bool()> startupComplete{"TarvelConfig.startupComplete"};

    // Reference databases and resolution (entity overrides).
    Platform::Seam<std::vector<OverideEntity>()> dxccEntities{"TarvelConfig.dxccEntities"};     // the DXCC table, first row to last
    Platform::Seam<QString(int countryCode)> countryCodePrefix{"TarvelConfig.countryCodePrefix"};    // DXCCdataModule.GetCountryCodePrefix
    Platform::Seam<QString(const QString& prefix)> entityNameOfPrefix{"TarvelConfig.entityNameOfPrefix"};  // DXCCName of a DXCCPrefix, "" when none
    Platform::Seam<QString(const QString& callsign)> getCallInfo{"TarvelConfig.getCallInfo"};  // GetCallInfo on LookupRecordsets, display on
    Platform::Seam<void(const QString& callsign)> requestQSLInfo{"TarvelConfig.requestQSLInfo"};  // DDEClientModule.RequestQSLInfo

    // Rotator control.
    Platform::Seam<void()> updateAntPath{"TarvelConfig.updateAntPath"};                // DDEClient.UpdateAntPath (a band box changed)
    // True once rotator control loads and saves section "Rotor" itself;
    // until then this window does, so no rotator setting is lost.
    bool rotorKeysOwnedElsewhere = false;
};
