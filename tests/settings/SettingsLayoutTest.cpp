#include "core/SettingsLayout.h"
#include "platform/Locale.h"

#include "TempHome.h"
#include "core/Common.h"
#include "platform/SettingsStore.h"
#include "platform/Vb.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>
#include <functional>

using SettingsLayout::Encoding;
using SettingsLayout::Find;
using SettingsLayout::Fits;

TEST(SettingsLayout, EveryDefaultFitsItsOwnEncodingAndNoKeyIsListedTwice) {
    QSet<QString> seen;
    for (const auto& k : SettingsLayout::All()) {
        EXPECT_TRUE(Fits(k, k.defaultValue)) << k.app.toStdString() << " " << k.Path().toStdString();
        const QString id = (k.app + '/' + k.Path()).toLower();
        EXPECT_FALSE(seen.contains(id)) << id.toStdString();
        seen.insert(id);
    }
}

TEST(SettingsLayout, KeysAreFoundWithoutRegardToCase) {
    EXPECT_EQ(&Find("configuration", "SPOTLIFETIME"), &Find("Configuration", "SpotLifetime"));
    EXPECT_EQ(Find("Filters", "ModeFilter32").control, "ModeCheck(32)");
    EXPECT_EQ(Find("Overides", "EntityOveride3", "Brindle").app, "Brindle");
    EXPECT_THROW(Find("Configuration", "NoSuchKey"), Common::Error);
}

TEST(SettingsLayout, StoredTextsThatDoNotFitTheirControl) {
    struct Row {
        const char* section;
        const char* key;
        const char* value;
        bool fits;
    } rows[] = {
        {"Configuration", "RTTYMode", "4", true},
        {"Configuration", "RTTYMode", "5", false},  // option index out of range
        {"Configuration", "RTTYMode", "-1", false},
        {"Configuration", "CWMode", "abc", false},
        {"Configuration", "CWMode", "", false},
        {"Configuration", "MapQuestZoom", "9", true},
        {"Configuration", "MapQuestZoom", "10", false},
        {"Configuration", "GoogleZoom", " 15 ", true},
        {"Configuration", "XCVRSplit", "2", false},
        {"Configuration", "XCVRSplit", "0", true},
        {"Colors", "DXColor", "16777215", true},
        {"Colors", "DXColor", "16777216", false},  // above 0x00FFFFFF
        {"Colors", "DXColor", "-1", false},
        {"Configuration", "SpotLifetime", "-5", false},
        {"Configuration", "SpotLifetime", "abc", false},
        {"Configuration", "SpotLifetime", "1.5", true},
        {"Configuration", "SpotLifetime", "1.5.5", false},
        {"Configuration", "SpotLifetime", ".5", true},
        {"Configuration", "DXSpotDiameter", "1e3", false},
        {"Configuration", "DXSpotDiameter", "", true},  // the box may be emptied
        {"Rotor", "RotorOffset", "-12", true},
        {"Rotor", "RotorOffset", "12.5", false},
        {"General", "ShowToolTips", "TRUE", true},
        {"General", "ShowToolTips", "-1", true},
        {"General", "ShowToolTips", "yes", false},
        {"Configuration", "BrowserPathname", "any text \\ at all", true},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Fits(Find(r.section, r.key), r.value), r.fits) << r.key << " = \"" << r.value << "\"";
}

// Stored with a point; a file written under a comma locale reads in any.
TEST(SettingsLayout, LifetimeReadsAPointOrAComma) {
    const auto& k = Find("Configuration", "SpotLifetime");
    for (QChar locale : {QLatin1Char('.'), QLatin1Char(',')}) {
        EXPECT_TRUE(Fits(k, "1,5", locale));
        EXPECT_TRUE(Fits(k, "1.5", locale));
        EXPECT_FALSE(Fits(k, "1,5,", locale));
        EXPECT_FALSE(Fits(k, "1.5,5", locale));
    }
}

TEST(SettingsLayout, FlagsAndLeadingNumbersReadAsTheOtherProgramsWriteThem) {
    struct Flag {
        const char* text;
        bool value;
    } flags[] = {{"True", true}, {"true", true}, {"-1", true}, {"1", true}, {"False", false}, {"0", false}, {"junk", false}};
    for (const Flag& f : flags) EXPECT_EQ(SettingsLayout::FlagValue(f.text), f.value) << f.text;

    struct Lead {
        const char* text;
        int value;
    } leads[] = {{"230", 230}, {"12abc", 12}, {"abc", 0}, {"", 0}, {" 7", 7}, {"-3", -3}, {"99999999999999", 999999999}};
    for (const Lead& l : leads) EXPECT_EQ(SettingsLayout::LeadingNumber(l.text), l.value) << l.text;
}

// The layout as written down for the program, key by key: a misspelt key, a
// wrong default or a key that should not be there fails here, not only
// against the table itself.
TEST(SettingsLayout, KeysAndDefaultsAreTheDocumentedOnes) {
    struct Row {
        const char* app;
        const char* section;
        const char* key;
        const char* defaultValue;
    };
    std::vector<Row> rows = {
        {"Tarvel", "Configuration", "DiagMode", "0"},
        {"Tarvel", "Configuration", "SpotLifetime", "1"},
        {"Tarvel", "Configuration", "XCVRSplit", "1"},
        {"Tarvel", "Configuration", "RTTYMode", "0"},
        {"Tarvel", "Configuration", "CWMode", "0"},
        {"Tarvel", "Configuration", "SSBviaFD", "0"},
        {"Tarvel", "Configuration", "FMviaFD", "0"},
        {"Tarvel", "Configuration", "SMviaFD", "0"},
        {"Tarvel", "Configuration", "DistanceUnit", "0"},
        {"Tarvel", "Configuration", "DXSpotDiameter", "100"},
        {"Tarvel", "Configuration", "LoggedQSODiameter", "50"},
        {"Tarvel", "Configuration", "LoggedEntityDiameter", "75"},
        {"Tarvel", "Configuration", "QSOLineWidth", "2"},
        {"Tarvel", "Configuration", "OriginSpotDiameter", "40"},
        {"Tarvel", "Configuration", "BrowserPathname", ""},
        {"Tarvel", "Configuration", "OpenPrevLog", "0"},
        {"Tarvel", "Configuration", "QTHLocation", "0"},
        {"Tarvel", "Configuration", "Antarctica", "0"},
        {"Tarvel", "Configuration", "SpotCountryPopup", "0"},
        {"Tarvel", "Configuration", "BoldProgressData", "0"},
        {"Tarvel", "Configuration", "LogFilter", "0"},
        {"Tarvel", "Configuration", "DisplayLabelDetails", "1"},
        {"Tarvel", "Configuration", "DisplayLabels", "0"},
        {"Tarvel", "Configuration", "UpdateGrid", "0"},
        {"Tarvel", "Configuration", "MapQuestZoom", "1"},
        {"Tarvel", "Configuration", "GoogleZoom", "10"},
        {"Tarvel", "Configuration", "ProgressFilter1", "1"},
        {"Tarvel", "Configuration", "ProgressFilter2", "1"},
        {"Tarvel", "Configuration", "ProgressFilter3", "1"},
        {"Tarvel", "Configuration", "ProgressFilter4", "1"},
        {"Tarvel", "Configuration", "MagneticPoleLatitude", "82 18' N"},
        {"Tarvel", "Configuration", "MagneticPoleLongitude", "113 24' W"},
        {"Tarvel", "Configuration", "PrevLog", ""},
        {"Tarvel", "Configuration", "EarthMapVisibility", "-1"},
        {"Tarvel", "Configuration", "WorldMapNative", "true"},
        {"Tarvel", "Configuration", "WorldMapDXAtlas", "false"},
        {"Tarvel", "Colors", "DXColor", "255"},
        {"Tarvel", "Colors", "CallsignBackground0", "16777215"},
        {"Tarvel", "Colors", "CallsignBackground1", "65535"},
        {"Tarvel", "General", "PathStep", "5"},
        {"Tarvel", "General", "TerminatorStep", "5"},
        {"Tarvel", "General", "Kindex", ""},
        {"Tarvel", "General", "CurrentDXCCID", ""},
        {"Tarvel", "General", "ShowToolTips", "True"},
        {"Tarvel", "Windows", "DualMonitor", "False"},
        {"Tarvel", "QTH", "LatDeg", "1000"},
        {"Tarvel", "QTH", "LatMin", "0"},
        {"Tarvel", "QTH", "LatSign", "1"},
        {"Tarvel", "QTH", "LonDeg", "1000"},
        {"Tarvel", "QTH", "LonMin", "0"},
        {"Tarvel", "QTH", "LonSign", "1"},
        {"Tarvel", "QTH", "LatSec", "0"},  // a grid corner's half minute
        {"Tarvel", "QTH", "LonSec", "0"},
        {"Tarvel", "Rotor", "RotorEnable", "0"},
        {"Tarvel", "Rotor", "RotorPort", "0"},
        {"Tarvel", "Rotor", "RotorPortSpeed", "1"},
        {"Tarvel", "Rotor", "RotorPortParity", "0"},
        {"Tarvel", "Rotor", "RotorPortWordlen", "4"},
        {"Tarvel", "Rotor", "RotorPortStopbits", "0"},
        {"Tarvel", "Rotor", "RotorModel", "0"},
        {"Tarvel", "Rotor", "RotorOffset", "0"},
        // Port numbers name serial devices here.
        {"Tarvel", "Rotor", "RotorPortDevice1", "/dev/ttyUSB0"},
        {"Tarvel", "Rotor", "RotorPortDevice2", "/dev/ttyUSB1"},
        {"Tarvel", "Rotor", "RotorPortDevice3", "/dev/ttyUSB2"},
        {"Tarvel", "Rotor", "RotorPortDevice4", "/dev/ttyUSB3"},
        {"Tarvel", "Rotor", "RotorPortDevice5", "/dev/ttyUSB4"},
        {"Tarvel", "Rotor", "RotorPortDevice6", "/dev/ttyUSB5"},
        {"Tarvel", "Rotor", "RotorPortDevice7", "/dev/ttyUSB6"},
        {"Tarvel", "Rotor", "RotorPortDevice8", "/dev/ttyUSB7"},
        {"Tarvel", "Rotor", "RotorPortDevice9", "/dev/ttyACM0"},
        {"Tarvel", "Rotor", "RotorPortDevice10", "/dev/ttyACM1"},
        {"Tarvel", "Rotor", "RotorPortDevice11", "/dev/ttyACM2"},
        {"Tarvel", "Rotor", "RotorPortDevice12", "/dev/ttyACM3"},
        {"Tarvel", "Rotor", "RotorPortDevice13", "/dev/ttyS0"},
        {"Tarvel", "Rotor", "RotorPortDevice14", "/dev/ttyS1"},
        {"Tarvel", "Rotor", "RotorPortDevice15", "/dev/ttyS2"},
        {"Tarvel", "Rotor", "RotorPortDevice16", "/dev/ttyS3"},
        {"Tarvel", "Rotor", "RotorSpeed", "2"},
        {"Tarvel", "Rotor", "HygainEndpoint", "0"},
        {"Tarvel", "Rotor", "HygainOvershoot", "0"},
        {"Tarvel", "Rotor", "HygainUnstick", "0"},
        {"Tarvel", "Map", "CurrentMap", "0"},
        {"Tarvel", "Plot", "Aurora", "0"},
        {"Tarvel", "Plot", "QSOs", "1"},
        {"Tarvel", "DXCCDatabase", "DXCCDatabasePathname", ""},
        {"Tarvel", "LotWDatabase", "LotWDatabasePathname", ""},
        {"Corvath", "Award", "Award160M", "1"},
        {"Corvath", "Award", "Award80M", "1"},
        {"Corvath", "Award", "Award40M", "1"},
        {"Corvath", "Award", "Award30M", "1"},
        {"Corvath", "Award", "Award20M", "1"},
        {"Corvath", "Award", "Award17M", "1"},
        {"Corvath", "Award", "Award15M", "1"},
        {"Corvath", "Award", "Award12M", "1"},
        {"Corvath", "Award", "Award10M", "1"},
        {"Corvath", "Award", "Award6M", "1"},
        {"Corvath", "Award", "Award2M", "1"},
        {"Corvath", "Award", "AwardPhone", "1"},
        {"Corvath", "Award", "AwardCW", "1"},
        {"Corvath", "Award", "AwardRTTY", "1"},
        {"Corvath", "Award", "AwardPSK31", "1"},
    };
    // Numbered keys: the number in decimal without leading zeros.
    struct Series {
        const char* app;
        const char* section;
        const char* stem;
        int first, last;
        const char* defaultValue;
    };
    const Series series[] = {
        {"Tarvel", "Filters", "BandFilter", 0, 11, "1"},       {"Tarvel", "Filters", "ModeFilter", 0, 32, "1"},
        {"Tarvel", "Filters", "OriginFilter", 0, 8, "1"},      {"Tarvel", "Overides", "SpecialCall", 0, 15, ""},
        {"Tarvel", "Overides", "EntityOveride", 0, 15, "0"},   {"Tarvel", "Rotor", "RotorBand", 0, 16, "1"},
        {"Brindle", "Overides", "SpecialCall", 0, 15, ""},     {"Brindle", "Overides", "EntityOveride", 0, 15, "0"},
    };
    std::vector<std::string> names;  // keeps the series' key texts alive
    names.reserve(200);
    for (const Series& s : series)
        for (int n = s.first; n <= s.last; ++n) {
            names.push_back(s.stem + std::to_string(n));
            rows.push_back({s.app, s.section, names.back().c_str(), s.defaultValue});
        }

    QSet<QString> documented;
    for (const Row& r : rows) {
        const QString key = QString::fromUtf8(r.key);
        documented.insert(QStringLiteral("%1/%2\\%3").arg(r.app, r.section, key));
        const SettingsLayout::Key* k = nullptr;
        for (const auto& candidate : SettingsLayout::All())
            if (candidate.app == QLatin1String(r.app) && candidate.section == QLatin1String(r.section) &&
                candidate.key == key)  // spelt exactly, case and all
                k = &candidate;
        if (!k) {
            ADD_FAILURE() << r.app << " " << r.section << "\\" << r.key << " is missing or misspelt";
            continue;
        }
        EXPECT_EQ(k->defaultValue, QString::fromUtf8(r.defaultValue)) << r.section << "\\" << r.key;
    }
    for (const auto& k : SettingsLayout::All())
        EXPECT_TRUE(documented.contains(k.app + '/' + k.Path()))
            << k.app.toStdString() << " " << k.Path().toStdString() << " is not a documented key";
}

// The typed reads convert as the program's procedures do; a text they cannot
// convert meets the key's policy, each kind of reader as it always has.
TEST(SettingsLayout, TypedReadsConvertAsTheProceduresDoAndMeetDamageByTheKeysPolicy) {
    TempHome home;
    Platform::SettingsStore::DropCache();
    Common::Initialize();
    const auto log = [] {
        QFile f(Common::ErrorLogPathname());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    using SettingsLayout::Key;
    const Key place = SettingsLayout::WindowPlacementKey("Probe", "Left").With(QStringLiteral("300"));
    struct Row {
        const char* what;
        Key key;
        const char* stored;  // nullptr: absent
        std::function<int(const Key&)> read;
        int expected;        // when nothing is raised
        int raised;          // the conversion's error passed on, 0 none
        int reported;        // the conversion's error in the log, 0 none
    };
    const auto asInt = [](const Key& k) { return int(SettingsLayout::ReadInt(k, "Probe.Read")); };
    const auto asLong = [](const Key& k) { return int(SettingsLayout::ReadLong(k, "Probe.Read")); };
    const auto asBool = [](const Key& k) { return int(SettingsLayout::ReadBool(k, "Probe.Read")); };
    const Row rows[] = {
        {"absent: the default", Find("QTH", "LatDeg"), nullptr, asInt, 1000, 0, 0},
        {"rounded half to even", Find("QTH", "LatDeg"), " 12.5 ", asInt, 12, 0, 0},
        {"raise: type mismatch", Find("QTH", "LatDeg"), "abc", asInt, 0, 13, 0},
        {"raise: beyond 16 bits", Find("QTH", "LatDeg"), "40000", asInt, 0, 6, 0},
        {"default, quietly", Find("Plot", "Aurora"), "on", asInt, 0, 0, 0},
        {"a reader's own policy", Find("QTH", "LatDeg").With(SettingsLayout::Damaged::Default), "abc", asInt, 1000, 0, 0},
        {"flag words and numbers", Find("Windows", "DualMonitor"), "TRUE", asBool, 1, 0, 0},
        {"a number is a flag", Find("Windows", "DualMonitor"), "-1", asBool, 1, 0, 0},
        {"report, then the default", Find("Windows", "DualMonitor"), "maybe", asBool, 0, 0, 13},
        {"raise a flag", Find("General", "ShowToolTips"), "maybe", asBool, 0, 13, 0},
        {"32 bits", place, "70000", asLong, 70000, 0, 0},
        {"a family's default is its reader's", place, "99999999999", asLong, 300, 0, 6},
    };
    for (const Row& r : rows) {
        const Key& k = r.key;
        if (r.stored) {
            ASSERT_TRUE(Platform::SettingsStore::Save(k.app, k.section, k.key, QString::fromUtf8(r.stored)));
        }
        const qsizetype before = log().size();
        int raised = 0, got = 0;
        try {
            got = r.read(k);
        } catch (const Platform::Vb::Error& e) {
            raised = e.number;
        }
        EXPECT_EQ(raised, r.raised) << r.what;
        if (!raised) {
            EXPECT_EQ(got, r.expected) << r.what;
        }
        const QString added = log().mid(before);
        const QString report = QStringLiteral("program error %1 in module Probe.Read:").arg(r.reported);
        EXPECT_EQ(added.contains("in module Probe.Read"), r.reported != 0) << r.what << ": " << added.toStdString();
        if (r.reported) {
            EXPECT_TRUE(added.contains(report)) << r.what << ": " << added.toStdString();
        }
        QFile::remove(Platform::SettingsStore::FilePath("Tarvel"));
        Platform::SettingsStore::DropCache();
    }
}

// Settings are written with a point: a comma locale reads them the same.
TEST(SettingsLayout, TypedReadsAreTheSameInACommaLocale) {
    TempHome home;
    Platform::SettingsStore::DropCache();
    const auto& k = Find("QTH", "LatDeg");
    for (const QLocale& locale : {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        Platform::Locale::SetForTests(Platform::Locale::FromQLocale(locale));
        for (const auto& [stored, expected] : std::initializer_list<std::pair<const char*, int>>{{"12.5", 12}, {"13.5", 14}, {"41", 41}}) {
            ASSERT_TRUE(Platform::SettingsStore::Save(k.app, k.section, k.key, QString::fromLatin1(stored)));
            EXPECT_EQ(SettingsLayout::ReadInt(k), expected) << stored << " under " << locale.name().toStdString();
        }
    }
    Platform::Locale::SetForTests(std::nullopt);
    Platform::SettingsStore::DropCache();
}

TEST(SettingsLayout, StoredAndWrittenTogether) {
    TempHome home;
    Platform::SettingsStore::DropCache();
    const auto& latDeg = Find("QTH", "LatDeg");
    const auto& lonDeg = Find("QTH", "LonDeg");
    EXPECT_FALSE(SettingsLayout::Stored(latDeg));
    ASSERT_TRUE(SettingsLayout::WriteAll({{latDeg, "1000"}, {lonDeg, "12"}}));
    EXPECT_TRUE(SettingsLayout::Stored(latDeg)) << "a stored default is stored";
    EXPECT_TRUE(SettingsLayout::Holds(lonDeg, "12"));
    EXPECT_FALSE(SettingsLayout::Holds(lonDeg, "12 "));
    EXPECT_THROW(SettingsLayout::WriteAll({{latDeg, "1"}, {Find("General", "Kindex"), "3"}}), Common::Error)
        << "one write is one section";
    EXPECT_TRUE(SettingsLayout::Holds(latDeg, "1000")) << "nothing of a refused write is kept";
    EXPECT_FALSE(SettingsLayout::WriteAll({{Find("Award", "Award6M", "Corvath"), "0"}})) << "a sibling's area";
    Platform::SettingsStore::DropCache();
}

// A value its control would refuse is never written; the stored one stays.
TEST(SettingsLayout, AValueThatDoesNotFitIsNotWritten) {
    TempHome home;
    Platform::SettingsStore::DropCache();
    const auto& offset = Find("Rotor", "RotorOffset");
    const auto& size = Find("Configuration", "DXSpotDiameter");
    ASSERT_TRUE(SettingsLayout::Write(offset, "-7"));
    EXPECT_TRUE(SettingsLayout::Write(offset, "12JA1XYZ"));
    EXPECT_TRUE(SettingsLayout::Holds(offset, "-7"));
    ASSERT_TRUE(SettingsLayout::WriteAll({{offset, "5"}, {Find("Rotor", "RotorSpeed"), "1"}}));
    EXPECT_TRUE(SettingsLayout::WriteAll({{offset, "1.5"}, {Find("Rotor", "RotorSpeed"), "2"}}));
    EXPECT_TRUE(SettingsLayout::Holds(offset, "5")) << "left out of the write";
    EXPECT_TRUE(SettingsLayout::Holds(Find("Rotor", "RotorSpeed"), "2")) << "the others are written";
    EXPECT_TRUE(SettingsLayout::Write(size, "1e9"));
    EXPECT_FALSE(SettingsLayout::Stored(size));
    Platform::SettingsStore::DropCache();
}
