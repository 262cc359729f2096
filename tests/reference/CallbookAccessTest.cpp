/*
 * Feeds tagged text answers to ProcessAnswer and compares the finished record field by field, then
 * tries the text helpers on their own. Tags are first read into fields; state or province, zones
 * and time zone then follow from the country, the address and the grid.
 */
#include "ReferenceFixture.h"

#include "reference/CallbookAccess.h"


using namespace CallbookAccess;

namespace {

// Parsing and completing an answer; the lookup through the bus client is
// tested with the real client (tests/messaging/CallbookLinkTest.cpp).
class CallbookTest : public ReferenceTest {};

const QString kHartford =
    "<name>JOHN Q PUBLIC<addr1>1 MAIN ST<addr2>HARTFORD, CT<state>Connecticut<county>Hartford<country>USA"
    "<grid>FN31pr";

TEST_F(CallbookTest, AnswersAreParsedAndCompletedByCountry) {
    // In cq, itu and tz, -1 stands for a value that could not be worked out. Time zones are hours
    // behind UTC, so Newfoundland has 3.5. For Ontario only the ITU zone needs the grid: FN25,
    // near 76 W, gives 4 and EN09, near 100 W, gives 3; without a grid it is -1, while CQ zone 4
    // and time zone 5 remain.
    struct Case {
        const char* name;
        QString answer;
        const char* state;
        const char* province;
        const char* county;
        const char* city;
        const char* firstName;
        int cq, itu;
        float tz;
        int status;
    } cases[] = {
        {"US state by name", kHartford, "CT", "", "CT,Hartford", "Hartford", "John", 5, 8, 5, 0},
        {"US state as a code is not known",
         "<name>JOHN Q PUBLIC<addr2>HARTFORD, CT<state>CT<county>Hartford<country>USA<grid>FN31pr", "", "",
         "Hartford", "Hartford", "John", -1, -1, -1, 0},
        {"Colorado", "<state>Colorado<country>usa<addr2>DENVER, CO", "CO", "", "", "Denver", "", 4, 7, 7, 0},
        {"Alaska west of 141 W", "<state>Alaska<country>USA<grid>BP51", "AK", "", "", "", "", 1, 1, 9, 0},
        {"Alaska without grid", "<state>alaska<country>USA", "AK", "", "", "", "", 1, -1, 9, 0},
        {"Ontario east of 90 W", "<country>Canada<addr2>OTTAWA, ON K1A 0B1<grid>FN25", "", "ON", "", "Ottawa", "", 4,
         4, 5, 0},
        {"Ontario west of 90 W", "<country>Canada<addr2>KENORA, ON P9N 1A1<grid>EN09", "", "ON", "", "Kenora", "", 4,
         3, 5, 0},
        {"Ontario without grid", "<country>Canada<addr2>OTTAWA, ON K1A 0B1", "", "ON", "", "Ottawa", "", 4, -1, 5, 0},
        {"Yukon", "<country>CANADA<addr2>Whitehorse, YT Y1A 1A1", "", "YT", "", "Whitehorse", "", -1, 2, -1, 0},
        {"Newfoundland half hour", "<country>Canada<addr2>st. john's, NF A1A 1A1", "", "NF", "", "St. John's", "",
         5, 9, 3.5f, 0},
        {"Quebec north of 50 N", "<country>Canada<addr2>SCHEFFERVILLE, QC G0G 2T0<grid>FO64", "", "QC", "",
         "Schefferville", "", 2, 9, 5, 0},
        {"other country", "<name>HANS MUELLER<addr2>berlin<country>Germany", "", "", "", "Berlin", "Hans", -1, -1,
         -1, 0},
        {"no known tag", "<foo>bar", "", "", "", "", "", -1, -1, -1, 1101},
        {"text before the first tag is dropped; upper-case tags", "junk<NAME>J. SMITH<COUNTRY>x", "", "", "", "",
         "J", -1, -1, -1, 0},
    };
    for (const Case& c : cases) {
        const CallbookRecord r = ProcessAnswer("n0call", c.answer);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(r.State, c.state);
        EXPECT_EQ(r.Province, c.province);
        // The county carries the state's code only when the state was recognised: Connecticut
        // gives "CT,Hartford", but the input CT is no known name and leaves plain "Hartford".
        EXPECT_EQ(r.County, c.county);
        EXPECT_EQ(r.City, c.city);
        EXPECT_EQ(r.QTH, r.City);
        EXPECT_EQ(r.FirstName, c.firstName);
        EXPECT_EQ(r.CQZone, c.cq);
        EXPECT_EQ(r.ITUZone, c.itu);
        EXPECT_FLOAT_EQ(r.TimeZone, c.tz);
        EXPECT_EQ(r.Status, c.status);
        EXPECT_EQ(r.Callsign, "N0CALL");
    }
    const CallbookRecord r = ProcessAnswer("N0CALL", kHartford);
    // Unlike City and FirstName, the address keeps the capitals of the answer. Name, addr1, addr2
    // and country each get a line, parted by CR LF.
    EXPECT_EQ(r.Address, "JOHN Q PUBLIC\r\n1 MAIN ST\r\nHARTFORD, CT\r\nUSA");
    EXPECT_EQ(r.Grid, "FN31pr");
    EXPECT_EQ(r.Country, "USA");
}

// Letters after the first are left as given, so McDONALD stays. A digit or a comma starts a new
// word but a hyphen does not: 4th becomes 4Th, while upon-avon is untouched. The word "and" stays
// small only the first two times, so the third gets its capital.
TEST_F(CallbookTest, TextIsCapitalisedWordByWordWithTheFixedLists) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"lake of the woods", "Lake of the Woods"},
        {"4th ave.,nw", "4Th Ave.,Nw"},           // "Nw " needs a blank after it
        {"4th ave nw st", "4Th Ave NW St"},
        {"McDONALD", "McDONALD"},
        {"near the lake", "near the Lake"},
        {"puerto de la cruz", "Puerto de la Cruz"},
        {"one and two and three and four", "One and Two and Three And Four"},
        {"stratford-upon-avon", "Stratford-upon-avon"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CapitalizeFirstLetter(c.in), c.out) << c.in;
    // A first name counts only when something follows it; a single word gives nothing.
    EXPECT_EQ(ExtractFirstName("JOHN"), "");
    EXPECT_EQ(ExtractFirstName("JOHN Q PUBLIC"), "John");
    // The province needs text after its code: "OTTAWA, ON K1A 0B1" in the table above gives ON,
    // this shorter line nothing.
    EXPECT_EQ(ExtractProvince("Ottawa, ON"), "");
    EXPECT_EQ(ExtractProvince("Ottawa"), "");
    EXPECT_EQ(StateAbbreviation("District of Columbia"), "");
    EXPECT_EQ(StateAbbreviation("NEW YORK"), "NY");
    // Case is ignored in a state's name, but blanks must match exactly.
    EXPECT_EQ(StateAbbreviation("new  york"), "");
}

}  // namespace
