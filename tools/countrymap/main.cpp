// countrymap: one country-map picture per DXCC entity, named by the entity's
// map name with ".gif", from the Natural Earth data and the entity positions
// of the DXCC database.
//   countrymap --data DIR --db DXCC.mdb --out DIR [--stamp FILE]
#include "CountryMap.h"
#include "GifWriter.h"
#include "MapRenderer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <sqlite3.h>

#include <cstdio>

namespace {

// Exit code 2 means a wrong command line; failures later in the run return 1.
int usage() {
    std::fprintf(stderr, "usage: countrymap --data DIR --db DXCC.mdb --out DIR [--stamp FILE]\n");
    return 2;
}

// One row of the query: map becomes the file name, while name appears only in the message about an
// unusable map name.
struct Entity {
    QString map, name;
    double lat = 0, lon = 0;  // north and east positive
};

// Every entity with a map name and a position of its prime location.
bool readEntities(const QString& db, std::vector<Entity>& out, QString* error) {
    sqlite3* handle = nullptr;
    // SQLite normally hands back a handle even when opening fails, so the message is read from it
    // and it still has to be closed.
    if (sqlite3_open_v2(QFile::encodeName(db).constData(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        *error = QStringLiteral("cannot open %1: %2").arg(db, QString::fromUtf8(sqlite3_errmsg(handle)));
        sqlite3_close(handle);
        return false;
    }
    const char* sql =
        "SELECT d.DXCCMap, d.DXCCName, l.Latitude, l.Longitude FROM DXCC d JOIN Location l ON l.Location = "
        "d.PrimeLocation WHERE l.Latitude IS NOT NULL AND l.Longitude IS NOT NULL ORDER BY d.DXCCMap";
    sqlite3_stmt* stmt = nullptr;
    bool ok = sqlite3_prepare_v2(handle, sql, -1, &stmt, nullptr) == SQLITE_OK;
    // Stepping ends with SQLITE_DONE after the last row; any other code is a failure, and rows
    // already put in out stay there although the result is false.
    int rc = SQLITE_DONE;
    while (ok && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        Entity e;
        // A NULL column gives a null pointer, which fromUtf8 turns into an empty string, so a NULL
        // or blank map name is dropped below. The text is copied here because SQLite's pointer
        // lasts only until the next step.
        e.map = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))).trimmed();
        e.name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
        e.lat = sqlite3_column_double(stmt, 2);
        e.lon = sqlite3_column_double(stmt, 3);
        if (!e.map.isEmpty()) out.push_back(e);
    }
    // The message is taken before the handle is closed.
    if (!ok || rc != SQLITE_DONE) *error = QString::fromUtf8(sqlite3_errmsg(handle));
    ok = ok && rc == SQLITE_DONE;
    sqlite3_finalize(stmt);
    sqlite3_close(handle);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    // QGuiApplication picks its platform plugin when constructed, so the default is set first;
    // offscreen needs no display, and a value from the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QString dataDir, db, outDir, stamp;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        // Options come in pairs. With "--data D --db" the list has four entries, and at i = 3 no
        // value follows, so usage is shown.
        if (i + 1 >= args.size()) return usage();
        const QString& a = args[i];
        const QString value = args[++i];
        if (a == "--data") dataDir = value;
        else if (a == "--db") db = value;
        else if (a == "--out") outDir = value;
        else if (a == "--stamp") stamp = value;
        else return usage();
    }
    if (dataDir.isEmpty() || db.isEmpty() || outDir.isEmpty()) return usage();
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "countrymap: cannot create %s\n", qPrintable(outDir));
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    QString error;
    std::vector<Entity> entities;
    if (!readEntities(db, entities, &error)) {
        std::fprintf(stderr, "countrymap: %s\n", qPrintable(error));
        return 1;
    }
    MapRender::MapData data;
    if (!MapRender::LoadMapData(dataDir, data, &error)) {
        std::fprintf(stderr, "countrymap: %s\n", qPrintable(error));
        return 1;
    }
    // Prepared once, since every picture draws on the same rings.
    const MapRender::CountryRings rings = MapRender::PrepareCountryRings(data);
    // A map name is a file name in Maps/, never a path.
    const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_-]+$"));
    const QList<QRgb> palette = MapRender::CountryMapPalette();
    int written = 0;
    for (const Entity& e : entities) {
        // Each name is checked at its turn, so pictures earlier in the order are already on disk
        // when a bad one stops the run.
        if (!plainName.match(e.map).hasMatch()) {
            std::fprintf(stderr, "countrymap: %s: map name \"%s\" is not a plain file name\n", qPrintable(e.name),
                         qPrintable(e.map));
            return 1;
        }
        // LonLat takes longitude first, the reverse of Entity.
        const MapRender::LonLat point{e.lon, e.lat};
        const QImage picture = MapRender::RenderCountryMap(rings, MapRender::RegionFor(rings, point), point);
        // Entities sharing a map name write the same file: the later picture replaces the earlier,
        // and both count in written.
        if (!GifWriter::Write(picture, outDir + QLatin1Char('/') + e.map + QStringLiteral(".gif"), palette, &error)) {
            std::fprintf(stderr, "countrymap: %s.gif: %s\n", qPrintable(e.map), qPrintable(error));
            return 1;
        }
        ++written;
    }
    // Reached only after every picture succeeded, so a run that failed before this leaves an
    // earlier stamp untouched.
    if (!stamp.isEmpty()) {
        QFile f(stamp);
        if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray::number(written) + "\n") < 0) {
            std::fprintf(stderr, "countrymap: cannot write %s\n", qPrintable(stamp));
            return 1;
        }
    }
    std::printf("countrymap: %d country maps in %s (%lld ms)\n", written, qPrintable(outDir),
                static_cast<long long>(timer.elapsed()));
    return 0;
}
