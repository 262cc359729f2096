// The built database's locations checked against the towns and tzdata they
// are made from, read here apart from the builder as its oracle (the towns
// of Russia and China on the zones tzdata's descriptions give their regions,
// not on the builder's table of them): each
// district of each table under data/districts has its location, the town of
// its country nearest that place lies in one of the district's own regions
// (or, for a district without a town of 15,000, the place is a stand-in
// zone's principal town), and it keeps the standard offset of the zone where
// most of its people live; every other location keeps that of its people or
// of the towns around it.
#include "CallAreaPlaces.h"
#include "CountryMap.h"
#include "MapTables.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

QStringList readLines(const QString& path) {
    QString text;
    return MapRender::ReadTextFile(path, text, nullptr) ? text.split(u'\n') : QStringList();
}

struct Town {
    QString name, admin1, zone;
    double lat, lon, population;
    QStringList countries, places;  // a zone's principal town: zone1970.tab's countries and named places
    QString description;            // and its description there ("MSK+04 - Altai")
};

// The zones of Russia and China as tzdata's zone1970.tab describes them, each
// with the admin-1 regions (by their names in admin1Codes.txt) its
// description names or covers: "MSK+04 - Altai" is the time of Altai Krai and
// the Altai Republic, "MSK+02 - Urals" of the Urals' subjects, "Beijing Time"
// of all China but Xinjiang ("*": every region of the country no other line
// names). The towns table's own zone column is older than tzdata, so the
// towns of these two countries take their region's zone from here instead
// (the table has Gorno-Altaysk on Omsk's time, Lhasa on Xinjiang's, Balakovo
// on Volgograd's); Sakha's towns of 15,000 all lie on the Lena.
struct Covered {
    const char* country;
    const char* description;
    const char* regions;
};
const Covered kCovered[] = {
    {"RU", "MSK-01 - Kaliningrad", "Kaliningrad"},
    {"RU", "MSK+00 - Moscow area",
     "Adygeya; Arkhangelskaya; Belgorod; Brjansk; Chechnya; Chuvashia; Dagestan; Ingushetiya; Ivanovo; Jaroslavl; "
     "Kabardino-Balkariya; Kalmykiya; Kaluga; Karachayevo-Cherkesiya; Komi Republic; Kostroma; Krasnodarskiy; Kursk; "
     "Leningrad; Lipetsk; Mariy-El; Mordoviya; Moscow; Moskovskaya; Murmansk; Nenetskiy Avtonomnyy Okrug; "
     "Nizjnij Novgorod; North Ossetia; Novgorod; Orjol; Penza; Pskov; Republic of Karelia; Rjazan; Rostov; Smolensk; "
     "St.-Petersburg; Stavropol'skiy; Tambov; Tatarstan; Tula; Tverskaya; Vladimir; Vologda; Voronezj"},
    {"RU", "MSK+00 - Kirov", "Kirov"},
    {"RU", "MSK+00 - Volgograd", "Volgograd"},
    {"RU", "MSK+01 - Astrakhan", "Astrakhan"},
    {"RU", "MSK+01 - Saratov", "Saratov"},
    {"RU", "MSK+01 - Ulyanovsk", "Ulyanovsk"},
    {"RU", "MSK+01 - Samara, Udmurtia", "Samara; Udmurtiya"},
    {"RU", "MSK+02 - Urals",
     "Bashkortostan; Chelyabinsk; Khanty-Mansiyskiy Avtonomnyy Okrug; Kurgan; Orenburg; Perm; Sverdlovsk; Tjumen; "
     "Yamalo-Nenetskiy Avtonomnyy Okrug"},
    {"RU", "MSK+03 - Omsk", "Omsk"},
    {"RU", "MSK+04 - Novosibirsk", "Novosibirsk"},
    {"RU", "MSK+04 - Altai", "Altai Krai; Altay"},
    {"RU", "MSK+04 - Tomsk", "Tomsk"},
    {"RU", "MSK+04 - Kemerovo", "Kemerovo"},
    {"RU", "MSK+04 - Krasnoyarsk area", "Krasnoyarskiy; Khakasiya; Tyva"},
    {"RU", "MSK+05 - Irkutsk, Buryatia", "Irkutsk; Respublika Buryatiya"},
    {"RU", "MSK+06 - Zabaykalsky", "Transbaikal Territory"},
    {"RU", "MSK+06 - Lena River", "Sakha; Amur"},
    {"RU", "MSK+07 - Amur River", "Primorskiy; Khabarovsk Krai; Jewish Autonomous Oblast"},
    {"RU", "MSK+08 - Magadan", "Magadan"},
    {"RU", "MSK+08 - Sakhalin Island", "Sakhalin"},
    {"RU", "MSK+09 - Kamchatka", "Kamtsjatka"},
    {"RU", "MSK+09 - Bering Sea", "Chukotskiy Avtonomnyy Okrug"},
    {"CN", "Xinjiang Time", "Xinjiang Uygur Zizhiqu"},
    {"CN", "Beijing Time", "*"},
};

struct Place {
    QString location;
    double lat, lon, hoursWest;
    int cq, itu;
};

// A district line of a table: its entity, country, label, regions and stand-in zones.
struct DistrictLine {
    QString table, entity, country, label;
    QStringList regions, standIns;
};

// The standard offset, in hours west, most of the towns' people live under;
// ties go to the lower offset. False when none has a known zone.
bool mostPeoplesHoursWest(const std::vector<const Town*>& towns, double& west) {
    std::map<double, double> people;
    for (const Town* t : towns) {
        double east = 0;
        if (Seed::StandardOffsetHours(t->zone, east)) people[-east] += std::max(1.0, t->population);
    }
    if (people.empty()) return false;
    const auto most = std::max_element(people.begin(), people.end(), [](const auto& a, const auto& b) {
        return a.second < b.second || (a.second == b.second && a.first < b.first);
    });
    west = most->first == 0 ? 0.0 : most->first;
    return true;
}

class CallDistrictTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Towns of 15,000 people or more per country, and admin-1 names per country.
        for (const QString& line : readLines(QStringLiteral("/usr/share/libtimezonemap/ui/cities15000.txt"))) {
            const QStringList f = line.split(u'\t');
            if (f.size() >= 18)
                towns_[f[8]].push_back({f[1], f[10], f[17], f[4].toDouble(), f[5].toDouble(), f[14].toDouble(), {}, {}, {}});
        }
        for (const QString& line : readLines(QStringLiteral("/usr/share/libtimezonemap/ui/admin1Codes.txt"))) {
            const QStringList f = line.split(u'\t');
            if (f.size() < 3 || f[0].indexOf(u'.') != 2) continue;
            regionCode_[f[0].left(2) + u'|' + f[1]] = f[0].mid(3);
            regionCode_[f[0].left(2) + u'|' + f[2]] = f[0].mid(3);
        }
        static const QRegularExpression iso(QStringLiteral(R"(^([+-]\d{2})(\d{2})\d*([+-]\d{3})(\d{2})\d*$)"));
        for (const QString& line : readLines(QStringLiteral("/usr/share/zoneinfo/zone1970.tab"))) {
            const QStringList f = line.split(u'\t');
            if (line.startsWith(u'#') || f.size() < 3) continue;
            const auto m = iso.match(f[1]);
            if (!m.hasMatch()) continue;
            const double lat = m.captured(1).toDouble(), lon = m.captured(3).toDouble();
            // The places a zone's line names: "Crozet"; "Kerguelen, St Paul I"; not
            // "most of Spain", nor one it holds in part ("Timor (west)").
            QStringList places;
            for (const QString& p : f.value(3).replace(QRegularExpression(QStringLiteral(R"(\([^)]*\))")), QStringLiteral("()")).split(u','))
                if (p.trimmed().size() > 2 && !p.contains(u'(') && !p.contains(QLatin1String("most")) && !p.contains(u'-'))
                    places << p.trimmed();
            principal_.push_back({f[2].section(u'/', -1), QString(), f[2].trimmed(),
                                  lat + std::copysign(m.captured(2).toDouble() / 60, lat),
                                  lon + std::copysign(m.captured(4).toDouble() / 60, lon), 0, f[0].split(u','),
                                  places, f.value(3).trimmed()});
        }
        // Russia's and China's towns on their regions' zones, by tzdata's
        // descriptions; a description tzdata lacks, a region neither covered
        // nor a "*" and a Moscow offset ("MSK+04") that zoneinfo does not keep
        // are wrongs of this reading of it.
        static const QRegularExpression msk(QStringLiteral(R"(^MSK([+-]\d{2}) - )"));
        for (const Covered& c : kCovered) {
            const auto zone = std::find_if(principal_.begin(), principal_.end(), [&](const Town& t) {
                return t.countries.contains(QLatin1String(c.country)) && t.description == QLatin1String(c.description);
            });
            if (zone == principal_.end()) {
                readingWrongs_ << QStringLiteral("no zone of %1 described \"%2\"").arg(c.country, c.description);
                continue;
            }
            if (const auto m = msk.match(zone->description); m.hasMatch()) {
                double west = 0;
                if (!mostPeoplesHoursWest({&*zone}, west) || -west != 3 + m.captured(1).toInt())
                    readingWrongs_ << zone->zone + QStringLiteral(" is not ") + zone->description;
            }
            const QString country = QString::fromLatin1(c.country);
            for (QString r : QString::fromLatin1(c.regions).split(u';')) {
                r = r.trimmed();
                const auto code = regionCode_.find(country + u'|' + r);
                if (r != u'*' && code == regionCode_.end()) readingWrongs_ << QStringLiteral("no region ") + r;
                else regionZone_[country + u'|' + (r == u'*' ? r : code->second)] = zone->zone;
            }
        }
        for (const char* code : {"RU", "CN"}) {
            const QString country = QString::fromLatin1(code);
            for (Town& t : towns_[country]) {
                auto zone = regionZone_.find(country + u'|' + t.admin1);
                if (zone == regionZone_.end()) zone = regionZone_.find(country + QStringLiteral("|*"));
                if (zone == regionZone_.end()) readingWrongs_ << QStringLiteral("%1 of %2.%3: no zone").arg(t.name, country, t.admin1);
                else t.zone = zone->second;
            }
        }

        // The database's locations by entity.
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(TARVEL_OUTPUT_DIR "/Databases/DXCC.mdb", &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, "SELECT l.DXCCPrefix, l.Location, l.Latitude, l.Longitude, l.TimeZone, e.DXCCName, "
                                   "l.CQZone, l.ITUZone FROM Location l JOIN DXCC e ON e.DXCCPrefix = l.DXCCPrefix",
                               -1, &st, nullptr);
            const auto text = [&](int i) { return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))); };
            while (st && sqlite3_step(st) == SQLITE_ROW) {
                places_[text(0)].push_back({text(1), sqlite3_column_double(st, 2), sqlite3_column_double(st, 3),
                                            sqlite3_column_double(st, 4), sqlite3_column_int(st, 6),
                                            sqlite3_column_int(st, 7)});
                names_[text(0)] = text(5);
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(db);

        const QString folder = QStringLiteral(TARVEL_SOURCE_DIR "/data/districts");
        for (const QString& table : QDir(folder).entryList({QStringLiteral("*.txt")}, QDir::Files)) {
            QString entity, country;
            for (const QString& raw : readLines(folder + u'/' + table)) {
                const QString line = raw.trimmed();
                if (line.startsWith(QLatin1String("entity "))) {
                    entity = line.section(u' ', 1, 1);
                    country = line.section(u' ', 2, 2);
                }
                const QStringList f = line.split(u'|');
                if (line.startsWith(u'#') || f.size() < 3) continue;
                DistrictLine d{table, entity, country, f[0].trimmed(), {}, {}};
                for (const QString& r : f[2].split(u';', Qt::SkipEmptyParts)) d.regions << r.trimmed();
                if (f.size() == 4) d.standIns = f[3].split(u' ', Qt::SkipEmptyParts);
                districts_.push_back(d);
            }
        }
        QString error;
        zonesLoaded_ = Seed::LoadPlaceSources(
            QStringLiteral(TARVEL_SOURCE_DIR "/data"), QStringLiteral("/usr/share/libtimezonemap/ui/cities15000.txt"),
            QStringLiteral("/usr/share/zoneinfo/zone1970.tab"), QStringLiteral("/usr/share/iso-codes/json/iso_3166-1.json"),
            shapes_, &error);
    }

    // The towns of a district's regions ("Labrador north of 52" within its bound).
    static std::vector<const Town*> DistrictTowns(const DistrictLine& d) {
        static const QRegularExpression bound(QStringLiteral(R"(^(.*\S)\s+(north|south) of (-?[0-9.]+)$)"));
        std::vector<const Town*> out;
        for (const QString& r : d.regions) {
            QString name = r;
            double north = -91, south = 91;
            const auto m = bound.match(name);
            if (m.hasMatch()) {
                name = m.captured(1);
                (m.captured(2) == QLatin1String("north") ? north : south) = m.captured(3).toDouble();
            }
            const QString code = regionCode_.count(d.country + u'|' + name) ? regionCode_[d.country + u'|' + name] : QString();
            for (const Town& t : towns_[d.country])
                if (!code.isEmpty() && t.admin1 == code && t.lat > north && t.lat < south) out.push_back(&t);
        }
        return out;
    }

    static inline std::map<QString, std::vector<Town>> towns_;
    static inline std::map<QString, QString> regionCode_;  // "US|Connecticut" -> "CT"
    static inline std::map<QString, QString> regionZone_;  // "RU|03" -> "Asia/Barnaul", "CN|*" -> "Asia/Shanghai"
    static inline QStringList readingWrongs_;              // of kCovered against zone1970.tab and zoneinfo
    static inline std::vector<Town> principal_;             // each zone's principal town
    static inline std::map<QString, std::vector<Place>> places_;
    static inline std::map<QString, QString> names_;
    static inline std::vector<DistrictLine> districts_;
    static inline Seed::PlaceSources shapes_;  // the zone and country shapes with the countries' codes
    static inline bool zonesLoaded_ = false;
};

TEST_F(CallDistrictTest, EachDistrictLiesInsideItsOwnRegionsWithTheTimeOfItsPeople) {
    ASSERT_GT(towns_["US"].size(), 1000u);
    ASSERT_GT(regionCode_.size(), 3000u);
    ASSERT_TRUE(zonesLoaded_);
    ASSERT_GE(districts_.size(), 100u);
    ASSERT_TRUE(readingWrongs_.isEmpty()) << readingWrongs_.join(u'\n').toStdString();
    static const QRegularExpression zones(QStringLiteral(R"( \(CQ (\d+), ITU (\d+)\)$)"));
    int checked = 0;
    for (const DistrictLine& d : districts_) {
        SCOPED_TRACE((d.table + u' ' + d.label).toStdString());
        ASSERT_TRUE(names_.count(d.entity));
        for (const QString& r : d.regions)
            ASSERT_TRUE(regionCode_.count(d.country + u'|' + r.section(QRegularExpression(QStringLiteral(" (north|south) of ")), 0, 0)))
                << r.toStdString();
        const QString own = names_[d.entity] + u' ' + d.label;
        const std::vector<const Town*> people = DistrictTowns(d);
        std::vector<Place> mine;
        for (const Place& p : places_[d.entity])
            if (p.location == own || p.location.startsWith(own + QStringLiteral(" (CQ "))) mine.push_back(p);
        ASSERT_FALSE(mine.empty()) << "no location " << own.toStdString();
        for (const Place& p : mine) {
            SCOPED_TRACE(QStringLiteral("%1 at %2 %3, %4 h west").arg(p.location).arg(p.lat).arg(p.lon).arg(p.hoursWest).toStdString());
            ++checked;
            if (!d.standIns.isEmpty()) {  // stand-in zones' principal towns
                const auto near = std::find_if(principal_.begin(), principal_.end(), [&](const Town& t) {
                    return d.standIns.contains(t.zone) && MapRender::GroundKm({p.lon, p.lat}, {t.lon, t.lat}) < 30;
                });
                ASSERT_NE(near, principal_.end());
                double west = 0;
                EXPECT_TRUE(mostPeoplesHoursWest({&*near}, west) && west == p.hoursWest);
                continue;
            }
            const Town* nearest = nullptr;
            double best = 1e18;
            for (const Town& t : towns_[d.country]) {
                const double km = MapRender::GroundKm({p.lon, p.lat}, {t.lon, t.lat});
                if (km < best) best = km, nearest = &t;
            }
            ASSERT_NE(nearest, nullptr);
            const bool inside = std::find(people.begin(), people.end(), nearest) != people.end();
            EXPECT_TRUE(inside) << "nearest town " << nearest->name.toStdString() << " (" << nearest->admin1.toStdString()
                                << ") is outside the district";
            // Its people: the district's towns, those inside its zones for one
            // of several zone pairs, else its town nearest them, where it lies.
            std::vector<const Town*> theirs = people;
            if (const auto m = zones.match(p.location); m.hasMatch()) {
                const Seed::RingSet cq = Seed::ZoneSet(shapes_.map.cqZones, m.captured(1).toInt());
                const Seed::RingSet itu = Seed::ZoneSet(shapes_.map.ituZones, m.captured(2).toInt());
                theirs.clear();
                for (const Town* t : people)
                    if (cq.Holds({t->lon, t->lat}) && itu.Holds({t->lon, t->lat})) theirs.push_back(t);
                if (theirs.empty()) theirs = {nearest};
            }
            double west = 0, here = 0;
            ASSERT_TRUE(mostPeoplesHoursWest(theirs, west));
            EXPECT_EQ(p.hoursWest, west) << "most of its people live on " << -west << " h east";
            // And where it lies, that is their time: a district of two
            // offsets lies among the people of the one it is given.
            ASSERT_TRUE(mostPeoplesHoursWest({nearest}, here));
            EXPECT_EQ(p.hoursWest, here) << "it lies at " << nearest->name.toStdString() << ", on " << -here << " h east";
        }
    }
    EXPECT_GE(checked, int(districts_.size()));
}

// Every other location: an entity with districts keeps the time of most of
// its districts' people; a call area left at its entity's centre (its zones
// never meet) the entity's; any other, where a town of 15,000 lies within
// 25 km of it or a zone's principal town within 100 km, the nearest one's
// (European Turkey on Istanbul's, whose point the country shapes miss), else
// most of the people of its country on the land holding it.
TEST_F(CallDistrictTest, EveryOtherLocationHasTheTimeOfItsPeople) {
    ASSERT_GT(towns_["TR"].size(), 50u);
    ASSERT_FALSE(places_.empty());
    std::map<QString, std::vector<const Town*>> entityPeople;
    for (const DistrictLine& d : districts_)
        for (const Town* t : DistrictTowns(d)) entityPeople[d.entity].push_back(t);
    std::vector<const Town*> all;
    for (const auto& [code, list] : towns_)
        for (const Town& t : list) all.push_back(&t);
    for (const auto& [entity, list] : places_) {
        const auto own = std::find_if(list.begin(), list.end(), [&](const Place& p) { return p.location == names_[entity]; });
        for (const Place& p : list) {
            SCOPED_TRACE(QStringLiteral("%1 at %2 %3, %4 h west").arg(p.location).arg(p.lat).arg(p.lon).arg(p.hoursWest).toStdString());
            const bool district = std::any_of(districts_.begin(), districts_.end(), [&](const DistrictLine& d) {
                const QString name = names_[entity] + u' ' + d.label;
                return d.entity == entity && (p.location == name || p.location.startsWith(name + QStringLiteral(" (CQ ")));
            });
            if (district) continue;  // EachDistrictLiesInsideItsOwnRegionsWithTheTimeOfItsPeople
            double west = 0;
            if (own != list.end() && &p == &*own && entityPeople.count(entity)) {
                ASSERT_TRUE(mostPeoplesHoursWest(entityPeople[entity], west));
            } else if (p.location.contains(QStringLiteral(" (CQ "))) {
                // Placed in its zones: CallAreaTest; left at the entity's centre: the entity's time.
                if (own == list.end() || p.lat != own->lat || p.lon != own->lon) continue;
                west = own->hoursWest;
            } else {
                const Town* nearest = nullptr;
                double best = 1e18;
                for (const Town* t : all)
                    if (std::abs(t->lat - p.lat) < 1)
                        if (const double km = MapRender::GroundKm({p.lon, p.lat}, {t->lon, t->lat}); km < best) best = km, nearest = t;
                if (!nearest || best > 25) {
                    best = 100;
                    nearest = nullptr;
                    for (const Town& t : principal_)
                        if (const double km = MapRender::GroundKm({p.lon, p.lat}, {t.lon, t.lat}); km <= best) best = km, nearest = &t;
                }
                if (nearest) {
                    SCOPED_TRACE(QStringLiteral("nearest %1 (%2)").arg(nearest->name, nearest->zone).toStdString());
                    ASSERT_TRUE(mostPeoplesHoursWest({nearest}, west));
                } else {
                    // Far from any town: the people of its country on the land holding it.
                    const MapRender::EntityLand land = MapRender::EntityLandAt(shapes_.rings, {p.lon, p.lat}, 0.0);
                    Seed::RingSet set;
                    for (int part : land.parts) set.Add(shapes_.rings.parts[size_t(part)].ring);
                    std::vector<const Town*> people;
                    if (land.country >= 0)
                        for (const Town& t : towns_[shapes_.countryCodes.value(land.country)])
                            if (set.Holds({t.lon, t.lat})) people.push_back(&t);
                    // None: a reef, a lone island or Greenland's ice (SeedTest pins those it can).
                    if (!mostPeoplesHoursWest(people, west)) continue;
                }
            }
            EXPECT_EQ(p.hoursWest, west);
        }
    }
}

// A row that stands for a zone pair of its district or entity lies inside
// both zones: a district's, where one of its towns does (else at its town
// nearest them, which the test above checks lies in its regions); an
// entity's whose zones hold none of its districts' towns, where the one
// district of those zones lies, on its time (the country file gives the pair
// to that district: Asiatic Russia's calls of CQ 19 and ITU 24 are Magadan's,
// UA0I's); any other, unless it was left at its entity's centre (its zones
// never meet).
TEST_F(CallDistrictTest, EveryLocationOfAZonePairLiesInsideBothZones) {
    ASSERT_TRUE(zonesLoaded_);
    static const QRegularExpression zones(QStringLiteral(R"( \(CQ (\d+), ITU (\d+)\)$)"));
    std::map<QString, std::vector<const Town*>> entityPeople;
    for (const DistrictLine& d : districts_)
        for (const Town* t : DistrictTowns(d)) entityPeople[d.entity].push_back(t);
    const auto isDistrict = [&](const QString& entity, const Place& p) {
        return std::any_of(districts_.begin(), districts_.end(), [&](const DistrictLine& d) {
            const QString name = names_[entity] + u' ' + d.label;
            return d.entity == entity && (p.location == name || p.location.startsWith(name + QStringLiteral(" (CQ ")));
        });
    };
    int checked = 0, withDistrict = 0;
    for (const auto& [entity, list] : places_) {
        const auto own = std::find_if(list.begin(), list.end(), [&](const Place& p) { return p.location == names_[entity]; });
        for (const Place& p : list) {
            const auto m = zones.match(p.location);
            if (!m.hasMatch() || (own != list.end() && p.lat == own->lat && p.lon == own->lon)) continue;
            SCOPED_TRACE(QStringLiteral("%1 at %2 %3").arg(p.location).arg(p.lat).arg(p.lon).toStdString());
            const Seed::RingSet cq = Seed::ZoneSet(shapes_.map.cqZones, m.captured(1).toInt());
            const Seed::RingSet itu = Seed::ZoneSet(shapes_.map.ituZones, m.captured(2).toInt());
            const auto district = std::find_if(districts_.begin(), districts_.end(), [&](const DistrictLine& d) {
                return d.entity == entity && p.location.startsWith(names_[entity] + u' ' + d.label + QStringLiteral(" (CQ "));
            });
            const auto inZones = [&](const Town* t) { return cq.Holds({t->lon, t->lat}) && itu.Holds({t->lon, t->lat}); };
            if (district != districts_.end()) {
                const std::vector<const Town*> towns = DistrictTowns(*district);
                if (std::none_of(towns.begin(), towns.end(), inZones)) continue;
            } else if (entityPeople.count(entity) && std::none_of(entityPeople[entity].begin(), entityPeople[entity].end(), inZones)) {
                std::vector<const Place*> carriers;
                for (const Place& d : list)
                    if (isDistrict(entity, d) && d.cq == p.cq && d.itu == p.itu &&
                        std::none_of(carriers.begin(), carriers.end(), [&](const Place* c) {
                            return c->lat == d.lat && c->lon == d.lon && c->hoursWest == d.hoursWest;
                        }))
                        carriers.push_back(&d);
                if (carriers.size() == 1) {
                    SCOPED_TRACE("with " + carriers.front()->location.toStdString());
                    ++withDistrict;
                    EXPECT_EQ(p.lat, carriers.front()->lat);
                    EXPECT_EQ(p.lon, carriers.front()->lon);
                    EXPECT_EQ(p.hoursWest, carriers.front()->hoursWest);
                    continue;
                }
            }
            ++checked;
            EXPECT_TRUE(cq.Holds({p.lon, p.lat})) << "outside its CQ zone";
            EXPECT_TRUE(itu.Holds({p.lon, p.lat})) << "outside its ITU zone";
        }
    }
    EXPECT_GT(checked, 20);
    EXPECT_GT(withDistrict, 0);
}

// A location tzdata names keeps tzdata's time: one whose name begins with a
// place zone1970.tab names for a zone (Crozet, under Asia/Dubai: UTC+4, where the
// country file says +5), and a lone island of data/lone-islands.txt, whose
// country zone1970.tab gives one standard offset (Minami Torishima, Japan's
// UTC+9, where the file says +10).
TEST_F(CallDistrictTest, ALocationTzdataNamesHasItsZonesTime) {
    ASSERT_FALSE(principal_.empty());
    std::map<QString, QString> lone;  // location -> country
    for (const QString& raw : readLines(QStringLiteral(TARVEL_SOURCE_DIR "/data/lone-islands.txt"))) {
        const QStringList f = raw.split(u'|');
        if (!raw.trimmed().startsWith(u'#') && f.size() == 2) lone[f[0].trimmed()] = f[1].trimmed();
    }
    ASSERT_TRUE(lone.count(QStringLiteral("Minami Torishima")));
    QStringList seen;
    for (const auto& [entity, list] : places_)
        for (const Place& p : list) {
            std::vector<const Town*> zones;
            for (const Town& t : principal_)
                for (const QString& place : t.places)
                    if (QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(place) + QStringLiteral("\\b"))
                            .match(p.location)
                            .hasMatch())
                        zones.push_back(&t);
            if (zones.empty() && lone.count(p.location))
                for (const Town& t : principal_)
                    if (t.countries.contains(lone[p.location])) zones.push_back(&t);
            if (zones.empty()) continue;
            SCOPED_TRACE(QStringLiteral("%1, %2 h west, zone %3").arg(p.location).arg(p.hoursWest).arg(zones.front()->zone).toStdString());
            seen << p.location;
            double west = 0;
            ASSERT_TRUE(mostPeoplesHoursWest({zones.front()}, west));
            for (const Town* z : zones) {
                double other = 0;
                ASSERT_TRUE(mostPeoplesHoursWest({z}, other) && other == west) << "tzdata gives it two offsets";
            }
            EXPECT_EQ(p.hoursWest, west);
        }
    for (const char* named : {"Crozet Island", "Minami Torishima", "Kerguelen Islands", "Canary Islands"})
        EXPECT_TRUE(seen.contains(QLatin1String(named))) << named;
}

}  // namespace
