#pragma once
// The entity-progress plot (plot kind "DXCC Entities"): one disk per entity
// of the open log at its main location, when one of its bands or modes that
// the band and mode filters let through has a status that the status filters
// let through. The walk reads the log's table from the file in pages, in
// key order, so the whole table is never held in memory.
#include "core/Position.h"

#include <QString>

struct DXCCRecordsets;

namespace TarvelModule {

struct PaintInputs;
struct ProgressInputs;

struct ProgressLocation {
    MapCoord Coord;
    QString Prefix;
    QString DXCCName;
    bool Visible = false;
};

// Entries 1..count (one per row of the log), emptied when a log opens or
// closes; only the plotted ones take memory.
void ResizeProgressLocations(int count);
int ProgressLocationCount();
const ProgressLocation& ProgressLocationAt(int n);  // 1..count

// Whether a letter passes the world map's status filters.
bool ProgressLetterPasses(const QString& letter, const ProgressInputs& in);

// Plots the entities the filters of the inputs let through; after each event
// pump it reads them again through the inputs' afterPump and stops once the
// plot kind left "DXCC Entities" or the log closed.
void DisplayProgress(DXCCRecordsets& group, const PaintInputs& in);
// The reduced repaint (PaintEntities): the full paint's steps with the
// entities of this group, but the auroral ovals and the outside map's markers.
void PlotProgress(DXCCRecordsets& group);
// The plotted entity nearest the point within 500 map units (the first met
// on equal distances), or one with Visible false.
ProgressLocation GetClosestProgressLocation(const MapCoord& point);
// The map's tooltip: prefix and entity name, "" when none is near.
QString ProgressTip(const MapCoord& point);

}  // namespace TarvelModule
