/*
 * Checks how a prefix list becomes single prefixes, in the order the three functions take: cutting
 * the list, sorting each piece into a kind, then expanding one wildcard. Each test calls one
 * function directly with literal text, so no database or fixture is needed.
 */
#include "reference/PrefixExpansion.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace DXCCdataModule;

TEST(PrefixExpansionTest, ListsAreCutAtCommasAndTrimmed) {
    struct Case {
        const char* list;
        QStringList pieces;
    } cases[] = {
        {"K, W ,KH6", {"K", "W", "KH6"}},
        {",K,,W,", {"K", "W"}},
        {"", {}},
        {"  ", {}},
        {"VE1", {"VE1"}},
    };
    for (const Case& c : cases) EXPECT_EQ(CutPrefixList(c.list), c.pieces) << c.list;
}

TEST(PrefixExpansionTest, PiecesAreIgnoredInvalidOrPrefixes) {
    EXPECT_EQ(ClassifyPiece(""), PieceKind::Ignored);
    EXPECT_EQ(ClassifyPiece("K_1"), PieceKind::Ignored);
    EXPECT_EQ(ClassifyPiece("A'_B"), PieceKind::Ignored);  // "_" wins over "'"
    EXPECT_EQ(ClassifyPiece("AB'C"), PieceKind::Invalid);
    EXPECT_EQ(ClassifyPiece("KH?"), PieceKind::Prefix);
}

TEST(PrefixExpansionTest, EachWildcardStandsForItsAlphabet) {
    // Counts follow from the alphabets: "$" leaves H and L out of 26 letters, giving 24, and "&"
    // runs from A to K without H, giving 10.
    struct Case {
        const char* piece;
        int count;
        const char* first;
        const char* last;
        const char* absent;  // letters no expansion may contain at the wildcard
    } cases[] = {
        {"KH?", 26, "KHA", "KHZ", ""},
        {"X!", 9, "XA", "XI", "J"},
        {"VE#", 10, "VE0", "VE9", ""},
        {"R$", 24, "RA", "RZ", "HL"},
        {"R%", 23, "RA", "RZ", "HLP"},
        {"R&", 10, "RA", "RK", "HL"},
        {"K?#", 26, "KA#", "KZ#", ""},      // only the first kind is expanded
        {"??", 26, "A?", "Z?", ""},          // only its leftmost occurrence
        {"#K?", 26, "#KA", "#KZ", ""},       // "?" comes before "#" wherever it stands
        {"W1AW", 1, "W1AW", "W1AW", ""},
        {"=W1AW", 1, "=W1AW", "=W1AW", ""},  // an exact call stays whole
        {"=KH6?", 1, "=KH6?", "=KH6?", ""},  // even with a wildcard in it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.piece);
        const QStringList out = ExpandPiece(c.piece);
        // Stops this test on a wrong count, because first() and last() below need a non-empty
        // list.
        ASSERT_EQ(out.size(), c.count);
        EXPECT_EQ(out.first(), c.first);
        EXPECT_EQ(out.last(), c.last);
        // The wildcard's index also fits the expansions, since one character replaces one: "R$"
        // gives 1. Without a wildcard it is -1, which is never used because absent is then empty.
        const int at = QString(c.piece).indexOf(QRegularExpression("[?!#$%&]"));
        for (const QString& p : out)
            for (const QChar a : QString(c.absent)) EXPECT_NE(p[at], a) << qPrintable(p);
    }
}
