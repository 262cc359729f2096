/*
 * Lets the geodesy code run without real windows. The hooks set up for each test divert what the
 * code writes into w and answer its questions from there, so a test prepares w, calls the code and
 * then looks at w again. Latitude sign -1 means north and longitude sign -1 means west.
 */
#pragma once
// Shared pieces of the geodesy tests: angle literals, a fresh module state,
// and stand-ins for the windows the geodesy writes into.
#include "AngleDegrees.h"
#include "core/DXQTHModule.h"
#include "core/GeodesyState.h"
#include "core/Position.h"

#include <QMap>
#include <QString>
#include <cmath>
#include <gtest/gtest.h>

// Nothing is normalised or checked, so tests can also build impossible angles such as 90 1' or -1
// degrees.
inline Angle Ang(int degrees, int minutes, int sign, int seconds = 0) {
    Angle a;
    a.Degrees = int16_t(degrees);
    a.Minutes = int16_t(minutes);
    a.Seconds = int16_t(seconds);
    a.Sign = int16_t(sign);
    return a;
}

// Decimal degrees, north and east positive, to a position in whole minutes.
inline Angle AngleOf(double degrees, bool negativeWhenPositive) {
    // Rounding keeps a product that falls just below a whole minute from losing it: 41.7 * 60
    // gives 2502, which is 41 42'.
    const int minutes = int(std::lround(std::fabs(degrees) * 60));
    // Latitude passes true, so 41.7 north gets -1; longitude passes false, so -72.75 gets -1 for
    // west. Zero gets sign 0.
    const int sign = minutes == 0 ? 0 : ((degrees > 0) == negativeWhenPositive ? -1 : 1);
    return Ang(minutes / 60, minutes % 60, sign);
}
inline Position PosOf(double latNorth, double lonEast) {
    Position p;
    p.Latitude = AngleOf(latNorth, true);
    p.Longitude = AngleOf(lonEast, false);
    return p;
}

// The boxes of the main and configuration windows by handle.
struct FakeWindows {
    // Reading with [] adds an empty entry, so use contains or isEmpty to check that a box was
    // never written.
    QMap<MainBoxes::Id, QString> main, tips;
    QMap<ConfigBoxes::Id, QString> config;
    QMap<MainBoxes::Id, bool> visible;
    bool miles = false;
    int captions = 0, refreshes = 0;
    QList<MapCoord> selected;
};

class GeodesyTest : public ::testing::Test {
protected:
    void SetUp() override {
        TarvelModule::ResetGeodesyForTests();
        DXQTHModule::ResetForTests();
        auto& h = TarvelModule::GetGeodesyHooks();
        h.setMainText = [this](MainBoxes::Id c, const QString& t) { w.main[c] = t; };
        h.mainText = [this](MainBoxes::Id c) { return w.main.value(c); };
        h.setMainToolTip = [this](MainBoxes::Id c, const QString& t) { w.tips[c] = t; };
        h.setMainVisible = [this](MainBoxes::Id c, bool v) { w.visible[c] = v; };
        h.setConfigText = [this](ConfigBoxes::Id c, const QString& t) { w.config[c] = t; };
        h.configText = [this](ConfigBoxes::Id c, const QString&) { return w.config.value(c); };
        h.distanceInMiles = [this] { return w.miles; };
        h.selectLocation = [this](const MapCoord& c) { w.selected.append(c); };
        h.updateCaption = [this] { ++w.captions; };
        h.refreshEarthMap = [this] { ++w.refreshes; };
    }
    void TearDown() override {
        // The hooks hold a pointer to this fixture, so they are replaced before it is destroyed.
        TarvelModule::GetGeodesyHooks() = TarvelModule::GeodesyHooks{};
        TarvelModule::ResetGeodesyForTests();
        DXQTHModule::ResetForTests();
    }
    FakeWindows w;
};

// Compares field by field: 41 60' differs from 42 0', and sign 0 differs from sign 1.
inline bool SameAngle(const Angle& a, const Angle& b) {
    return a.Degrees == b.Degrees && a.Minutes == b.Minutes && a.Seconds == b.Seconds && a.Sign == b.Sign;
}
inline std::string Describe(const Angle& a) {
    return std::to_string(a.Degrees) + " " + std::to_string(a.Minutes) + "' " + std::to_string(a.Seconds) +
           "\" sign " + std::to_string(a.Sign);
}
