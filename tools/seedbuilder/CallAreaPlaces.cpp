#include "CallAreaPlaces.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPolygonF>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <optional>

namespace Seed {

using MapRender::LonLat;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kShifts[] = {0.0, -360.0, 360.0};

double wrapLon(double lon) {
    while (lon > 180.0) lon -= 360.0;
    while (lon < -180.0) lon += 360.0;
    return lon;
}

// "+4230+00131" or "-720041+0023206" as degrees.
bool parseIso6709(const QString& text, double& lat, double& lon) {
    static const QRegularExpression re(QStringLiteral(R"(^([+-])(\d{2})(\d{2})(\d{2})?([+-])(\d{3})(\d{2})(\d{2})?$)"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return false;
    lat = m.captured(2).toDouble() + m.captured(3).toDouble() / 60 + m.captured(4).toDouble() / 3600;
    lon = m.captured(6).toDouble() + m.captured(7).toDouble() / 60 + m.captured(8).toDouble() / 3600;
    if (m.captured(1) == QLatin1String("-")) lat = -lat;
    if (m.captured(5) == QLatin1String("-")) lon = -lon;
    return true;
}

// Hours west of UTC of an offset east, never -0.
double westOf(double east) { return east == 0 ? 0.0 : -east; }

// A row's UTC offset, with the town and zone it came from.
void setOffset(MasterRow& r, double west, const QString& town, const QString& zone) {
    r.timeZone = west;
    r.offsetTown = town;
    r.offsetZone = zone;
}

// The parts of a land as one ring set.
RingSet landSet(const PlaceSources& sources, const MapRender::EntityLand& land) {
    RingSet set;
    for (int p : land.parts) set.Add(sources.rings.parts[size_t(p)].ring);
    return set;
}

}  // namespace

void RingSet::Add(const MapRender::Ring& r) {
    if (r.size() < 3) return;
    Ring ring{&r, r.front().lat, r.front().lat};
    for (const LonLat& p : r) {
        ring.minLat = std::min(ring.minLat, p.lat);
        ring.maxLat = std::max(ring.maxLat, p.lat);
        minLon = std::min(minLon, p.lon);
        maxLon = std::max(maxLon, p.lon);
    }
    minLat = std::min(minLat, ring.minLat);
    maxLat = std::max(maxLat, ring.maxLat);
    rings.push_back(ring);
}

std::vector<double> RingSet::Cut(double lat) const {
    std::vector<double> xs;
    for (const Ring& ring : rings) {
        if (lat < ring.minLat || lat > ring.maxLat) continue;
        const MapRender::Ring& r = *ring.points;
        for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
            const LonLat& a = r[j];
            const LonLat& b = r[i];
            if ((a.lat > lat) != (b.lat > lat)) xs.push_back(a.lon + (lat - a.lat) * (b.lon - a.lon) / (b.lat - a.lat));
        }
    }
    std::sort(xs.begin(), xs.end());
    return xs;
}

bool RingSet::Holds(LonLat p) const {
    if (rings.empty() || p.lat < minLat || p.lat > maxLat) return false;
    bool inBox = false;
    for (double s : kShifts) inBox = inBox || (p.lon + s >= minLon && p.lon + s <= maxLon);
    return inBox && Inside(Cut(p.lat), p.lon);
}

bool Inside(const std::vector<double>& cut, double lon) {
    for (double s : kShifts)
        if ((std::lower_bound(cut.begin(), cut.end(), lon + s) - cut.begin()) % 2 == 1) return true;
    return false;
}

RingSet ZoneSet(const std::vector<MapRender::Shape>& zones, int number) {
    RingSet set;
    for (const MapRender::Shape& z : zones)
        if (z.number == number)
            for (const MapRender::Polygon& p : z.polygons)
                for (const MapRender::Ring& r : p.rings) set.Add(r);
    return set;
}

LonLat CentreOf(const std::vector<LonLat>& points, const std::vector<double>& weights) {
    double x = 0, y = 0, z = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const LonLat& p = points[i];
        const double w = weights.empty() ? 1.0 : weights[i];
        const double la = p.lat * kPi / 180, lo = p.lon * kPi / 180;
        x += w * std::cos(la) * std::cos(lo);
        y += w * std::cos(la) * std::sin(lo);
        z += w * std::sin(la);
    }
    const LonLat mean{std::atan2(y, x) * 180 / kPi, std::atan2(z, std::hypot(x, y)) * 180 / kPi};
    LonLat best = points.front();
    double bestKm = 1e18;
    for (const LonLat& p : points) {
        const double d = MapRender::GroundKm(mean, p);
        if (d < bestKm) {
            bestKm = d;
            best = p;
        }
    }
    return best;
}

bool MostPeoplesZone(const std::vector<const Town*>& towns, QString& zone, QString& town, bool principalCounts) {
    // Counted by standard offset, not by zone name: Eastern time is written
    // as New York, Detroit, Indianapolis and Louisville, and split so it
    // would lose to one zone of fewer people.
    QHash<QString, double> people;
    QHash<double, double> peopleAt;
    QHash<QString, const Town*> largest;
    for (const Town* t : towns) {
        const double n = t->population > 0 ? t->population : (principalCounts ? 1.0 : 0.0);
        double east = 0;
        if (n <= 0 || !StandardOffsetHours(t->zone, east)) continue;
        people[t->zone] += n;
        peopleAt[east] += n;
        const Town*& l = largest[t->zone];
        if (!l || t->population > l->population) l = t;
    }
    if (people.isEmpty()) return false;
    // Ties go to the lower offset, then to the zone named first in the
    // alphabet, so a build is repeatable.
    double bestOffset = 0;
    bool found = false;
    for (auto it = peopleAt.cbegin(); it != peopleAt.cend(); ++it)
        if (!found || it.value() > peopleAt.value(bestOffset) ||
            (it.value() == peopleAt.value(bestOffset) && it.key() < bestOffset)) {
            bestOffset = it.key();
            found = true;
        }
    QString best;
    for (auto it = people.cbegin(); it != people.cend(); ++it) {
        double east = 0;
        StandardOffsetHours(it.key(), east);
        if (east != bestOffset) continue;
        if (best.isEmpty() || it.value() > people.value(best) || (it.value() == people.value(best) && it.key() < best))
            best = it.key();
    }
    zone = best;
    town = largest.value(best)->name;
    return true;
}

TownsCentre CentreOfTowns(const std::vector<const Town*>& towns) {
    TownsCentre c;
    if (towns.empty()) return c;
    bool people = false;
    for (const Town* t : towns) people = people || t->population > 0;
    c.placed = MostPeoplesZone(towns, c.zone, c.town, !people);
    double offset = 0, east = 0;
    c.onOffset = c.placed && StandardOffsetHours(c.zone, offset);
    if (c.onOffset) c.offsetWest = westOf(offset);
    std::vector<LonLat> points;
    std::vector<double> weights;
    for (const Town* t : towns) {
        if (people && t->population <= 0) continue;
        if (c.onOffset && !(StandardOffsetHours(t->zone, east) && east == offset)) continue;
        points.push_back({t->lon, t->lat});
        weights.push_back(people ? t->population : 1.0);
    }
    c.at = CentreOf(points, weights);
    return c;
}

bool ParseTowns(const QString& text, std::vector<Town>& out, int* badLine) {
    int number = 0;
    for (const QString& line : text.split(u'\n')) {
        ++number;
        if (line.trimmed().isEmpty()) continue;
        const QStringList f = line.split(u'\t');
        Town t;
        bool latOk = false, lonOk = false;
        if (f.size() >= 18) {
            t.name = f[1];
            t.lat = f[4].toDouble(&latOk);
            t.lon = f[5].toDouble(&lonOk);
            t.country = f[8].trimmed();
            t.zone = f[17].trimmed();
            t.admin1 = f[10].trimmed();
            t.population = f[14].toDouble();
        }
        if (!latOk || !lonOk || t.country.size() != 2 || t.zone.isEmpty()) {
            if (badLine) *badLine = number;
            return false;
        }
        out.push_back(t);
    }
    return !out.empty();
}

bool ParseZoneTable(const QString& text, std::vector<Town>& out, int* badLine) {
    int number = 0;
    for (const QString& line : text.split(u'\n')) {
        ++number;
        if (line.startsWith(u'#') || line.trimmed().isEmpty()) continue;
        const QStringList f = line.split(u'\t');
        Town t;
        if (f.size() < 3 || !parseIso6709(f[1], t.lat, t.lon)) {
            if (badLine) *badLine = number;
            return false;
        }
        t.zone = f[2].trimmed();
        t.name = t.zone.section(u'/', -1).replace(u'_', u' ');  // "Goose Bay"
        // "Kerguelen, St Paul I, Amsterdam I": places of their own. Not "most
        // of Spain", nor a place the zone holds only in part ("Timor (west)",
        // "Brazil (southeast: GO, DF, ...)").
        static const QRegularExpression bracket(QStringLiteral(R"(\([^)]*\))"));
        if (f.size() > 3)
            for (QString place : QString(f[3]).replace(bracket, QStringLiteral("()")).split(u',')) {
                place = place.trimmed();
                if (place.size() > 2 && !place.contains(u'(') && !place.contains(QLatin1String("most")) &&
                    !place.contains(u'-'))
                    t.places << place;
            }
        for (const QString& country : f[0].split(u',')) {
            t.country = country;
            out.push_back(t);
        }
    }
    return !out.empty();
}

bool StandardOffsetHours(const QString& zone, double& hoursEast, const QDateTime& from) {
    // Each zone is asked once a build, for one year of days.
    static QHash<QString, std::optional<double>> known;
    const bool asOfNow = !from.isValid();
    if (asOfNow) {
        if (const auto it = known.constFind(zone); it != known.cend()) {
            if (!*it) return false;
            hoursEast = **it;
            return true;
        }
    }
    const QTimeZone tz(zone.toUtf8());
    std::optional<double> result;
    if (tz.isValid()) {
        // The standard offset in force from now on (Kazakhstan changed its
        // own in 2024), not the summer one: the lowest offset that holds for
        // a season (90 days) of the coming year. tzdata writes Irish winter
        // time as a negative summer time off UTC+1 (the lower offset holds
        // all winter), and Morocco's month of Ramadan as one off UTC+1 (the
        // lower offset holds only a month).
        const QDateTime start = asOfNow ? QDateTime::currentDateTimeUtc() : from;
        QHash<int, int> days;
        for (int d = 0; d < 365; ++d) ++days[tz.offsetFromUtc(start.addDays(d))];
        // A year has at most four such seasons, so one always qualifies;
        // today's offset stands in should the data ever hold more.
        int chosen = tz.offsetFromUtc(start);
        bool seasonal = false;
        for (auto it = days.cbegin(); it != days.cend(); ++it)
            if (it.value() >= 90 && (!seasonal || it.key() < chosen)) chosen = it.key(), seasonal = true;
        result = chosen / 3600.0;
    }
    if (asOfNow) known.insert(zone, result);
    if (!result) return false;
    hoursEast = *result;
    return true;
}

bool LoadPlaceSources(const QString& dataDir, const QString& townsTable, const QString& zoneTable,
                      const QString& isoCodes, PlaceSources& out, QString* error) {
    if (!MapRender::LoadMapData(dataDir, out.map, error)) return false;
    out.rings = MapRender::PrepareCountryRings(out.map);
    QString text;
    int badLine = 0;
    if (!MapRender::ReadTextFile(townsTable, text, error)) return false;
    if (!ParseTowns(text, out.towns, &badLine)) {
        if (error) *error = townsTable + QStringLiteral(": line %1 is not a town with its country and time zone").arg(badLine);
        return false;
    }
    std::vector<Town> principal;
    if (!MapRender::ReadTextFile(zoneTable, text, error)) return false;
    if (!ParseZoneTable(text, principal, &badLine)) {
        if (error) *error = zoneTable + QStringLiteral(": line %1 is not a time zone with its place").arg(badLine);
        return false;
    }
    // The towns table is older than tzdata: a town that is a zone's principal
    // town takes that zone (Saratov, Barnaul and Coyhaique have had their own
    // zones since the table was made).
    for (Town& t : out.towns)
        for (const Town& p : principal)
            if (p.country == t.country && std::abs(p.lat - t.lat) < 0.3 &&
                MapRender::GroundKm({t.lon, t.lat}, {p.lon, p.lat}) < 25)
                t.zone = p.zone;
    // A principal town lies in the admin-1 region of the nearest town of its
    // country (Anadyr in Chukotka's neighbour, Goose Bay in Newfoundland and
    // Labrador): enough to tell which call district it may stand in for.
    for (Town& p : principal) {
        double best = 1e18;
        for (const Town& t : out.towns) {
            if (t.country != p.country || std::abs(t.lat - p.lat) * 111 > best) continue;
            const double km = MapRender::GroundKm({t.lon, t.lat}, {p.lon, p.lat});
            if (km < best) best = km, p.admin1 = t.admin1;
        }
    }
    out.towns.insert(out.towns.end(), principal.begin(), principal.end());
    QSet<QString> zones;
    for (const Town& t : out.towns) zones.insert(t.zone);
    for (const QString& zone : zones) {
        double east = 0;
        if (!StandardOffsetHours(zone, east)) {
            if (error) *error = QStringLiteral("the time-zone database lacks ") + zone + QStringLiteral(" (install tzdata)");
            return false;
        }
    }
    QFile iso(isoCodes);
    if (!iso.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("cannot read ") + isoCodes;
        return false;
    }
    QHash<QString, QString> alpha2;
    const QJsonArray entries = QJsonDocument::fromJson(iso.readAll()).object().value(QStringLiteral("3166-1")).toArray();
    for (const auto& v : entries) {
        const QJsonObject o = v.toObject();
        alpha2.insert(o.value(QStringLiteral("numeric")).toString(), o.value(QStringLiteral("alpha_2")).toString());
    }
    if (alpha2.isEmpty()) {
        if (error) *error = isoCodes + QStringLiteral(": no ISO 3166-1 countries");
        return false;
    }
    const auto it = out.map.countries.objects.find(QStringLiteral("countries"));
    if (it == out.map.countries.objects.end() || it->second.size() != out.map.countryShapes.size()) {
        if (error) *error = QStringLiteral("the country shapes and their numbers disagree");
        return false;
    }
    for (const MapRender::TopoGeometry& g : it->second) out.countryCodes << alpha2.value(g.id);
    for (const Town& t : out.towns) out.townsByCountry[t.country].push_back(&t);
    return true;
}

void ForEachOverlapSample(const RingSet& cq, const RingSet& itu, const std::function<void(double, double)>& each) {
    // A grid fine enough for a small zone, some 40,000 points at most for a
    // large one. Zone rings run on past +-180, so the overlap of their boxes
    // is taken in the CQ zone's frame.
    double lonMin = 0, lonMax = -1;
    for (double s : kShifts) {
        if (itu.maxLon + s < cq.minLon || itu.minLon + s > cq.maxLon) continue;
        lonMin = std::max(cq.minLon, itu.minLon + s);
        lonMax = std::min(cq.maxLon, itu.maxLon + s);
        break;
    }
    const double latMin = std::max(cq.minLat, itu.minLat), latMax = std::min(cq.maxLat, itu.maxLat);
    if (cq.rings.empty() || itu.rings.empty() || lonMax <= lonMin || latMax <= latMin) return;
    const double step = std::max(0.05, std::sqrt((lonMax - lonMin) * (latMax - latMin) / 40000.0));
    for (double lat = latMin + step / 2; lat < latMax; lat += step) {
        const std::vector<double> cqCut = cq.Cut(lat), ituCut = itu.Cut(lat);
        for (double lon = lonMin + step / 2; lon < lonMax; lon += step)
            if (Inside(cqCut, lon) && Inside(ituCut, lon)) each(lat, lon);
    }
}

Placement PlaceInZones(const PlaceSources& sources, LonLat entityPoint, int cq, int itu) {
    Placement result;
    const RingSet cqSet = ZoneSet(sources.map.cqZones, cq);
    const RingSet ituSet = ZoneSet(sources.map.ituZones, itu);
    if (cqSet.rings.empty() || ituSet.rings.empty()) return result;
    // An entity with no land in the data (a reef) still gets the zones' overlap.
    const MapRender::EntityLand land = MapRender::EntityLandAt(sources.rings, entityPoint);
    const RingSet entitySet = landSet(sources, land);
    RingSet countrySet;
    for (const auto& part : sources.rings.parts)
        if (land.country >= 0 && part.outer && part.country == land.country) countrySet.Add(part.ring);

    std::vector<LonLat> onEntity, onCountry, overlap;
    double cutLat = 1e9;
    std::vector<double> entityCut, countryCut;
    ForEachOverlapSample(cqSet, ituSet, [&](double lat, double lon) {
        if (lat != cutLat) entityCut = entitySet.Cut(lat), countryCut = countrySet.Cut(lat), cutLat = lat;
        const LonLat p{wrapLon(lon), lat};
        overlap.push_back(p);
        if (Inside(countryCut, lon)) {
            onCountry.push_back(p);
            if (Inside(entityCut, lon)) onEntity.push_back(p);
        }
    });
    if (overlap.empty()) return result;
    LonLat at;
    if (!onEntity.empty() || !onCountry.empty()) {
        at = CentreOf(onEntity.empty() ? onCountry : onEntity);
        result.onLand = true;
    } else {
        // No land of the entity in these zones: a ship's call. The overlap at
        // sea nearest the entity's point (any overlap where it is all land).
        std::vector<LonLat> atSea;
        for (const LonLat& p : overlap)
            if (MapRender::CountryAt(sources.rings, p) < 0) atSea.push_back(p);
        const std::vector<LonLat>& pool = atSea.empty() ? overlap : atSea;
        at = *std::min_element(pool.begin(), pool.end(), [&](const LonLat& a, const LonLat& b) {
            return MapRender::GroundKm(a, entityPoint) < MapRender::GroundKm(b, entityPoint);
        });
    }
    result.placed = true;
    result.lat = std::round(at.lat * 1e4) / 1e4;  // a coast sample stays on its side
    result.lon = std::round(at.lon * 1e4) / 1e4;

    // The zone where most of the entity's people inside these zones live,
    // else of the country's there, else that of the nearest town of the
    // country: a zone's own principal town alone can lie across a zone line
    // (Boise for Nevada); the towns of 15,000 people alone can too, where they
    // are few (Sept-Iles, on Eastern time, for Labrador, whose Goose Bay is
    // smaller).
    const QString code = land.country >= 0 ? sources.countryCodes.value(land.country) : QString();
    if (!result.onLand || code.isEmpty()) return result;
    std::vector<const Town*> onLand, inCountry;
    for (const Town* t : sources.townsByCountry.value(code)) {
        const LonLat p{t->lon, t->lat};
        if (t->population <= 0 || !cqSet.Holds(p) || !ituSet.Holds(p)) continue;
        inCountry.push_back(t);
        if (entitySet.Holds(p)) onLand.push_back(t);
    }
    QString zone, town;
    if (!MostPeoplesZone(onLand, zone, town) && !MostPeoplesZone(inCountry, zone, town)) {
        const Town* nearest = nullptr;
        double nearestKm = 1e18;
        for (const Town* t : sources.townsByCountry.value(code)) {
            const double km = MapRender::GroundKm({result.lon, result.lat}, {t->lon, t->lat});
            if (km < nearestKm) {
                nearestKm = km;
                nearest = t;
            }
        }
        if (nearest) zone = nearest->zone, town = nearest->name;
    }
    double east = 0;
    if (!zone.isEmpty() && StandardOffsetHours(zone, east)) {
        result.timeZone = zone;
        result.town = town;
        result.offsetWest = westOf(east);
    }
    return result;
}

std::vector<const Town*> TownsOnLand(const PlaceSources& sources, const MapRender::EntityLand& land) {
    std::vector<const Town*> out;
    const QString code = land.country >= 0 ? sources.countryCodes.value(land.country) : QString();
    if (code.isEmpty()) return out;
    const RingSet set = landSet(sources, land);
    for (const Town* t : sources.townsByCountry.value(code))
        if (t->population > 0 && set.Holds({t->lon, t->lat})) out.push_back(t);
    return out;
}

namespace {

// The towns of 15,000 people of any country on a land or within km of its
// outlines: the shapes draw a coast coarser than the towns lie (Nuuk on its
// fjord), and a territory's towns carry its own code (Cayenne on France's).
std::vector<const Town*> townsNearLand(const PlaceSources& sources, const MapRender::EntityLand& land, double km) {
    std::vector<const Town*> out;
    const RingSet set = landSet(sources, land);
    if (set.rings.empty()) return out;
    const double latReach = km / 111.0;
    for (const Town& t : sources.towns) {
        if (t.population <= 0 || t.lat < set.minLat - latReach || t.lat > set.maxLat + latReach) continue;
        const LonLat p{t.lon, t.lat};
        bool near = set.Holds(p);
        for (size_t i = 0; i < land.parts.size() && !near && km > 0; ++i)
            for (const LonLat& q : sources.rings.parts[size_t(land.parts[i])].ring)
                if (MapRender::GroundKm(p, q) <= km) {
                    near = true;
                    break;
                }
        if (near) out.push_back(&t);
    }
    return out;
}

// The zones' principal towns of a country when zone1970.tab gives it one
// standard offset; none when it gives several.
std::vector<const Town*> principalTownsOfOneOffset(const PlaceSources& sources, const QString& country) {
    std::vector<const Town*> towns;
    QSet<double> offsets;
    for (const Town* t : sources.townsByCountry.value(country)) {
        double east = 0;
        if (t->population > 0 || !StandardOffsetHours(t->zone, east)) continue;
        towns.push_back(t);
        offsets.insert(east);
    }
    if (offsets.size() > 1) towns.clear();
    return towns;
}

// Where the land holding a point has none of its country's towns (Istanbul
// between the shapes of the Bosphorus, Greenland's ice, Jan Mayen beside its
// outline): the towns around the point, else a zone's principal town there
// (Easter Island's own), else the towns by its land's coast, else, on land of
// no towns, the offset tzdata gives its country when it gives one (Norway's
// for Jan Mayen; Ecuador's two leave Galapagos the country file's).
bool peopleNearby(const PlaceSources& sources, LonLat at, QString& zone, QString& town) {
    constexpr double kTownKm = 25.0, kZoneTownKm = 100.0, kCoastKm = 10.0;
    std::vector<const Town*> near, principal;
    for (const Town& t : sources.towns) {
        if (std::abs(t.lat - at.lat) * 111.0 > kZoneTownKm) continue;
        const double km = MapRender::GroundKm(at, {t.lon, t.lat});
        if (t.population > 0 && km <= kTownKm) near.push_back(&t);
        if (t.population <= 0 && km <= kZoneTownKm) principal.push_back(&t);
    }
    if (MostPeoplesZone(near, zone, town) || MostPeoplesZone(principal, zone, town, true)) return true;
    MapRender::EntityLand land = MapRender::EntityLandAt(sources.rings, at, 0.0);
    if (land.country >= 0 && MostPeoplesZone(townsNearLand(sources, land, kCoastKm), zone, town)) return true;
    // A point at sea takes only land of no towns: beside a peopled coast it
    // may lie off another country's (Market Reef).
    if (land.country < 0) land = MapRender::EntityLandAt(sources.rings, at, kCoastKm);
    if (land.country < 0 || !townsNearLand(sources, land, 0.0).empty()) return false;
    return MostPeoplesZone(principalTownsOfOneOffset(sources, sources.countryCodes.value(land.country)), zone, town, true);
}

}  // namespace

void OffsetsOfPeople(std::vector<MasterRow>& rows, const PlaceSources& sources,
                     const QHash<QString, std::vector<const Town*>>& entityTowns) {
    // Only land that holds the point: a reef must not take the people of
    // the nearest coast (Market Reef beside Sweden's).
    constexpr double kReachKm = 0.0;
    for (MasterRow& r : rows) {
        if (r.district || r.placeFromZones) continue;
        const auto own = entityTowns.constFind(r.dxccPrefix);
        const std::vector<const Town*> towns =
            r.sort == 1 && own != entityTowns.constEnd()
                ? *own
                : TownsOnLand(sources, MapRender::EntityLandAt(sources.rings, {r.longitude, r.latitude}, kReachKm));
        QString zone, town;
        if (!MostPeoplesZone(towns, zone, town) && !peopleNearby(sources, {r.longitude, r.latitude}, zone, town)) continue;
        double east = 0;
        if (!StandardOffsetHours(zone, east)) continue;
        setOffset(r, westOf(east), town, zone);
    }
}

void OffsetsTzdataNames(std::vector<MasterRow>& rows, const PlaceSources& sources,
                        const QHash<QString, QString>& loneIslands, QStringList& report) {
    for (MasterRow& r : rows) {
        if (r.district || r.placeFromZones || !r.offsetZone.isEmpty()) continue;
        std::vector<const Town*> named;
        for (const Town& t : sources.towns)
            for (const QString& place : t.places)
                if (QRegularExpression(QStringLiteral("^%1\\b").arg(QRegularExpression::escape(place)))
                        .match(r.location)
                        .hasMatch())
                    named.push_back(&t);
        const QString country = loneIslands.value(r.location);
        if (named.empty() && !country.isEmpty()) named = principalTownsOfOneOffset(sources, country);
        QString zone, town;
        double east = 0;
        if (named.empty() || !MostPeoplesZone(named, zone, town, true) ||
            !StandardOffsetHours(zone, east)) {
            report << QStringLiteral("%1: the country file's UTC offset %2 kept").arg(r.location).arg(r.timeZone);
            continue;
        }
        setOffset(r, westOf(east), town, zone);
    }
}

std::vector<DataLine> DataLines(const QString& text, const QString& file) {
    std::vector<DataLine> out;
    int number = 0;
    for (const QString& raw : text.split(u'\n')) {
        ++number;
        const QString line = raw.trimmed();
        if (!line.isEmpty() && !line.startsWith(u'#')) out.push_back({number, line, file + QStringLiteral(":%1: ").arg(number)});
    }
    return out;
}

bool ParseLoneIslands(const QString& text, QHash<QString, QString>& out, int* badLine) {
    for (const auto& [number, line, where] : DataLines(text)) {
        const QStringList f = line.split(u'|');
        if (f.size() != 2 || f[0].trimmed().isEmpty() || f[1].trimmed().size() != 2) {
            if (badLine) *badLine = number;
            return false;
        }
        out.insert(f[0].trimmed(), f[1].trimmed());
    }
    return true;
}

namespace {

// The towns inside both zones, at their centre; not placed without such a
// town or when its zone's offset is unknown.
Placement placeAtTowns(const PlaceSources& sources, const std::vector<const Town*>& towns, int cq, int itu) {
    Placement result;
    const RingSet cqSet = ZoneSet(sources.map.cqZones, cq), ituSet = ZoneSet(sources.map.ituZones, itu);
    std::vector<const Town*> inZones;
    for (const Town* t : towns)
        if (t->population > 0 && cqSet.Holds({t->lon, t->lat}) && ituSet.Holds({t->lon, t->lat})) inZones.push_back(t);
    const TownsCentre c = CentreOfTowns(inZones);
    if (!c.onOffset) return result;
    result.placed = result.onLand = true;
    result.lat = c.at.lat;
    result.lon = c.at.lon;
    result.timeZone = c.zone;
    result.town = c.town;
    result.offsetWest = c.offsetWest;
    return result;
}

// Where the entity's only call district whose prefixes carry the row's zones
// lies, on its offset: the country file gives that pair to the district, so
// single calls of those zones where none of the districts' towns lies are
// the district's (Asiatic Russia's of CQ 19 and ITU 24 are Magadan's, UA0I's,
// not of the Sakha the zone shapes put there); not placed when no district
// or several carry it.
Placement placeWithDistrict(const std::vector<MasterRow>& rows, const MasterRow& r) {
    Placement result;
    const MasterRow* district = nullptr;
    for (const MasterRow& d : rows) {
        if (!d.district || d.dxccPrefix != r.dxccPrefix || d.cqZone != r.cqZone || d.ituZone != r.ituZone) continue;
        if (district && (d.latitude != district->latitude || d.longitude != district->longitude ||
                         d.timeZone != district->timeZone))
            return result;
        district = &d;
    }
    if (!district || district->offsetZone.isEmpty()) return result;
    result.placed = result.onLand = true;
    result.lat = district->latitude;
    result.lon = district->longitude;
    result.timeZone = district->offsetZone;
    result.town = district->offsetTown;
    result.offsetWest = district->timeZone;
    return result;
}

}  // namespace

void PlaceCallAreas(std::vector<MasterRow>& rows, const PlaceSources& sources,
                    const QHash<QString, std::vector<const Town*>>& entityTowns, QStringList& report) {
    QHash<QString, const MasterRow*> entityRow;
    for (const MasterRow& r : rows)
        if (r.sort == 1) entityRow.insert(r.dxccPrefix, &r);
    std::vector<std::pair<size_t, Placement>> moves;
    std::vector<size_t> kept;
    for (size_t i = 0; i < rows.size(); ++i) {
        const MasterRow& r = rows[i];
        if (!r.placeFromZones) continue;
        const MasterRow* own = entityRow.value(r.dxccPrefix);
        const LonLat point = own ? LonLat{own->longitude, own->latitude} : LonLat{r.longitude, r.latitude};
        const auto districts = entityTowns.constFind(r.dxccPrefix);
        Placement p;
        if (districts != entityTowns.constEnd()) p = placeAtTowns(sources, *districts, r.cqZone, r.ituZone);
        if (districts != entityTowns.constEnd() && !p.placed) p = placeWithDistrict(rows, r);
        if (!p.placed) p = PlaceInZones(sources, point, r.cqZone, r.ituZone);
        if (!p.placed) {
            report << QStringLiteral("%1: no overlap of CQ %2 and ITU %3 near the entity, kept at its centre")
                          .arg(r.location)
                          .arg(r.cqZone)
                          .arg(r.ituZone);
            if (r.offsetFromZone && own) kept.push_back(i);
            continue;
        }
        moves.emplace_back(i, p);
    }
    // Kept at the entity's centre, with the entity's time, not the file's
    // (Kaliningrad's calls of CQ 13 keep UTC+2, not the +3 of years past).
    for (size_t i : kept) {
        MasterRow& r = rows[i];
        const MasterRow* own = entityRow.value(r.dxccPrefix);
        setOffset(r, own->timeZone, own->offsetTown, own->offsetZone);
    }
    for (const auto& [i, p] : moves) {
        MasterRow& r = rows[i];
        const double oldLat = r.latitude, oldLon = r.longitude, oldTz = r.timeZone;
        r.latitude = p.lat;
        r.longitude = p.lon;
        const MasterRow* own = entityRow.value(r.dxccPrefix);
        if (r.offsetFromZone && !p.timeZone.isEmpty()) {
            setOffset(r, p.offsetWest, p.town, p.timeZone);
        } else if (r.offsetFromZone && !p.onLand && own) {
            // At sea (a ship's call): the entity's own time.
            setOffset(r, own->timeZone, own->offsetTown, own->offsetZone);
        }
        report << QStringLiteral("%1: %2 %3 UTC offset %4 -> %5 %6 UTC offset %7 (%8%9)")
                      .arg(r.location)
                      .arg(oldLat)
                      .arg(oldLon)
                      .arg(oldTz)
                      .arg(r.latitude)
                      .arg(r.longitude)
                      .arg(r.timeZone)
                      .arg(p.onLand ? QStringLiteral("land") : QStringLiteral("sea"))
                      .arg(r.offsetZone.isEmpty() ? QString() : QStringLiteral(", ") + r.offsetZone);
    }
}

QStringList ChangedOffsets(const std::vector<MasterRow>& rows) {
    QStringList out;
    for (const MasterRow& r : rows)
        if (r.timeZone != r.fileTimeZone)
            out << QStringLiteral("%1: %2 -> %3 (%4, %5)")
                       .arg(r.location)
                       .arg(r.fileTimeZone)
                       .arg(r.timeZone)
                       .arg(r.offsetTown, r.offsetZone);
    return out;
}

}  // namespace Seed

