/*
 * Turns plot requests, from the operator's Plot button or from peers' commands, into entries of
 * the spot table. Each producer settles a position first, fills a SpotValues and hands both to
 * AddSpot, or to AddContact for a QSO with two ends. Positions come from the designated position,
 * from a Location row or from a grid square. The row is read through the group's shared cursors,
 * so a seek that succeeded has to come before LocationRowPosition. Entry times come from PlotNow,
 * which an ArrivalTime object overrides for as long as it lives.
 */
#include "worldmap/PlotCommands.h"

#include "core/Angles.h"
#include "core/Common.h"
#include "core/DXGridModule.h"
#include "core/DXQTHModule.h"
#include "core/Frequency.h"
#include "core/GeodesyState.h"
#include "mainwindow/TarvelMain.h"
#include "platform/Bus.h"
#include "platform/MessageSink.h"
#include "platform/Recordset.h"
#include "platform/RepeatLimiter.h"
#include "platform/Vb.h"
#include "reference/CallsignResolution.h"
#include "reference/DXCCRecordsets.h"
#include "reference/DXCCdataModule.h"
#include "settings/TarvelConfig.h"
#include "worldmap/PlotPeers.h"
#include "worldmap/SpotTable.h"

#include <QComboBox>
#include <QLineEdit>
#include <cmath>
#include <optional>

namespace TarvelModule {
namespace {

// Empty means that no queued command is being run, and PlotNow then takes the clock.
std::optional<double>& arrival() {
    static std::optional<double> t;
    return t;
}

// "yyyy-MM-dd hh:mm:ss": the spot time text of the operator's own plots,
// in a form every reader of spot times takes.
QString timeText(double dateValue) {
    return Platform::Vb::ToDateTime(dateValue).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Decimal degrees, positive south or east, as an Angle.
Angle angleOf(double v) {
    // The sign travels apart from the magnitude because 0 degrees cannot carry one: -0.5 becomes 0
    // degrees, 30 minutes, sign -1.
    const double m = std::fabs(v);
    double whole = std::trunc(m);
    // A half minute goes to the even neighbour: 0.375 degrees is 22.5 minutes and gives 22, while
    // 0.125 is 7.5 and gives 8.
    double minutes = std::nearbyint((m - whole) * 60);  // the default rounding is half to even
    if (minutes >= 60) {                                // 10.9999 degrees is 11 0', not 10 60'
        whole += 1;
        minutes = 0;
    }
    return TarvelModule::MinutesAngle(int16_t(whole), int16_t(minutes), int16_t(v > 0 ? 1 : (v < 0 ? -1 : 0)));
}

// A field as a single-precision number; Null or text that is not one is 0.
double numberField(const Platform::Recordset& rs, const char* name) {
    bool ok = false;
    const double v = rs.Field(QLatin1String(name)).toDouble(&ok);
    // The ok flag alone would let an infinity or NaN through, hence the second test.
    return ok && std::isfinite(v) ? double(float(v)) : 0.0;
}

// A grid a peer sent that is not a grid square: the spot is left out and the
// error log says which grid and why, as for any bad text of a spot.
bool gridRefused(const QString& callsign, const QString& which, const QString& grid) {
    // True tells the caller to give up the spot, and by then the refusal has been logged.
    if (DXGridModule::IsGridSquare(grid)) return false;
    // The first text leaves out the call and the grid, so it is the same for each refusal of one
    // kind; the second carries the details.
    Platform::PeerInputLimiter().Log(
        QStringLiteral("TarvelModule.PlotFullCall: spots left out for %1 %2 that is not a grid square")
            .arg(which.startsWith(u'o') ? QStringLiteral("an") : QStringLiteral("a"), which),
        Platform::Bus::Printable(QStringLiteral("TarvelModule.PlotFullCall: %1 left out, %2 \"%3\" is not a grid square")
                                     .arg(callsign, which, grid),
                                 400),
        Common::ErrorLog);
    return true;
}

// Seeks a key in a recordset of the group; false when it is not there.
bool seek(const std::shared_ptr<Platform::Recordset>& rs, const QString& key) {
    // A missing recordset or an empty key counts as not found, and the cursor is not touched.
    if (!rs || key.isEmpty()) return false;
    rs->Seek(Platform::SeekOp::Equal, key);
    return !rs->NoMatch();
}

// Moves the group's location cursor to the prime location of an entity.
bool seekPrimeLocation(DXCCRecordsets& group, const QString& dxccPrefix) {
    // Two seeks in a chain: the entity row supplies the key of the location row. An entity whose
    // PrimeLocation is empty fails in the second seek, after the entity cursor has already moved.
    if (!seek(group.EntityRecordset, dxccPrefix)) return false;
    return seek(group.LocationRecordset, group.EntityRecordset->Text(QStringLiteral("PrimeLocation")));
}

// The bodies are lambdas, so a return inside one ends the whole command.
template <class F>
void guarded(const char* name, F&& body) {
    Common::GuardVoid(QStringLiteral("TarvelModule.") + QLatin1String(name), std::forward<F>(body));
}

int16_t bandOfFrequency(const QString& frequency) {
    return int16_t(WorldMap::GetPlotPeers().rotorBandIndex(frequency));
}

}  // namespace

double PlotNow() { return arrival() ? *arrival() : UTC::CurrentTime(); }

// The initializer reads the time in force before the body replaces it. NaN stands for none: with
// 10.5 outside and 11.25 nested inside, the inner destructor puts 10.5 back and the outer one
// clears the value. This relies on the objects ending in reverse order, as scoped ones do.
ArrivalTime::ArrivalTime(double arrived) : saved_(arrival() ? *arrival() : std::nan("")) { arrival() = arrived; }

ArrivalTime::~ArrivalTime() {
    if (std::isnan(saved_)) arrival().reset();
    else arrival() = saved_;
}

// Latitude is negated because angleOf counts south as positive: 52.5 north becomes 52 degrees, 30
// minutes, sign -1. Longitude already has the sign that angleOf expects.
Angle DecimalLatitude(double degreesNorth) { return angleOf(-degreesNorth); }
Angle DecimalLongitude(double degreesEast) { return angleOf(degreesEast); }

// The recordset is used without a test, so the caller must already have found a row in it.
Position LocationRowPosition(const DXCCRecordsets& group) {
    const Platform::Recordset& rs = *group.LocationRecordset;
    return {DecimalLatitude(numberField(rs, "Latitude")), DecimalLongitude(numberField(rs, "Longitude"))};
}

// Without a main window the four fields keep what the caller had in them.
void TakeShownStation(SpotValues& v) {
    if (TarvelMain* m = TarvelMain::Find()) {
        const TarvelMainControls& c = m->controls();
        v.SpotCall = c.Prefix->text();
        v.LocationName = c.CountryCombo->currentText();
        v.DXCCPrefix = c.DXCC->currentText();
        v.Grid = c.SelGrid->text();
    }
}

// The frequency is tested first, so a plot with both faults is told only about the frequency.
QString OperatorPlotRefusal(const Position& at, const SpotValues& v) {
    if (!FrequencyReads(v.Frequency)) return QStringLiteral("Not plotted: the frequency ") + NotAFrequency(v.Frequency);
    if (!PositionOnMap(at)) return QStringLiteral("Not plotted: no position on the map is designated");
    return QString();
}

void SpotCurrentPosition() {
    guarded("SpotCurrentPosition", [] {
        // Read once, so that SysTime and SpotTime describe the same moment.
        const double now = PlotNow();
        SpotValues v;
        WorldMap::PlotPeers& peers = WorldMap::GetPlotPeers();
        // With no transceiver connected, frequency, band and mode stay at the defaults of
        // SpotValues.
        if (peers.transceiverConnected()) {
            v.Frequency = peers.transceiverFrequency();
            v.BandIndex = bandOfFrequency(v.Frequency);
            // A transceiver reports 0 while the radio is off: the spot is
            // plotted without a frequency, on band 0.
            if (ReadFrequencyNumber(v.Frequency) == 0.0) {
                v.Frequency.clear();
                v.BandIndex = 0;
            }
            v.ModeIndex = GetModeIndex(peers.transceiverMode());
        }
        v.OriginIndex = GetQTHLocation();  // the Plot button does not test for 0
        v.SysTime = now;
        v.SpotTime = timeText(now);
        TakeShownStation(v);
        // The transceiver's display may hold what is no frequency.
        if (const QString why = OperatorPlotRefusal(Geodesy().CurrentPosition, v); !why.isEmpty()) {
            Platform::MessageSink::Show(why, QStringLiteral("Tarvel"));
            return;
        }
        AddSpot(Geodesy().CurrentPosition, v);
    });
}

void PlotLocation(const QString& locationName, DXCCRecordsets& group) {
    guarded("PlotLocation", [&] {
        // An unknown location name plots nothing and gives no message.
        if (!seek(group.LocationRecordset, locationName)) return;
        SpotValues v;
        v.SysTime = PlotNow();
        v.Persistent = true;
        AddSpot(LocationRowPosition(group), v);
    });
}

void PlotFullLocation(const QString& dxccPrefix, const QString& locationName, const QString& band,
                      const QString& mode, const QString& origin, DXCCRecordsets& group) {
    guarded("PlotFullLocation", [&] {
        if (!seek(group.LocationRecordset, locationName)) return;
        SpotValues v;
        v.BandIndex = GetBandIndex(band);
        v.ModeIndex = GetModeIndex(mode);
        v.OriginIndex = GetOriginIndex(origin);
        v.SysTime = PlotNow();
        v.SpotTime = timeText(v.SysTime);  // ages from its arrival
        // The prefix only labels the spot, as in "K - Ohio"; the position was found by the
        // location name alone.
        v.SpotCall = dxccPrefix + QStringLiteral(" - ") + locationName;
        v.LocationName = locationName;
        v.DXCCPrefix = dxccPrefix;
        AddSpot(LocationRowPosition(group), v);
    });
}

void PlotFullCall(const QString& locationName, const QString& band, const QString& mode, const QString& origin,
                  DXCCRecordsets& group, const QString& callsign, const QString& frequency, const QString& spotTime,
                  const QString& extraText, const QString& dxccPrefix, const QString& dxGrid,
                  const QString& otherGrid, const QString& qsxFrequency) {
    // The place is chosen in this order: the override entity's prime location, the callsign's own
    // row if its entity is the one given, then the prime location of the given entity. A DX grid
    // replaces the result, but a row must be found even then, because a miss returns before the
    // grid is looked at.
    guarded("PlotFullCall", [&] {
        TarvelConfig* config = TarvelConfig::Find();
        // Without a configuration window there is no override, and the callsign decides.
        const QString overide = config ? config->GetOveridePrefix(callsign) : QString();
        if (!overide.isEmpty()) {
            if (!seekPrimeLocation(group, overide)) return;
        } else if (GetCallInfo(callsign, group, false) == dxccPrefix) {
            // The callsign's own prefix row (its call area) rather than the
            // entity's prime location.
            DXCCdataModule::SynchronizeDXCCRecordsets(group);
            // Synchronizing may leave the location cursor on no row, and LocationRowPosition needs
            // one.
            if (!group.LocationRecordset->HasCurrent() || group.LocationRecordset->NoMatch()) return;
        } else if (!seekPrimeLocation(group, dxccPrefix)) {
            return;
        }
        Position dx = LocationRowPosition(group);
        if (!dxGrid.isEmpty()) {
            if (gridRefused(callsign, QStringLiteral("DX grid"), dxGrid)) return;
            // Cleared first, so that nothing of the row's position can carry over into the grid's.
            dx = Position{};
            DXGridModule::GetGridLocation(dxGrid, dx);
        }
        SpotValues v;
        v.BandIndex = GetBandIndex(band);
        v.ModeIndex = GetModeIndex(mode);
        v.OriginIndex = GetOriginIndex(origin);
        v.SysTime = PlotNow();
        v.SpotCall = callsign;
        v.Frequency = frequency;
        // The peer's own time text is shown, while SysTime above holds the arrival time.
        v.SpotTime = spotTime;
        v.LocationName = locationName;
        v.ExtraText = extraText;
        v.DXCCPrefix = dxccPrefix;
        v.Grid = dxGrid;
        v.QSXFrequency = qsxFrequency;
        // A contact needs both ends. An other grid without a DX grid is ignored, unchecked, and
        // the entry becomes a plain spot.
        if (!dxGrid.isEmpty() && !otherGrid.isEmpty()) {
            // A bad other grid drops the whole entry; it does not fall back to a spot at the DX
            // end.
            if (gridRefused(callsign, QStringLiteral("other grid"), otherGrid)) return;
            Position other;
            DXGridModule::GetGridLocation(otherGrid, other);
            AddContact(dx, other, v);
        } else {
            AddSpot(dx, v);
        }
    });
}

void PlotGrid(const QString& grid) {
    guarded("PlotGrid", [&] {
        // Tested before the conversion, so p is only filled from a text that is a grid square.
        if (!DXGridModule::IsGridSquare(grid)) {
            Platform::PeerInputLimiter().Log(
                QStringLiteral("DDEServerModule.DoPlotGrid: grids that are not grid squares"),
                Platform::Bus::Printable(
                    QStringLiteral("DDEServerModule.DoPlotGrid: \"%1\" is not a grid square, nothing plotted").arg(grid), 400),
                Common::ErrorLog);
            return;
        }
        Position p;
        DXGridModule::GetGridLocation(grid, p);
        SpotValues v;
        v.SysTime = PlotNow();
        v.Persistent = true;
        v.Grid = grid;
        AddSpot(p, v);
    });
}

}  // namespace TarvelModule
