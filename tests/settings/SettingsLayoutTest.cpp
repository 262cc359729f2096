#include "core/SettingsLayout.h"

#include "core/Common.h"

#include <QSet>
#include <gtest/gtest.h>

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

TEST(SettingsLayout, LifetimeTakesTheLocaleSeparatorOnly) {
    const auto& k = Find("Configuration", "SpotLifetime");
    EXPECT_TRUE(Fits(k, "1,5", QLatin1Char(',')));
    EXPECT_FALSE(Fits(k, "1.5", QLatin1Char(',')));
    EXPECT_FALSE(Fits(k, "1,5,", QLatin1Char(',')));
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
