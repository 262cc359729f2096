#include "worldmap/PaintPipeline.h"

#include "core/Angles.h"
#include "core/Common.h"
#include "core/Frequency.h"
#include "core/GeodesyState.h"
#include "core/LocaleInfo.h"
#include "core/SettingsLayout.h"
#include "platform/ShutdownHold.h"
#include "platform/Vb.h"
#include "reference/DXCCRecordsets.h"
#include "settings/TarvelConfig.h"
#include "worldmap/DXEarth.h"
#include "worldmap/GeoMag.h"
#include "worldmap/GrayLine.h"
#include "worldmap/LoggedQSOs.h"
#include "worldmap/OuterMap.h"
#include "worldmap/ProgressPlot.h"
#include "worldmap/StatusString.h"
#include "worldmap/WorldMapLinks.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <cmath>
#include <utility>

namespace TarvelModule {
namespace {

using WorldMap::LayerId;

constexpr quint32 kBlack = 0;
constexpr quint32 kBlue = 16711680;
constexpr quint32 kYellow = 65535;
constexpr double kSunRadius = 130;
constexpr qint64 kYieldEveryMs = 4;

PaintState& storage() {
    static PaintState s;
    return s;
}

TarvelConfig* config() { return TarvelConfig::Find(); }

bool checked(QAbstractButton* b) { return b && b->isChecked(); }
bool boxTicked(QCheckBox* b) { return b && b->checkState() == Qt::Checked; }
bool boxOn(QCheckBox* b) { return b && b->checkState() != Qt::Unchecked; }

bool nativeChosen() {
    TarvelConfig* c = config();
    return !c || checked(c->WorldMapNativeButton);
}
bool outerChosen() {
    TarvelConfig* c = config();
    return c && checked(c->WorldMapDXAtlasButton);
}
bool mapVisible() {
    const DXEarth* map = DXEarth::Find();
    return map && map->isVisible();
}
int plotKindNow() {
    // A walk's pump may have closed the map (shutdown): no kind then.
    const DXEarth* map = DXEarth::Find();
    if (!map) return -1;
    for (int k = 0; k < 3; ++k)
        if (checked(map->PlotKind[std::size_t(k)])) return k;
    return -1;
}

QString configText(QLineEdit* TarvelConfig::*box) {
    TarvelConfig* c = config();
    return c && c->*box ? (c->*box)->text() : QString();
}

void addDisk(LayerId layer, const MapCoord& coord, double radius, quint32 fill, quint32 outline) {
    DrawingLayer(layer).disks.push_back({PicturePoint(coord), radius, fill, outline});
}

// Shows the scene just built when it differs from the one on show.
void commitScene() {
    PaintState& s = storage();
    if (s.building == s.shown) return;
    s.shown = std::move(s.building);
    s.building = {};
    if (s.sceneChanged) s.sceneChanged();
}

// Recomputes the visibility of one slot for a drawing pass: the age test
// unless persistent, then the filters. A QSO whose time is not a date does
// not age: it was kept whatever its time when it was entered.
bool passVisible(int slot, const PaintInputs& in, double now) {
    SpotRecord& r = SpotTable().slots[std::size_t(slot)];
    if (!r.Persistent) {
        if (!r.Dated && r.Kind != 2) Common::Raise(Common::kTypeMismatch);
        if (r.Dated && SpotDateExpired(r.SpotDate, in.spotLifetime, now)) {
            r.Visible = false;
            return false;
        }
    }
    r.Visible = SpotIsOK(slot, in.filter);
    return r.Visible;
}

// Walks the ring oldest first, re-reading its end after every slot, and
// pumps events between slots. A slot whose drawing fails is reported and
// skipped. Returns false when the plot kind left "Spots" on the way.
template <class F>
bool walkSpots(PaintInputs& in, F&& drawSlot) {
    SpotTableState& t = SpotTable();
    int slot = t.First;
    // Events are pumped every few milliseconds of work rather than after
    // every slot: a poll per slot was most of a paint's time.
    QElapsedTimer sinceYield;
    sinceYield.start();
    for (int guard = 0; t.First != -1 && guard < 2 * kSpotSlots; ++guard) {
        try {
            drawSlot(slot);
        } catch (...) {
            Common::ReportCurrentException(QStringLiteral("TarvelModule.DisplaySpots"));
        }
        if (slot == t.Last) return true;
        if (sinceYield.elapsed() < kYieldEveryMs) {
            slot = slot == kSpotSlots ? 1 : slot + 1;
            continue;
        }
        Platform::PumpEvents();
        sinceYield.restart();
        if (in.afterPump) in.afterPump(in);
        if (in.plotKindNow != 0) return false;
        if (t.First == -1) return true;  // cleared meanwhile: the next paint shows it
        slot = slot == kSpotSlots ? 1 : slot + 1;
    }
    return true;
}

// Which paint the steps serve: the full one, or the reduced repaint of the
// entity plot, which draws no auroral ovals and sets no outside-map markers
// but its entity points.
enum class Pass { Full, EntitiesOnly };

// The one list of paint steps, in drawing order, onto the scene under way;
// the entity plot walks the given cursor group.
void paintSteps(const PaintInputs& in, Pass pass, DXCCRecordsets& group) {
    const bool full = pass == Pass::Full;
    ShowTerminator();
    if (full && in.aurora) GeoMagModule::DrawAuroralOvals(in);
    if (Geodesy().CurrentBearingSelected) ShowPath(in);
    switch (full ? in.plotKind : 2) {
    case 0:
        UpdateSpotDiameter(in.spotDiameter);
        DisplaySpots(in);
        break;
    case 1:
        UpdateLoggedQSODiameter(in.loggedQSODiameter);
        WorldMap::TestSeams().displayLoggedQSOs.Call(DisplayLoggedQSOs, in);
        break;
    case 2:
        UpdateLoggedEntityiameter(in.loggedEntityDiameter);
        if (full) UpdateSpotDiameter(in.spotDiameter);
        DisplayProgress(group, in);
        break;
    default: break;
    }
    ShowSun();
    SetSpot(LayerId::Markers, Geodesy().QTHCoord, kBlack);
    if (Geodesy().CurrentLocationSelected) SetSpot(LayerId::Markers, Geodesy().CurrentCoord, kBlue);
    if (!full) return;
    OuterMap& outer = DXAtlasModule::Module();
    outer.SetQTH(Geodesy().QTHPosition);
    if (Geodesy().CurrentLocationSelected) {
        outer.SetDX(Geodesy().CurrentPosition);
        outer.SetDXVisible(true);
        outer.SetPath(Geodesy().QTHPosition, Geodesy().CurrentPosition);
    } else {
        outer.SetDXVisible(false);
    }
}

// The end of a paint, whole or failed: the scene shown, then what the path
// step found written to the main window.
void endPaint() {
    PaintState& s = storage();
    s.PaintInProgress = false;
    commitScene();
    if (s.maxLat) WorldMap::SetMainText(MainBoxes::MaxLat, *std::exchange(s.maxLat, std::nullopt));
}

// Runs the steps on a fresh scene. A step's exception ends the paint and is
// passed on.
void paintScene(const PaintInputs& in, Pass pass, DXCCRecordsets& group) {
    PaintState& s = storage();
    s.PaintInProgress = true;
    s.building = {};
    s.maxLat.reset();
    try {
        paintSteps(in, pass, group);
    } catch (...) {
        endPaint();
        throw;
    }
    endPaint();
    ++s.completedPaints;
}

}  // namespace

PaintState& Paint() { return storage(); }

ProgressInputs ReadProgressInputs() {
    ProgressInputs p;
    if (const DXEarth* map = DXEarth::Find()) {
        for (std::size_t n = 1; n < p.status.size(); ++n) p.status[n] = map->ProgressFilter[n]->isChecked();
    }
    TarvelConfig* c = config();
    if (!c) return p;
    using ProgressTableDefinitions::kFirstBandColumn, ProgressTableDefinitions::kLastBandColumn;
    for (int column = kFirstBandColumn; column <= kLastBandColumn; ++column)
        p.columns[std::size_t(column)] = boxOn(c->SpotCheck[std::size_t(column - 2)]);
    // The mode columns: CW, SSB, RTTY, and PSK for any of its three boxes.
    p.columns[14] = boxOn(c->ModeCheck[1]);
    p.columns[15] = boxOn(c->ModeCheck[4]);
    p.columns[16] = boxOn(c->ModeCheck[5]);
    p.columns[17] = boxOn(c->ModeCheck[6]) || boxOn(c->ModeCheck[29]) || boxOn(c->ModeCheck[30]);
    return p;
}

PaintInputs ReadPaintInputs() {
    PaintInputs in;
    in.nativeChosen = nativeChosen();
    in.outerChosen = outerChosen();
    in.mapVisible = mapVisible();
    // Only a paint that goes ahead reads the map's own boxes.
    if (!(in.outerChosen || (in.nativeChosen && in.mapVisible))) return in;
    PaintInputs plot = ReadPlotInputs();
    plot.nativeChosen = in.nativeChosen;
    plot.outerChosen = in.outerChosen;
    plot.mapVisible = in.mapVisible;
    plot.contactLines = plot.contactLines && in.nativeChosen;
    return plot;
}

PaintInputs ReadPlotInputs() {
    PaintInputs in;
    // Read, never made: a closed map's boxes are off.
    const DXEarth* map = DXEarth::Find();
    in.plotKind = in.plotKindNow = plotKindNow();
    in.afterPump = [](PaintInputs& again) {
        again.plotKindNow = plotKindNow();
        again.filter = ReadSpotFilter();
        again.progress = ReadProgressInputs();
    };
    in.aurora = map && boxTicked(map->AuroraEnabledCheck);
    in.heading = WorldMap::MainText(MainBoxes::ShortPath);
    in.kIndex = GeoMagModule::KIndex(WorldMap::MainText(MainBoxes::K));
    in.contactLines = map && boxTicked(map->QSOsCheck);
    in.spotDiameter = configText(&TarvelConfig::DXSpotDiameter);
    in.loggedQSODiameter = configText(&TarvelConfig::LoggedQSODiameter);
    in.loggedEntityDiameter = configText(&TarvelConfig::LoggedEntityDiameter);
    in.contactDiameter = configText(&TarvelConfig::OriginSpotDiameter);
    in.contactLineWidth = configText(&TarvelConfig::QSOLineWidth);
    in.spotLifetime = SpotLifetime();
    in.labelDetails = config() && checked(config()->DXAtlasDisplayLabelDetailsCheck);
    in.filter = ReadSpotFilter();
    in.progress = ReadProgressInputs();
    return in;
}

void ResetPaintState() {
    PaintState& s = storage();
    auto keep = std::move(s.sceneChanged);
    s = PaintState{};
    s.sceneChanged = std::move(keep);
}

QPointF PicturePoint(const MapCoord& coord) { return {coord.Xoffset + 10800.0, coord.Yoffset + 5400.0}; }

WorldMap::LayerData& DrawingLayer(LayerId id) {
    PaintState& s = storage();
    return s.PaintInProgress ? s.building[id] : s.shown[id];
}

void PaintEarthMap() {
    PaintState& s = storage();
    for (;;) {
        WorldMap::StopSpotDisplayTimer();
        Common::DebugLog(QStringLiteral("TarvelModule.PaintEarthMap"));
        if (s.PaintInProgress) {
            Common::DebugLog(QStringLiteral("   in progress, deferring"));
            s.PaintDeferred = true;
            return;
        }
        PaintInputs in = ReadPaintInputs();
        if (!(in.outerChosen || (in.nativeChosen && in.mapVisible))) return;
        s.inputs = std::move(in);
        try {
            paintScene(s.inputs, Pass::Full, LookupRecordsets());
        } catch (...) {
            Common::ReportCurrentException(QStringLiteral("TarvelModule.PaintEarthMap"));
            return;  // a deferred request waits for the next complete paint
        }
        if (!s.PaintDeferred) return;
        Common::DebugLog(QStringLiteral("TarvelModule.PaintEarthMap: re-invoking"));
        s.PaintDeferred = false;
    }
}

void PaintEntities(DXCCRecordsets& group) {
    PaintState& s = storage();
    if (s.PaintInProgress) {
        s.PaintDeferred = true;
        return;
    }
    paintScene(ReadPlotInputs(), Pass::EntitiesOnly, group);
    if (s.PaintDeferred) {
        s.PaintDeferred = false;
        PaintEarthMap();
    }
}

void RefreshEarthMap() {
    Common::GuardVoid(QStringLiteral("TarvelModule.RefreshEarthMap"), [] {
        if (WorldMap::MainMinimized()) return;
        if (mapVisible()) {
            PaintEarthMap();
            Platform::PumpEvents();
        } else if (DXAtlasModule::Enabled()) {
            PaintEarthMap();
        }
    });
}

void SetDXColor(quint32 color) {
    Common::GuardVoid(QStringLiteral("TarvelModule.SetDXColor"), [&] {
        storage().DXColor = color;
        if (TarvelConfig* c = config()) c->PaintDXSwatches(color);
        DXAtlasModule::Module().SetPointColor(color);
    });
}

int16_t ClampedSize(const QString& text, int16_t low, int16_t high) {
    // Read as the box reads it ("١٢٠" is 120); what is no number is 0,
    // raised to the lowest size.
    const double v = Platform::Vb::ReadTypedNumber(text).value.value_or(0);
    if (!std::isfinite(v) || v > 32767.5 || v < -32768.5) Common::Raise(Common::kOverflow);
    const int rounded = int(std::nearbyint(v));
    return int16_t(std::clamp(rounded, int(low), int(high)));
}

namespace {
// A size box's range is its key's, the range the box itself clamps to.
int16_t clampedSize(const QString& text, SettingsKeys::Id key) {
    const SettingsLayout::Key& k = SettingsLayout::Get(key);
    return ClampedSize(text, int16_t(k.minValue), int16_t(k.maxValue));
}
}  // namespace

void UpdateSpotDiameter() { UpdateSpotDiameter(configText(&TarvelConfig::DXSpotDiameter)); }

void UpdateSpotDiameter(const QString& text) {
    Common::GuardVoid(QStringLiteral("TarvelModule.UpdateSpotDiameter"), [&] {
        storage().SpotDiameter = clampedSize(text, SettingsKeys::DXSpotDiameter);
    });
}
void UpdateLoggedQSODiameter(const QString& text) {
    Common::GuardVoid(QStringLiteral("TarvelModule.UpdateLoggedQSODiameter"), [&] {
        storage().LoggedQSODiameter = clampedSize(text, SettingsKeys::LoggedQSODiameter);
    });
}
void UpdateLoggedEntityiameter(const QString& text) {
    Common::GuardVoid(QStringLiteral("TarvelModule.UpdateLoggedEntityiameter"), [&] {
        storage().LoggedEntityDiameter = clampedSize(text, SettingsKeys::LoggedEntityDiameter);
    });
}

void SetSpot(LayerId layer, const MapCoord& coord, quint32 color) {
    Common::GuardVoid(QStringLiteral("TarvelModule.SetSpot"),
                      [&] { addDisk(layer, coord, storage().SpotDiameter, color, color); });
}

void SetProgress(LayerId layer, const MapCoord& coord, quint32 color) {
    Common::GuardVoid(QStringLiteral("TarvelModule.SetProgress"),
                      [&] { addDisk(layer, coord, storage().LoggedEntityDiameter, color, color); });
}

void SetContact(LayerId layer, const MapCoord& dx, const MapCoord& other, quint32 color) {
    Common::GuardVoid(QStringLiteral("TarvelModule.SetContact"), [&] {
        PaintState& s = storage();
        addDisk(layer, other, s.ContactDiameter, color, color);
        DrawingLayer(layer).strokes.push_back(
            {QPolygonF{PicturePoint(dx), PicturePoint(other)}, color, double(s.ContactLineWidth)});
    });
}

void ShowSun() {
    Common::GuardVoid(QStringLiteral("TarvelModule.ShowSun"), [] {
        WorldMap::LayerData& layer = DrawingLayer(LayerId::Sun);
        const QPointF centre = PicturePoint(Geodesy().SunCoord);
        layer.disks.push_back({centre, kSunRadius, kYellow, kBlack});
        // Near the date line the disk continues at the other edge.
        if (centre.x() < kSunRadius) layer.disks.push_back({centre + QPointF(WorldMap::kMapWidthUnits, 0), kSunRadius, kYellow, kBlack});
        if (centre.x() > WorldMap::kMapWidthUnits - kSunRadius)
            layer.disks.push_back({centre - QPointF(WorldMap::kMapWidthUnits, 0), kSunRadius, kYellow, kBlack});
    });
}

void DrawSpotNow(const MapCoord& coord, quint32 color) {
    PaintState& s = storage();
    s.shown[LayerId::Plot].disks.push_back({PicturePoint(coord), double(s.SpotDiameter), color, color});
    if (s.sceneChanged) s.sceneChanged();
}

QString SplitText(const SpotRecord& spot) {
    const double qsx = FrequencyKHz(spot.QSXFrequency);
    if (qsx == 0) return QString();
    const double d = qsx - FrequencyKHz(spot.Frequency);
    return d > 0 ? QStringLiteral(" up ") + Platform::Vb::Format(d, QStringLiteral("##0.0"))
                 : QStringLiteral(" down ") + Platform::Vb::Format(-d, QStringLiteral("##0.0"));
}

QString SpotLabel(const SpotRecord& spot) {
    QString label = spot.SpotCall + QLatin1Char(' ') + spot.Frequency + SplitText(spot) + QLatin1Char(' ') +
                    GetModeString(spot.ModeIndex);
    // Only a QSO can hold a time that is not one; it shows none.
    if (spot.Dated) label += QLatin1Char(' ') + Platform::Vb::FormatDate(spot.SpotDate, QStringLiteral("hhnn")) + QLatin1Char('Z');
    return label;
}

void DisplaySpots(const PaintInputs& paintInputs) {
    Common::GuardVoid(QStringLiteral("TarvelModule.DisplaySpots"), [&] {
        PaintInputs in = paintInputs;  // the walk reads it again after its pumps
        PaintState& s = storage();
        Common::DebugLog(QStringLiteral("TarvelModule.DisplaySpots"));
        s.ContactDiameter = clampedSize(in.contactDiameter, SettingsKeys::OriginSpotDiameter);
        s.ContactLineWidth = clampedSize(in.contactLineWidth, SettingsKeys::QSOLineWidth);
        if (in.plotKind != 0) return;
        const double now = UTC::CurrentTime();
        OuterMap& outer = DXAtlasModule::Module();
        if (SpotTable().First == -1) {
            const DXAtlasModule::Batch empty;  // the outside map's points go too
            return;
        }
        if (in.contactLines) {
            const bool going = walkSpots(in, [&](int slot) {
                if (!passVisible(slot, in, now)) return;
                const SpotRecord& r = SpotTable().slots[std::size_t(slot)];
                if (r.Kind == 2) SetContact(LayerId::Contacts, r.DXCoord, r.OtherCoord, kBlack);
            });
            if (!going) return;
        }
        const bool outerShown = outer.Enabled();
        const DXAtlasModule::Batch batch;
        walkSpots(in, [&](int slot) {
            if (!passVisible(slot, in, now)) return;
            const SpotRecord& r = SpotTable().slots[std::size_t(slot)];
            // The outer map's label only when it is shown; before the disk,
            // so a spot that fails draws nothing.
            const QString label = outerShown ? SpotLabel(r) : QString();
            SetSpot(LayerId::Plot, r.DXCoord, s.DXColor);
            if (outerShown) outer.SetSpot(r.DXCoord, r.SpotCall, label, in.labelDetails);
        });
    });
}

}  // namespace TarvelModule
