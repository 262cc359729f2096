#pragma once
// The equirectangular picture: x from 180 W to 180 E, y from 90 N to 90 S,
// and the painter paths of shapes on it. Shapes that run past +-180 are laid
// down three times (shifted by -360, 0 and +360 degrees) so every part of
// them lands on the picture.
#include "GeoShapes.h"

#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QSize>
#include <map>
#include <set>

namespace MapRender {

class MapCanvas {
public:
    explicit MapCanvas(QSize size) : size_(size) {}
    QSize size() const { return size_; }
    QPointF ToPixel(double lon, double lat) const;
    QPointF ToPixel(const LonLat& p) const { return ToPixel(p.lon, p.lat); }

    // Filled area of a polygon (odd-even), or of all polygons of a shape.
    QPainterPath FillPath(const Polygon& polygon) const;
    QPainterPath FillPath(const Shape& shape) const;
    // A ring with straight edges on the map (areas given as vertex lists).
    QPainterPath FillPath(const Ring& ring) const;
    // Outline of a shape's rings, without the edges that run along the top or
    // bottom border of the map (pole closures).
    QPainterPath OutlinePath(const Shape& shape) const;
    // An open line of -180..180 data (a topology arc): broken where it jumps
    // across the antimeridian, and without the cut edges that the data puts
    // along +-180 and along the south border.
    QPainterPath ArcPath(const Ring& arc) const;

private:
    void AddRing(QPainterPath& path, const Ring& ring, double shift) const;
    QSize size_;
};

// A picture of integer ids (0 = none), painted without antialiasing, so that
// each pixel tells which shape covers it.
class IdRaster {
public:
    explicit IdRaster(QSize size);
    void Fill(const QPainterPath& path, int id);
    // Paints `id` where `path` and `clip` overlap.
    void Fill(const QPainterPath& path, const QPainterPath& clip, int id);
    int At(int x, int y) const;  // x wraps round; y outside the picture gives 0
    int AtLonLat(double lon, double lat) const;
    QSize size() const { return image_.size(); }
    // Ids whose areas touch (left-right with wrap round, up-down).
    std::map<int, std::set<int>> Neighbours() const;

private:
    QImage image_;
};

// Gives every id a colour index below `paletteSize` such that neighbours
// differ where the palette allows (greedy, most-connected first, ids breaking
// ties, so the result does not change from build to build).
std::map<int, int> ColourIndices(const std::set<int>& ids,
                                 const std::map<int, std::set<int>>& neighbours, int paletteSize);

}  // namespace MapRender
