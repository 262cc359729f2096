/*
 * Splits an entity's calls into districts, each with its own row placed among its towns. The
 * admin-1 codes come first, because the district tables and the region zones both name regions
 * that are looked up in them. ApplyRegionZones rewrites the time zones of the towns held in
 * PlaceSources, so it has to run before ApplyDistricts for the district rows to take their offsets
 * from the corrected zones. The parsers and loaders stop at the first bad line with false and a
 * message naming the place, while ApplyDistricts returns nothing and tells what it moved, added or
 * left out in report lines.
 */
#include "CallDistricts.h"

#include "reference/PrefixExpansion.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <map>

namespace Seed {

using MapRender::LonLat;

namespace {

// Returns false so that a caller can set the message and give up in one statement; error may be
// null.
bool fail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

// Every concrete prefix of a pattern: each wildcard replaced in turn.
QStringList expandAll(const QString& pattern) {
    // Works through a queue: a piece that ExpandPiece gives back unchanged as its only result has
    // no wildcard left and is done, and other results go back in the queue until none is open.
    QStringList done, todo{pattern};
    while (!todo.isEmpty()) {
        const QString p = todo.takeFirst();
        const QStringList once = DXCCdataModule::ExpandPiece(p);
        if (once.size() == 1 && once.front() == p) done << p;
        else todo << once;
    }
    return done;
}

// One ASCII digit exactly. An item of two digits is therefore not put after the stems but taken as
// a prefix written out in full.
bool isDigit(const QString& s) { return s.size() == 1 && s[0] >= u'0' && s[0] <= u'9'; }

// A digit and the letters after it ("9M", an oblast's): each stem followed by it.
bool isDigitAndLetters(const QString& s) {
    // Matches capitals only, so callers upper-case the item first. A prefix such as "9A" has this
    // form too, and in a district table it is read as something to put after each stem.
    static const QRegularExpression re(QStringLiteral("^[0-9][A-Z]+$"));
    return re.match(s).hasMatch();
}

// The value of the longest key of table that p begins with, p upper-cased;
// -1 when none is.
int longestPrefixIn(const QHash<QString, int>& table, const QString& p) {
    const QString upper = p.toUpper();
    // Tries the whole string, then one character less each time, so the most specific key wins:
    // with keys UA9 and UA9M, "UA9MA" finds UA9M and "UA9XA" finds UA9. The keys must be in upper
    // case, and an empty string finds nothing.
    for (qsizetype n = upper.size(); n >= 1; --n)
        if (const auto it = table.constFind(upper.left(n)); it != table.constEnd()) return *it;
    return -1;
}

}  // namespace

// Reads tab-separated lines of the form "US.CT", name, second name. Lines with fewer fields, or
// without a two-letter country before the dot, are skipped without an error; only a result with no
// region at all is a failure.
bool ParseAdmin1Codes(const QString& text, Admin1Codes& out) {
    for (const QString& line : text.split(u'\n')) {
        const QStringList f = line.split(u'\t');
        if (f.size() < 3) continue;
        const int dot = f[0].indexOf(u'.');
        if (dot != 2) continue;
        const QString country = f[0].left(2), code = f[0].mid(3);
        // Both name columns lead to the same code, so a table may use either spelling. When two
        // regions of a country share a name, the later line replaces the earlier.
        out[country].insert(f[1].trimmed(), code);
        out[country].insert(f[2].trimmed(), code);
    }
    return !out.isEmpty();
}

// Works in two steps: it first collects the lines, then expands prefixes and looks up regions. The
// "entity" and "stems" lines may thus stand anywhere in the table, and the last of each holds for
// all its districts.
bool ParseDistrictTable(const QString& text, const QString& file,
                        const Admin1Codes& admin1, DistrictTable& out, QString* error) {
    // Splits "Komi north of 62.5" into the name "Komi", the side and the latitude. A region
    // without such a tail does not match and is taken whole.
    static const QRegularExpression bound(QStringLiteral(R"(^(.*\S)\s+(north|south) of (-?[0-9.]+)$)"));
    out = DistrictTable();
    out.file = file;
    QStringList stems;
    struct Line {
        int number;
        QString label;
        QStringList items;
        QStringList regions;
        QStringList standIns;
    };
    std::vector<Line> lines;
    for (const auto& [number, line, where] : DataLines(text, file)) {
        if (line.startsWith(QLatin1String("entity "))) {
            const QStringList f = line.split(u' ', Qt::SkipEmptyParts);
            if (f.size() != 3 || f[2].size() != 2) return fail(error, where + QStringLiteral("not \"entity PREFIX CC\""));
            // Neither value is upper-cased: the entity is compared as written with the rows'
            // dxccPrefix, and the country with the keys of the admin-1 codes.
            out.entity = f[1];
            out.country = f[2];
            continue;
        }
        if (line.startsWith(QLatin1String("stems "))) {
            stems = line.mid(6).split(u' ', Qt::SkipEmptyParts);
            continue;
        }
        const QStringList f = line.split(u'|');
        if (f.size() < 3 || f.size() > 4) return fail(error, where + QStringLiteral("not \"label | prefixes | regions\""));
        Line l{number, f[0].trimmed(), f[1].split(u' ', Qt::SkipEmptyParts), {}, {}};
        for (const QString& r : f[2].split(u';'))
            if (!r.trimmed().isEmpty()) l.regions << r.trimmed();
        // The optional fourth field names time zones whose principal towns may stand for the
        // district when it has no populated town; DistrictTowns reads them.
        if (f.size() == 4) l.standIns = f[3].split(u' ', Qt::SkipEmptyParts);
        if (l.label.isEmpty() || l.items.isEmpty() || l.regions.isEmpty())
            return fail(error, where + QStringLiteral("a district needs a label, prefixes and regions"));
        lines.push_back(l);
    }
    if (out.entity.isEmpty()) return fail(error, file + QStringLiteral(": no \"entity\" line"));
    const auto country = admin1.constFind(out.country);
    if (country == admin1.constEnd()) return fail(error, file + QStringLiteral(": no regions of ") + out.country);

    // An item's prefixes: a digit, or a digit and letters, after each stem;
    // any other item is written out.
    const auto prefixesOf = [&stems](const QString& item) {
        // With stems "UA RA", the item "9" gives UA9 and RA9, and "9M" gives UA9M and RA9M. Any
        // other item gets a single empty stem, so it is expanded as it stands.
        QStringList out;
        const bool afterStems = isDigit(item) || isDigitAndLetters(item.toUpper());
        for (const QString& pattern : afterStems ? stems : QStringList{QString()})
            out << expandAll(pattern.toUpper() + item.toUpper());
        return out;
    };
    // Prefixes given more than a digit, which win over the same made from a digit alone.
    QSet<QString> written;
    // Gathered over all districts before any prefix is handed out, so the result does not depend
    // on the order of the lines.
    for (const Line& l : lines)
        for (const QString& item : l.items)
            if (!isDigit(item))
                for (const QString& p : prefixesOf(item)) written.insert(p);
    QSet<QString> taken;
    for (const Line& l : lines) {
        const QString where = file + QStringLiteral(":%1: ").arg(l.number);
        District d;
        d.label = l.label;
        d.standIns = l.standIns;
        for (const QString& item : l.items) {
            const bool digit = isDigit(item);
            if ((digit || isDigitAndLetters(item.toUpper())) && stems.isEmpty())
                return fail(error, where + QStringLiteral("a digit without a \"stems\" line"));
            for (const QString& p : prefixesOf(item)) {
                // With stems "UA RA", one district holding "9" and another holding "RA9", the
                // first gets only UA9 and the second gets RA9.
                if (digit && written.contains(p)) continue;
                // A prefix belongs to one district at most; ApplyDistricts relies on this when it
                // maps each prefix to a single district index.
                if (taken.contains(p)) return fail(error, where + p + QStringLiteral(" is in two districts"));
                taken.insert(p);
                d.prefixes << p;
            }
        }
        for (const QString& r : l.regions) {
            DistrictRegion region;
            QString name = r;
            const auto m = bound.match(r);
            if (m.hasMatch()) {
                // Only the named side is set and the other keeps its default, so two districts can
                // share one region, cut at a parallel.
                name = m.captured(1);
                (m.captured(2) == QLatin1String("north") ? region.northOf : region.southOf) = m.captured(3).toDouble();
            }
            // A missing name gives an empty code, which is how a misspelt region is noticed.
            region.code = country->value(name);
            if (region.code.isEmpty())
                return fail(error, where + QStringLiteral("no region \"%1\" of %2 in admin1Codes.txt").arg(name, out.country));
            d.regions.push_back(region);
        }
        out.districts.push_back(d);
    }
    if (out.districts.empty()) return fail(error, file + QStringLiteral(": no districts"));
    return true;
}

bool LoadAdmin1Codes(const QString& file, Admin1Codes& out, QString* error) {
    QString text;
    if (!MapRender::ReadTextFile(file, text, error)) return false;
    if (!ParseAdmin1Codes(text, out)) return fail(error, file + QStringLiteral(": no admin-1 regions"));
    return true;
}

bool LoadDistrictTables(const QString& folder, const Admin1Codes& admin1, std::vector<DistrictTable>& out,
                        QString* error) {
    QString text;
    // Sorted by name, so the tables are applied, and their new rows numbered, in the same order on
    // every run.
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    if (files.isEmpty()) return fail(error, folder + QStringLiteral(": no district tables"));
    for (const QString& f : files) {
        if (!MapRender::ReadTextFile(folder + u'/' + f, text, error)) return false;
        DistrictTable t;
        if (!ParseDistrictTable(text, f, admin1, t, error)) return false;
        out.push_back(t);
    }
    return true;
}

// Each line gives a zone to regions of a country, as in "US | America/New_York | Connecticut;
// Maine". A region that lies in several zones appears on several lines.
bool ParseRegionZones(const QString& text, const QString& file,
                      const Admin1Codes& admin1, RegionZones& out, QString* error) {
    out.clear();
    for (const auto& [number, line, where] : DataLines(text, file)) {
        const QStringList f = line.split(u'|');
        if (f.size() != 3 || f[0].trimmed().size() != 2 || f[1].trimmed().isEmpty() || f[2].trimmed().isEmpty())
            return fail(error, where + QStringLiteral("not \"country | zone | regions\""));
        const QString country = f[0].trimmed(), zone = f[1].trimmed();
        const auto names = admin1.constFind(country);
        if (names == admin1.constEnd()) return fail(error, where + QStringLiteral("no regions of ") + country);
        double east = 0;
        // The offset itself is not used; the call only checks that the system knows the zone, so a
        // misspelt name fails here and not later when offsets are worked out.
        if (!StandardOffsetHours(zone, east))
            return fail(error, where + QStringLiteral("the time-zone database lacks ") + zone + QStringLiteral(" (install tzdata)"));
        for (const QString& r : f[2].split(u';', Qt::SkipEmptyParts)) {
            const QString code = names->value(r.trimmed());
            if (code.isEmpty())
                return fail(error, where + QStringLiteral("no region \"%1\" of %2 in admin1Codes.txt").arg(r.trimmed(), country));
            // Zones stay in the order of the file's lines, which matters because ApplyRegionZones
            // falls back on the first.
            QStringList& list = out[country][code];
            if (list.contains(zone)) return fail(error, where + r.trimmed() + QStringLiteral(" is given ") + zone + QStringLiteral(" twice"));
            list << zone;
        }
    }
    if (out.isEmpty()) return fail(error, file + QStringLiteral(": no regions"));
    return true;
}

// Touches only the countries the table names, but in those every populated town needs a region
// with a zone. A failure comes midway, with the towns before it already changed. Zones are changed
// in place and the town list keeps its size, so the pointers in townsByCountry stay valid.
bool ApplyRegionZones(const RegionZones& zones, PlaceSources& sources, QStringList& report, QString* error) {
    // Each zone's principal towns, for a region of several zones.
    QHash<QString, std::vector<const Town*>> principal;
    // A town without population is a zone's principal town. These are reference points only and
    // keep their own zone below.
    for (const Town& t : sources.towns)
        if (t.population <= 0) principal[t.zone].push_back(&t);
    for (auto country = zones.cbegin(); country != zones.cend(); ++country) {
        QStringList changed;
        int towns = 0;
        for (Town& t : sources.towns) {
            if (t.population <= 0 || t.country != country.key()) continue;
            const QStringList own = country->value(t.admin1);
            if (own.isEmpty())
                return fail(error, QStringLiteral("region-zones.txt gives no zone to the region %1 of %2 (%3)")
                                       .arg(t.admin1, t.country, t.name));
            ++towns;
            if (own.contains(t.zone)) continue;
            // The first listed zone holds unless a principal town of one of the region's zones is
            // found; then the zone of the nearest such town wins. A region with one zone ends with
            // that zone either way.
            QString zone = own.front();
            double best = 1e18;
            for (const QString& z : own)
                for (const Town* p : principal.value(z))
                    if (const double km = MapRender::GroundKm({t.lon, t.lat}, {p->lon, p->lat}); km < best)
                        best = km, zone = z;
            changed << QStringLiteral("%1 %2 -> %3").arg(t.name, t.zone, zone);
            t.zone = zone;
        }
        // Written for each country of the table, even when no town had to move.
        report << QStringLiteral("%1: %2 towns on their regions' zones, %3 moved: %4")
                      .arg(country.key())
                      .arg(towns)
                      .arg(changed.size())
                      .arg(changed.join(QStringLiteral(", ")));
    }
    return true;
}

bool LoadRegionZones(const QString& file, const Admin1Codes& admin1, PlaceSources& sources, QStringList& report,
                     QString* error) {
    QString text;
    if (!MapRender::ReadTextFile(file, text, error)) return false;
    RegionZones zones;
    // The towns are touched only once the whole table has parsed without error.
    return ParseRegionZones(text, QFileInfo(file).fileName(), admin1, zones, error) &&
           ApplyRegionZones(zones, sources, report, error);
}

// Gives either the populated towns of the district or, with principal set, the zones' principal
// towns, never a mix of both. The caller asks for the second kind only when the first is empty.
std::vector<const Town*> DistrictTowns(const District& d, const QString& country, const PlaceSources& sources,
                                       bool principal) {
    std::vector<const Town*> towns;
    for (const Town* t : sources.townsByCountry.value(country)) {
        if ((t->population <= 0) != principal) continue;
        bool in = principal && d.standIns.contains(t->zone);
        // Both bounds are strict, so a town exactly on the dividing parallel is on neither side of
        // it.
        for (const DistrictRegion& r : d.regions)
            in = in || (t->admin1 == r.code && t->lat > r.northOf && t->lat < r.southOf);
        if (in) towns.push_back(t);
    }
    return towns;
}

// Groups the prefixes by district and zones, makes one row for each group, and rebuilds the list
// at the end. Until then rows must not be resized or reordered, since the owner table holds
// indices into it and the groups hold pointers.
void ApplyDistricts(std::vector<MasterRow>& rows, const std::vector<DistrictTable>& tables,
                    const PlaceSources& sources, QStringList& report,
                    QHash<QString, std::vector<const Town*>>& entityTowns) {
    // Each prefix of the country file and its row, for what a call resolves to today.
    QHash<QString, int> owner;
    // Exact calls are left out because they match only themselves and say nothing about where a
    // longer call resolves. If two rows hold the same prefix, the later row counts.
    for (size_t i = 0; i < rows.size(); ++i)
        for (const QString& p : rows[i].prefixes)
            if (!DXCCdataModule::IsExactCallPiece(p)) owner.insert(p.toUpper(), int(i));
    QSet<QString> locations;
    for (const MasterRow& r : rows) locations.insert(r.location.toLower());
    // Zone outlines by number, index 0 for CQ and 1 for ITU, built on first use because many
    // groups share them.
    QHash<int, RingSet> zoneSets[2];
    // The reference points into a hash and may not survive the next insert into the same one.
    // Holding one CQ and one ITU set together works because they live in separate hashes.
    const auto zone = [&](int kind, int number) -> const RingSet& {
        auto it = zoneSets[kind].find(number);
        if (it == zoneSets[kind].end())
            it = zoneSets[kind].insert(number, ZoneSet(kind == 0 ? sources.map.cqZones : sources.map.ituZones, number));
        return *it;
    };

    QHash<QString, std::vector<MasterRow>> added;  // per entity
    QSet<int> changed;                              // rows that gave prefixes away
    // Keyed by entity and prefix, so that the same prefix in another entity's row is not removed
    // with it.
    QSet<QString> movedAway;
    for (const DistrictTable& table : tables) {
        int own = -1, lastSort = 0;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].dxccPrefix == table.entity) {
                // The row with sort 1 is the entity's own, and without it the table is skipped.
                // New rows are numbered on from the entity's highest sort.
                if (rows[i].sort == 1) own = int(i);
                lastSort = std::max(lastSort, rows[i].sort);
            }
        if (own < 0) {
            report << QStringLiteral("%1: no entity %2 in the country file").arg(table.file, table.entity);
            continue;
        }
        // Prefixes may be taken from the entity's own row and from rows placed by their zones; a
        // location with a place of its own keeps its prefixes. Accepting -1 lets the result of
        // longestPrefixIn be passed in directly.
        const auto movable = [&](int i) {
            return i >= 0 && rows[size_t(i)].dxccPrefix == table.entity && (rows[size_t(i)].sort == 1 || rows[size_t(i)].placeFromZones);
        };
        QHash<QString, int> districtOf;
        for (size_t d = 0; d < table.districts.size(); ++d)
            for (const QString& p : table.districts[d].prefixes) districtOf.insert(p, int(d));

        // A group: one district's prefixes of one set of zones.
        struct Group {
            int district;
            // The row the new one is copied from: the first that gave a prefix to this group.
            const MasterRow* from;
            QStringList prefixes;
        };
        std::vector<Group> groups;
        std::map<std::pair<int, QString>, size_t> groupIndex;
        const auto add = [&](int d, const MasterRow& from, const QString& prefix) {
            // Prefixes of one district that differ in continent, either zone or offset must not
            // share a row, since a row holds one value of each. A district with calls in CQ 16 and
            // in CQ 17 thus gets two groups.
            const QString key = QStringLiteral("%1|%2|%3|%4").arg(from.continent).arg(from.cqZone).arg(from.ituZone).arg(from.timeZone);
            // The group count is stored only when the key is new, and it is then the index of the
            // group pushed next.
            auto [it, fresh] = groupIndex.try_emplace({d, key}, groups.size());
            if (fresh) groups.push_back({d, &from, {}});
            groups[it->second].prefixes << prefix;
        };
        // The entity's own prefixes that a district prefix begins move with their zones.
        int moved = 0, addedPrefixes = 0, skipped = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (!movable(int(i))) continue;
            for (const QString& p : rows[i].prefixes) {
                if (DXCCdataModule::IsExactCallPiece(p)) continue;
                // A file prefix goes to a district when it is as long as a district prefix or
                // longer: UA9MA goes with UA9M. A shorter one such as UA, with UA9 in the table,
                // finds no district and stays in its row.
                const int d = longestPrefixIn(districtOf, p);
                if (d < 0) continue;
                add(d, rows[i], p);
                movedAway.insert(table.entity + u'|' + p);
                changed.insert(int(i));
                ++moved;
            }
        }
        // A district prefix the file lacks, where a call resolves to the entity today.
        for (size_t d = 0; d < table.districts.size(); ++d)
            for (const QString& p : table.districts[d].prefixes) {
                // A prefix the file already holds was either moved above or belongs to a row that
                // keeps it.
                if (owner.contains(p)) continue;
                // If the file has only UA and the district has UA9, such calls resolve to the row
                // of UA today. The new row then gets UA9 with that row's zones, while UA itself
                // stays where it is.
                const int r = longestPrefixIn(owner, p);
                // The prefix resolves to another entity, to a location with its own place, or to
                // nothing, and the district must not claim it.
                if (!movable(r)) {
                    ++skipped;
                    continue;
                }
                add(int(d), rows[size_t(r)], p);
                ++addedPrefixes;
            }
        report << QStringLiteral("%1 (%2): %3 districts, %4 prefixes of the file moved to them, %5 added, %6 left "
                                 "to the entity or entities they resolve to")
                      .arg(table.file, table.entity)
                      .arg(table.districts.size())
                      .arg(moved)
                      .arg(addedPrefixes)
                      .arg(skipped);

        // Collects the towns of all the districts, including those that get no row below, because
        // the later steps place and time the whole entity by them.
        std::vector<const Town*>& all = entityTowns[table.entity];
        for (size_t d = 0; d < table.districts.size(); ++d) {
            const District& district = table.districts[d];
            std::vector<const Town*> towns = DistrictTowns(district, table.country, sources);
            if (towns.empty()) towns = DistrictTowns(district, table.country, sources, true);
            all.insert(all.end(), towns.begin(), towns.end());
            std::vector<const Group*> own;
            for (const Group& g : groups)
                if (g.district == int(d)) own.push_back(&g);
            if (own.empty()) {
                report << QStringLiteral("  %1 %2: no prefix resolves to the entity").arg(table.entity, district.label);
                continue;
            }
            if (towns.empty()) {
                report << QStringLiteral("  %1 %2: no town in its regions; its prefixes keep the entity's place")
                              .arg(table.entity, district.label);
                continue;
            }
            for (const Group* g : own) {
                const MasterRow& from = *g->from;
                // Several zone pairs: each at the district's towns inside its
                // zones, else at its town nearest them (Magadan's for its
                // calls of CQ 19 and ITU 24, not a zone's principal town of
                // Sakha).
                std::vector<const Town*> inZones = towns;
                QString which = QStringLiteral("towns");
                // With a single group the zones do not matter and all the district's towns are
                // used. Only several groups need telling apart, or they would all land on the same
                // point.
                if (own.size() > 1) {
                    const RingSet& cq = zone(0, from.cqZone);
                    const RingSet& itu = zone(1, from.ituZone);
                    std::vector<const Town*> pick;
                    for (const Town* t : towns)
                        if (cq.Holds({t->lon, t->lat}) && itu.Holds({t->lon, t->lat})) pick.push_back(t);
                    if (!pick.empty()) {
                        inZones = pick, which = QStringLiteral("towns in its zones");
                    } else {
                        std::vector<LonLat> overlap;
                        ForEachOverlapSample(cq, itu, [&](double lat, double lon) { overlap.push_back({lon, lat}); });
                        // Compares every town with every sample of the overlap. It stays null when
                        // the zones never meet, and then all the district's towns are kept.
                        const Town* nearest = nullptr;
                        double nearestKm = 1e18;
                        for (const Town* t : towns)
                            for (const LonLat& p : overlap)
                                if (const double km = MapRender::GroundKm({t->lon, t->lat}, p); km < nearestKm)
                                    nearestKm = km, nearest = t;
                        if (nearest) inZones = {nearest}, which = QStringLiteral("town nearest its zones");
                        else which = QStringLiteral("towns, its zones never meeting");
                    }
                }
                const TownsCentre c = CentreOfTowns(inZones);
                // Continent, zones and name come from the source row; what the district decides is
                // overwritten below.
                MasterRow row = from;
                row.sort = ++lastSort;
                row.prefixes = g->prefixes;
                // PlaceCallAreas moves the rows marked placeFromZones, so the mark is cleared to
                // keep this row at its towns.
                row.placeFromZones = row.offsetFromZone = false;
                row.district = true;
                // Cut before the zones are appended, so a long name never loses the part that
                // tells the groups apart.
                QString location = (from.name + u' ' + district.label).left(56);
                if (own.size() > 1) location += QStringLiteral(" (CQ %1, ITU %2)").arg(from.cqZone).arg(from.ituZone);
                row.location = UniqueLocation(location, locations);
                // Keeps four decimals, about 11 metres of latitude: 55.75583 becomes 55.7558.
                row.latitude = std::round(c.at.lat * 1e4) / 1e4;
                row.longitude = std::round(c.at.lon * 1e4) / 1e4;
                // Without a known offset the row keeps the one copied from its source row. Offsets
                // count positive to the west, so UTC+5 is -5.
                if (c.onOffset) {
                    row.timeZone = c.offsetWest;
                    row.offsetTown = c.town;
                    row.offsetZone = c.zone;
                }
                report << QStringLiteral("  %1: %2 %3 UTC offset %4 (%5 of %6, %7 prefixes, %8)")
                              .arg(row.location)
                              .arg(row.latitude)
                              .arg(row.longitude)
                              .arg(row.timeZone)
                              .arg(inZones.size())
                              .arg(which)
                              .arg(row.prefixes.size())
                              .arg(c.zone);
                // Held back until every table is done, because inserting now would shift the rows
                // the indices and pointers refer to.
                added[table.entity].push_back(row);
            }
        }
    }

    std::vector<MasterRow> out;
    out.reserve(rows.size() + 64);
    for (size_t i = 0; i < rows.size(); ++i) {
        MasterRow r = rows[i];
        if (changed.contains(int(i))) {
            QStringList keep;
            // Exact calls are never entered in movedAway, so they stay in their old row.
            for (const QString& p : r.prefixes)
                if (!movedAway.contains(r.dxccPrefix + u'|' + p)) keep << p;
            r.prefixes = keep;
        }
        // A row left without prefixes is dropped, except the entity's own, which stays even when
        // its districts took everything.
        if (!(r.prefixes.isEmpty() && r.sort != 1)) out.push_back(r);
        // New rows go in after the last row of their entity. This needs the rows of an entity to
        // stand together; in two separate runs, the new rows would be inserted after each.
        const bool lastOfEntity = i + 1 == rows.size() || rows[i + 1].dxccPrefix != r.dxccPrefix;
        if (lastOfEntity) {
            const auto it = added.constFind(r.dxccPrefix);
            if (it != added.constEnd()) out.insert(out.end(), it->begin(), it->end());
        }
    }
    rows = std::move(out);
}

}  // namespace Seed
