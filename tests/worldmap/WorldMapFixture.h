/*
 * Gives each world-map test its own home folder, settings, configuration window and fixed clock,
 * and takes them down again afterwards. SetUp resets the shared state, wires the modules and then
 * replaces the main window's boxes, the spot timer and the message display with members that a
 * test can set or read. Helpers build positions, spots and the usual shown map. The replacements
 * capture the fixture object, so they are valid only while its test runs.
 */
#pragma once
// A fresh settings store, configuration window and world-map state per
// test, with the calls into later subsystems recorded.
#include "TempHome.h"
#include "app/wiring/Wiring.h"
#include "core/Angles.h"
#include "core/Common.h"
#include "core/CommonWindows.h"
#include "core/GeodesyState.h"
#include "platform/Clock.h"
#include "platform/MessageSink.h"
#include "platform/SettingsStore.h"
#include "platform/Vb.h"
#include "settings/TarvelConfig.h"
#include "worldmap/DXEarth.h"
#include "worldmap/OuterMap.h"
#include "worldmap/PaintPipeline.h"
#include "worldmap/SpotTable.h"
#include "worldmap/WorldMapLinks.h"
#include "worldmap/WorldMapModule.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QRadioButton>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// GoogleTest finds this overload by argument type and prints readable text when a comparison
// fails.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

class WorldMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder comes first, before settings are read or a log is written.
        home_ = std::make_unique<TempHome>();
        Platform::SettingsStore::DropCache();
        Common::Initialize();
        Common::ResetWindowServicesForTests();
        TarvelConfig::ResetHooksForTests();
        WorldMap::ResetLinks();
        TarvelModule::ResetGeodesyForTests();
        TarvelModule::ResetWorldMapState();
        TarvelModule::ResetEarthMapStateForTests();
        // Wiring follows the resets, which would otherwise undo it; the test's own replacements
        // come after the wiring.
        Wiring::WireWorldMap();
        // The main window's boxes, as text by handle.
        TarvelModule::GeodesyHooks& g = TarvelModule::GetGeodesyHooks();
        // value() gives an empty string for a box that was not set and adds no entry to the map.
        g.mainText = [this](MainBoxes::Id c) { return mainBoxes.value(c); };
        g.setMainText = [this](MainBoxes::Id c, const QString& t) { mainBoxes[c] = t; };
        WorldMap::ForTests& t = WorldMap::TestSeams();
        t.mainText = [this](MainBoxes::Id c) { return mainBoxes.value(c); };
        t.setMainText = [this](MainBoxes::Id c, const QString& text) { mainBoxes[c] = text; };
        t.mainMinimized = [this] { return mainMinimized; };
        // Counts the request and starts no real timer, so no repaint comes later on its own.
        t.startSpotDisplayTimer = [this] { ++spotTimerStarts; };
        setNow(2024, 6, 21, 12, 0);
        Platform::MessageSink::SetRecorderForTests(
            [this](const QString& text, const QString&) { messages << text; });
    }
    // Returns an empty string when the log cannot be opened, for instance because nothing was
    // written.
    QString errorLog() const {
        QFile f(home_->programFolder() + QStringLiteral("/ErrorLog.txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    void TearDown() override {
        // Windows are closed before the links, clock and home folder are taken away, so that
        // whatever they do on closing still finds them.
        DXEarth::Unload();
        TarvelConfig::Unload();
        TarvelConfig::ResetHooksForTests();
        WorldMap::ResetLinks();
        DXAtlasModule::SetObjectFactory(nullptr);
        Platform::MessageSink::SetRecorderForTests({});
        Platform::Clock::SetForTests({});
        TarvelModule::ResetWorldMapState();
        TarvelModule::Paint().sceneChanged = nullptr;
        Platform::SettingsStore::DropCache();
        home_.reset();
    }

    void setNow(int y, int mo, int d, int h, int mi) {
        const QDateTime now(QDate(y, mo, d), QTime(h, mi), QTimeZone::utc());
        // The time is captured by value, so the clock stands still until setNow is called again.
        Platform::Clock::SetForTests([now] { return now; });
    }

    static TarvelConfig* config() { return TarvelConfig::Load(); }
    // The world map shown, on the built-in map, plotting spots.
    static DXEarth* shownMap() {
        // The map is chosen before the window is loaded.
        config()->WorldMapNativeButton->setChecked(true);
        DXEarth* m = DXEarth::Load();
        m->show();
        m->PlotKind[0]->setChecked(true);
        return m;
    }

    // Takes degrees, north and east positive, and splits them into whole degrees, minutes and a
    // sign. North and west get -1, south, east and zero get 1: 42.5 north becomes 42 degrees 30
    // minutes with sign -1.
    static Position at(double latNorth, double lonEast) {
        auto angle = [](double v, bool lat) {
            Angle a;
            const double m = std::fabs(v);
            a.Degrees = int16_t(std::trunc(m));
            // Rounded, not cut off, because the binary fraction can land just below a whole
            // minute.
            a.Minutes = int16_t(std::nearbyint((m - a.Degrees) * 60));
            a.Sign = int16_t(v == 0 ? 1 : (lat ? (v > 0 ? -1 : 1) : (v < 0 ? -1 : 1)));
            return a;
        };
        return {angle(latNorth, true), angle(lonEast, false)};
    }
    // The QTH and a designated position with its heading shown, as the main
    // window leaves them.
    void designate(const Position& qth, const Position& dx, const QString& heading) {
        TarvelModule::GeodesyState& g = TarvelModule::Geodesy();
        g.QTHPosition = qth;
        // Derived from the same position, so that the position and its map coordinate agree.
        g.QTHCoord = TarvelModule::GetCoordinates(qth);
        g.CurrentPosition = dx;
        g.CurrentCoord = TarvelModule::GetCoordinates(dx);
        g.CurrentLocationSelected = true;
        g.CurrentBearingSelected = true;
        mainBoxes[MainBoxes::ShortPath] = heading;
    }

    static TarvelModule::SpotValues spot(const QString& call, const QString& time = QStringLiteral("2024-06-21 12:00")) {
        // The codes 5, 4 and 5 pick the filter boxes with those numbers, and the default time
        // equals the fixture's clock, so the spot has age zero.
        TarvelModule::SpotValues v;
        v.BandIndex = 5;
        v.ModeIndex = 4;
        v.OriginIndex = 5;
        v.SpotCall = call;
        v.Frequency = QStringLiteral("14025.0");
        v.SpotTime = time;
        return v;
    }

    QMap<MainBoxes::Id, QString> mainBoxes;
    // Read at each call, so a test may change it midway.
    bool mainMinimized = false;
    int spotTimerStarts = 0;
    QStringList messages;
    std::unique_ptr<TempHome> home_;
};
