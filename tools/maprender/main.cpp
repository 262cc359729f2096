// maprender: writes the world-map window's seven pictures, each also at twice
// its size ("<name>@2x.bmp"), from the data under data/.  maprender --data DIR --out DIR [--size WIDTHxHEIGHT]
#include "MapRenderer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QStringList>
#include <cstdio>
#include <functional>

namespace {

// Returns the exit status, so main can end with it directly: 2 for a bad command line, against 1
// when reading or writing fails.
int Usage() {
    std::fprintf(stderr, "usage: maprender --data DIR --out DIR [--size WIDTHxHEIGHT]\n");
    return 2;
}

// A picture is written beside its final name and renamed, so a failed or
// interrupted build never leaves half a bitmap for the program to load.
bool Save(const QImage& image, const QString& path) {
    const QString temp = path + ".tmp";
    // The format is named because Qt would otherwise take it from the suffix, and ".tmp" names
    // none.
    if (image.isNull() || !image.save(temp, "BMP")) {
        QFile::remove(temp);
        return false;
    }
    // QFile::rename refuses to replace an existing file, so the old picture has to go first.
    QFile::remove(path);
    return QFile::rename(temp, path);
}

}  // namespace

int main(int argc, char** argv) {
    // Text needs the font machinery of a GUI application, but no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The constructor reads QT_QPA_PLATFORM, so the variable must be set before this; a value the
    // caller has set is kept.
    QGuiApplication app(argc, argv);

    QString dataDir, outDir;
    QSize size(604, 304);
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // Each option takes a value, so a name in last place is a usage error, even an unknown
        // one.
        if (i + 1 >= args.size()) return Usage();
        const QString value = args[++i];
        if (a == "--data") dataDir = value;
        else if (a == "--out") outDir = value;
        else if (a == "--size") {
            const QStringList wh = value.split('x');
            bool okW = false, okH = false;
            if (wh.size() == 2) size = QSize(wh[0].toInt(&okW), wh[1].toInt(&okH));
            // "800x400" passes; "800" alone does not split in two, so okW stays false, and "800x"
            // fails on the empty height.
            if (!okW || !okH || size.width() < 36 || size.height() < 18 || size.width() > 8192 || size.height() > 4096)
                return Usage();
        } else {
            return Usage();
        }
    }
    if (dataDir.isEmpty() || outDir.isEmpty()) return Usage();
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "maprender: cannot create %s\n", qPrintable(outDir));
        return 1;
    }

    QElapsedTimer timer;
    timer.start();
    MapRender::MapData data;
    QString error;
    if (!MapRender::LoadMapData(dataDir, data, &error)) {
        std::fprintf(stderr, "maprender: %s\n", qPrintable(error));
        return 1;
    }
    using MapRender::MapData;
    // Nothing is drawn yet: the lambdas hold data and size by reference and run in the loop below,
    // so both must outlive it and data must already be loaded.
    const std::vector<std::pair<const char*, std::function<QImage()>>> pictures = {
        {"world.bmp", [&] { return MapRender::RenderCountries(data, size); }},
        {"continents7.bmp", [&] { return MapRender::RenderContinents(data, size, true); }},
        {"continents6.bmp", [&] { return MapRender::RenderContinents(data, size, false); }},
        {"cqzones.bmp", [&] { return MapRender::RenderZones(data, data.cqZones, size); }},
        {"ituzones.bmp", [&] { return MapRender::RenderZones(data, data.ituZones, size); }},
        {"ituregions.bmp", [&] { return MapRender::RenderRegions(data, size); }},
        {"gridfields.bmp", [&] { return MapRender::RenderGridFields(data, size); }},
    };
    std::printf("maprender: data read in %lld ms\n", static_cast<long long>(timer.elapsed()));
    for (const auto& [name, render] : pictures) {
        QElapsedTimer pictureTimer;
        pictureTimer.start();
        // "world.bmp" and its twice-size twin "world@2x.bmp".
        const QString path = outDir + "/" + name;
        // Works on a copy, since replace edits the string in place.
        const QString doubledPath = QString(path).replace(".bmp", "@2x.bmp");
        // Drawn once, at twice the requested size: at the default 604x304 this is 1208x608, and
        // the plain picture is scaled down from it.
        const QImage doubled = render();
        for (const auto& [image, target] : {std::pair{MapRender::ScaledPicture(doubled, size), path},
                                            std::pair{doubled, doubledPath}}) {
            // The first failure ends the run; pictures already saved stay in the directory.
            if (!Save(image, target)) {
                std::fprintf(stderr, "maprender: cannot write %s\n", qPrintable(target));
                return 1;
            }
        }
        std::printf("maprender: %s in %lld ms\n", name, static_cast<long long>(pictureTimer.elapsed()));
    }
    // Counts table entries, so 7 for 14 files; the time includes reading the data.
    std::printf("maprender: %d pictures of %dx%d in %s (%lld ms)\n", int(pictures.size()), size.width(),
                size.height(), qPrintable(outDir), static_cast<long long>(timer.elapsed()));
    return 0;
}
