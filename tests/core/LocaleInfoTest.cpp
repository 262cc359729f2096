/*
 * Plants chosen separators through Platform::Locale::SetForTests and checks how LocaleInfo
 * converts numbers, names the country and language, warns and traces. The locale override, the
 * message recorder and LocaleInfo's own state outlive a single test, so the fixture resets them
 * around each one. Separators are taken up by Initialize, so the override has to come before it;
 * the country and language queries follow the override without that call.
 */
#include "core/Common.h"
#include "core/LocaleInfo.h"
#include "platform/Locale.h"
#include "platform/MessageSink.h"

#include "TempHome.h"

#include <gtest/gtest.h>

namespace {

// Starts from US English and replaces just the two separators, so the other facts, such as the ":"
// time separator the trace test expects, do not depend on the machine.
Platform::Locale::Facts symbols(QChar grouping, QChar decimal) {
    Platform::Locale::Facts f = Platform::Locale::FromQLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    f.grouping = grouping;
    f.decimal = decimal;
    return f;
}

class LocaleInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        LocaleInfo::ResetForTests();
        // The recorder captures this fixture, so TearDown must replace it before the fixture is
        // destroyed.
        Platform::MessageSink::SetRecorderForTests([this](const QString& text, const QString& title) {
            boxes << title + ": " + text;
        });
    }
    void TearDown() override {
        Platform::MessageSink::SetRecorderForTests({});
        Platform::Locale::SetForTests(std::nullopt);
        LocaleInfo::ResetForTests();
    }
    QStringList boxes;
};

}  // namespace

TEST_F(LocaleInfoTest, ConvertsLocaleNumbersToTheStandardSymbols) {
    struct Row {
        const char* what;
        QChar grouping, decimal;
        const char* in;
        const char* out;
    };
    // "1.234,5" needs both symbols exchanged at once: turning points into commas and then commas
    // into points would give "1.234.5". With identical symbols the two roles cannot be told apart,
    // so "48,5" stays as it is.
    const Row rows[] = {
        {"English", u',', u'.', "1,234.5", "1,234.5"},
        {"German", u'.', u',', "48,5", "48.5"},
        {"German", u'.', u',', "1.234,5", "1,234.5"},
        {"identical", u',', u',', "48,5", "48,5"},
        {"Swiss", u'\'', u'.', "1'234.5", "1,234.5"},
        {"German, nothing to change", u'.', u',', "-74", "-74"},
        {"German, empty", u'.', u',', "", ""},
    };
    for (const Row& r : rows) {
        Platform::Locale::SetForTests(symbols(r.grouping, r.decimal));
        // Runs again for each row with no reset between, so a repeated call must pick up the new
        // separators.
        LocaleInfo::Initialize();
        EXPECT_EQ(LocaleInfo::ConvertStandardNumericString(r.in), r.out) << r.what << " " << r.in;
        EXPECT_EQ(LocaleInfo::GetLocaleThousandSeparator(), QString(r.grouping));
        EXPECT_EQ(LocaleInfo::GetLocaleDecimalSeparator(), QString(r.decimal));
    }
}

TEST_F(LocaleInfoTest, BeforeInitializeTextsPassUnchanged) {
    Platform::Locale::SetForTests(symbols(u'.', u','));
    EXPECT_EQ(LocaleInfo::GetLocaleDecimalSeparator(), "");
    EXPECT_EQ(LocaleInfo::ConvertStandardNumericString("48,5"), "48,5");
}

TEST_F(LocaleInfoTest, IdenticalSymbolsWarnOnceNamingTheProgram) {
    Platform::Locale::SetForTests(symbols(u',', u','));
    LocaleInfo::Initialize();
    LocaleInfo::Initialize();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("Tarvel: Your PC's regional options are incorrectly configured"));
    EXPECT_TRUE(boxes[0].contains("correct operation of Tarvel;"));

    boxes.clear();
    // Rearms the once-only warning; without this the empty list below would prove nothing about
    // the distinct symbols.
    LocaleInfo::ResetForTests();
    Platform::Locale::SetForTests(symbols(u',', u'.'));
    LocaleInfo::Initialize();
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(LocaleInfoTest, CountryAndLanguageNames) {
    Platform::Locale::SetForTests(Platform::Locale::FromQLocale(QLocale(QLocale::German, QLocale::Austria)));
    EXPECT_EQ(LocaleInfo::GetLocaleCountry(), "Austria");
    EXPECT_EQ(LocaleInfo::GetLocaleLanguage(), "German");
    EXPECT_EQ(LocaleInfo::GetUserLocaleInfo(0, LocaleInfo::kCountryName), "") << "locale 0 is none";
    EXPECT_EQ(LocaleInfo::GetUserLocaleInfo(LocaleInfo::kUserDefaultLocale, 9999), "");
    EXPECT_EQ(LocaleInfo::GetUserLocaleInfo(LocaleInfo::kUserDefaultLocale, LocaleInfo::kTimeSeparator), ":");
    Platform::Locale::SetForTests(Platform::Locale::FromQLocale(QLocale::c()));
    EXPECT_EQ(LocaleInfo::GetLocaleCountry(), "") << "no user locale";
    EXPECT_EQ(LocaleInfo::GetLocaleLanguage(), "");
}

TEST_F(LocaleInfoTest, TraceLinesAppearWhenDebuggingIsOn) {
    TempHome home;
    Common::ResetForTests();
    Common::Initialize();
    // Must precede LocaleInfo::Initialize, which writes the trace lines while it runs.
    Common::SetDebug(true);
    Platform::Locale::SetForTests(symbols(u',', u'.'));
    LocaleInfo::Initialize();
    QFile f(home.programFolder() + "/ErrorLog.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(log.contains("> LocaleInfo.Initialize: decimal symbol       : . [ascii 46]\n"));
    EXPECT_TRUE(log.contains("> LocaleInfo.Initialize: digit grouping symbol: , [ascii 44]\n"));
    EXPECT_TRUE(log.contains("> LocaleInfo.Initialize: time separator       : : [ascii 58]\n"));
    Common::ResetForTests();
}
