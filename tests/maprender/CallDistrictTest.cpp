// The built database's call districts checked against the towns they are
// made from: each district of each table under data/districts has its
// location, and the town of its country nearest that place lies in one of
// the district's own regions (or, for a district without a town of 15,000,
// the place is a stand-in zone's principal town).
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
    QString name, admin1;
    double lat, lon;
};

struct Place {
    QString location;
    double lat, lon;
};

TEST(CallDistrictTest, EachDistrictLiesInsideItsOwnRegions) {
    // Towns of 15,000 people or more per country, and admin-1 names per country.
    std::map<QString, std::vector<Town>> towns;
    for (const QString& line : readLines(QStringLiteral("/usr/share/libtimezonemap/ui/cities15000.txt"))) {
        const QStringList f = line.split(u'\t');
        if (f.size() >= 18) towns[f[8]].push_back({f[1], f[10], f[4].toDouble(), f[5].toDouble()});
    }
    std::map<QString, QString> regionCode;  // "US|Connecticut" -> "CT"
    for (const QString& line : readLines(QStringLiteral("/usr/share/libtimezonemap/ui/admin1Codes.txt"))) {
        const QStringList f = line.split(u'\t');
        if (f.size() < 3 || f[0].indexOf(u'.') != 2) continue;
        regionCode[f[0].left(2) + u'|' + f[1]] = f[0].mid(3);
        regionCode[f[0].left(2) + u'|' + f[2]] = f[0].mid(3);
    }
    std::map<QString, std::pair<double, double>> principal;  // zone -> its town
    static const QRegularExpression iso(QStringLiteral(R"(^([+-]\d{2})(\d{2})\d*([+-]\d{3})(\d{2})\d*$)"));
    for (const QString& line : readLines(QStringLiteral("/usr/share/zoneinfo/zone1970.tab"))) {
        const QStringList f = line.split(u'\t');
        if (line.startsWith(u'#') || f.size() < 3) continue;
        const auto m = iso.match(f[1]);
        if (!m.hasMatch()) continue;
        const double lat = m.captured(1).toDouble(), lon = m.captured(3).toDouble();
        principal[f[2]] = {lat + std::copysign(m.captured(2).toDouble() / 60, lat),
                           lon + std::copysign(m.captured(4).toDouble() / 60, lon)};
    }
    ASSERT_GT(towns["US"].size(), 1000u);
    ASSERT_GT(regionCode.size(), 3000u);

    // The database's locations by entity.
    std::map<QString, std::vector<Place>> places;
    std::map<QString, QString> names;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(TARVEL_OUTPUT_DIR "/Databases/DXCC.mdb", &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT l.DXCCPrefix, l.Location, l.Latitude, l.Longitude, e.DXCCName FROM Location l "
                           "JOIN DXCC e ON e.DXCCPrefix = l.DXCCPrefix", -1, &st, nullptr);
    const auto text = [&](int i) { return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))); };
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        places[text(0)].push_back({text(1), sqlite3_column_double(st, 2), sqlite3_column_double(st, 3)});
        names[text(0)] = text(4);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);

    static const QRegularExpression bound(QStringLiteral(R"(^(.*\S)\s+(north|south) of (-?[0-9.]+)$)"));
    const QString folder = QStringLiteral(TARVEL_SOURCE_DIR "/data/districts");
    const QStringList tables = QDir(folder).entryList({QStringLiteral("*.txt")}, QDir::Files);
    ASSERT_GE(tables.size(), 10);
    int districts = 0, checked = 0;
    for (const QString& table : tables) {
        QString entity, country;
        for (const QString& raw : readLines(folder + u'/' + table)) {
            const QString line = raw.trimmed();
            if (line.startsWith(QLatin1String("entity "))) {
                entity = line.section(u' ', 1, 1);
                country = line.section(u' ', 2, 2);
            }
            const QStringList f = line.split(u'|');
            if (line.startsWith(u'#') || f.size() < 3) continue;
            ++districts;
            const QString label = f[0].trimmed();
            SCOPED_TRACE((table + u' ' + label).toStdString());
            ASSERT_TRUE(names.count(entity));
            const QString own = names[entity] + u' ' + label;
            std::vector<Place> mine;
            for (const Place& p : places[entity])
                if (p.location == own || p.location.startsWith(own + QStringLiteral(" (CQ "))) mine.push_back(p);
            ASSERT_FALSE(mine.empty()) << "no location " << own.toStdString();
            for (const Place& p : mine) {
                SCOPED_TRACE(QStringLiteral("%1 at %2 %3").arg(p.location).arg(p.lat).arg(p.lon).toStdString());
                ++checked;
                if (f.size() == 4) {  // stand-in zones' principal towns
                    bool near = false;
                    for (const QString& zone : f[3].split(u' ', Qt::SkipEmptyParts))
                        near = near || (principal.count(zone) &&
                                        MapRender::GroundKm({p.lon, p.lat}, {principal[zone].second, principal[zone].first}) < 30);
                    EXPECT_TRUE(near);
                    continue;
                }
                const Town* nearest = nullptr;
                double best = 1e18;
                for (const Town& t : towns[country]) {
                    const double km = MapRender::GroundKm({p.lon, p.lat}, {t.lon, t.lat});
                    if (km < best) best = km, nearest = &t;
                }
                ASSERT_NE(nearest, nullptr);
                bool inside = false;
                for (const QString& r : f[2].split(u';', Qt::SkipEmptyParts)) {
                    QString name = r.trimmed();
                    double north = -91, south = 91;
                    const auto m = bound.match(name);
                    if (m.hasMatch()) {
                        name = m.captured(1);
                        (m.captured(2) == QLatin1String("north") ? north : south) = m.captured(3).toDouble();
                    }
                    ASSERT_TRUE(regionCode.count(country + u'|' + name)) << name.toStdString();
                    inside = inside || (regionCode[country + u'|' + name] == nearest->admin1 && nearest->lat > north &&
                                        nearest->lat < south);
                }
                EXPECT_TRUE(inside) << "nearest town " << nearest->name.toStdString() << " (" << nearest->admin1.toStdString()
                                    << ") is outside the district";
            }
        }
    }
    EXPECT_GE(districts, 100);
    EXPECT_GE(checked, districts);
}

}  // namespace
