#include "core/Frequency.h"
#include "platform/Locale.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace TarvelModule;

// What a peer is sent: one text for each number, whatever form it came in.
TEST(Frequency, PeersAreSentEachNumberInOnePlainForm) {
    struct Row {
        const char* text;
        const char* sent;
        bool commaLocale = false;  // the decimal symbol is the comma, the point groups
    } const rows[] = {
        {"14025", "14025"},       {"+14025", "14025"},       {"014025", "14025"},      {"14025.", "14025"},
        {"14025.0", "14025"},     {"14025.500", "14025.5"},  {" +014025.50 ", "14025.5"}, {".5", "0.5"},
        {"0.5", "0.5"},           {"000", "0"},              {"-0", "0"},              {"0.", "0"},
        {"14,025.5", "14025.5"},  {"14025,50", "14025.5", true},
        {"1e3", ""},              {"&H36C9", ""},            {"", ""},
    };
    for (const Row& r : rows) {
        Platform::Locale::SetForTests(Platform::Locale::FromQLocale(
            r.commaLocale ? QLocale(QLocale::German, QLocale::Germany) : QLocale(QLocale::English, QLocale::UnitedStates)));
        EXPECT_EQ(FrequencyPeerText(QString::fromLatin1(r.text)), QString::fromLatin1(r.sent)) << r.text;
    }
    Platform::Locale::SetForTests(std::nullopt);
}

// A refusal names its cause: a text too long to be a frequency is refused
// for its length, not said to be out of range, and is not repeated.
TEST(Frequency, ARefusalNamesItsCause) {
    const QString longText = QStringLiteral("14025.") + QString(30, u'0');
    EXPECT_EQ(ReadFrequencyKHz(longText), std::nullopt);
    EXPECT_EQ(NotAFrequency(longText), "has 36 characters, more than the 32 any frequency needs");
    EXPECT_EQ(NotAFrequency("0.5"), "\"0.5\" is not a number of kHz from 1 to 3000000000");
    // What stops a text that is no number at all is named (once only the range).
    EXPECT_EQ(NotAFrequency("1e-300"),
              "\"1e-300\" is not a number of kHz from 1 to 3000000000: an exponent is not read here");
}
