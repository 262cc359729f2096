#pragma once
// What the command handlers call in parts that are built elsewhere (plotting,
// logged QSOs, award progress, DX Atlas, the rotator, position selection on
// the main window). Each field is set by its owner at start-up (or by
// src/app/main.cpp); until then the call is written to the debug trace as
// "seam <name>: <arguments>" and does nothing, so every command still runs
// to its end.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
struct DXCCRecordsets;

namespace Messaging {

struct Seams {
    // Plotting and the spot table.
    std::function<void(const QString& location, DXCCRecordsets& group)> plotLocation;
    std::function<void(const QString& prefix, const QString& location, const QString& band, const QString& mode,
                       const QString& origin, DXCCRecordsets& group)> plotFullLocation;
    // Fields in the order of TarvelModule.PlotFullCall after the group:
    // callsign, frequency, spot time, extra text, prefix, grid, other grid, QSX.
    std::function<void(const QString& location, const QString& band, const QString& mode, const QString& origin,
                       DXCCRecordsets& group, const QStringList& rest)> plotFullCall;
    // A persistent spot at the south-west corner of the grid square.
    std::function<void(const QString& grid)> plotGrid;
    std::function<void()> clearSpotTable;
    std::function<void()> updateSpotDiameter;

    // Logged QSOs.
    std::function<void(const QString& call, const QString& grid, const QString& prefix, const QString& band,
                       const QString& mode, const QString& status, DXCCRecordsets& group)> plotLoggedQSO;
    std::function<void()> initializeLoggedQSODisplay;

    // Award progress of the open log.
    std::function<void(const QString& pathname)> openProgressTable;
    std::function<void(DXCCRecordsets& group)> plotProgress;
    std::function<void(const QString& filter)> updateLogFilter;
    std::function<void(const QString& entityNumber, const QString& status)> ddeUpdateProgressGrid;

    // The world-map window (nullptr while it does not exist) and DX Atlas.
    std::function<QWidget*()> worldMapWindow;
    std::function<void(bool show)> dxAtlasShow;
    std::function<void()> dxAtlasClearGrid;
    std::function<void()> dxAtlasCreateGridFiles;
    std::function<void()> dxAtlasUpdateGridProgress;

    // Rotator.
    std::function<void(int heading, int path, bool show)> setAntPath;
    std::function<int(const QString& frequencyKHz)> rotorBandIndex;
    std::function<void(int heading)> moveRotor;

    // Position selection in the main window.
    std::function<void()> selectLatLong;              // from SelectedLatitude / SelectedLongitude
    std::function<void(const QString& grid)> selectGridSquare;
    std::function<void(const QString& latitude, const QString& longitude)> showLatLong;
    std::function<void()> selectBearing;               // from ShortPath

    // The online callbook lookup gives up waiting (its 30 s time-out).
    std::function<void()> abortInternetLookup;

    // The two small windows that "resetwindows" shows besides the others.
    std::function<QWidget*()> countryMapWindow;
    std::function<QWidget*()> sunriseSunsetWindow;
};

Seams& GetSeams();
void ResetSeams();

// Runs a seam, or writes its name and arguments to the debug trace.
void SeamMissing(const QString& name, const QStringList& arguments = {});
template <class F, class... A>
void CallSeam(const F& seam, const char* name, A&&... args) {
    if (seam) seam(std::forward<A>(args)...);
    else SeamMissing(QString::fromLatin1(name));
}

}  // namespace Messaging
