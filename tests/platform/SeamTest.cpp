/*
 * Exercises named callable slots: a call to an empty one goes to a shared handler and yields a
 * default result, while a filled one runs its body. The fixture's handler records the latest
 * report in heard, which the tests read after calling a seam. Lookup by name must follow each
 * seam's lifetime.
 */
#include "platform/Seam.h"

#include <gtest/gtest.h>

namespace {

struct Sample {
    Platform::Seam<int(int, const QString&)> lookup{"SeamTest.lookup"};
    Platform::Seam<void()> tick{"SeamTest.tick"};
};

struct Heard {
    QString name;
    QStringList arguments;
    int calls = 0;
};

class SeamTest : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::Seams::SetEmptyHandler([this](const QString& name, const QStringList& args) {
            heard.name = name;
            heard.arguments = args;
            ++heard.calls;
        });
    }
    // The handler captures this, so it must be removed before the fixture is destroyed.
    void TearDown() override { Platform::Seams::SetEmptyHandler(nullptr); }
    Heard heard;
};

TEST_F(SeamTest, EmptySeamIsReportedWithItsArgumentsAndAnswersDefault) {
    Sample s;
    EXPECT_EQ(s.lookup(7, QStringLiteral("JA1")), 0);
    EXPECT_EQ(heard.calls, 1);
    EXPECT_EQ(heard.name, QStringLiteral("SeamTest.lookup"));
    // Arguments arrive as text, with strings in quotes: 7 gives 7, JA1 gives "JA1".
    EXPECT_EQ(heard.arguments, (QStringList{QStringLiteral("7"), QStringLiteral("\"JA1\"")}));
}

TEST_F(SeamTest, FilledSeamRunsItsBodyAndIsNotReported) {
    Sample s;
    s.lookup = [](int n, const QString& t) { return n + int(t.size()); };
    EXPECT_TRUE(s.lookup.Filled());
    EXPECT_EQ(s.lookup(7, QStringLiteral("JA1")), 10);
    EXPECT_EQ(heard.calls, 0);
}

TEST_F(SeamTest, AssigningAFreshStructEmptiesSeamsButKeepsNamesAndRegistration) {
    Sample s;
    s.tick = [] {};
    // The temporary's seams bear the same names, so its destruction must not unregister those of
    // s.
    s = Sample{};
    EXPECT_FALSE(s.tick.Filled());
    EXPECT_EQ(Platform::Seams::Find(QStringLiteral("SeamTest.tick")), &s.tick);
    s.tick();
    EXPECT_EQ(heard.name, QStringLiteral("SeamTest.tick"));
}

TEST_F(SeamTest, RegistryFollowsTheLifeOfEachSeam) {
    {
        Sample s;
        EXPECT_NE(Platform::Seams::Find(QStringLiteral("SeamTest.lookup")), nullptr);
        s.tick = [] {};
        Platform::Seams::ClearAll(QStringLiteral("SeamTest."));
        EXPECT_FALSE(s.tick.Filled());
    }
    EXPECT_EQ(Platform::Seams::Find(QStringLiteral("SeamTest.lookup")), nullptr);
}

}  // namespace
