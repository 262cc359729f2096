#include "ReferenceFixture.h"

#include "reference/CallbookAccess.h"

#include <QElapsedTimer>
#include <QTimer>

using namespace CallbookAccess;

namespace {

// A fake bus client: the answer "arrives" from the event loop some time
// after the request, as the callbook program's item update would.
class CallbookTest : public ReferenceTest {
protected:
    void SetUp() override {
        ReferenceTest::SetUp();
        CallbookAccess::ResetForTests();
        Links& l = GetLinks();
        l.clearResult = [this] { box.clear(); };
        l.requestCallbookInfo = [this](const QString& book, const QString& call) {
            requests << book + "/" + call;
            if (reply.isNull()) return;
            QTimer::singleShot(replyAfterMs, [this] {
                box = reply;
                ResultChanged();
            });
        };
        l.refreshResult = [] {};
        l.resultText = [this] { return box; };
        l.startTimer = [this] {
            ++timersStarted;
            countdown.setSingleShot(true);
            countdown.start(timeoutMs);
        };
        l.stopTimer = [this] {
            ++timersStopped;
            countdown.stop();
        };
        QObject::connect(&countdown, &QTimer::timeout, [] { AbortInternetLookup(); });
    }
    void TearDown() override {
        Platform::Seams::ClearAll("CallbookAccess.");
        CallbookAccess::ResetForTests();
        ReferenceTest::TearDown();
    }
    QString box, reply;
    int replyAfterMs = 20;
    int timeoutMs = 300;  // stands for the client's 30 ticks of one second
    QStringList requests;
    int timersStarted = 0, timersStopped = 0;
    QTimer countdown;
};

const QString kHartford =
    "<name>JOHN Q PUBLIC<addr1>1 MAIN ST<addr2>HARTFORD, CT<state>Connecticut<county>Hartford<country>USA"
    "<grid>FN31pr";

TEST_F(CallbookTest, AnswersAreParsedAndCompletedByCountry) {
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
    EXPECT_EQ(r.Address, "JOHN Q PUBLIC\r\n1 MAIN ST\r\nHARTFORD, CT\r\nUSA");
    EXPECT_EQ(r.Grid, "FN31pr");
    EXPECT_EQ(r.Country, "USA");
}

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
    EXPECT_EQ(ExtractFirstName("JOHN"), "");
    EXPECT_EQ(ExtractFirstName("JOHN Q PUBLIC"), "John");
    EXPECT_EQ(ExtractProvince("Ottawa, ON"), "");
    EXPECT_EQ(ExtractProvince("Ottawa"), "");
    EXPECT_EQ(StateAbbreviation("District of Columbia"), "");
    EXPECT_EQ(StateAbbreviation("NEW YORK"), "NY");
    EXPECT_EQ(StateAbbreviation("new  york"), "");
}

TEST_F(CallbookTest, LookupAsksTheCallbookProgramAndWaitsForItsAnswer) {
    reply = kHartford;
    replyAfterMs = 50;
    const CallbookRecord r = InternetLookup("n0call/4");
    EXPECT_EQ(requests, QStringList{"QRZ/n0call"});  // the call-area suffix is dropped
    EXPECT_EQ(r.Callsign, "N0CALL");
    EXPECT_EQ(r.State, "CT");
    EXPECT_EQ(r.CQZone, 5);
    EXPECT_EQ(timersStarted, 1);
    EXPECT_EQ(timersStopped, 1);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(LookupWaiting());
}

TEST_F(CallbookTest, CallsignsAreReducedOnlyForATrailingDigitAndRefusedFromSixteenCharacters) {
    reply = "<name>X";
    for (const char* call : {"VE3/N0CALL/4", "N0CALL/P", "ABCDEFGHIJKLMNO"}) InternetLookup(call);
    EXPECT_EQ(requests, (QStringList{"QRZ/VE3/N0CALL/4", "QRZ/N0CALL/P", "QRZ/ABCDEFGHIJKLMNO"}));
    requests.clear();
    const CallbookRecord r = InternetLookup("ABCDEFGHIJKLMNOP");
    EXPECT_EQ(r.Status, kStatusTooLong);
    EXPECT_EQ(r.ErrorText, "Callsign too long");
    EXPECT_TRUE(requests.isEmpty());
}

TEST_F(CallbookTest, NoAnswerEndsWithTheNoResponseMessageAndDefaults) {
    // No reply: the countdown ends the wait, which runs the event loop
    // meanwhile (a timer of the test fires during it).
    int ticks = 0;
    QTimer other;
    QObject::connect(&other, &QTimer::timeout, [&] { ++ticks; });
    other.start(10);
    QElapsedTimer clock;
    clock.start();
    const CallbookRecord r = InternetLookup("N0CALL");
    EXPECT_GE(clock.elapsed(), timeoutMs - 20);
    EXPECT_GT(ticks, 5);
    ASSERT_EQ(messages, QStringList{"No response from qrz.com internet callbook"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Callsign, "");
    EXPECT_EQ(r.CQZone, -1);
    EXPECT_FALSE(LookupWaiting());
}

TEST_F(CallbookTest, ASecondLookupWhileOneWaitsIsRefused) {
    reply = kHartford;
    replyAfterMs = 100;
    CallbookRecord nested;
    QTimer::singleShot(20, [&] { nested = InternetLookup("W1AW"); });
    const CallbookRecord outer = InternetLookup("N0CALL");
    EXPECT_EQ(nested.Status, kStatusBusy);
    EXPECT_EQ(requests, QStringList{"QRZ/N0CALL"});
    EXPECT_EQ(outer.Callsign, "N0CALL");
    EXPECT_EQ(outer.State, "CT");
}

}  // namespace
