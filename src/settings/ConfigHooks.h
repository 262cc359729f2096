#pragma once
// What the configuration window calls outside its own subsystem. The wiring
// (src/app/wiring/) fills every seam at start-up; the window and its tests
// run alone. Later layers that make the same calls use these seams too: the
// reference databases clearInfo, checkLotW and shownCallsign, the main
// window and messaging paintEarthMap and openPrevLog, the main window and
// spot activation requestQSLInfo.
#include <QString>
#include "platform/Seam.h"
#include <vector>

class QWidget;

// The world-map window's twins of the plot controls (PlotKind, ProgressFilter,
// QSOsCheck). The world map implements this; plotMirror gives it while the
// world-map window exists. Each setter runs the twin's own click handling,
// as a click there would.
class PlotControlMirror {
public:
    virtual ~PlotControlMirror() = default;
    // DXEarth.SetInhibitPlotControlPropagation
    virtual void SetInhibitPlotControlPropagation(bool flag) = 0;
    virtual void SelectPlotKind(int index) = 0;                 // DXEarth.PlotKind(index) selected
    virtual void SetProgressFilter(int n, bool checked) = 0;    // DXEarth.ProgressFilter(n), n = 1..4
    virtual void SetQSOsCheck(bool checked) = 0;                // DXEarth.QSOsCheck
};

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
    Platform::Seam<PlotControlMirror*()> plotMirror{"TarvelConfig.plotMirror"};  // DXEarth's twins, nullptr without it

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
