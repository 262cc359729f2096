/*
 * Checks that plot texts for bands, modes and origins turn into integer codes and back, and that
 * filter captions keep their own wording. Code 0 answers text that is empty or not recognised.
 */
#include "core/PlotVocabulary.h"

#include <gtest/gtest.h>

using namespace PlotVocabulary;

TEST(PlotVocabulary, TextsGiveTheirCodes) {
    // Holding the converter in the row lets one table serve all three. Letter case is ignored, but
    // blanks, the unit and the hyphen count: " 20m", "160" and "NAW" give 0.
    struct Row {
        int (*convert)(const QString&);
        const char* text;
        int code;
    } rows[] = {
        {BandIndex, "160M", 1},   {BandIndex, "160", 0},      {BandIndex, " 20m", 0},  {BandIndex, "2m", 11},
        {BandIndex, "?", 0},      {BandIndex, "", 0},         {ModeIndex, "psk", 6},   {ModeIndex, "CHIP64", 13},
        {ModeIndex, "amtor", 10}, {ModeIndex, "Throb", 32},   {ModeIndex, "?", 0},     {ModeIndex, "USB", 0},
        {OriginIndex, "na-w", 3}, {OriginIndex, "NAW", 0},    {OriginIndex, "oc", 8},  {OriginIndex, "", 0},
    };
    for (const Row& r : rows) EXPECT_EQ(r.convert(QString::fromLatin1(r.text)), r.code) << r.text;
}

TEST(PlotVocabulary, EveryCodeReadsBackFromTheTextItIsWrittenAs) {
    for (int c = 0; c < kModeCount; ++c) EXPECT_EQ(ModeIndex(ModeString(c)), c) << c;
    // Starts at 1, since 0 is also the answer for unknown text.
    for (int c = 1; c < kBandCount; ++c) EXPECT_EQ(BandIndex(BandName(c)), c) << c;
    for (int c = 1; c < kOriginCount; ++c) EXPECT_EQ(OriginIndex(OriginName(c)), c) << c;
    EXPECT_EQ(ModeString(6), "PSK31");
    EXPECT_EQ(ModeString(10), "TOR");
    EXPECT_EQ(ModeString(40), "");
    EXPECT_EQ(ModeString(-1), "");
    EXPECT_EQ(OriginName(9), "");
}

TEST(PlotVocabulary, FilterCaptionsDifferFromTheSpotTextsWhereTheyShould) {
    EXPECT_EQ(ModeLabel(10), "Amtor");
    EXPECT_EQ(ModeTooltipName(21), "JT65K");
    EXPECT_EQ(ModeTooltipName(31), "Q15K");
    EXPECT_EQ(OriginLabel(1), "NAE");
    EXPECT_EQ(OriginRegion(2), "midwest North America");
    EXPECT_EQ(BandLabel(0), "?");
}
