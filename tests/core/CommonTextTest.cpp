/*
 * Feeds short texts to the Common helpers that split paths, recognise whole numbers and digits,
 * and build file addresses. The path and number cases are independent table rows, and a failing
 * row prints its input so that it can be found in the table.
 */
#include "core/CommonText.h"

#include <gtest/gtest.h>

TEST(CommonText, PathParts) {
    struct Row {
        const char* path;
        const char* directory;
        const char* name;
    };
    // The slash before the name is dropped from the directory except at the root, where "/browser"
    // gives "/".
    const Row rows[] = {
        {"/opt/programs/browser", "/opt/programs", "browser"},
        {"/browser", "/", "browser"},
        {"browser", "", "browser"},
        {"/home/op/Logs/station.mdb", "/home/op/Logs", "station.mdb"},
        {"/home/op/Logs/", "/home/op/Logs", ""},
        {"", "", ""},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Common::ContainingDirectory(r.path), r.directory) << r.path;
        EXPECT_EQ(Common::SimpleName(r.path), r.name) << r.path;
    }
}

TEST(CommonText, IsIntegerAndIsDigit) {
    struct Row {
        const char* text;
        bool integer;
    };
    // Accepted numbers fit 16 signed bits, so 32767 passes and 32768 fails. Leading blanks pass; a
    // trailing blank, a tab or non-ASCII digits do not.
    const Row rows[] = {
        {"123", true},    {" 42", true},    {"-5", true},     {"+7", true},      {"32767", true},  {"-32768", true},
        {"32768", false}, {"-32769", false}, {"40000", false}, {"-", false},      {"1-2", false},   {"12 ", false},
        {"", false},      {"   ", false},    {"1.0", false},   {"0000000000001", true}, {"99999999999999999999", false},
        {"\t1", false},   {"١٢", false},
    };
    for (const Row& r : rows) EXPECT_EQ(Common::IsInteger(QString::fromUtf8(r.text)), r.integer) << '"' << r.text << '"';
    // Only the first character counts.
    EXPECT_TRUE(Common::IsDigit("7A"));
    EXPECT_FALSE(Common::IsDigit("A7"));
    EXPECT_FALSE(Common::IsDigit(""));
}

TEST(CommonText, FileAddressesEncodeWhatAnAddressCannotHold) {
    EXPECT_EQ(Common::HTTPFilename("/opt/My Programs/Help/a b.htm"), "file:///opt/My%20Programs/Help/a%20b.htm");
    EXPECT_EQ(Common::HTTPFilename("/opt/Help/Index.htm"), "file:///opt/Help/Index.htm");
    // Left bare, # would start a fragment and ? a query.
    EXPECT_EQ(Common::HTTPFilename("/opt/x#1?.htm"), "file:///opt/x%231%3F.htm");
}
