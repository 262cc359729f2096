/*
 * Loads the atlas, zone files and tables into one MapData, checks that they agree, and paints
 * world pictures from it. Each picture is painted at double size and returned so; ScaledPicture
 * brings it down to the wanted size. Areas that must be told apart pixel by pixel go through an
 * IdRaster first, which then supplies colours or dividing lines, while coasts, borders and labels
 * are drawn on top. The render functions lean on the checks in LoadMapData, so they expect data
 * that it accepted.
 */
#include "MapRenderer.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

namespace MapRender {
namespace {

// Colours an operator can tell apart, light enough that spots, paths and the
// darkened night side stay readable on top of them.
const QColor kOcean(188, 212, 234);
// Background of the continent map, and the colour that zone and region colours are mixed towards
// at sea.
const QColor kZoneOcean(222, 236, 248);
const QColor kCoast(78, 104, 132);
const QColor kBorder(122, 104, 92);
const QColor kNeutralLand(236, 230, 214);
const QColor kLabel(24, 24, 40);
const QColor kHalo(255, 255, 255, 220);

// The number of entries is passed to ColourIndices as the palette size, so a colour added here is
// taken up without further change.
const std::vector<QColor> kCountryPalette = {
    {245, 222, 145}, {186, 222, 158}, {242, 176, 158}, {198, 186, 234}, {160, 212, 206}, {236, 186, 214}};
const std::vector<QColor> kZonePalette = {
    {250, 196, 140}, {172, 216, 142}, {240, 160, 176}, {190, 176, 232},
    {246, 232, 120}, {132, 204, 196}, {214, 186, 148}, {236, 170, 226}};
const std::map<QString, QColor> kContinentColours = {
    {"NA", {244, 176, 120}}, {"SA", {178, 218, 118}}, {"EU", {186, 160, 226}}, {"AF", {246, 222, 110}},
    {"AS", {236, 140, 144}}, {"OC", {112, 198, 186}}, {"AN", {206, 208, 226}}};
const std::map<int, QColor> kRegionColours = {{1, {250, 206, 140}}, {2, {170, 214, 146}}, {3, {238, 166, 180}}};

// The order fixes the ids of the continent raster: a code's position plus one, with 0 left for no
// continent. ContinentCodeOf reads the same list backwards, so reordering it changes the ids of
// every raster.
const QStringList kContinentCodes = {"NA", "SA", "EU", "AF", "AS", "OC", "AN"};

// Pen widths, font sizes and label margins are multiplied by this too, so the figures given in the
// calls are in pixels of the final picture.
constexpr int kScale = 2;  // painted at twice the picture size

// t = 0 gives a and t = 1 gives b, each channel rounded: 200 and 100 at t = 0.25 give 175. Alpha
// is not carried over, so the result is opaque.
QColor Mix(const QColor& a, const QColor& b, double t) {
    return QColor(int(std::lround(a.red() * (1 - t) + b.red() * t)), int(std::lround(a.green() * (1 - t) + b.green() * t)),
                  int(std::lround(a.blue() * (1 - t) + b.blue() * t)));
}

QImage NewPicture(QSize size, const QColor& background) {
    QImage image(size * kScale, QImage::Format_RGB32);
    image.fill(background);
    return image;
}

// Changes only the pixel format to 24 bits; the picture keeps its doubled size.
QImage Finish(const QImage& big, QSize) { return big.convertToFormat(QImage::Format_RGB888); }

// Coasts and borders are strung together from separate arcs, and round caps close the gaps where
// two of them meet at an angle.
QPen LinePen(const QColor& colour, double width) {
    QPen pen(colour, width * kScale);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Sized in pixels rather than points, so the text does not depend on the resolution of the paint
// device.
QFont LabelFont(int pixels) {
    QFont font("DejaVu Sans");
    font.setPixelSize(pixels * kScale);
    font.setBold(true);
    return font;
}

// A label centred on `at`, with a light halo so it reads on any colour.
void DrawLabel(QPainter& painter, QPointF at, const QString& text, const QFont& font, const QColor& colour,
               const QColor& halo = kHalo, double haloWidth = 1.6) {
    // The text becomes a path so that its outline can be stroked as the halo and its inside
    // filled, and so that it is centred on the glyphs' real box instead of the font's line height.
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF box = path.boundingRect();
    QPointF offset = at - box.center();
    // Keep labels near the map's edges inside the picture.
    const double margin = 2.0 * kScale;
    const QRectF frame(QPointF(0, 0), QSizeF(painter.device()->width(), painter.device()->height()));
    // The offset is replaced so that the box lands exactly on the margin: with margin 4, a box
    // left of 1 and an offset of -10, the edge would fall at -9, so the offset becomes 3. The
    // right and bottom tests run after their opposites and win if a label does not fit at all.
    if (box.left() + offset.x() < margin) offset.setX(margin - box.left());
    if (box.right() + offset.x() > frame.right() - margin) offset.setX(frame.right() - margin - box.right());
    if (box.top() + offset.y() < margin) offset.setY(margin - box.top());
    if (box.bottom() + offset.y() > frame.bottom() - margin) offset.setY(frame.bottom() - margin - box.bottom());
    path.translate(offset);
    // The halo goes first, because the pen straddles the outline and its inner half would
    // otherwise cover the letters.
    painter.strokePath(path, LinePen(halo, haloWidth));
    painter.fillPath(path, colour);
}

// Coverage of the land (0..255 in alpha), antialiased.
QImage LandMask(const MapData& data, const MapCanvas& canvas) {
    // Starts fully transparent and receives opaque white, so alpha alone tells how much of a pixel
    // is land. ComposeByIds reads nothing else from it.
    QImage mask(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Shape& s : data.landShapes) painter.fillPath(canvas.FillPath(s), Qt::white);
    return mask;
}

// The test gets the arc's index, not its points, so that callers can look it up in a table of use
// counts.
QPainterPath ArcsPath(const Topology& topology, const MapCanvas& canvas, const std::function<bool(size_t)>& take) {
    QPainterPath path;
    for (size_t i = 0; i < topology.arcs.size(); ++i)
        if (take(i)) path.addPath(canvas.ArcPath(topology.arcs[i]));
    return path;
}

void DrawCoast(QPainter& painter, const MapData& data, const MapCanvas& canvas, const QColor& colour, double width) {
    painter.strokePath(ArcsPath(data.land, canvas, [](size_t) { return true; }), LinePen(colour, width));
}

// Land and sea coloured by the id under each pixel.
QImage ComposeByIds(const IdRaster& ids, const QImage& landMask, const std::function<QColor(int)>& landColour,
                    const std::function<QColor(int)>& seaColour) {
    // The mask is read at the same row and column as the ids, so both must have been made at the
    // same size.
    QImage image(ids.size(), QImage::Format_RGB32);
    // The colour functions run once per id instead of once per pixel.
    std::map<int, std::pair<QRgb, QRgb>> cache;
    for (int y = 0; y < image.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const QRgb* mask = reinterpret_cast<const QRgb*>(landMask.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int id = ids.At(x, y);
            auto it = cache.find(id);
            if (it == cache.end()) it = cache.emplace(id, std::make_pair(landColour(id).rgb(), seaColour(id).rgb())).first;
            const int a = qAlpha(mask[x]);
            const QRgb land = it->second.first, sea = it->second.second;
            // A weighted mean by land coverage: 255 gives pure land and 0 pure sea. With land 200,
            // sea 100 and coverage 128 the result is 150, which gives the coast a smooth edge
            // although the ids themselves are hard-edged.
            row[x] = qRgb((qRed(land) * a + qRed(sea) * (255 - a)) / 255, (qGreen(land) * a + qGreen(sea) * (255 - a)) / 255,
                          (qBlue(land) * a + qBlue(sea) * (255 - a)) / 255);
        }
    }
    return image;
}

// Marks where the id changes between neighbouring pixels, two pixels wide
// on the doubled picture.
void DrawIdEdges(QImage& image, const IdRaster& ids, const QColor& colour, bool skipZero) {
    const QRgb c = colour.rgb();
    const int w = image.width(), h = image.height();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Compares ids from the raster, not colours from the picture, so lines already drawn
            // cannot set off new ones.
            const int id = ids.At(x, y);
            // At the last column this wraps to the first, so a change across the 180 degree line
            // is marked too, though only on the right side of the picture.
            const int right = ids.At(x + 1, y);
            // The bottom row is compared with itself, so no line appears there and the write to y
            // + 1 stays inside the picture.
            const int below = y + 1 < h ? ids.At(x, y + 1) : id;
            // With skipZero, a change to or from id 0 draws nothing, which leaves the edge against
            // unpainted sea to the coast lines.
            auto differs = [&](int other) { return other != id && !(skipZero && (other == 0 || id == 0)); };
            if (differs(right)) {
                image.setPixel(x, y, c);
                if (x + 1 < w) image.setPixel(x + 1, y, c);
            }
            if (differs(below)) {
                image.setPixel(x, y, c);
                image.setPixel(x, y + 1, c);
            }
        }
    }
}

// Names must match exactly. The pointer leads into the data's own list and holds only while that
// list is unchanged.
const Shape* FindCountry(const MapData& data, const QString& name) {
    for (const Shape& s : data.countryShapes)
        if (s.name == name) return &s;
    return nullptr;
}

}  // namespace

// Everything is read into a local MapData and moved out at the very end, so a failure at any step
// leaves the caller's data alone. The atlas has to be read before the tables are checked, because
// the checks look names up in it.
bool LoadMapData(const QString& dataDir, MapData& out, QString* error) {
    MapData data;
    const QString atlas = dataDir + "/world-atlas/";
    if (!ReadTopology(atlas + "countries-50m.json", data.countries, error)) return false;
    if (!ReadTopology(atlas + "land-50m.json", data.land, error)) return false;
    // Shapes are added in the order of the topology's geometries. RenderCountries relies on this:
    // it works out colours by geometry index and fills shapes by the same index.
    auto shapesOf = [error](const Topology& t, const QString& object, std::vector<Shape>& shapes) {
        const auto it = t.objects.find(object);
        if (it == t.objects.end() || it->second.empty()) {
            if (error) *error = "the topology has no object " + object;
            return false;
        }
        for (const TopoGeometry& g : it->second) shapes.push_back(ShapeFromGeometry(t, g));
        return true;
    };
    if (!shapesOf(data.countries, "countries", data.countryShapes)) return false;
    if (!shapesOf(data.land, "land", data.landShapes)) return false;
    if (!ReadZoneFile(dataDir + "/zones/cqzones.geojson", "cq_zone_number", "cq_zone_name_loc", data.cqZones, error))
        return false;
    if (!ReadZoneFile(dataDir + "/zones/ituzones.geojson", "itu_zone_number", "itu_zone_name_loc", data.ituZones, error))
        return false;

    // The parsers report into `why`, so that the file's path can be put in front of their reason.
    QString text, why;
    if (!ReadTextFile(atlas + "continents.txt", text, error)) return false;
    if (!ParseContinentTable(text, data.continents, &why)) {
        if (error) *error = atlas + "continents.txt: " + why;
        return false;
    }
    if (!ReadTextFile(dataDir + "/ituregions.txt", text, error)) return false;
    if (!ParseRegionTable(text, data.regions, &why)) {
        if (error) *error = dataDir + "/ituregions.txt: " + why;
        return false;
    }
    // The tables and the atlas must agree, or a country would silently go
    // uncoloured.
    for (const Shape& s : data.countryShapes)
        if (!data.continents.countries.count(s.name)) {
            if (error) *error = "continents.txt has no continent for " + s.name;
            return false;
        }
    // The check above finds countries without an entry; this one finds entries without a country,
    // such as a misspelt name.
    for (const auto& [name, entry] : data.continents.countries)
        if (!FindCountry(data, name)) {
            if (error) *error = "continents.txt names " + name + ", which the atlas lacks";
            return false;
        }
    // Covers a country's main continent and those of its boxes and areas. An unknown code let
    // through would become id 0 in ContinentRaster and look like sea.
    for (const auto& [name, entry] : data.continents.countries) {
        QStringList codes{entry.continent};
        for (const ContinentBox& b : entry.boxes) codes << b.continent;
        for (const ContinentArea& a : entry.areas) codes << a.continent;
        for (const QString& code : codes)
            if (!kContinentCodes.contains(code)) {
                if (error) *error = "continents.txt gives " + name + " the unknown continent " + code;
                return false;
            }
    }
    // RegionRaster passes over names it cannot find, so a wrong one has to be caught here.
    for (const RegionStep& step : data.regions.steps)
        for (const QString& name : step.countries)
            if (!FindCountry(data, name)) {
                if (error) *error = "ituregions.txt names " + name + ", which the atlas lacks";
                return false;
            }
    out = std::move(data);
    return true;
}

// Where zones overlap, the one later in the list keeps the pixel.
IdRaster ZoneRaster(const std::vector<Shape>& zones, QSize size) {
    const MapCanvas canvas(size);
    IdRaster raster(size);
    for (const Shape& zone : zones) raster.Fill(canvas.FillPath(zone), zone.number);
    return raster;
}

// The base region covers the whole picture, then each step paints over what came before. The order
// of the steps therefore decides overlaps, and within one step the countries come after the area.
IdRaster RegionRaster(const MapData& data, QSize size) {
    const MapCanvas canvas(size);
    IdRaster raster(size);
    QPainterPath all;
    all.addRect(QRectF(QPointF(0, 0), QSizeF(size)));
    raster.Fill(all, data.regions.baseRegion);
    for (const RegionStep& step : data.regions.steps) {
        if (!step.area.empty()) raster.Fill(canvas.FillPath(step.area), step.region);
        for (const QString& name : step.countries)
            if (const Shape* country = FindCountry(data, name)) raster.Fill(canvas.FillPath(*country), step.region);
    }
    return raster;
}

// Smooth scaling averages neighbouring pixels, which also softens the hard lines that DrawIdEdges
// leaves. The aspect ratio is not kept, so the size should have the proportions of the doubled
// picture.
QImage ScaledPicture(const QImage& doubled, QSize size) {
    return doubled.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB888);
}

QImage RenderCountries(const MapData& data, QSize size) {
    QImage image = NewPicture(size, kOcean);
    const MapCanvas canvas(image.size());

    // Neighbours are the countries that share a border arc.
    std::vector<std::vector<int>> users(data.countries.arcs.size());
    const auto& geometries = data.countries.objects.at("countries");
    // A negative reference means the arc is run backwards, and its complement is the index: -1 is
    // arc 0, -3 is arc 2. Countries are numbered from 1 here and in the colour lookup below.
    for (size_t g = 0; g < geometries.size(); ++g)
        for (const auto& polygon : geometries[g].polygons)
            for (const auto& ring : polygon)
                for (int ref : ring) users[size_t(ref >= 0 ? ref : ~ref)].push_back(int(g) + 1);
    std::map<int, std::set<int>> neighbours;
    std::set<int> ids;
    for (size_t g = 0; g < geometries.size(); ++g) ids.insert(int(g) + 1);
    // An arc listed by two countries makes them neighbours in both directions, as both orders of
    // the pair come up. An arc that one country uses twice adds nothing.
    for (const auto& u : users)
        for (int a : u)
            for (int b : u)
                if (a != b) neighbours[a].insert(b);
    const std::map<int, int> colour = ColourIndices(ids, neighbours, int(kCountryPalette.size()));

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (size_t g = 0; g < data.countryShapes.size(); ++g)
        painter.fillPath(canvas.FillPath(data.countryShapes[g]), kCountryPalette[size_t(colour.at(int(g) + 1))]);
    // An arc used by two or more rings is a border between them, and one used once is a coast.
    // Coasts are stroked last and so lie on top where a border reaches the sea.
    const std::vector<int> uses = ArcUseCounts(data.countries, "countries");
    painter.strokePath(ArcsPath(data.countries, canvas, [&](size_t i) { return uses[i] >= 2; }), LinePen(kBorder, 0.7));
    painter.strokePath(ArcsPath(data.countries, canvas, [&](size_t i) { return uses[i] == 1; }), LinePen(kCoast, 0.7));
    painter.end();
    return Finish(image, size);
}

namespace {

// Calls `paint` for every part of every country with the continent it
// belongs to: whole polygons first, then the parts cut out by areas (clip
// set), so the areas win.
void ForEachContinentPart(const MapData& data, const MapCanvas& canvas,
                          const std::function<void(const QPainterPath&, const QPainterPath*, const QString&)>& paint) {
    for (const Shape& country : data.countryShapes) {
        // Throws if the country has no entry, which the check in LoadMapData rules out.
        const CountryContinent& entry = data.continents.countries.at(country.name);
        for (const Polygon& polygon : country.polygons) {
            // Each polygon is judged by the centre of its own outline, so a distant island can
            // belong to another continent than the mainland. A polygon without rings falls back to
            // the country's main continent.
            const QString continent = polygon.rings.empty()
                                          ? entry.continent
                                          : data.continents.ContinentOf(country.name, RingCentre(polygon.rings.front()));
            paint(canvas.FillPath(polygon), nullptr, continent);
        }
        if (entry.areas.empty()) continue;
        // The areas are not cut out of the polygons: the whole country is painted again in the
        // area's continent, limited by the clip, over what was painted before.
        const QPainterPath whole = canvas.FillPath(country);
        for (const ContinentArea& area : entry.areas) {
            const QPainterPath clip = canvas.FillPath(area.area);
            paint(whole, &clip, area.continent);
        }
    }
}

}  // namespace

// Id 1 gives NA and 7 gives AN; 0 or 8 gives an empty string.
QString ContinentCodeOf(int id) { return id >= 1 && id <= kContinentCodes.size() ? kContinentCodes[id - 1] : QString(); }

IdRaster ContinentRaster(const MapData& data, QSize size) {
    const MapCanvas canvas(size);
    IdRaster raster(size);
    ForEachContinentPart(data, canvas, [&](const QPainterPath& path, const QPainterPath* clip, const QString& continent) {
        // indexOf gives -1 for an unknown code, which becomes 0, the id for nothing.
        const int id = int(kContinentCodes.indexOf(continent)) + 1;
        if (clip) raster.Fill(path, *clip, id);
        else raster.Fill(path, id);
    });
    return raster;
}

QImage RenderContinents(const MapData& data, QSize size, bool antarctica) {
    QImage image = NewPicture(size, kZoneOcean);
    const MapCanvas canvas(image.size());
    // Without Antarctica as a continent its land is shown plain.
    auto colourOf = [&](const QString& continent) {
        // Only the colour is dropped: the continent raster still holds AN, so its id is unaffected
        // by this switch.
        if (continent == "AN" && !antarctica) return kNeutralLand;
        const auto it = kContinentColours.find(continent);
        return it == kContinentColours.end() ? kNeutralLand : it->second;
    };
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    ForEachContinentPart(data, canvas, [&](const QPainterPath& path, const QPainterPath* clip, const QString& continent) {
        // The clip would stay in force for all later parts if it were not undone by restore.
        painter.save();
        if (clip) painter.setClipPath(*clip);
        painter.fillPath(path, colourOf(continent));
        painter.restore();
    });
    // DrawIdEdges writes into the image directly, so the painter is closed first and opened anew
    // afterwards.
    painter.end();
    // Continent borders on land, then the coasts over them.
    DrawIdEdges(image, ContinentRaster(data, image.size()), QColor(96, 70, 70), true);
    painter.begin(&image);
    // begin resets the painter's settings, so antialiasing has to be asked for again.
    painter.setRenderHint(QPainter::Antialiasing);
    const std::vector<int> uses = ArcUseCounts(data.countries, "countries");
    // Country borders are thin and mostly transparent here, so that they stay behind the continent
    // borders.
    painter.strokePath(ArcsPath(data.countries, canvas, [&](size_t i) { return uses[i] >= 2; }),
                       LinePen(QColor(130, 120, 110, 90), 0.5));
    painter.strokePath(ArcsPath(data.countries, canvas, [&](size_t i) { return uses[i] == 1; }), LinePen(kCoast, 0.7));
    const QFont font = LabelFont(13);
    for (const auto& [continent, at] : data.continents.labels)
        if (continent != "AN" || antarctica) DrawLabel(painter, canvas.ToPixel(at), continent, font, kLabel);
    painter.end();
    return Finish(image, size);
}

QImage RenderZones(const MapData& data, const std::vector<Shape>& zones, QSize size) {
    const QSize big = size * kScale;
    const MapCanvas canvas(big);
    // Made at the doubled size, because ComposeByIds matches it pixel by pixel with the picture
    // and the land mask.
    const IdRaster ids = ZoneRaster(zones, big);
    std::set<int> numbers;
    for (const Shape& z : zones) numbers.insert(z.number);
    // Zones come as separate polygons without shared arcs, so their neighbours are found from
    // touching pixels instead.
    const std::map<int, int> colour = ColourIndices(numbers, ids.Neighbours(), int(kZonePalette.size()));
    // Pixels outside every zone have id 0, which has no colour index and comes out as neutral
    // land.
    auto landColour = [&](int id) {
        const auto it = colour.find(id);
        return it == colour.end() ? kNeutralLand : kZonePalette[size_t(it->second)];
    };
    // The sea takes the zone's colour mixed 62 percent towards the ocean: (250, 196, 140) becomes
    // (233, 221, 207). The zone stays visible at sea while land stands out from it.
    auto seaColour = [&](int id) { return Mix(landColour(id), kZoneOcean, 0.62); };
    QImage image = ComposeByIds(ids, LandMask(data, canvas), landColour, seaColour);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawCoast(painter, data, canvas, QColor(96, 96, 104), 0.6);
    // Taken from the zone rings rather than from id changes, so the lines are antialiased and
    // leave out the edges along the poles.
    QPainterPath outlines;
    for (const Shape& z : zones) outlines.addPath(canvas.OutlinePath(z));
    painter.strokePath(outlines, LinePen(QColor(150, 36, 36), 0.9));
    // With more than 60 zones the numbers are set smaller so that they crowd each other less.
    const QFont font = LabelFont(zones.size() > 60 ? 10 : 12);
    for (const Shape& z : zones)
        if (z.hasLabel) DrawLabel(painter, canvas.ToPixel(z.label), QString::number(z.number), font, kLabel);
    painter.end();
    return Finish(image, size);
}

QImage RenderRegions(const MapData& data, QSize size) {
    const QSize big = size * kScale;
    const MapCanvas canvas(big);
    const IdRaster ids = RegionRaster(data, big);
    // A region number without an entry in the colour table is shown as neutral land.
    auto landColour = [](int id) {
        const auto it = kRegionColours.find(id);
        return it == kRegionColours.end() ? kNeutralLand : it->second;
    };
    auto seaColour = [&](int id) { return Mix(landColour(id), kZoneOcean, 0.6); };
    QImage image = ComposeByIds(ids, LandMask(data, canvas), landColour, seaColour);
    // Zero is not skipped, so every change of region is marked, at sea as well as on land. This
    // comes before the painter is opened, since it sets pixels directly.
    DrawIdEdges(image, ids, QColor(150, 36, 36), false);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawCoast(painter, data, canvas, QColor(96, 96, 104), 0.6);
    const QFont font = LabelFont(14);
    for (const auto& [region, at] : data.regions.labels)
        DrawLabel(painter, canvas.ToPixel(at), QString("Region %1").arg(region), font, kLabel);
    painter.end();
    return Finish(image, size);
}

// The first two letters of a Maidenhead locator, from fields 20 degrees wide and 10 high counted
// from 180 W and 90 S. Longitude 10, latitude 50 gives column 9 and row 14, so JO. The clamp puts
// longitude 180 and latitude 90 into the last field, R, instead of one past it.
QString GridField(double lon, double lat) {
    const int col = std::clamp(int(std::floor((lon + 180.0) / 20.0)), 0, 17);
    const int row = std::clamp(int(std::floor((lat + 90.0) / 10.0)), 0, 17);
    return QString(QChar('A' + col)) + QChar('A' + row);
}

QImage RenderGridFields(const MapData& data, QSize size) {
    QImage image = NewPicture(size, QColor(196, 218, 240));
    const MapCanvas canvas(image.size());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Shape& s : data.landShapes) painter.fillPath(canvas.FillPath(s), QColor(230, 216, 176));
    // Every other field a shade darker, so a field reads as one block.
    for (int col = 0; col < 18; ++col)
        for (int row = 0; row < 18; ++row)
            if ((col + row) % 2 == 1) {
                // The rectangle runs from top left to bottom right, and y grows southwards, so the
                // first corner takes the field's northern edge. Column 0, row 0 runs from (-180,
                // -80) to (-160, -90).
                const QRectF field(canvas.ToPixel(-180.0 + 20.0 * col, -90.0 + 10.0 * (row + 1)),
                                   canvas.ToPixel(-180.0 + 20.0 * (col + 1), -90.0 + 10.0 * row));
                painter.fillRect(field, QColor(40, 60, 110, 30));
            }
    DrawCoast(painter, data, canvas, QColor(100, 112, 124), 0.6);
    QPainterPath grid;
    // Starts at 1 and stops at 17, because the outermost lines would lie on the picture's own
    // border.
    for (int col = 1; col < 18; ++col) {
        grid.moveTo(canvas.ToPixel(-180.0 + 20.0 * col, 90.0));
        grid.lineTo(canvas.ToPixel(-180.0 + 20.0 * col, -90.0));
    }
    for (int row = 1; row < 18; ++row) {
        grid.moveTo(canvas.ToPixel(-180.0, -90.0 + 10.0 * row));
        grid.lineTo(canvas.ToPixel(180.0, -90.0 + 10.0 * row));
    }
    QPen gridPen = LinePen(QColor(70, 76, 140), 0.7);
    gridPen.setCapStyle(Qt::FlatCap);
    painter.strokePath(grid, gridPen);
    const QFont font = LabelFont(9);
    for (int col = 0; col < 18; ++col)
        for (int row = 0; row < 18; ++row) {
            // The field's centre serves both to place the label and to find its letters, and lies
            // well away from the edges where rounding could pick the next field.
            const double lon = -180.0 + 20.0 * col + 10.0, lat = -90.0 + 10.0 * row + 5.0;
            // There are 324 of these labels, so their halo is thinner and fainter than elsewhere
            // to let the map show through.
            DrawLabel(painter, canvas.ToPixel(lon, lat), GridField(lon, lat), font, QColor(28, 30, 96),
                      QColor(255, 255, 255, 120), 1.0);
        }
    painter.end();
    return Finish(image, size);
}

}  // namespace MapRender
