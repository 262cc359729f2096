// The band of a transceiver frequency, the per-band rotation enables and the
// main window's rotator indicator.
#include "RotorFixture.h"

#include "mainwindow/ControlColors.h"
#include "messaging/DDEServerModule.h"
#include "rotator/RotorBands.h"
#include "platform/Locale.h"

namespace {

// Peers write "." as the decimal point whatever the locale; under a comma
// locale the decimal comma reads as well.
TEST(RotorBandIndex, FrequencyToBand) {
    struct Case {
        const char* kHz;
        int band;
    } const cases[] = {
        {"14025.5", 5}, {"7300", 3},     {"7301", 0},     {"1799.9", 12},   {"0", 0},
        {"", 0},        {"abc", 0},      {"-5", 12},      {"450000", 15},   {"450000.5", 16},
        {"148001", 0},  {"1800", 1},     {"2000", 1},     {"3500", 2},      {"5357", 13},
        {"10100", 4},   {"10150", 4},    {"18068", 6},    {"18168", 6},     {"21000", 7},
        {"24890", 8},   {"28000", 9},    {"29700", 9},    {"50313", 10},    {"70200", 14},
        {"144174", 11}, {"420000", 15},  {"1296000", 16}, {" 14074 ", 5},   {"14350.1", 0},
        {"1e999", 0},   {"14025.5.5", 0},
        {"&H36C9", 0},  {"1.4025E4", 0},  // a frequency is written in plain decimals
    };
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        Platform::Locale::SetForTests(Platform::Locale::FromQLocale(locale));
        for (const Case& c : cases)
            EXPECT_EQ(TarvelModule::RotorBandIndex(QString::fromLatin1(c.kHz)), c.band)
                << c.kHz << " under " << locale.name().toStdString();
        EXPECT_EQ(TarvelModule::RotorBandIndex(QStringLiteral("14025") + locale.decimalPoint() + QStringLiteral("5")), 5)
            << "the locale's own decimal symbol under " << locale.name().toStdString();
    }
    Platform::Locale::SetForTests(std::nullopt);
}

class RotorBandsTest : public RotorFixture {
protected:
    void SetUp() override {
        RotorFixture::SetUp();
        DDEClientModule::ResetForTests();
    }
    void frequency(const char* kHz) { DDEClient::Load()->Freq->setText(QString::fromLatin1(kHz)); }
    QString indicator() const {
        const TarvelMainControls& c = controls();
        return (c.AntPathlabel->isHidden() ? QStringLiteral("hidden ") : QString()) + c.AntPathlabel->text() +
               QLatin1Char('/') + c.RotorHeading->text() + QLatin1Char('/') + c.AntPath->text();
    }
};

TEST_F(RotorBandsTest, TheIndicatorShowsTheLastRotation) {
    startEnabled(3);
    pty.Take();
    frequency("14025");
    EXPECT_EQ(indicator(), QStringLiteral("//0"));  // enabled, nothing sent yet

    TarvelModule::SetAntPath(45, 1, true);  // SP click on an enabled band
    EXPECT_EQ(indicator(), QStringLiteral("SP/45/1"));
    EXPECT_EQ(ControlColors::TextColor(controls().RotorHeading), ControlColors::kLookedUp);
    EXPECT_EQ(controls().AntPathlabel->palette().color(QPalette::WindowText), ControlColors::kLookedUp);
    TarvelModule::SetAntPath(225, 2, false);
    EXPECT_EQ(indicator(), QStringLiteral("LP/225/2"));

    config()->RotateBand[5]->setChecked(false);
    TarvelModule::SetAntPath(45, 1, true);  // a click still shows what it sent
    EXPECT_EQ(indicator(), QStringLiteral("SP/45/0"));
    TarvelModule::SetAntPath(300, 2, false);  // an automatic one leaves the text
    EXPECT_EQ(indicator(), QStringLiteral("SP/45/0"));
    TarvelModule::SetAntPath(-1, 0, false);
    EXPECT_EQ(indicator(), QStringLiteral("//0"));

    config()->RotorEnableCheckbox->setChecked(false);
    TarvelModule::SetAntPath(45, 1, true);
    EXPECT_EQ(indicator(), QStringLiteral("hidden //0"));
    EXPECT_TRUE(controls().RotorHeading->isHidden());
}

TEST_F(RotorBandsTest, AutomaticRotationsFollowTheTransceiversBand) {
    startEnabled(3);
    pty.Take();
    controls().ShortPath->setText(QStringLiteral("45"));
    controls().Longpath->setText(QStringLiteral("225"));
    config()->RotateBand[7]->setChecked(false);  // 15m off

    struct Case {
        const char* kHz;
        bool shortPath;
        QByteArray sent;
        const char* indicator;
    } const cases[] = {
        {"14025", true, "S\rM045\r", "SP/45/1"},
        {"14025", false, "S\rM225\r", "LP/225/2"},
        {"21025", true, "", "LP/225/0"},      // 15m is not enabled: no turn, text kept
        {"", true, "S\rM045\r", "SP/45/1"},    // no frequency: band "Other"
        {"5357", false, "S\rM225\r", "LP/225/2"},
        {"21450", false, "", "LP/225/0"},
    };
    for (const Case& c : cases) {
        frequency(c.kHz);
        DDEServerModule::DoRotate(c.shortPath);
        EXPECT_EQ(pty.Take(), c.sent) << c.kHz;
        EXPECT_EQ(indicator(), QLatin1String(c.indicator)) << c.kHz;
    }

    // A band box click re-evaluates the indicator for the current frequency.
    DDEClientModule::GetState().ServerConnected[0] = true;
    frequency("14025");
    DDEServerModule::DoRotate(true);
    pty.Take();
    config()->RotateBand[5]->setChecked(false);
    EXPECT_EQ(controls().AntPath->text(), QStringLiteral("0"));
    EXPECT_EQ(ControlColors::TextColor(controls().RotorHeading), ControlColors::kEdited);  // red: not on this band
    EXPECT_EQ(controls().AntPathlabel->palette().color(QPalette::WindowText), ControlColors::kEdited);
    EXPECT_EQ(stored(QStringLiteral("RotorBand5")), QStringLiteral("0"));
    config()->RotateBand[5]->setChecked(true);
    EXPECT_EQ(controls().AntPath->text(), QStringLiteral("1"));
}

}  // namespace
