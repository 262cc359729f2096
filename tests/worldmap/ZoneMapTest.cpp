// The bundled DXCC seed and the zone maps agree: each entity's own location
// lies in its own CQ and ITU zone on the zone rasters the pictures are
// painted from.
#include "MapRenderer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <QString>
#include <set>
#include <vector>

namespace {

struct EntityPoint {
    int number;
    QString name;
    double lat, lon;
    int cq, itu;
};

// Entities spread over several zones whose listed position lies in a
// neighbouring zone, and the few small ones that sit on a zone border.
const std::set<int> kMultiZoneEntities = {
    1,    // Canada
    13,   // Antarctica (listed at the pole)
    15,   // Asiatic Russia
    37,   // Cocos Island, on the ITU 11/12 border
    104,  // Bolivia
    108,  // Brazil
    117,  // ITU HQ in Geneva, a few kilometres from the ITU 27/28 border
    150,  // Australia
    167,  // Market Reef, on the CQ 14/15 border
    291,  // United States
    318,  // China
    327,  // Indonesia
    466,  // Sudan
};

// True when `zone` covers the point or one of the pixels round it: a point
// within a pixel of a zone border may fall either side at the map's scale.
bool NearZone(const MapRender::IdRaster& raster, double lon, double lat, int zone) {
    const double pixelLon = 360.0 / raster.size().width(), pixelLat = 180.0 / raster.size().height();
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (raster.AtLonLat(lon + dx * pixelLon, lat + dy * pixelLat) == zone) return true;
    return false;
}

bool ReadSeedEntities(const QString& path, std::vector<EntityPoint>& out, QString& error) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        sqlite3_close(db);
        return false;
    }
    const char* sql =
        "SELECT d.CountryCode, d.DXCCName, l.Latitude, l.Longitude, l.CQZone, l.ITUZone "
        "FROM DXCC d JOIN Location l ON l.Location = d.PrimeLocation "
        "WHERE d.EndDate IS NULL OR d.EndDate = ''";
    sqlite3_stmt* stmt = nullptr;
    bool ok = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK;
    int rc = SQLITE_DONE;
    while (ok && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        out.push_back({sqlite3_column_int(stmt, 0),
                       QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1))),
                       sqlite3_column_double(stmt, 2), sqlite3_column_double(stmt, 3), sqlite3_column_int(stmt, 4),
                       sqlite3_column_int(stmt, 5)});
    }
    if (!ok || rc != SQLITE_DONE) {
        error = sqlite3_errmsg(db);
        ok = false;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return ok;
}

class ZoneMapTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        QString error;
        dataOk_ = MapRender::LoadMapData(QStringLiteral(TARVEL_SOURCE_DIR "/data"), data_, &error);
        dataError_ = error;
    }
    static inline MapRender::MapData data_;
    static inline bool dataOk_ = false;
    static inline QString dataError_;
};

TEST_F(ZoneMapTest, SeedEntitiesLieInTheirOwnZones) {
    ASSERT_TRUE(dataOk_) << dataError_.toStdString();
    const QString seed = QStringLiteral(TARVEL_OUTPUT_DIR "/Databases/DXCC.mdb");
    if (!QFile::exists(seed)) GTEST_SKIP() << "no seed database built at " << seed.toStdString();
    std::vector<EntityPoint> entities;
    QString error;
    ASSERT_TRUE(ReadSeedEntities(seed, entities, error)) << error.toStdString();
    ASSERT_FALSE(entities.empty());

    // The doubled picture size the zone pictures are painted at.
    const QSize size(1208, 608);
    const struct {
        const char* kind;
        MapRender::IdRaster raster;
        int EntityPoint::*zone;
    } maps[] = {
        {"CQ", MapRender::ZoneRaster(data_.cqZones, size), &EntityPoint::cq},
        {"ITU", MapRender::ZoneRaster(data_.ituZones, size), &EntityPoint::itu},
    };
    for (const auto& map : maps) {
        for (const EntityPoint& e : entities) {
            if (kMultiZoneEntities.count(e.number)) continue;
            EXPECT_TRUE(NearZone(map.raster, e.lon, e.lat, e.*map.zone))
                << "map shows " << map.kind << " zone " << map.raster.AtLonLat(e.lon, e.lat) << ", not "
                << e.*map.zone << ", at " << e.number << " " << e.name.toStdString() << " " << e.lat << ", "
                << e.lon;
        }
    }
}

}  // namespace
