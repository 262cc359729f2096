// The World Map tab's solar position: the steps of the date and time, and
// when the sun is recomputed (only for "At UTC date/time:", and only once
// the main window has started).
#include "ConfigTestSupport.h"

#include "core/GeodesyState.h"
#include "platform/Vb.h"

#include <QToolButton>

namespace {

class SolarPositionTabTest : public ConfigTest {
protected:
    void SetUp() override {
        ConfigTest::SetUp();
        TarvelModule::ResetGeodesyForTests();
        TarvelModule::GetGeodesyHooks().refreshEarthMap = [this] { ++refreshes; };
        TarvelModule::GetGeodesyHooks().updateCaption = [] {};
        TarvelConfig::GetHooks().startupComplete = [this] { return started; };
    }
    void TearDown() override {
        TarvelModule::GetGeodesyHooks() = TarvelModule::GeodesyHooks{};
        ConfigTest::TearDown();
    }
    static double solarTime() { return TarvelModule::Geodesy().SolarTime; }
    int refreshes = 0;
    bool started = true;
};

TEST_F(SolarPositionTabTest, StepButtonsTable) {
    struct Row {
        const char* from;
        int button;
        const char* to;
    } const rows[] = {
        {"2006-01-31 00:00", 9, "2006-02-28 00:00"},  // a month keeps the day, cut to the month's end
        {"2006-03-31 00:00", 1, "2006-03-24 00:00"},
        {"2006-03-31 00:00", 0, "2006-02-28 00:00"},
        {"2024-02-29 12:00", 9, "2024-03-29 12:00"},
        {"2006-12-31 23:59", 5, "2007-01-01 00:00"},
        {"2007-01-01 00:00", 4, "2006-12-31 23:59"},
        {"2006-06-15 10:00", 3, "2006-06-15 09:00"},
        {"2006-06-15 10:00", 6, "2006-06-15 11:00"},
        {"2006-06-15 10:00", 2, "2006-06-14 10:00"},
        {"2006-06-15 10:00", 7, "2006-06-16 10:00"},
        {"2006-06-15 10:00", 8, "2006-06-22 10:00"},
        // A step past the first or last time the box can show stays there.
        {"9999-12-31 23:30", 6, "9999-12-31 23:59"},
        {"9999-12-15 08:00", 9, "9999-12-31 23:59"},
        {"9999-12-31 23:59", 5, "9999-12-31 23:59"},
        {"0100-01-01 00:00", 4, "0100-01-01 00:00"},
        {"0100-01-05 12:00", 1, "0100-01-01 00:00"},
        {"0099-12-31 23:00", 5, "0099-12-31 23:00"},  // a time before them does not read
    };
    TarvelConfig* c = TarvelConfig::Load();
    for (const Row& r : rows) {
        c->SolarPositionDateTime->setText(QString::fromLatin1(r.from));
        c->SolarDateChange[std::size_t(r.button)]->click();
        EXPECT_EQ(c->SolarPositionDateTime->text(), QString::fromLatin1(r.to)) << r.from << " button " << r.button;
    }
    c->SolarPositionDateTime->setText(QStringLiteral("tomorrow"));
    c->SolarDateChange[5]->click();  // not a date: nothing, and no error
    EXPECT_EQ(c->SolarPositionDateTime->text(), QStringLiteral("tomorrow"));
    EXPECT_FALSE(QFile::exists(Common::ErrorLogPathname()) &&
                 [] {
                     QFile f(Common::ErrorLogPathname());
                     return f.open(QIODevice::ReadOnly) && f.readAll().contains("program error");
                 }());
}

TEST_F(SolarPositionTabTest, TheSunFollowsTheBoxOnlyAtAChosenTime) {
    TarvelConfig* c = TarvelConfig::Load();
    refreshes = 0;  // the load's own choice of "Current"
    c->SolarPositionDateTime->setText(QStringLiteral("2006-06-21 12:00"));
    EXPECT_EQ(refreshes, 0);  // mode "Current": only kept in the box
    c->SolarUpdateModeButton[1]->setChecked(true);
    EXPECT_EQ(refreshes, 1);
    EXPECT_DOUBLE_EQ(solarTime(), Platform::Vb::DateSerial(2006, 6, 21, 12, 0));
    c->SolarDateChange[6]->click();
    EXPECT_EQ(refreshes, 2);
    EXPECT_DOUBLE_EQ(solarTime(), Platform::Vb::DateSerial(2006, 6, 21, 13, 0));
    c->SolarUpdateModeButton[0]->setChecked(true);
    EXPECT_EQ(refreshes, 3);  // back to now
    c->SolarDateChange[6]->click();
    EXPECT_EQ(refreshes, 3);

    // Before the main window has started, choosing a time does nothing.
    started = false;
    c->SolarUpdateModeButton[1]->setChecked(true);
    EXPECT_EQ(refreshes, 3);
}

}  // namespace
