// Not a check: shows the world map with the gray line, auroral ovals, a path
// and a few spots on each of the six maps and captures the screen, for a
// person to look at. Run under an X server with the built maps:
//   DISPLAY=:57 QT_QPA_PLATFORM=xcb TARVEL_SHOT_DIR=/tmp tests_worldmap
//     --gtest_also_run_disabled_tests --gtest_filter='*Screenshot*'
#include "WorldMapFixture.h"

#include "core/Angles.h"
#include "core/GreatCircle.h"
#include "core/SolarPositionModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

using namespace TarvelModule;

namespace {

// Adds nothing to WorldMapTest; its own suite name is what the *Screenshot* filter matches, and
// the DISABLED_ prefix of the test keeps it out of an ordinary run.
class MapScreenshot : public WorldMapTest {};

// Keeps handing out events for at least ms milliseconds, in slices of up to 20. A plain sleep
// would leave the window unpainted, since Qt paints from its event loop.
void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST_F(MapScreenshot, DISABLED_EachMapWithOverlays) {
    const QString shots = qEnvironmentVariable("TARVEL_SHOT_DIR");
    if (shots.isEmpty()) GTEST_SKIP() << "TARVEL_SHOT_DIR not set";
    const QString maps = QStringLiteral(TARVEL_OUTPUT_DIR "/Maps");
    QDir().mkpath(home_->programFolder() + QStringLiteral("/Maps"));
    // The bundled maps are copied into the test's own program folder. QFile::copy does not
    // overwrite, so a map that is already there stays.
    for (const QString& f : QDir(maps).entryList({QStringLiteral("*.bmp")}))
        QFile::copy(maps + QLatin1Char('/') + f, home_->programFolder() + QStringLiteral("/Maps/") + f);

    setNow(2024, 6, 21, 18, 30);
    // Comes after setNow, because the sun's position is computed from the clock that setNow has
    // just fixed at 18:30.
    ComputeSolarPosition(UTC::CurrentTime());
    Geodesy().MagneticPolePosition = at(82.3, -113.4);
    Geodesy().QTHPosition = at(42.4, -71.1);
    Geodesy().QTHCoord = GetCoordinates(Geodesy().QTHPosition);
    Geodesy().CurrentPosition = at(35.7, 139.7);
    Geodesy().CurrentCoord = GetCoordinates(Geodesy().CurrentPosition);
    Geodesy().CurrentLocationSelected = Geodesy().CurrentBearingSelected = true;
    mainBoxes[QStringLiteral("ShortPath")] = QString::number(SolvePath(Geodesy().QTHPosition, Geodesy().CurrentPosition).shortPath);
    mainBoxes[QStringLiteral("K")] = QStringLiteral("4");
    config()->DXAtlasDisplayLabelsCheck->setChecked(true);
    config()->DXSpotDiameter->setText(QStringLiteral("90"));

    DXEarth* m = shownMap();
    m->move(40, 40);
    m->AuroraEnabledCheck->setChecked(true);
    const struct {
        const char* call;
        double lat, lon;
    } spots[] = {{"JA1XYZ", 35.7, 139.7}, {"VK2AB", -33.9, 151.2}, {"ZS6CD", -26.2, 28.0}, {"PY2EF", -23.5, -46.6},
                 {"G4GHI", 51.5, -0.1},   {"UA0JK", 56.0, 92.9},   {"KH6LM", 21.3, -157.9}, {"VE7NO", 49.3, -123.1}};
    // The spots are timed 18:25, five minutes before the fixed clock.
    for (const auto& s : spots) AddSpot(at(s.lat, s.lon), spot(QString::fromLatin1(s.call), QStringLiteral("2024-06-21 18:25")));
    AddContact(at(51.5, -0.1), at(-23.5, -46.6), spot(QStringLiteral("G4GHI")));
    for (int kind = 0; kind < DXEarth::kMapKinds; ++kind) {
        m->MapSelect[std::size_t(kind)]->setChecked(true);
        PaintEarthMap();
        m->raise();
        // The X server and window manager work on their own time, so the capture waits 1.2 seconds
        // for the raised, repainted window to reach the screen.
        settle(1200);
        const QString file = QStringLiteral("%1/h8b-%2.png").arg(shots).arg(kind + 1);
        // Captures the whole screen with ImageMagick's import; the grab below takes only the
        // window's own rendering. Kind 0 gives h8b-1.png and h8b-window-1.png.
        EXPECT_EQ(QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file}), 0);
        m->grab().save(QStringLiteral("%1/h8b-window-%2.png").arg(shots).arg(kind + 1));
    }
}

}  // namespace
