#pragma once
// The paint pipeline of the world map: every change that affects the map
// ends in PaintEarthMap, which rebuilds the picture's scene in a fixed order
// (gray line, auroral ovals, path, plotted items, sun, QTH, designated
// position) and mirrors the markers on the outside map when that is chosen.
//
// A paint pumps events while it walks the spots, so it may be asked for again
// while it runs: such requests only set PaintDeferred, and the running paint
// then paints once more. A scene equal to the one on show is not redrawn.
// What a paint takes from the windows is read once, at its start, into
// PaintInputs; the walks read the filters and the plot kind again after
// their event pumps.
#include "core/Position.h"
#include "worldmap/MapScene.h"
#include "worldmap/SpotTable.h"

#include <QPointF>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

struct DXCCRecordsets;

namespace TarvelModule {

// What the logged-QSO and entity plots take from the windows: the world
// map's status boxes and, for the entities, which log columns the band and
// mode filters let through.
struct ProgressInputs {
    // By the map's box: 1 not worked, 2 worked, 3 confirmed, 4 verified.
    std::array<bool, 5> status{};
    std::array<bool, 18> columns{};  // log columns 3..17
};
// The boxes as they are now; clear for a window not loaded.
ProgressInputs ReadProgressInputs();

// What a paint reads from the windows, filled once at its start by
// ReadPaintInputs; the painting steps read only this value.
struct PaintInputs {
    bool nativeChosen = true;   // the built-in map is the chosen one
    bool outerChosen = false;   // the outside map is
    bool mapVisible = false;    // the built-in map's window is shown
    int plotKind = -1;          // 0 spots, 1 logged QSOs, 2 entities, -1 none
    bool aurora = false;        // auroral ovals ticked
    // The main window's short-path heading box as it stands ("" when the
    // panel is cleared) and its K index, for the path and the ovals.
    QString heading;
    int kIndex = 0;
    bool contactLines = false;  // QSO lines ticked (built-in map only)
    // The size boxes' texts, read into the sizes by the steps that use them.
    QString spotDiameter, loggedQSODiameter, loggedEntityDiameter, contactDiameter, contactLineWidth;
    double spotLifetime = 1;    // hours
    bool labelDetails = false;  // the outside map's labels carry the details
    SpotFilter filter;
    ProgressInputs progress;
    // The walks pump events; after a pump they call afterPump, which reads
    // the filters again and the plot kind chosen now into plotKindNow. A
    // walk stops when that leaves the paint's kind (the deferred paint
    // draws the new one).
    int plotKindNow = -1;
    std::function<void(PaintInputs&)> afterPump;
};
PaintInputs ReadPaintInputs();
// The plot's part of PaintInputs (all but the choice of map and whether it
// is shown), read whether a full paint would go ahead or not: for a paint
// of one plot alone.
PaintInputs ReadPlotInputs();

struct PaintState {
    bool PaintInProgress = false;
    bool PaintDeferred = false;
    quint32 DXColor = 255;            // 0x00BBGGRR
    int16_t SpotDiameter = 50;        // radii in map units, 50..500
    int16_t LoggedQSODiameter = 50;
    int16_t LoggedEntityDiameter = 50;
    int16_t ContactDiameter = 50;
    int16_t ContactLineWidth = 1;     // pixels, 1..100

    WorldMap::MapScene shown;         // what the picture draws
    WorldMap::MapScene building;      // the paint under way
    // The path step's figure for the main window's MaxLat box, written there
    // once the paint's scene is shown; none when the paint drew no path.
    std::optional<QString> maxLat;
    PaintInputs inputs;               // of the last full paint begun
    int completedPaints = 0;          // paints that reached their end
    // The picture asks for a redraw (set by the world-map window).
    std::function<void()> sceneChanged;
};
PaintState& Paint();
// Start-up state (flags cleared, empty scenes); keeps sceneChanged.
void ResetPaintState();

void PaintEarthMap();
// The reduced repaint of the entity-progress plot, for the built-in map: the
// full paint's steps but the auroral ovals and the outside map's markers,
// plotting the entities of that cursor group. While a paint runs the request
// is deferred like any other; a failing step's exception is passed on.
void PaintEntities(DXCCRecordsets& group);
void RefreshEarthMap();
void SetDXColor(quint32 color);
// The sizes from a text already read; the spot size also from its box.
void UpdateSpotDiameter();
void UpdateSpotDiameter(const QString& text);
void UpdateLoggedQSODiameter(const QString& text);
void UpdateLoggedEntityiameter(const QString& text);

// Disks of the plot kinds, drawn on the layer given.
void SetSpot(WorldMap::LayerId layer, const MapCoord& coord, quint32 color);
void SetProgress(WorldMap::LayerId layer, const MapCoord& coord, quint32 color);
// The other station's disk and the line to it.
void SetContact(WorldMap::LayerId layer, const MapCoord& dx, const MapCoord& other, quint32 color);
void ShowSun();
void DisplaySpots(const PaintInputs& in);
// A spot's disk on the picture on show at once, without a full paint.
void DrawSpotNow(const MapCoord& coord, quint32 color);

// The spot label the outside map shows: call, frequency, split, mode, time.
// Throws when the split cannot be computed (frequency not a number).
QString SpotLabel(const SpotRecord& spot);
// Its split: " up 2.0" or " down 1.5" (kHz), "" without a split frequency;
// throws as SpotLabel does.
QString SplitText(const SpotRecord& spot);

// A map coordinate as a point of the picture (map units from the top left).
QPointF PicturePoint(const MapCoord& coord);
// The layer the primitives write: the scene under way during a paint, else
// the scene on show.
WorldMap::LayerData& DrawingLayer(WorldMap::LayerId id);

// The leading number of a size box, rounded half to even and clamped; the
// previous value is kept (and error 6 raised) when it does not fit 16 bits.
int16_t ClampedSize(const QString& text, int16_t low, int16_t high);

}  // namespace TarvelModule
