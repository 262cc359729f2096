#pragma once
// The producers of spot-table entries: the main window's Plot button
// (SpotCurrentPosition), the bodies of the peers' plot commands
// (PlotLocation, PlotFullLocation, PlotFullCall, PlotGrid) and the position of
// a Location row. The plot dialog is PlotForm.
//
// Every producer stamps its entry with PlotNow(): the time the command
// arrived when a queued command is being run (ArrivalTime), else UTC now.
#include "core/Position.h"

#include <QString>

struct DXCCRecordsets;

namespace TarvelModule {

struct SpotValues;

// The time an entry is stamped with (date value, UTC).
double PlotNow();
// Holds the arrival time of the queued command being run; nests.
class ArrivalTime {
public:
    explicit ArrivalTime(double arrived);
    ~ArrivalTime();
    ArrivalTime(const ArrivalTime&) = delete;
    ArrivalTime& operator=(const ArrivalTime&) = delete;

private:
    double saved_;
};

// The position of the current row of a Location recordset: "Latitude"
// (north positive) and "Longitude" (east positive) in decimal degrees, read
// as single precision; a field that is not a number reads as 0. Minutes are
// rounded half to even; 60 minutes carry into the degrees.
Position LocationRowPosition(const DXCCRecordsets& group);
// Decimal degrees (north or east positive) as an Angle of a Position whose
// latitude is north negative.
Angle DecimalLatitude(double degreesNorth);
Angle DecimalLongitude(double degreesEast);

// The call, entity, prefix and grid the main window shows, as a spot's.
void TakeShownStation(SpotValues& v);
// Why the spot table would refuse the operator's own plot, as the operator
// is told it ("Not plotted: the frequency \"1e-300\" is not ..."); "" when
// it would take it. The Plot button and the plot dialog ask before plotting.
QString OperatorPlotRefusal(const Position& at, const SpotValues& v);
// The Plot button: the designated position under the call and entity of the
// main window, frequency, band and mode from the transceiver when connected.
void SpotCurrentPosition();
// "plotprefix", "plotcall": a persistent spot at the location row.
void PlotLocation(const QString& locationName, DXCCRecordsets& group);
// "plotfullprefix": an entity spot with band, mode and origin; it carries its
// arrival time as spot time and ages like any other spot.
void PlotFullLocation(const QString& dxccPrefix, const QString& locationName, const QString& band,
                      const QString& mode, const QString& origin, DXCCRecordsets& group);
// "plotfullcall": a spot (or a two-ended QSO when both grids are given) at
// the override entity, the callsign's own prefix row or the given entity.
void PlotFullCall(const QString& locationName, const QString& band, const QString& mode, const QString& origin,
                  DXCCRecordsets& group, const QString& callsign, const QString& frequency, const QString& spotTime,
                  const QString& extraText, const QString& dxccPrefix, const QString& dxGrid,
                  const QString& otherGrid, const QString& qsxFrequency);
// "plotgrid": a persistent spot at the square's south-west corner; a text
// that is not a grid square plots nothing (logged), never a spot at 0,0.
void PlotGrid(const QString& grid);

}  // namespace TarvelModule
