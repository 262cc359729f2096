#pragma once
// What the configuration window calls outside its own subsystem. Every
// field is filled at start-up by the subsystem that owns the call (or by
// src/app/main.cpp) and does nothing until then, so the window and its tests
// run alone.
#include "platform/Seam.h"

#include <QString>
#include <functional>
#include <vector>

class QWidget;

// The world-map window's twins of the plot controls (PlotKind, ProgressFilter,
// QSOsCheck). The world map implements this and registers it in the hooks;
// each setter runs the twin's own click handling, as a click there would.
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
    std::function<void()> paintEarthMap;               // TarvelModule.PaintEarthMap
    std::function<void(quint32 color)> setDXColor;      // TarvelModule.SetDXColor (else the swatches are painted here)
    std::function<void()> updateMap;                    // DXEarth.UpdateMap (Include Antarctica)
    std::function<void()> openPrevLog;                  // TarvelModule.OpenPrevLog
    std::function<void(bool bold)> formatProgressGrid;  // StatusString.FormatGrid on TarvelMain.ProgressGrid
    PlotControlMirror* plotMirror = nullptr;            // DXEarth's plot-control twins

    // Main window.
    std::function<void()> resetLotW;                    // TarvelModule.ResetLotW
    std::function<QString()> shownCallsign;             // text of TarvelMain.Prefix
    std::function<void()> markCallsignLookedUp;         // TarvelMain.Prefix in blue
    std::function<void()> clearInfo;                    // TarvelModule.ClearInfo
    std::function<void(const QString& latitude, const QString& longitude)> qthTextChanged;  // SunriseSunset boxes
    // TarvelMain.InitializationComplete: the solar-position choice waits for it.
    Platform::Seam<bool()> startupComplete{"TarvelConfig.startupComplete"};

    // Reference databases and resolution (entity overrides).
    std::function<std::vector<OverideEntity>()> dxccEntities;     // the DXCC table, first row to last
    std::function<QString(int countryCode)> countryCodePrefix;    // DXCCdataModule.GetCountryCodePrefix
    std::function<QString(const QString& prefix)> entityNameOfPrefix;  // DXCCName of a DXCCPrefix, "" when none
    std::function<QString(const QString& callsign)> getCallInfo;  // GetCallInfo on LookupRecordsets, display on
    std::function<void(const QString& callsign)> requestQSLInfo;  // DDEClientModule.RequestQSLInfo

    // Rotator control.
    std::function<void()> updateAntPath;                // DDEClient.UpdateAntPath (a band box changed)
    // True once rotator control loads and saves section "Rotor" itself;
    // until then this window does, so no rotator setting is lost.
    bool rotorKeysOwnedElsewhere = false;
};
