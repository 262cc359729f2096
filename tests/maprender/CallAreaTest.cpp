// The built database's locations that split an entity by zones ("United
// States (CQ 3, ITU 6)"), checked against the zone and country shapes and
// Debian's time-zone data: each lies in its own CQ and ITU zone, on land
// unless it holds only single calls (a ship's), with a UTC offset that the
// time-zone database keeps, and the offsets an operator there knows.
#include "GeoJson.h"
#include "CallAreaPlaces.h"
#include "CallDistricts.h"
#include "MapRenderer.h"

#include <QPolygonF>
#include <QRegularExpression>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

using namespace MapRender;

namespace {

struct Row {
    QString location, prefixes;
    int cq = 0, itu = 0;
    double lat = 0, lon = 0, tz = 0;
    double masterLat = 0, masterLon = 0, masterTz = 0;
};

std::map<QString, Row> ReadLocations() {
    std::map<QString, Row> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(TARVEL_OUTPUT_DIR "/Databases/DXCC.mdb", &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return rows;
    sqlite3_stmt* st = nullptr;
    // The Location table is what the regeneration made of the Master rows.
    sqlite3_prepare_v2(db,
                       "SELECT l.Location, l.CQZone, l.ITUZone, l.Latitude, l.Longitude, l.TimeZone, m.PrefixList, "
                       "m.Latitude, m.Longitude, m.TimeZone "
                       "FROM Location l JOIN Master m ON m.Location = l.Location",
                       -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        Row r;
        r.location = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        r.cq = sqlite3_column_int(st, 1);
        r.itu = sqlite3_column_int(st, 2);
        r.lat = sqlite3_column_double(st, 3);
        r.lon = sqlite3_column_double(st, 4);
        r.tz = sqlite3_column_double(st, 5);
        r.prefixes = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 6)));
        r.masterLat = sqlite3_column_double(st, 7);
        r.masterLon = sqlite3_column_double(st, 8);
        r.masterTz = sqlite3_column_double(st, 9);
        rows[r.location] = r;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

bool InShapes(const std::vector<Shape>& shapes, int number, double lon, double lat) {
    for (const Shape& s : shapes) {
        if (number && s.number != number) continue;
        for (const Polygon& p : s.polygons) {
            int hits = 0;
            for (const Ring& r : p.rings) {
                QPolygonF poly;
                for (const LonLat& q : r) poly << QPointF(q.lon, q.lat);
                for (double shift : {0.0, 360.0, -360.0})
                    if (poly.containsPoint(QPointF(lon + shift, lat), Qt::OddEvenFill)) {
                        ++hits;
                        break;
                    }
            }
            if (hits % 2 == 1) return true;
        }
    }
    return false;
}

class CallAreaTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        QString error;
        ok_ = LoadMapData(QStringLiteral(TARVEL_SOURCE_DIR "/data"), data_, &error);
        rows_ = ReadLocations();
        for (const Shape& s : data_.countryShapes)
            for (const Polygon& p : s.polygons) {
                std::vector<QPolygonF> rings;
                for (const Ring& r : p.rings) {
                    QPolygonF poly;
                    for (const LonLat& q : r) poly << QPointF(q.lon, q.lat);
                    rings.push_back(poly);
                }
                land_.push_back(rings);
                landCountry_.push_back(int(&s - data_.countryShapes.data()));
            }
    }
    // The country shape whose land holds the point, -1 at sea.
    static int CountryAt(double lon, double lat) {
        for (size_t i = 0; i < land_.size(); ++i) {
            const auto& rings = land_[i];
            int hits = 0;
            for (const QPolygonF& poly : rings)
                for (double shift : {0.0, 360.0, -360.0})
                    if (poly.containsPoint(QPointF(lon + shift, lat), Qt::OddEvenFill)) {
                        ++hits;
                        break;
                    }
            if (hits % 2 == 1) return landCountry_[i];
        }
        return -1;
    }
    static inline std::vector<std::vector<QPolygonF>> land_;
    static inline std::vector<int> landCountry_;
    static inline MapData data_;
    static inline bool ok_ = false;
    static inline std::map<QString, Row> rows_;
};

// Whether zones cq and itu share any point, on a grid of a fifth of a degree
// over the CQ zone's box.
bool ZonesMeet(const MapData& data, int cq, int itu) {
    // The zone's rings in degrees, and the box around them.
    const auto rings = [](const std::vector<Shape>& zones, int number, QRectF& box) {
        std::vector<QPolygonF> out;
        for (const Shape& s : zones)
            if (s.number == number)
                for (const Polygon& p : s.polygons)
                    for (const Ring& r : p.rings) {
                        QPolygonF poly;
                        for (const LonLat& q : r) poly << QPointF(q.lon, q.lat);
                        box = box.united(poly.boundingRect());
                        out.push_back(poly);
                    }
        return out;
    };
    QRectF box, ituBox;
    const std::vector<QPolygonF> cqRings = rings(data.cqZones, cq, box);
    const std::vector<QPolygonF> ituRings = rings(data.ituZones, itu, ituBox);
    const auto in = [](const std::vector<QPolygonF>& rings, double lon, double lat) {
        for (double shift : {0.0, 360.0, -360.0}) {
            int hits = 0;
            for (const QPolygonF& poly : rings) hits += poly.containsPoint(QPointF(lon + shift, lat), Qt::OddEvenFill);
            if (hits % 2 == 1) return true;
        }
        return false;
    };
    // Zone rings run on past +-180: the boxes meet in one of three frames.
    QRectF meet;
    for (double shift : {0.0, 360.0, -360.0})
        if (meet.isEmpty()) meet = box.intersected(ituBox.translated(shift, 0));
    for (double lat = meet.top(); lat < meet.bottom(); lat += 0.2)
        for (double lon = meet.left(); lon < meet.right(); lon += 0.2)
            if (in(cqRings, lon, lat) && in(ituRings, lon, lat)) return true;
    return false;
}

TEST_F(CallAreaTest, EachLiesInItsZonesAndOnItsLand) {
    ASSERT_TRUE(ok_);
    static const QRegularExpression split(QStringLiteral(R"(^(.*) \(CQ (\d+), ITU (\d+)\)$)"));
    QStringList outsideZones, atSeaWithPrefixes, atEntityCentre, onOtherLand;
    int areas = 0, onLand = 0;
    for (const auto& [name, r] : rows_) {
        const auto m = split.match(name);
        if (!m.hasMatch()) continue;
        // A call district's zone pair ("Asiatic Russia UA0 (CQ 19, ITU 34)")
        // lies at its district's towns instead (CallDistrictTest).
        if (!rows_.count(m.captured(1)) && rows_.count(m.captured(1).section(u' ', 0, -2))) continue;
        // One of single calls whose zones hold none of its districts' towns
        // lies with the one district of those zones (CallDistrictTest).
        if (std::any_of(rows_.begin(), rows_.end(), [&](const auto& d) {
                return d.first.startsWith(m.captured(1) + u' ') && !d.first.startsWith(m.captured(1) + QStringLiteral(" (CQ ")) &&
                       d.second.cq == r.cq && d.second.itu == r.itu && d.second.lat == r.lat && d.second.lon == r.lon &&
                       d.second.tz == r.tz;
            }))
            continue;
        ++areas;
        // The regeneration keeps what the Master row holds.
        EXPECT_EQ(r.lat, r.masterLat) << name.toStdString();
        EXPECT_EQ(r.lon, r.masterLon) << name.toStdString();
        EXPECT_EQ(r.tz, r.masterTz) << name.toStdString();
        const auto own = rows_.find(m.captured(1));
        ASSERT_NE(own, rows_.end()) << name.toStdString();
        const bool inZones = InShapes(data_.cqZones, r.cq, r.lon, r.lat) && InShapes(data_.ituZones, r.itu, r.lon, r.lat);
        if (!inZones) {
            // Only where the two zones never meet may it stay at the entity's centre.
            if (r.lat == own->second.lat && r.lon == own->second.lon && !ZonesMeet(data_, r.cq, r.itu))
                atEntityCentre << name;
            else
                outsideZones << name;
            continue;
        }
        const int country = CountryAt(r.lon, r.lat);
        if (country >= 0) {
            // The entity's own country, where its centre lies on land (a
            // point at the pole is looked up a little way off).
            const int home = CountryAt(own->second.lon, std::clamp(own->second.lat, -89.5, 89.5));
            if (home >= 0 && home != country) onOtherLand << name + QStringLiteral(" in ") + data_.countryShapes[size_t(country)].name;
            ++onLand;
            continue;
        }
        // At sea only a location of single calls (ships, expeditions).
        const QStringList parts = r.prefixes.split(u',');
        if (!std::all_of(parts.begin(), parts.end(), [](const QString& p) { return p.startsWith(u'='); }))
            atSeaWithPrefixes << name;
    }
    EXPECT_GE(areas, 80);
    EXPECT_TRUE(outsideZones.isEmpty()) << outsideZones.size() << " outside their zones: " << outsideZones.join(", ").toStdString();
    EXPECT_TRUE(onOtherLand.isEmpty()) << "on another country's land: " << onOtherLand.join(", ").toStdString();
    EXPECT_TRUE(atSeaWithPrefixes.isEmpty()) << "at sea: " << atSeaWithPrefixes.join(", ").toStdString();
    EXPECT_GE(onLand, 55);
    EXPECT_LE(atEntityCentre.size(), 12) << atEntityCentre.join(", ").toStdString();
}

// The stored offset counts hours west of UTC: the standard offset that an
// operator there keeps (tzdata's, as zdump shows it for the town's zone).
TEST_F(CallAreaTest, SpotValuesAnOperatorKnows) {
    ASSERT_TRUE(ok_);
    const struct {
        const char* location;
        double minLat, maxLat, minLon, maxLon;
        double tz;  // stored sign: positive west
    } cases[] = {
        // W6: the western states; the middle of CQ 3 and ITU 6 is Nevada, on
        // Pacific time as the towns around it, though the Mountain zone's
        // principal town, Boise, is nearer than Los Angeles.
        {"United States (CQ 3, ITU 6)", 32, 49, -125, -110, 8},
        // CQ 4 and ITU 8 meet east of the Mississippi: most of their people
        // live around Chicago, on Central time.
        {"United States (CQ 4, ITU 8)", 36, 47, -91, -80, 6},
        {"United States (CQ 4, ITU 7)", 30, 49, -110, -90, 6},  // W0, western Kansas: Central
        {"Australia (CQ 29, ITU 58)", -36, -13, 112, 129, -8},  // VK6, Perth
        {"Australia (CQ 30, ITU 55)", -29, -10, 138, 154, -10},  // VK4, Queensland
        {"Australia (CQ 29, ITU 55)", -26, -11, 129, 138, -9.5},  // VK8, Darwin
        {"Asiatic Russia (CQ 19, ITU 35)", 50, 65, 155, 165, -12},  // Kamchatka
        // Single calls of the zones the country file gives Chukotka's
        // prefixes (UA0K) and Magadan's (UA0I), where the zone shapes hold
        // neither's towns: Anadyr's UTC+12 and Magadan's UTC+11, not those
        // of Srednekolymsk or Ust-Nera, where the shapes put the zones' land.
        {"Asiatic Russia (CQ 19, ITU 25)", 62, 70, 170, 180, -12},
        {"Asiatic Russia (CQ 19, ITU 24)", 59, 60, 150, 151.5, -11},
        {"Asiatic Russia (CQ 19, ITU 34)", 46, 62, 130, 147, -10},  // UA0C, Khabarovsk Krai
        {"Asiatic Russia (CQ 18, ITU 31)", 50, 60, 75, 90, -7},  // Novosibirsk
        {"Asiatic Russia (CQ 16, ITU 30)", 51, 56.5, 53, 60, -5},  // UA9W, Bashkortostan
        {"Canada (CQ 5, ITU 4)", 45, 63, -80, -57, 5},  // Quebec
        {"Canada (CQ 4, ITU 4)", 42, 57, -95, -74, 5},  // VE3, Ontario
        {"Canada (CQ 4, ITU 2)", 49, 60, -120, -110, 7},  // VE6, Alberta
        {"Canada (CQ 3, ITU 2)", 48, 60, -139, -114, 8},  // VE7, British Columbia
        {"China (CQ 24, ITU 43)", 20, 35, 97, 123, -8},
        {"Brazil (CQ 11, ITU 12)", -12, 5, -74, -56, 4},  // Amazonas
        // The entity's own location keeps the country file's position, with
        // the offset of most of its districts' people: Eastern time, and
        // Yekaterinburg's for Asiatic Russia (the Urals outnumber Siberia).
        {"United States", 37.6, 37.6, -91.87, -91.87, 5},
        {"Asiatic Russia", 55.88, 55.88, 84.08, 84.08, -5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        const auto it = rows_.find(QString::fromUtf8(c.location));
        ASSERT_NE(it, rows_.end());
        const Row& r = it->second;
        EXPECT_GE(r.lat, c.minLat);
        EXPECT_LE(r.lat, c.maxLat);
        EXPECT_GE(r.lon, c.minLon);
        EXPECT_LE(r.lon, c.maxLon);
        EXPECT_EQ(r.tz, c.tz);
    }
}

// The standard offset holds a season of the coming year, whatever day the
// build runs: Irish winter time is tzdata's "negative summer time" off
// UTC+1, Morocco's month of Ramadan one off UTC+1 (the half-year rule once
// gave Morocco 0 from builds of August, which reached into the next Ramadan).
TEST(StandardOffset, IsTheLowestOffsetOfASeasonOfTheComingYear) {
    struct Row {
        const char* zone;
        const char* from;  // UTC date the build runs
        double east;
    } const rows[] = {
        {"Europe/Dublin", "2026-12-17", 0},     {"Europe/Dublin", "2026-06-21", 0},
        {"Africa/Casablanca", "2026-08-20", 1}, {"Africa/Casablanca", "2027-02-18", 1},
        {"Africa/Casablanca", "2026-12-17", 1}, {"America/New_York", "2026-07-01", -5},
        {"Australia/Sydney", "2026-12-17", 10}, {"Asia/Kolkata", "2026-12-17", 5.5},
        {"Pacific/Chatham", "2026-01-01", 12.75},
    };
    for (const Row& r : rows) {
        double east = 99;
        ASSERT_TRUE(Seed::StandardOffsetHours(r.zone, east, QDateTime(QDate::fromString(r.from, Qt::ISODate), QTime(12, 0), Qt::UTC)))
            << r.zone;
        EXPECT_EQ(east, r.east) << r.zone << " from " << r.from;
    }
}

// People are counted by the offset they live under, not by the zone's name:
// Eastern time split over New York and Detroit still outweighs Chicago.
TEST(StandardOffset, MostPeopleAreCountedByOffsetNotByZoneName) {
    const auto town = [](const char* name, const char* zone, double population) {
        Seed::Town t;
        t.name = name;
        t.zone = zone;
        t.population = population;
        return t;
    };
    const Seed::Town towns[] = {town("New York", "America/New_York", 3e6), town("Detroit", "America/Detroit", 2e6),
                                town("Chicago", "America/Chicago", 4e6)};
    std::vector<const Seed::Town*> all;
    for (const Seed::Town& t : towns) all.push_back(&t);
    QString zone, largest;
    ASSERT_TRUE(Seed::MostPeoplesZone(all, zone, largest));
    EXPECT_EQ(zone, "America/New_York");
    EXPECT_EQ(largest, "New York");
}

// Every call-area offset is one that a zone of the time-zone database keeps
// as its standard time now (none made up, none in minutes the database
// lacks), and most differ from their entity's centre.
TEST_F(CallAreaTest, OffsetsAreStandardOffsetsOfTheTimeZoneDatabase) {
    ASSERT_TRUE(ok_);
    std::set<int> quarterHoursWest;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QByteArray& id : QTimeZone::availableTimeZoneIds())
        quarterHoursWest.insert(-int(std::lround(QTimeZone(id).standardTimeOffset(now) / 900.0)));
    ASSERT_GT(quarterHoursWest.size(), 20u);
    int changed = 0;
    for (const auto& [name, r] : rows_) {
        if (!name.contains(QStringLiteral(" (CQ "))) continue;
        EXPECT_TRUE(quarterHoursWest.count(int(std::lround(r.tz * 4)))) << name.toStdString() << " " << r.tz;
        const auto own = rows_.find(name.left(name.indexOf(QStringLiteral(" (CQ "))));
        if (own != rows_.end() && own->second.tz != r.tz) ++changed;
    }
    // Most call areas of a wide entity keep another offset than its centre.
    EXPECT_GE(changed, 35);
}

}  // namespace

namespace {

// The region table of the seed builder: a town takes its region's zone, of a
// region of several its own when it is one of them, else the zone of the
// nearest principal town among them; towns of other countries keep theirs;
// a region the table lacks, a name admin1Codes.txt lacks and a zone tzdata
// lacks stop the build.
TEST(RegionZones, EachTownTakesTheZoneOfItsRegion) {
    const QHash<QString, QHash<QString, QString>> admin1{
        {"RU", {{"Altay", "03"}, {"Sakha", "63"}, {"Omsk", "54"}}}, {"KZ", {{"Almaty", "02"}}}};
    const auto town = [](const char* name, const char* country, const char* admin1, const char* zone, double lat,
                         double lon, double population) {
        Seed::Town t;
        t.name = name;
        t.country = country;
        t.admin1 = admin1;
        t.zone = zone;
        t.lat = lat;
        t.lon = lon;
        t.population = population;
        return t;
    };
    Seed::PlaceSources sources;
    sources.towns = {
        town("Gorno-Altaysk", "RU", "03", "Asia/Omsk", 51.96, 85.92, 54917),
        town("Zyryanka", "RU", "63", "Asia/Yakutsk", 65.73, 150.89, 20000),      // its own is Sakha's, kept
        town("Chersky", "RU", "63", "Asia/Magadan", 68.75, 161.33, 20000),       // Sakha's nearest: Srednekolymsk
        town("Omsk", "RU", "54", "Asia/Omsk", 54.99, 73.37, 1129281),
        town("Almaty", "KZ", "02", "Asia/Almaty", 43.25, 76.95, 2000000),        // not listed: kept
        town("Yakutsk", "RU", "", "Asia/Yakutsk", 62.0, 129.67, 0),              // principal towns
        town("Srednekolymsk", "RU", "", "Asia/Srednekolymsk", 67.47, 153.72, 0),
    };
    Seed::RegionZones zones;
    QString error;
    ASSERT_TRUE(Seed::ParseRegionZones("# source\nRU | Asia/Barnaul | Altay\nRU | Asia/Omsk | Omsk\n"
                                       "RU | Asia/Yakutsk | Sakha\nRU | Asia/Srednekolymsk | Sakha\n",
                                       "t.txt", admin1, zones, &error))
        << error.toStdString();
    QStringList report;
    ASSERT_TRUE(Seed::ApplyRegionZones(zones, sources, report, &error)) << error.toStdString();
    const char* expected[] = {"Asia/Barnaul", "Asia/Yakutsk", "Asia/Srednekolymsk", "Asia/Omsk", "Asia/Almaty",
                              "Asia/Yakutsk", "Asia/Srednekolymsk"};
    for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(sources.towns[i].zone.toStdString(), expected[i]) << sources.towns[i].name.toStdString();
    ASSERT_EQ(report.size(), 1);
    EXPECT_TRUE(report.front().contains("2 moved")) << report.front().toStdString();

    // A region the table lacks stops the build, by the town's name.
    sources.towns.push_back(town("Tomsk", "RU", "75", "Asia/Novosibirsk", 56.5, 84.97, 500000));
    EXPECT_FALSE(Seed::ApplyRegionZones(zones, sources, report, &error));
    EXPECT_TRUE(error.contains("75") && error.contains("Tomsk")) << error.toStdString();

    const struct {
        const char* text;
        const char* message;
    } bad[] = {
        {"RU | Asia/Barnaul | Altai Republic\n", "no region \"Altai Republic\" of RU"},
        {"RU | Asia/Nowhere | Altay\n", "lacks Asia/Nowhere"},
        {"RU Asia/Barnaul Altay\n", "not \"country | zone | regions\""},
        {"XX | Asia/Barnaul | Altay\n", "no regions of XX"},
        {"RU | Asia/Barnaul | Altay\nRU | Asia/Barnaul | Altay\n", "twice"},
        {"# only a comment\n", "no regions"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.text);
        EXPECT_FALSE(Seed::ParseRegionZones(b.text, "t.txt", admin1, zones, &error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(b.message))) << error.toStdString();
    }
}

}  // namespace
