/*
 * Turns the text of the continent and region tables into lookup data and outlines to draw. Both
 * parsers skip blank lines and lines starting with #, build a local table and move it to the
 * caller only after the last check, so a failed parse leaves the caller's table as it was. The
 * region parser first collects raw vertices and numbered steps, then samples the lines with
 * GreatCircleArc and Unwrap, and last joins pairs of lines into areas. Vertices and labels are
 * written latitude first but held longitude first, so they are swapped when read.
 */
#include "MapTables.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace MapRender {
namespace {

// The result is false in all cases, so a parser can report and leave in one statement. Checks made
// after the last line has been read pass 0 as the line number.
bool Fail(QString* error, int lineNo, const QString& text) {
    if (error) *error = QString("line %1: %2").arg(lineNo).arg(text);
    return false;
}

// Appends to values, so callers hand in an empty vector and check its size afterwards: an empty
// list of parts succeeds with nothing added. After a failure the numbers before the bad one are
// still in there.
bool ToDoubles(const QStringList& parts, std::vector<double>& values) {
    for (const QString& p : parts) {
        bool ok = false;
        const double v = p.toDouble(&ok);
        if (!ok || !std::isfinite(v)) return false;
        values.push_back(v);
    }
    return true;
}

bool ValidLat(double lat) { return lat >= -90.0 && lat <= 90.0; }

double Radians(double deg) { return deg * std::numbers::pi / 180.0; }
double Degrees(double rad) { return rad * 180.0 / std::numbers::pi; }

// Keeps longitudes continuous along a sampled line.
void Unwrap(Ring& ring) {
    // Each point is compared with its already corrected predecessor, so one crossing of the date
    // line carries on to the rest: 179, -179, -178 becomes 179, 181, 182.
    for (size_t i = 1; i < ring.size(); ++i) {
        while (ring[i].lon - ring[i - 1].lon > 180.0) ring[i].lon -= 360.0;
        while (ring[i].lon - ring[i - 1].lon < -180.0) ring[i].lon += 360.0;
    }
}

}  // namespace

// Boxes are tried in file order and the last one that holds the centre wins, edges included; with
// no match the continent of the whole country stays. An unknown country gives an empty string. The
// areas of an entry are not looked at here.
QString ContinentTable::ContinentOf(const QString& country, const LonLat& c) const {
    const auto it = countries.find(country);
    if (it == countries.end()) return {};
    QString continent = it->second.continent;
    for (const ContinentBox& b : it->second.boxes)
        if (c.lon >= b.lonMin && c.lon <= b.lonMax && c.lat >= b.latMin && c.lat <= b.latMax)
            continent = b.continent;
    return continent;
}

bool ParseContinentTable(const QString& text, ContinentTable& out, QString* error) {
    ContinentTable table;
    const QStringList lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        const int lineNo = i + 1;
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QStringList fields = line.split('|');
        if (fields.size() < 2 || fields[0].isEmpty() || fields[1].size() != 2)
            return Fail(error, lineNo, "expected name|continent");
        const QString name = fields[0];
        const QString continent = fields[1];
        // In the first field this word marks a label position, so it cannot serve as a country
        // name.
        if (name == "label") {
            std::vector<double> v;
            if (fields.size() != 3 || !ToDoubles(fields[2].split(' ', Qt::SkipEmptyParts), v) || v.size() != 2 ||
                !ValidLat(v[0]))
                return Fail(error, lineNo, "expected label|continent|lat lon");
            // "label|EU|50 10" is latitude 50, longitude 10 and is stored as {10, 50}.
            table.labels.push_back({continent, {v[1], v[0]}});
            continue;
        }
        // Creates the entry if the name is new, so box and area lines may come before the plain
        // name|continent line of their country. A second plain line replaces the continent of the
        // first.
        CountryContinent& entry = table.countries[name];
        if (fields.size() == 2) {
            entry.continent = continent;
            continue;
        }
        QStringList words = fields[2].split(' ', Qt::SkipEmptyParts);
        const QString kind = words.isEmpty() ? QString() : words.takeFirst();
        if (kind == "box") {
            std::vector<double> v;
            if (!ToDoubles(words, v) || v.size() != 4) return Fail(error, lineNo, "expected box lonmin lonmax latmin latmax");
            // Unlike vertices, a box is written with its longitudes first, so its numbers keep
            // their order.
            entry.boxes.push_back({continent, v[0], v[1], v[2], v[3]});
        } else if (kind == "area") {
            ContinentArea area{continent, {}};
            // A space separates vertices, so latitude and longitude are joined by a comma: "60,30
            // 60,40 50,40" gives three vertices.
            for (const QString& w : words) {
                std::vector<double> v;
                if (!ToDoubles(w.split(','), v) || v.size() != 2 || !ValidLat(v[0]))
                    return Fail(error, lineNo, "expected area lat,lon ...");
                area.area.push_back({v[1], v[0]});
            }
            if (area.area.size() < 3) return Fail(error, lineNo, "an area needs three vertices");
            entry.areas.push_back(std::move(area));
        } else {
            return Fail(error, lineNo, "unknown rule " + kind);
        }
    }
    // Can only be checked after the last line: a country known from box or area lines alone has no
    // continent for its remaining parts.
    for (const auto& [name, entry] : table.countries)
        if (entry.continent.isEmpty()) {
            if (error) *error = "no continent for " + name;
            return false;
        }
    out = std::move(table);
    return true;
}

// Interpolates between the unit vectors of both ends, with equal angles between samples. For an
// arc of 2.5 degrees and stepDeg 1 there are 3 steps, so two samples between the ends and four
// points in all. stepDeg must be above zero. Sampled longitudes lie in -180..180 and may jump at
// the date line; the caller evens that out with Unwrap.
Ring GreatCircleArc(const LonLat& a, const LonLat& b, double stepDeg) {
    auto vec = [](const LonLat& p) {
        const double la = Radians(p.lat), lo = Radians(p.lon);
        return std::array<double, 3>{std::cos(la) * std::cos(lo), std::cos(la) * std::sin(lo), std::sin(la)};
    };
    const auto va = vec(a), vb = vec(b);
    // Rounding can push the product of two equal unit vectors slightly above 1, where acos would
    // give NaN.
    const double dot = std::clamp(va[0] * vb[0] + va[1] * vb[1] + va[2] * vb[2], -1.0, 1.0);
    const double angle = std::acos(dot);
    const int steps = std::max(1, int(std::ceil(Degrees(angle) / stepDeg)));
    Ring out{a};
    // With a single step the loop does not run, so two equal ends, whose angle is 0, cause no
    // division by sin(0).
    for (int s = 1; s < steps; ++s) {
        const double t = double(s) / steps;
        const double wa = std::sin((1 - t) * angle) / std::sin(angle);
        const double wb = std::sin(t * angle) / std::sin(angle);
        const double x = wa * va[0] + wb * vb[0], y = wa * va[1] + wb * vb[1], z = wa * va[2] + wb * vb[2];
        out.push_back({Degrees(std::atan2(y, x)), Degrees(std::atan2(z, std::hypot(x, y)))});
    }
    out.push_back(b);
    // Near a pole the longitude of a sample means little; give pole samples
    // the longitude of their neighbour so the line stays on its meridian.
    if (std::abs(a.lat) >= 90.0 && out.size() > 1) out.front().lon = out[1].lon;
    if (std::abs(b.lat) >= 90.0 && out.size() > 1) out.back().lon = out[out.size() - 2].lon;
    return out;
}

// Lines and steps are resolved only after the whole text is read, so a between line may name a
// line that is defined further down.
bool ParseRegionTable(const QString& text, RegionTable& out, QString* error) {
    RegionTable table;
    struct Vertex {
        LonLat p;
        bool parallel;
    };
    std::map<QString, std::vector<Vertex>> vertices;
    // Points into the map or at the last element of areas. Map entries stay in place when others
    // are added; areas may move its elements when it grows, but current is set anew right after
    // each push.
    std::vector<Vertex>* current = nullptr;  // the line or area being read
    std::vector<std::pair<int, std::vector<Vertex>>> areas;
    struct Between {
        int region;
        QString west, east;
        size_t order;
    };
    std::vector<Between> betweens;
    struct Countries {
        int region;
        QStringList names;
        size_t order;
    };
    std::vector<Countries> countryLists;
    std::vector<std::pair<int, size_t>> areaOrder;  // index into areas, order
    // One counter shared by the three kinds of step, which are collected in separate lists; it
    // lets the final sort restore file order.
    size_t order = 0;

    const QStringList lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        const int lineNo = i + 1;
        if (line.isEmpty() || line.startsWith('#')) continue;
        QStringList words = line.split(' ', Qt::SkipEmptyParts);
        const QString head = words.first();
        // An index past the last word leaves ok false, so a missing region is refused just like
        // one outside 1..3.
        auto regionAt = [&](int index, int& region) {
            bool ok = false;
            region = index < words.size() ? words[index].toInt(&ok) : 0;
            return ok && region >= 1 && region <= 3;
        };
        if (head == "line") {
            if (words.size() != 2) return Fail(error, lineNo, "expected line NAME");
            // Looking the name up creates its entry; vertices already present mean an earlier line
            // had the same name.
            current = &vertices[words[1]];
            if (!current->empty()) return Fail(error, lineNo, "line " + words[1] + " given twice");
        } else if (head == "area") {
            int region = 0;
            if (!regionAt(1, region)) return Fail(error, lineNo, "expected area REGION");
            areas.push_back({region, {}});
            areaOrder.push_back({int(areas.size() - 1), order++});
            current = &areas.back().second;
        } else if (head == "between") {
            int region = 0;
            if (!regionAt(1, region) || words.size() != 4) return Fail(error, lineNo, "expected between REGION WEST EAST");
            betweens.push_back({region, words[2], words[3], order++});
            // Ends the vertex list, so a stray vertex after this line is reported instead of
            // joining the previous line or area.
            current = nullptr;
        } else if (head == "countries") {
            int region = 0;
            if (!regionAt(1, region) || words.size() < 3) return Fail(error, lineNo, "expected countries REGION A|B|...");
            // Taken from the whole line, not from words, because country names may contain spaces.
            const QString names = line.section(' ', 2).trimmed();
            countryLists.push_back({region, names.split('|', Qt::SkipEmptyParts), order++});
            current = nullptr;
        } else if (head == "label") {
            int region = 0;
            std::vector<double> v;
            if (!regionAt(1, region) || !ToDoubles(words.mid(2), v) || v.size() != 2 || !ValidLat(v[0]))
                return Fail(error, lineNo, "expected label REGION lat lon");
            table.labels.push_back({region, {v[1], v[0]}});
            current = nullptr;
        } else {
            std::vector<double> v;
            // The word describes the piece that ends at this vertex, so it has no effect on the
            // first vertex of a line. Areas ignore it.
            const bool parallel = words.size() == 3 && words[2] == "parallel";
            if (parallel) words.removeLast();
            if (!current || !ToDoubles(words, v) || v.size() != 2 || !ValidLat(v[0]))
                return Fail(error, lineNo, "expected a vertex \"lat lon\" of a line or area");
            current->push_back({{v[1], v[0]}, parallel});
        }
    }

    for (const auto& [name, list] : vertices) {
        if (list.size() < 2) return Fail(error, 0, "line " + name + " has fewer than two vertices");
        RegionLine regionLine;
        regionLine.points.push_back(list.front().p);
        for (size_t k = 1; k < list.size(); ++k) {
            const LonLat a = list[k - 1].p, b = list[k].p;
            Ring piece;
            if (list[k].parallel) {
                // One step per degree of longitude or less, at the latitude of the earlier vertex.
                // The direction follows the numbers as written: 170 to 190 runs 20 degrees east,
                // 170 to -170 runs 340 degrees west.
                const int steps = std::max(1, int(std::ceil(std::abs(b.lon - a.lon))));
                for (int s = 0; s <= steps; ++s) piece.push_back({a.lon + (b.lon - a.lon) * s / steps, a.lat});
            } else {
                piece = GreatCircleArc(a, b, 1.0);
            }
            // Continue from where the line is, not from the vertex as written.
            const double offset = regionLine.points.back().lon - piece.front().lon;
            // Starts at 1 because the first point of the piece is already the end of the line. If
            // the line has reached 190 and the vertex is written as -170, the offset is 360 and
            // the piece continues from 190.
            for (size_t s = 1; s < piece.size(); ++s)
                regionLine.points.push_back({piece[s].lon + offset, piece[s].lat});
            // A great circle piece can still jump at the date line inside itself.
            Unwrap(regionLine.points);
        }
        table.lines[name].points = std::move(regionLine.points);
    }

    std::vector<std::pair<size_t, RegionStep>> ordered;
    for (const Between& b : betweens) {
        const auto west = table.lines.find(b.west), east = table.lines.find(b.east);
        if (west == table.lines.end() || east == table.lines.end())
            return Fail(error, 0, "between names a missing line " + b.west + " or " + b.east);
        RegionStep step;
        step.region = b.region;
        step.area = west->second.points;
        // The east line runs back north; bring it next to the west line.
        Ring eastPoints = east->second.points;
        // The last points are compared because they are joined first, the east line being appended
        // backwards. With a west line ending at 170 and an east line ending at -170, the shift
        // becomes 360 and the east end lies at 190.
        double shift = 0.0;
        while (eastPoints.back().lon + shift < step.area.back().lon - 180.0) shift += 360.0;
        while (eastPoints.back().lon + shift > step.area.back().lon + 360.0) shift -= 360.0;
        for (auto it = eastPoints.rbegin(); it != eastPoints.rend(); ++it) step.area.push_back({it->lon + shift, it->lat});
        ordered.push_back({b.order, std::move(step)});
    }
    for (const auto& [index, areaOrderNo] : areaOrder) {
        const auto& [region, list] = areas[size_t(index)];
        if (list.size() < 3) return Fail(error, 0, "an area needs three vertices");
        RegionStep step;
        step.region = region;
        // Area vertices are taken as written, without samples between them.
        for (const Vertex& v : list) step.area.push_back(v.p);
        ordered.push_back({areaOrderNo, std::move(step)});
    }
    for (const Countries& c : countryLists) {
        RegionStep step;
        step.region = c.region;
        step.countries = c.names;
        ordered.push_back({c.order, std::move(step)});
    }
    // Steps were gathered by kind: between, countries, between in the file arrive here numbered 0,
    // 2, 1 and leave as 0, 1, 2.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [o, step] : ordered) table.steps.push_back(std::move(step));
    out = std::move(table);
    return true;
}

// Text mode turns Windows line ends into plain newlines, on which the parsers split. If the file
// cannot be opened, text is left unchanged.
bool ReadTextFile(const QString& path, QString& text, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    text = QString::fromUtf8(file.readAll());
    return true;
}

}  // namespace MapRender
