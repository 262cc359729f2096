/*
 * Checks the table of settings keys and the functions that look its rows up, judge texts against
 * them, and read and write stored values. The first tests walk the table through its handles and
 * compare rows by address, so a lookup has to return the table's own entry. Next come rules on
 * plain text, then a list of expected keys typed out by hand. The later tests go through the
 * settings store, each in a temporary home and with the store's cache dropped first, so that
 * values cached by an earlier test are not read again.
 */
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
#include <map>

using SettingsLayout::Encoding;
using SettingsLayout::Get;
using SettingsLayout::Fits;

// The two checks share one walk over the table. A default is held to the same rule as a stored
// text, so a default its own control would refuse fails here.
TEST(SettingsLayout, EveryDefaultFitsItsOwnEncodingAndNoKeyIsListedTwice) {
    QSet<QString> seen;
    for (const auto& k : SettingsLayout::All()) {
        EXPECT_TRUE(Fits(k, k.defaultValue)) << k.app.toStdString() << " " << k.Path().toStdString();
        // Lower case makes two keys that differ only in case count as duplicates. The program's
        // name is part of the id because Tarvel and Brindle both have an Overides section with
        // SpecialCall0 to SpecialCall15, and those are separate rows.
        const QString id = (k.app + '/' + k.Path()).toLower();
        EXPECT_FALSE(seen.contains(id)) << id.toStdString();
        seen.insert(id);
    }
}

// Every row is reached by exactly one handle; a run takes the numbers of its
// keys and refuses any other.
TEST(SettingsLayout, EveryRowHasOneHandleAndEveryHandleOneRow) {
    // Keyed by the row's address, not its text: two handles clash when they lead to the same entry
    // of the table. This depends on Get returning a reference into the table; a copy would have a
    // new address and hide the clash.
    std::map<const SettingsLayout::Key*, std::string> handleOf;
    const auto claim = [&](const SettingsLayout::Key& k, const std::string& handle) {
        // emplace leaves an existing entry as it is and returns its position, so on a clash
        // at->second still names the first handle and the message can show both.
        const auto [at, added] = handleOf.emplace(&k, handle);
        EXPECT_TRUE(added) << handle << " and " << at->second << " share " << k.Path().toStdString();
    };
    for (int i = 0; i < int(SettingsKeys::IdCount); ++i) {
        // The pointer stays null when Get throws. The failure is then reported and the loop goes
        // on to the next id, which is why the claim below is guarded.
        const SettingsLayout::Key* k = nullptr;
        EXPECT_NO_THROW(k = &Get(SettingsKeys::Id(i))) << "key " << i << " has no row";
        if (k) claim(*k, "key " + std::to_string(i));
    }
    for (int r = 0; r < int(SettingsKeys::RunCount); ++r) {
        const auto run = SettingsKeys::Run(r);
        // Both ends of the range belong to the run. An empty one stops the test at once, since the
        // loop and the checks just outside the ends would mean nothing.
        const SettingsLayout::RunRange range = SettingsLayout::Range(run);
        ASSERT_LE(range.first, range.last) << "run " << r << " has no rows";
        for (int n = range.first; n <= range.last; ++n) {
            const SettingsLayout::Key& k = Get(run, n);
            claim(k, "run " + std::to_string(r) + " row " + std::to_string(n));
            // Walks back from the end to where the trailing digits begin. For RotorPortDevice16 it
            // goes from 17 to 15, so mid(15) is "16" and must equal the row's number. A padded
            // "01" would fail against "1".
            qsizetype digits = k.key.size();
            while (digits > 0 && k.key[digits - 1].isDigit()) --digits;
            // These keys don't carry their row number: Award160M ends in a letter, and AwardPSK31
            // ends in 31 although it is row 14.
            if (run != SettingsKeys::AwardGoal) {  // named by band and mode
                EXPECT_EQ(k.key.mid(digits), QString::number(n)) << k.key.toStdString();
            }
        }
        // One step outside either end has to throw instead of returning a neighbouring row. For a
        // run that starts at 0 the first of these asks for -1.
        EXPECT_THROW(Get(run, range.first - 1), Common::Error);
        EXPECT_THROW(Get(run, range.last + 1), Common::Error);
    }
    // The map holds the distinct rows that were claimed. With no row claimed twice, an equal count
    // means none was left over, so a row added to the table without an id or a run shows up here.
    EXPECT_EQ(handleOf.size(), SettingsLayout::All().size()) << "rows without a handle";
}

// Covers the kinds of control by their edges. Option and zoom values are tested on both sides of a
// limit, as with 4 and 5 for RTTYMode. Blanks around a number are accepted, but an exponent is
// not. Empty text depends on the key: the number boxes DXSpotDiameter and RotorOffset take it,
// while the option CWMode does not.
TEST(SettingsLayout, StoredTextsThatDoNotFitTheirControl) {
    struct Row {
        const SettingsLayout::Key& key;
        const char* value;
        bool fits;
    } rows[] = {
        {Get(SettingsKeys::RTTYMode), "4", true},
        {Get(SettingsKeys::RTTYMode), "5", false},  // option index out of range
        {Get(SettingsKeys::RTTYMode), "-1", false},
        {Get(SettingsKeys::CWMode), "abc", false},
        {Get(SettingsKeys::CWMode), "", false},
        {Get(SettingsKeys::MapQuestZoom), "9", true},
        {Get(SettingsKeys::MapQuestZoom), "10", false},
        {Get(SettingsKeys::GoogleZoom), " 15 ", true},
        {Get(SettingsKeys::XCVRSplit), "2", false},
        {Get(SettingsKeys::XCVRSplit), "0", true},
        {Get(SettingsKeys::DXColor), "16777215", true},
        {Get(SettingsKeys::DXColor), "16777216", false},  // above 0x00FFFFFF
        {Get(SettingsKeys::DXColor), "-1", false},
        {Get(SettingsKeys::SpotLifetime), "-5", false},
        {Get(SettingsKeys::SpotLifetime), "abc", false},
        {Get(SettingsKeys::SpotLifetime), "1.5", true},
        {Get(SettingsKeys::SpotLifetime), "1.5.5", false},
        {Get(SettingsKeys::SpotLifetime), ".5", true},
        {Get(SettingsKeys::DXSpotDiameter), "1e3", false},
        {Get(SettingsKeys::DXSpotDiameter), "", true},  // the box may be emptied
        {Get(SettingsKeys::RotorOffset), "-12", true},
        {Get(SettingsKeys::RotorOffset), "12.5", false},
        // A minus only in front: the box reads "1-2" as no number.
        {Get(SettingsKeys::RotorOffset), "1-2", false},
        {Get(SettingsKeys::RotorOffset), "-", false},
        {Get(SettingsKeys::RotorOffset), "--5", false},
        {Get(SettingsKeys::RotorOffset), "", true},
        {Get(SettingsKeys::ShowToolTips), "TRUE", true},
        {Get(SettingsKeys::ShowToolTips), "-1", true},
        {Get(SettingsKeys::ShowToolTips), "yes", false},
        {Get(SettingsKeys::BrowserPathname), "any text \\ at all", true},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Fits(r.key, r.value), r.fits) << r.key.Path().toStdString() << " = \"" << r.value << "\"";
}

// Stored with a point; a file written under a comma locale reads in any.
TEST(SettingsLayout, LifetimeReadsAPointOrAComma) {
    // The third argument to Fits is the locale's decimal sign. The expected answers are the same
    // for both signs, so neither spelling may depend on the locale in force.
    const auto& k = Get(SettingsKeys::SpotLifetime);
    for (QChar locale : {QLatin1Char('.'), QLatin1Char(',')}) {
        EXPECT_TRUE(Fits(k, "1,5", locale));
        EXPECT_TRUE(Fits(k, "1.5", locale));
        // One separator is the limit, whichever sign it is. "1,5," repeats the comma and "1.5,5"
        // mixes the two; a reader that simply turned commas into points would have to refuse both
        // as numbers with two points.
        EXPECT_FALSE(Fits(k, "1,5,", locale));
        EXPECT_FALSE(Fits(k, "1.5,5", locale));
    }
}

// These two readers never refuse a text; they fall back to a value. That differs from Fits, which
// turns down "yes" for a flag key, and from ReadBool, which applies the key's policy to a word it
// can't convert.
TEST(SettingsLayout, FlagsAndLeadingNumbersReadAsTheOtherProgramsWriteThem) {
    struct Flag {
        const char* text;
        bool value;
    } flags[] = {{"True", true}, {"true", true}, {"-1", true}, {"1", true}, {"False", false}, {"0", false}, {"junk", false}};
    // Case doesn't matter for the words, and both 1 and -1 count as true. Text that is neither a
    // flag word nor a number reads as false.
    for (const Flag& f : flags) EXPECT_EQ(SettingsLayout::FlagValue(f.text), f.value) << f.text;

    struct Lead {
        const char* text;
        int value;
    } leads[] = {{"230", 230}, {"12abc", 12}, {"abc", 0}, {"", 0}, {" 7", 7}, {"-3", -3}, {"99999999999999", 999999999}};
    // Reading stops at the first character that can't continue the number, so "12abc" gives 12,
    // and text with no number in front gives 0. Fourteen nines come back as 999999999, a cap that
    // still fits a 32-bit int, so long input can't overflow.
    for (const Lead& l : leads) EXPECT_EQ(SettingsLayout::LeadingNumber(l.text), l.value) << l.text;
}

// The layout as written down for the program, key by key: a misspelt key, a
// wrong default or a key that should not be there fails here, not only
// against the table itself.
TEST(SettingsLayout, KeysDefaultsAndHandlesAreTheDocumentedOnes) {
    // Expected texts stand beside the handle meant to reach them. The handle is kept as a
    // reference so that its address can be compared with the row found by name.
    struct Row {
        const SettingsLayout::Key& viaHandle;
        const char* app;
        const char* section;
        const char* key;
        const char* defaultValue;
    };
    // A vector, because the numbered series further down are expanded and appended to the same
    // list before anything is compared.
    std::vector<Row> rows = {
        {Get(SettingsKeys::DiagMode), "Tarvel", "Configuration", "DiagMode", "0"},
        {Get(SettingsKeys::SpotLifetime), "Tarvel", "Configuration", "SpotLifetime", "1"},
        {Get(SettingsKeys::XCVRSplit), "Tarvel", "Configuration", "XCVRSplit", "1"},
        {Get(SettingsKeys::RTTYMode), "Tarvel", "Configuration", "RTTYMode", "0"},
        {Get(SettingsKeys::CWMode), "Tarvel", "Configuration", "CWMode", "0"},
        {Get(SettingsKeys::SSBviaFD), "Tarvel", "Configuration", "SSBviaFD", "0"},
        {Get(SettingsKeys::FMviaFD), "Tarvel", "Configuration", "FMviaFD", "0"},
        {Get(SettingsKeys::SMviaFD), "Tarvel", "Configuration", "SMviaFD", "0"},
        {Get(SettingsKeys::DistanceUnit), "Tarvel", "Configuration", "DistanceUnit", "0"},
        {Get(SettingsKeys::DXSpotDiameter), "Tarvel", "Configuration", "DXSpotDiameter", "100"},
        {Get(SettingsKeys::LoggedQSODiameter), "Tarvel", "Configuration", "LoggedQSODiameter", "50"},
        {Get(SettingsKeys::LoggedEntityDiameter), "Tarvel", "Configuration", "LoggedEntityDiameter", "75"},
        {Get(SettingsKeys::QSOLineWidth), "Tarvel", "Configuration", "QSOLineWidth", "2"},
        {Get(SettingsKeys::OriginSpotDiameter), "Tarvel", "Configuration", "OriginSpotDiameter", "40"},
        {Get(SettingsKeys::BrowserPathname), "Tarvel", "Configuration", "BrowserPathname", ""},
        {Get(SettingsKeys::OpenPrevLog), "Tarvel", "Configuration", "OpenPrevLog", "0"},
        {Get(SettingsKeys::QTHLocation), "Tarvel", "Configuration", "QTHLocation", "0"},
        {Get(SettingsKeys::Antarctica), "Tarvel", "Configuration", "Antarctica", "0"},
        {Get(SettingsKeys::SpotCountryPopup), "Tarvel", "Configuration", "SpotCountryPopup", "0"},
        {Get(SettingsKeys::BoldProgressData), "Tarvel", "Configuration", "BoldProgressData", "0"},
        {Get(SettingsKeys::LogFilter), "Tarvel", "Configuration", "LogFilter", "0"},
        {Get(SettingsKeys::DisplayLabelDetails), "Tarvel", "Configuration", "DisplayLabelDetails", "1"},
        {Get(SettingsKeys::DisplayLabels), "Tarvel", "Configuration", "DisplayLabels", "0"},
        {Get(SettingsKeys::UpdateGrid), "Tarvel", "Configuration", "UpdateGrid", "0"},
        {Get(SettingsKeys::MapQuestZoom), "Tarvel", "Configuration", "MapQuestZoom", "1"},
        {Get(SettingsKeys::GoogleZoom), "Tarvel", "Configuration", "GoogleZoom", "10"},
        {Get(SettingsKeys::ProgressFilter, 1), "Tarvel", "Configuration", "ProgressFilter1", "1"},
        {Get(SettingsKeys::ProgressFilter, 2), "Tarvel", "Configuration", "ProgressFilter2", "1"},
        {Get(SettingsKeys::ProgressFilter, 3), "Tarvel", "Configuration", "ProgressFilter3", "1"},
        {Get(SettingsKeys::ProgressFilter, 4), "Tarvel", "Configuration", "ProgressFilter4", "1"},
        {Get(SettingsKeys::MagneticPoleLatitude), "Tarvel", "Configuration", "MagneticPoleLatitude", "82 18' N"},
        {Get(SettingsKeys::MagneticPoleLongitude), "Tarvel", "Configuration", "MagneticPoleLongitude", "113 24' W"},
        {Get(SettingsKeys::PrevLog), "Tarvel", "Configuration", "PrevLog", ""},
        {Get(SettingsKeys::EarthMapVisibility), "Tarvel", "Configuration", "EarthMapVisibility", "-1"},
        {Get(SettingsKeys::WorldMapNative), "Tarvel", "Configuration", "WorldMapNative", "true"},
        {Get(SettingsKeys::WorldMapDXAtlas), "Tarvel", "Configuration", "WorldMapDXAtlas", "false"},
        {Get(SettingsKeys::DXColor), "Tarvel", "Colors", "DXColor", "255"},
        {Get(SettingsKeys::CallsignBackground, 0), "Tarvel", "Colors", "CallsignBackground0", "16777215"},
        {Get(SettingsKeys::CallsignBackground, 1), "Tarvel", "Colors", "CallsignBackground1", "65535"},
        {Get(SettingsKeys::PathStep), "Tarvel", "General", "PathStep", "5"},
        {Get(SettingsKeys::TerminatorStep), "Tarvel", "General", "TerminatorStep", "5"},
        {Get(SettingsKeys::Kindex), "Tarvel", "General", "Kindex", ""},
        {Get(SettingsKeys::CurrentDXCCID), "Tarvel", "General", "CurrentDXCCID", ""},
        {Get(SettingsKeys::ShowToolTips), "Tarvel", "General", "ShowToolTips", "True"},
        {Get(SettingsKeys::DualMonitor), "Tarvel", "Windows", "DualMonitor", "False"},
        {Get(SettingsKeys::LatDeg), "Tarvel", "QTH", "LatDeg", "1000"},
        {Get(SettingsKeys::LatMin), "Tarvel", "QTH", "LatMin", "0"},
        {Get(SettingsKeys::LatSign), "Tarvel", "QTH", "LatSign", "1"},
        {Get(SettingsKeys::LonDeg), "Tarvel", "QTH", "LonDeg", "1000"},
        {Get(SettingsKeys::LonMin), "Tarvel", "QTH", "LonMin", "0"},
        {Get(SettingsKeys::LonSign), "Tarvel", "QTH", "LonSign", "1"},
        {Get(SettingsKeys::LatSec), "Tarvel", "QTH", "LatSec", "0"},  // a grid corner's half minute
        {Get(SettingsKeys::LonSec), "Tarvel", "QTH", "LonSec", "0"},
        {Get(SettingsKeys::RotorEnable), "Tarvel", "Rotor", "RotorEnable", "0"},
        {Get(SettingsKeys::RotorPort), "Tarvel", "Rotor", "RotorPort", "0"},
        {Get(SettingsKeys::RotorPortSpeed), "Tarvel", "Rotor", "RotorPortSpeed", "1"},
        {Get(SettingsKeys::RotorPortParity), "Tarvel", "Rotor", "RotorPortParity", "0"},
        {Get(SettingsKeys::RotorPortWordlen), "Tarvel", "Rotor", "RotorPortWordlen", "4"},
        {Get(SettingsKeys::RotorPortStopbits), "Tarvel", "Rotor", "RotorPortStopbits", "0"},
        {Get(SettingsKeys::RotorModel), "Tarvel", "Rotor", "RotorModel", "0"},
        {Get(SettingsKeys::RotorOffset), "Tarvel", "Rotor", "RotorOffset", "0"},
        // Port numbers name serial devices here.
        {Get(SettingsKeys::RotorPortDevice, 1), "Tarvel", "Rotor", "RotorPortDevice1", "/dev/ttyUSB0"},
        {Get(SettingsKeys::RotorPortDevice, 2), "Tarvel", "Rotor", "RotorPortDevice2", "/dev/ttyUSB1"},
        {Get(SettingsKeys::RotorPortDevice, 3), "Tarvel", "Rotor", "RotorPortDevice3", "/dev/ttyUSB2"},
        {Get(SettingsKeys::RotorPortDevice, 4), "Tarvel", "Rotor", "RotorPortDevice4", "/dev/ttyUSB3"},
        {Get(SettingsKeys::RotorPortDevice, 5), "Tarvel", "Rotor", "RotorPortDevice5", "/dev/ttyUSB4"},
        {Get(SettingsKeys::RotorPortDevice, 6), "Tarvel", "Rotor", "RotorPortDevice6", "/dev/ttyUSB5"},
        {Get(SettingsKeys::RotorPortDevice, 7), "Tarvel", "Rotor", "RotorPortDevice7", "/dev/ttyUSB6"},
        {Get(SettingsKeys::RotorPortDevice, 8), "Tarvel", "Rotor", "RotorPortDevice8", "/dev/ttyUSB7"},
        {Get(SettingsKeys::RotorPortDevice, 9), "Tarvel", "Rotor", "RotorPortDevice9", "/dev/ttyACM0"},
        {Get(SettingsKeys::RotorPortDevice, 10), "Tarvel", "Rotor", "RotorPortDevice10", "/dev/ttyACM1"},
        {Get(SettingsKeys::RotorPortDevice, 11), "Tarvel", "Rotor", "RotorPortDevice11", "/dev/ttyACM2"},
        {Get(SettingsKeys::RotorPortDevice, 12), "Tarvel", "Rotor", "RotorPortDevice12", "/dev/ttyACM3"},
        {Get(SettingsKeys::RotorPortDevice, 13), "Tarvel", "Rotor", "RotorPortDevice13", "/dev/ttyS0"},
        {Get(SettingsKeys::RotorPortDevice, 14), "Tarvel", "Rotor", "RotorPortDevice14", "/dev/ttyS1"},
        {Get(SettingsKeys::RotorPortDevice, 15), "Tarvel", "Rotor", "RotorPortDevice15", "/dev/ttyS2"},
        {Get(SettingsKeys::RotorPortDevice, 16), "Tarvel", "Rotor", "RotorPortDevice16", "/dev/ttyS3"},
        {Get(SettingsKeys::RotorSpeed), "Tarvel", "Rotor", "RotorSpeed", "2"},
        {Get(SettingsKeys::HygainEndpoint), "Tarvel", "Rotor", "HygainEndpoint", "0"},
        {Get(SettingsKeys::HygainOvershoot), "Tarvel", "Rotor", "HygainOvershoot", "0"},
        {Get(SettingsKeys::HygainUnstick), "Tarvel", "Rotor", "HygainUnstick", "0"},
        {Get(SettingsKeys::CurrentMap), "Tarvel", "Map", "CurrentMap", "0"},
        {Get(SettingsKeys::Aurora), "Tarvel", "Plot", "Aurora", "0"},
        {Get(SettingsKeys::QSOs), "Tarvel", "Plot", "QSOs", "1"},
        {Get(SettingsKeys::DXCCDatabasePathname), "Tarvel", "DXCCDatabase", "DXCCDatabasePathname", ""},
        {Get(SettingsKeys::LotWDatabasePathname), "Tarvel", "LotWDatabase", "LotWDatabasePathname", ""},
        {Get(SettingsKeys::AwardGoal, 0), "Corvath", "Award", "Award160M", "1"},
        {Get(SettingsKeys::AwardGoal, 1), "Corvath", "Award", "Award80M", "1"},
        {Get(SettingsKeys::AwardGoal, 2), "Corvath", "Award", "Award40M", "1"},
        {Get(SettingsKeys::AwardGoal, 3), "Corvath", "Award", "Award30M", "1"},
        {Get(SettingsKeys::AwardGoal, 4), "Corvath", "Award", "Award20M", "1"},
        {Get(SettingsKeys::AwardGoal, 5), "Corvath", "Award", "Award17M", "1"},
        {Get(SettingsKeys::AwardGoal, 6), "Corvath", "Award", "Award15M", "1"},
        {Get(SettingsKeys::AwardGoal, 7), "Corvath", "Award", "Award12M", "1"},
        {Get(SettingsKeys::AwardGoal, 8), "Corvath", "Award", "Award10M", "1"},
        {Get(SettingsKeys::AwardGoal, 9), "Corvath", "Award", "Award6M", "1"},
        {Get(SettingsKeys::AwardGoal, 10), "Corvath", "Award", "Award2M", "1"},
        {Get(SettingsKeys::AwardGoal, 11), "Corvath", "Award", "AwardPhone", "1"},
        {Get(SettingsKeys::AwardGoal, 12), "Corvath", "Award", "AwardCW", "1"},
        {Get(SettingsKeys::AwardGoal, 13), "Corvath", "Award", "AwardRTTY", "1"},
        {Get(SettingsKeys::AwardGoal, 14), "Corvath", "Award", "AwardPSK31", "1"},
    };
    // Numbered keys: the number in decimal without leading zeros.
    struct Series {
        // The handle side of a series. Each number from first to last, both included, is looked up
        // through this run, so a range longer here than in the table makes Get throw.
        SettingsKeys::Run run;
        const char* app;
        const char* section;
        const char* stem;
        int first, last;
        const char* defaultValue;
    };
    // The limits are written out by hand instead of being taken from Range, so a run that has
    // grown or shrunk in the table is noticed. A shorter run throws in Get, and a longer one
    // leaves rows that the last loop finds undocumented.
    const Series series[] = {
        {SettingsKeys::BandFilter, "Tarvel", "Filters", "BandFilter", 0, 11, "1"},
        {SettingsKeys::ModeFilter, "Tarvel", "Filters", "ModeFilter", 0, 32, "1"},
        {SettingsKeys::OriginFilter, "Tarvel", "Filters", "OriginFilter", 0, 8, "1"},
        {SettingsKeys::SpecialCall, "Tarvel", "Overides", "SpecialCall", 0, 15, ""},
        {SettingsKeys::EntityOveride, "Tarvel", "Overides", "EntityOveride", 0, 15, "0"},
        {SettingsKeys::RotorBand, "Tarvel", "Rotor", "RotorBand", 0, 16, "1"},
        {SettingsKeys::BrindleSpecialCall, "Brindle", "Overides", "SpecialCall", 0, 15, ""},
        {SettingsKeys::BrindleEntityOveride, "Brindle", "Overides", "EntityOveride", 0, 15, "0"},
    };
    std::vector<std::string> names;  // keeps the series' key texts alive
    // The rows keep c_str() pointers into these strings, and short strings hold their characters
    // inside the object, so a reallocation would leave the pointers dangling. The series produce
    // 135 names (12 + 33 + 9 + 16 + 16 + 17 + 16 + 16), which fits in 200. Raise the reserve
    // before the series grow past it.
    names.reserve(200);
    for (const Series& s : series)
        for (int n = s.first; n <= s.last; ++n) {
            names.push_back(s.stem + std::to_string(n));
            // The name has to be in the vector before its pointer is taken; a pointer into the
            // temporary sum of stem and number would be gone at the end of the statement.
            rows.push_back({Get(s.run, n), s.app, s.section, names.back().c_str(), s.defaultValue});
        }

    QSet<QString> documented;
    for (const Row& r : rows) {
        const QString key = QString::fromUtf8(r.key);
        // Builds the same form as app + '/' + Path(), for example Tarvel/Rotor\RotorPort, because
        // the last loop looks the table's rows up in this set. Case is kept here, unlike in the
        // duplicate check.
        documented.insert(QStringLiteral("%1/%2\\%3").arg(r.app, r.section, key));
        const SettingsLayout::Key* k = nullptr;
        // Finds the row by its texts and not by its handle. That keeps two mistakes apart: no
        // match means a wrong key text, while a match at another address means the handle is tied
        // to the wrong row.
        for (const auto& candidate : SettingsLayout::All())
            if (candidate.app == QLatin1String(r.app) && candidate.section == QLatin1String(r.section) &&
                candidate.key == key)  // spelt exactly, case and all
                k = &candidate;
        if (!k) {
            ADD_FAILURE() << r.app << " " << r.section << "\\" << r.key << " is missing or misspelt";
            // ADD_FAILURE does not leave the test, so the row is skipped here; the checks below
            // would use a null pointer.
            continue;
        }
        EXPECT_EQ(k->defaultValue, QString::fromUtf8(r.defaultValue)) << r.section << "\\" << r.key;
        EXPECT_EQ(&r.viaHandle, k) << "the handle of " << r.section << "\\" << r.key << " is "
                                   << r.viaHandle.Path().toStdString() << "'s";
    }
    // The loop above proves that the listed keys are in the table; this one proves the reverse. A
    // new row in the table therefore needs an entry in the list above as well.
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
    // A log that can't be opened, for instance because nothing has been reported yet, counts as
    // empty. The length taken before a read is then 0 and whatever follows is seen as new.
    const auto log = [] {
        QFile f(Common::ErrorLogPathname());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    using SettingsLayout::Key;
    // A window placement key whose default is supplied by its reader. Two rows use it with
    // ReadLong: 70000 is beyond 16 bits but reads normally, and 99999999999 is beyond 32 bits and
    // falls back to this 300.
    const Key place = SettingsLayout::WindowPlacementKey("Probe", "Left").With(QStringLiteral("300"));
    struct Row {
        const char* what;
        // Held by value because some rows use With, which yields a changed key that isn't an entry
        // of the table, such as LatDeg with the Default policy.
        Key key;
        const char* stored;  // nullptr: absent
        std::function<int(const Key&)> read;
        int expected;        // when nothing is raised
        int raised;          // the conversion's error passed on, 0 none
        int reported;        // the conversion's error in the log, 0 none
    };
    // The three readers are brought to one signature returning int, so a flag is compared as 1 or
    // 0. They pass the same name, Probe.Read, which is what the log checks search for.
    const auto asInt = [](const Key& k) { return int(SettingsLayout::ReadInt(k, "Probe.Read")); };
    const auto asLong = [](const Key& k) { return int(SettingsLayout::ReadLong(k, "Probe.Read")); };
    const auto asBool = [](const Key& k) { return int(SettingsLayout::ReadBool(k, "Probe.Read")); };
    // The same damage ends differently by policy. "abc" in LatDeg raises 13, but gives 1000 once
    // the key is changed to Default. "on" in Aurora gives its default without a word in the log,
    // and "maybe" in DualMonitor gives false and a report of 13. A number out of range is error 6
    // instead of 13.
    const Row rows[] = {
        {"absent: the default", Get(SettingsKeys::LatDeg), nullptr, asInt, 1000, 0, 0},
        {"rounded half to even", Get(SettingsKeys::LatDeg), " 12.5 ", asInt, 12, 0, 0},
        {"raise: type mismatch", Get(SettingsKeys::LatDeg), "abc", asInt, 0, 13, 0},
        {"raise: beyond 16 bits", Get(SettingsKeys::LatDeg), "40000", asInt, 0, 6, 0},
        {"default, quietly", Get(SettingsKeys::Aurora), "on", asInt, 0, 0, 0},
        {"a reader's own policy", Get(SettingsKeys::LatDeg).With(SettingsLayout::Damaged::Default), "abc", asInt, 1000, 0, 0},
        {"flag words and numbers", Get(SettingsKeys::DualMonitor), "TRUE", asBool, 1, 0, 0},
        {"a number is a flag", Get(SettingsKeys::DualMonitor), "-1", asBool, 1, 0, 0},
        {"report, then the default", Get(SettingsKeys::DualMonitor), "maybe", asBool, 0, 0, 13},
        {"raise a flag", Get(SettingsKeys::ShowToolTips), "maybe", asBool, 0, 13, 0},
        {"32 bits", place, "70000", asLong, 70000, 0, 0},
        {"a family's default is its reader's", place, "99999999999", asLong, 300, 0, 6},
    };
    for (const Row& r : rows) {
        const Key& k = r.key;
        // A row without a stored text saves nothing, so the read meets a key that is truly absent,
        // not one holding an empty text.
        if (r.stored) {
            ASSERT_TRUE(Platform::SettingsStore::Save(k.app, k.section, k.key, QString::fromUtf8(r.stored)));
        }
        // Taken after the save and just before the read, so that the text beyond this length was
        // added by the read alone.
        const qsizetype before = log().size();
        int raised = 0, got = 0;
        try {
            got = r.read(k);
        } catch (const Platform::Vb::Error& e) {
            raised = e.number;
        }
        EXPECT_EQ(raised, r.raised) << r.what;
        // After an error got is still its initial 0, which says nothing about the reader, so the
        // value is compared only when the read returned.
        if (!raised) {
            EXPECT_EQ(got, r.expected) << r.what;
        }
        const QString added = log().mid(before);
        const QString report = QStringLiteral("program error %1 in module Probe.Read:").arg(r.reported);
        // Checked in both directions: a row that expects no report also fails if one appears.
        // Other modules' entries in the log don't count.
        EXPECT_EQ(added.contains("in module Probe.Read"), r.reported != 0) << r.what << ": " << added.toStdString();
        if (r.reported) {
            EXPECT_TRUE(added.contains(report)) << r.what << ": " << added.toStdString();
        }
        // Several rows use the same key, LatDeg above all, so the next one has to start with
        // nothing stored. Removing the file alone isn't enough while the cache may still hold its
        // contents.
        QFile::remove(Platform::SettingsStore::FilePath("Tarvel"));
        Platform::SettingsStore::DropCache();
    }
}

// Settings are written with a point: a comma locale reads them the same.
TEST(SettingsLayout, TypedReadsAreTheSameInACommaLocale) {
    TempHome home;
    Platform::SettingsStore::DropCache();
    const auto& k = Get(SettingsKeys::LatDeg);
    // In German a point groups thousands, so a reader that followed the locale could take "12.5"
    // for 125. The American locale is the counterpart that must give the same numbers.
    for (const QLocale& locale : {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        Platform::Locale::SetForTests(Platform::Locale::FromQLocale(locale));
        // The halves round to the even neighbour, 12.5 down to 12 and 13.5 up to 14, so plain
        // rounding up or cutting off would each fail on one of them.
        for (const auto& [stored, expected] : std::initializer_list<std::pair<const char*, int>>{{"12.5", 12}, {"13.5", 14}, {"41", 41}}) {
            ASSERT_TRUE(Platform::SettingsStore::Save(k.app, k.section, k.key, QString::fromLatin1(stored)));
            EXPECT_EQ(SettingsLayout::ReadInt(k), expected) << stored << " under " << locale.name().toStdString();
        }
    }
    // The locale set for the tests is shared by the whole process; without this the last one from
    // the loop would stay in force for tests that run later.
    Platform::Locale::SetForTests(std::nullopt);
    Platform::SettingsStore::DropCache();
}

// Follows one pair of keys from absent to written, then tries two writes that are turned down in
// different ways: mixed sections throw, and another program's key returns false.
TEST(SettingsLayout, StoredAndWrittenTogether) {
    TempHome home;
    Platform::SettingsStore::DropCache();
    const auto& latDeg = Get(SettingsKeys::LatDeg);
    const auto& lonDeg = Get(SettingsKeys::LonDeg);
    EXPECT_FALSE(SettingsLayout::Stored(latDeg));
    // 1000 is also the default of LatDeg. Stored must still turn true, since it asks whether the
    // key is present and not whether its value differs from the default.
    ASSERT_TRUE(SettingsLayout::WriteAll({{latDeg, "1000"}, {lonDeg, "12"}}));
    EXPECT_TRUE(SettingsLayout::Stored(latDeg)) << "a stored default is stored";
    EXPECT_TRUE(SettingsLayout::Holds(lonDeg, "12"));
    // Holds compares the exact text. A trailing blank makes a difference here, even though Fits
    // accepts blanks around a number.
    EXPECT_FALSE(SettingsLayout::Holds(lonDeg, "12 "));
    // LatDeg belongs to the QTH section and Kindex to General. LatDeg comes first in the list, so
    // the check after this one shows that the sections are compared before anything is written.
    EXPECT_THROW(SettingsLayout::WriteAll({{latDeg, "1"}, {Get(SettingsKeys::Kindex), "3"}}), Common::Error)
        << "one write is one section";
    EXPECT_TRUE(SettingsLayout::Holds(latDeg, "1000")) << "nothing of a refused write is kept";
    // Award6M belongs to Corvath, while the keys written so far are Tarvel's.
    EXPECT_FALSE(SettingsLayout::WriteAll({{Get(SettingsKeys::AwardGoal, 9), "0"}})) << "a sibling's area";
    Platform::SettingsStore::DropCache();
}

// A value its control would refuse is never written; the stored one stays.
TEST(SettingsLayout, AValueThatDoesNotFitIsNotWritten) {
    TempHome home;
    Platform::SettingsStore::DropCache();
    const auto& offset = Get(SettingsKeys::RotorOffset);
    const auto& size = Get(SettingsKeys::DXSpotDiameter);
    // Gives the key a known value first, so that the next write can be seen to leave it alone.
    ASSERT_TRUE(SettingsLayout::Write(offset, "-7"));
    // The result is true although nothing was written: a text that doesn't fit is skipped, not
    // counted as a failed write. A caller that needs to know whether the value was taken has to
    // ask Holds or Fits.
    EXPECT_TRUE(SettingsLayout::Write(offset, "12JA1XYZ"));
    EXPECT_TRUE(SettingsLayout::Holds(offset, "-7"));
    ASSERT_TRUE(SettingsLayout::WriteAll({{offset, "5"}, {Get(SettingsKeys::RotorSpeed), "1"}}));
    // RotorOffset takes whole numbers, so "1.5" is dropped from the write while RotorSpeed in the
    // same call goes from 1 to 2. Mixed sections refuse the whole write; a misfit costs just its
    // own entry.
    EXPECT_TRUE(SettingsLayout::WriteAll({{offset, "1.5"}, {Get(SettingsKeys::RotorSpeed), "2"}}));
    EXPECT_TRUE(SettingsLayout::Holds(offset, "5")) << "left out of the write";
    EXPECT_TRUE(SettingsLayout::Holds(Get(SettingsKeys::RotorSpeed), "2")) << "the others are written";
    // This key has never been stored, and the refused exponent form must leave it absent. Neither
    // the text nor the default may be written in its place.
    EXPECT_TRUE(SettingsLayout::Write(size, "1e9"));
    EXPECT_FALSE(SettingsLayout::Stored(size));
    Platform::SettingsStore::DropCache();
}
