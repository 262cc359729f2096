// The online callbook lookup through the real bus client: the request goes to
// a fake callbook program over the bus, and its answer comes back in the
// client's CallbookResult box, as the program pushes it.
#include "MessagingFixture.h"

#include "platform/BusFrame.h"
#include "platform/MessageSink.h"
#include "reference/CallbookAccess.h"

#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <functional>
#include <map>

using namespace CallbookAccess;
using Platform::Bus::Frame;
using Platform::Bus::FrameType;

namespace {

// The callbook program, frame by frame, so that it can also send what the
// real one should not: a bad or oversized frame.
class FakeCallbookProgram : public QObject {
public:
    // Listening on the socket path of the Tessaly program's DDEServer topic makes the real client
    // connect here with no change on its side.
    FakeCallbookProgram() {
        const QString path = Platform::Bus::SocketPath("Tessaly", "DDEServer");
        // A socket file left by a run that crashed would make listen() fail, so it is removed
        // first.
        QLocalServer::removeServer(path);
        EXPECT_TRUE(server_.listen(path)) << server_.errorString().toStdString();
        connect(&server_, &QLocalServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied until
            // it returns null.
            while (QLocalSocket* s = server_.nextPendingConnection()) {
                // The entry has to exist before any bytes are read, because read() ignores a
                // socket it does not find in the map.
                conversations_[s] = {};
                ++opened;
                connect(s, &QLocalSocket::readyRead, this, [this, s] { read(s); });
                connect(s, &QLocalSocket::disconnected, this, [this, s] {
                    conversations_.erase(s);
                    // deleteLater, not delete: this runs inside a signal of the very socket that
                    // is to go.
                    s->deleteLater();
                });
            }
        });
    }

    // The sockets belong to server_, which is destroyed after conversations_. Their closing would
    // then call the disconnected handler, which erases from a map that no longer exists, so the
    // handlers are cut off first.
    ~FakeCallbookProgram() override {
        for (auto& [socket, c] : conversations_) socket->disconnect(this);
    }

    QString result;             // the CallbookResult item
    QString answer;             // what a getcallbookinfo leads to; null: nothing
    int answerAfterMs = 20;     // < 0: set before the command is acknowledged
    QStringList commands;
    std::function<void()> onCommand;  // runs before the command is acknowledged
    int opened = 0;             // conversations begun

    // Sets the item and pushes it to the links that advise it.
    void setResult(const QString& value) {
        // The value is stored before it is pushed, so a Request that comes later gets the same
        // text. The push carries serial 0, as it answers no request; replies repeat the serial
        // they answer.
        result = value;
        sendToResultLinks(Platform::Bus::EncodeFrame(Frame{FrameType::Data, 0, {"CallbookResult", value}}));
    }
    // Takes raw bytes and not a Frame, so that a test can send what EncodeFrame would not produce.
    void sendToResultLinks(const QByteArray& bytes) {
        for (auto& [socket, c] : conversations_)
            if (c.advisesResult) socket->write(bytes), socket->flush();
    }

private:
    // The state of one connection: the bytes received but not yet decoded, and whether it has
    // asked to be told of changes to CallbookResult.
    struct Conversation {
        QByteArray buffer;
        bool advisesResult = false;
    };

    void reply(QLocalSocket* s, const Frame& f) {
        s->write(Platform::Bus::EncodeFrame(f));
        s->flush();
    }

    void read(QLocalSocket* s) {
        auto it = conversations_.find(s);
        if (it == conversations_.end()) return;
        it->second.buffer.append(s->readAll());
        Frame f;
        // A read may bring half a frame or several. Each Ok takes one whole frame off the buffer,
        // and an incomplete rest stays there for the next readyRead.
        while (Platform::Bus::DecodeFrame(it->second.buffer, f) == Platform::Bus::DecodeResult::Ok) {
            const QString first = f.fields.value(0);
            const bool isResult = first.compare("CallbookResult", Qt::CaseInsensitive) == 0;
            switch (f.type) {
            case FrameType::Execute:
                // The command is recorded before the hook runs and before the acknowledgement goes
                // out, so a test sees it even if the lookup is ended at that moment.
                commands << first;
                if (onCommand) onCommand();
                // A null answer keeps the program silent, while an empty one would still be
                // pushed. The delayed push reads the answer when the timer fires, not when the
                // command arrives.
                if (first.contains("getcallbookinfo") && !answer.isNull()) {
                    // Set here, the Data frame goes out ahead of the Ack below, so the client
                    // receives the answer while it still waits for the acknowledgement.
                    if (answerAfterMs < 0) setResult(answer);
                    else QTimer::singleShot(answerAfterMs, this, [this] { setResult(answer); });
                }
                reply(s, Frame{FrameType::Ack, f.serial, {}});
                break;
            case FrameType::Request:
                // Hands out whatever the item holds, even the answer to an earlier callsign. The
                // test of the previous answer relies on this.
                if (isResult) reply(s, Frame{FrameType::Data, f.serial, {first, result}});
                else if (first.compare("Version", Qt::CaseInsensitive) == 0)
                    reply(s, Frame{FrameType::Data, f.serial, {first, "500"}});
                else reply(s, Frame{FrameType::Nack, f.serial, {"no such item"}});
                break;
            case FrameType::Advise:
                if (isResult) it->second.advisesResult = true;
                reply(s, Frame{FrameType::Ack, f.serial, {}});
                break;
            // Other frames, such as the HELLO that opens a conversation, are simply acknowledged
            // with their own serial.
            default: reply(s, Frame{FrameType::Ack, f.serial, {}}); break;
            }
        }
    }

    QLocalServer server_;
    std::map<QLocalSocket*, Conversation> conversations_;
};

// The state is spelled out and no CQ zone is given, so the "CT" and the zone 5 expected below have
// to be worked out by the lookup.
const QString kHartford =
    "<name>JOHN Q PUBLIC<addr1>1 MAIN ST<addr2>HARTFORD, CT<state>Connecticut<county>Hartford<country>USA"
    "<grid>FN31pr";
const QString kDenver = "<name>JANE DOE<addr2>DENVER, CO<state>Colorado<country>USA<grid>DM79";

class CallbookLinkTest : public MessagingFixture {
protected:
    // The order matters: the message recorder is in place before anything can report, and the fake
    // program listens before ConnectServer(2) tries to link to it. Number 2 is the callbook
    // program, the same number that leads its commands as "002".
    void SetUp() override {
        MessagingFixture::SetUp();
        CallbookAccess::ResetForTests();
        Wiring::WireReferenceEditor();
        Platform::MessageSink::SetRecorderForTests([this](const QString& text, const QString&) { messages << text; });
        DDEClientModule::LoadClient();
        peer = std::make_unique<FakeCallbookProgram>();
        DDEClientModule::ConnectServer(2);
        ASSERT_TRUE(DDEClientModule::ServerConnected(2));
        // The client's countdown is 30 ticks of a second; a waiting lookup
        // gets 3 ticks of countdownTickMs instead.
        QObject::connect(&shorten, &QTimer::timeout, [this] {
            DDEClient* c = DDEClient::Load();
            // An interval of 1000 marks a countdown not yet shortened. Once it is changed, later
            // polls leave it alone; otherwise the count would be put back to 3 every 5 ms and
            // never run out. For the same reason countdownTickMs must not be 1000.
            if (!LookupWaiting() || c->InternetCallbookTimer->interval() != 1000) return;
            c->InternetCallbookCountdown = 3;
            c->InternetCallbookTimer->setInterval(countdownTickMs);
        });
        shorten.start(5);
    }
    // The polling timer stops first because its handler uses the client. The recorder captures
    // this fixture, so it is taken out before the fixture goes. The client is unloaded before the
    // fake program, so it does not see its links close.
    void TearDown() override {
        shorten.stop();
        CallbookAccess::ResetForTests();
        CallbookAccess::GetLinks() = CallbookAccess::Links{};
        Platform::MessageSink::SetRecorderForTests({});
        DDEClient::Unload();
        peer.reset();
        MessagingFixture::TearDown();
    }
    QLineEdit* box() const { return DDEClient::Load()->TessalyCallbookResult; }
    ClientLink* resultLink() const { return DDEClient::Load()->LinkOf("TessalyCallbookResult"); }

    std::unique_ptr<FakeCallbookProgram> peer;
    QStringList messages;
    QTimer shorten;
    // Long enough for an answer on a loaded machine; short where none comes.
    int countdownTickMs = 2000;
};

}  // namespace

TEST_F(CallbookLinkTest, TheRequestGoesOutAndTheAnswerPushedLaterIsTaken) {
    for (const int after : {-1, 50}) {  // set before the acknowledgement, and 50 ms later
        SCOPED_TRACE(after);
        peer->commands.clear();
        // The second round's answer has a QSL manager added, so the record shows which push it was
        // made from. The first round's answer, still in the item, could not pass for it.
        peer->answer = after < 0 ? kHartford : kHartford + "<qsl mgr>W1XX";
        peer->answerAfterMs = after;
        const CallbookRecord r = InternetLookup("n0call/4");
        // The call-area suffix is dropped.
        EXPECT_EQ(peer->commands,
                  QStringList{"002getcallbookinfo<CALLBOOKNAME:3>QRZ<CALLBOOKCALLSIGN:6>n0call"});
        // The callsign goes out as typed, in lower case and with its length of 6, but the record
        // has it in capitals.
        EXPECT_EQ(r.Callsign, "N0CALL");
        EXPECT_EQ(r.State, "CT");
        EXPECT_EQ(r.Grid, "FN31pr");
        EXPECT_EQ(r.QSLManager, after < 0 ? "" : "W1XX");
        EXPECT_EQ(r.CQZone, 5);
        EXPECT_FALSE(DDEClient::Load()->InternetCallbookTimer->isActive());
        EXPECT_FALSE(LookupWaiting());
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(CallbookLinkTest, CallsignsAreReducedOnlyForATrailingDigitAndRefusedFromSixteenCharacters) {
    // Any answer will do here; without one, each of the three lookups would wait out the whole
    // countdown.
    peer->answer = "<name>X";
    // Only a plain call with a single digit after the slash is cut. VE3/N0CALL/4 ends in a digit
    // too but has a prefix, so all 12 characters go out, and /P is no digit. Fifteen characters is
    // the longest call accepted.
    for (const char* call : {"VE3/N0CALL/4", "N0CALL/P", "ABCDEFGHIJKLMNO"}) InternetLookup(call);
    EXPECT_EQ(peer->commands, (QStringList{"002getcallbookinfo<CALLBOOKNAME:3>QRZ<CALLBOOKCALLSIGN:12>VE3/N0CALL/4",
                                           "002getcallbookinfo<CALLBOOKNAME:3>QRZ<CALLBOOKCALLSIGN:8>N0CALL/P",
                                           "002getcallbookinfo<CALLBOOKNAME:3>QRZ<CALLBOOKCALLSIGN:15>ABCDEFGHIJKLMNO"}));
    peer->commands.clear();
    const CallbookRecord r = InternetLookup("ABCDEFGHIJKLMNOP");
    EXPECT_EQ(r.Status, kStatusTooLong);
    EXPECT_EQ(r.ErrorText, "Callsign too long");
    // The refusal comes before the bus is used, so the callbook program hears nothing.
    EXPECT_TRUE(peer->commands.isEmpty());
}

TEST_F(CallbookLinkTest, AnAnswerOfFortyThousandCharactersIsTakenWhole) {
    // The long text sits ahead of the city, state, country and grid, so a cut anywhere would lose
    // the fields checked below.
    const QString address(40000, u'x');
    peer->answer = "<name>JOHN Q PUBLIC<addr1>" + address + "<addr2>HARTFORD, CT<state>Connecticut<country>USA<grid>FN31pr";
    const CallbookRecord r = InternetLookup("N0CALL");
    EXPECT_EQ(box()->text().size(), peer->answer.size());
    EXPECT_TRUE(r.Address.contains(address));
    // The tail, past a text box's default limit of 32,767.
    EXPECT_EQ(r.State, "CT");
    EXPECT_EQ(r.Grid, "FN31pr");
    EXPECT_EQ(r.Country, "USA");
}

TEST_F(CallbookLinkTest, ThePreviousAnswerLeftInTheItemIsNeverTakenForANewCallsign) {
    peer->answer = kHartford;
    ASSERT_EQ(InternetLookup("N0CALL").State, "CT");

    // The callbook program is slow: the item still holds the Hartford answer
    // when the lookup asks for it; Denver comes later.
    peer->answer = kDenver;
    peer->answerAfterMs = 60;
    CallbookRecord r = InternetLookup("K0ABC");
    EXPECT_EQ(r.State, "CO");
    EXPECT_EQ(r.City, "Denver");

    // It never answers: no answer, not the last one.
    peer->answer = QString();
    // Three ticks of 40 ms, so the wait for an answer that never comes ends after about 120 ms.
    countdownTickMs = 40;
    r = InternetLookup("W1AW");
    EXPECT_EQ(r.Callsign, "");
    EXPECT_EQ(r.State, "");
    EXPECT_EQ(messages, QStringList{NoResponseMessage()});
    countdownTickMs = 2000;

    // The same callsign again, answered the same: that answer counts.
    messages.clear();
    peer->answer = kDenver;
    // The item already holds this very text, so the push changes nothing in it. The lookup has to
    // notice the arrival itself; one that looked for a different text would run to the end of the
    // countdown.
    EXPECT_EQ(InternetLookup("K0ABC").State, "CO");
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(CallbookLinkTest, ALinkClosedByABadFrameIsOpenedAgainAtTheNextLookup) {
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"unknown frame type", QByteArray::fromHex("00000005ff00000000")},
        {"oversized frame", QByteArray::fromHex("7fffffff00")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        peer->answer = kHartford;
        ASSERT_EQ(InternetLookup("N0CALL").State, "CT");
        peer->sendToResultLinks(c.bytes);
        // The close arrives through the event loop, so it is waited for in steps of 10 ms, up to
        // about a second.
        for (int i = 0; i < 100 && resultLink()->IsOpen(); ++i) spin(10);
        ASSERT_FALSE(resultLink()->IsOpen());

        // Counted after the link has closed, so the difference of one below is the reopening
        // alone.
        const int opened = peer->opened;
        peer->answer = kDenver;
        const CallbookRecord r = InternetLookup("K0ABC");
        EXPECT_EQ(r.State, "CO");  // the answer, not the end of the countdown
        EXPECT_TRUE(messages.isEmpty());
        EXPECT_TRUE(resultLink()->IsOpen());
        EXPECT_EQ(peer->opened, opened + 1);
        // The link is not opened again while it is open.
        peer->answer = kHartford;
        EXPECT_EQ(InternetLookup("N0CALL").State, "CT");
        EXPECT_EQ(peer->opened, opened + 1);
    }
}

TEST_F(CallbookLinkTest, NoAnswerEndsWithTheNoResponseMessageWhileEventsAreServed) {
    countdownTickMs = 40;
    int ticks = 0;
    QTimer other;
    // A second timer on the same thread can only tick if the lookup runs the event loop while it
    // waits.
    QObject::connect(&other, &QTimer::timeout, [&] { ++ticks; });
    other.start(10);
    QElapsedTimer clock;
    clock.start();
    const CallbookRecord r = InternetLookup("N0CALL");
    // Three ticks of 40 ms make 120; the 20 ms taken off allow for timers that fire a little
    // early.
    EXPECT_GE(clock.elapsed(), 3 * countdownTickMs - 20);
    EXPECT_GT(ticks, 0);
    ASSERT_EQ(messages, QStringList{"No response from qrz.com internet callbook"});
    // Running out of time has no status of its own. The caller sees 0, an empty callsign and a
    // zone of -1, and the user sees the message.
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Callsign, "");
    EXPECT_EQ(r.CQZone, -1);
    EXPECT_FALSE(LookupWaiting());
}

TEST_F(CallbookLinkTest, ASecondLookupWhileOneWaitsIsRefused) {
    peer->answer = kHartford;
    peer->answerAfterMs = 80;
    CallbookRecord nested;
    // At 30 ms the outer lookup is still waiting for the answer due at 80 ms, so this call runs
    // inside its event loop. It must be turned away without a command, or its answer would be
    // mixed up with the outer one.
    QTimer::singleShot(30, [&] { nested = InternetLookup("W1AW"); });
    const CallbookRecord outer = InternetLookup("N0CALL");
    EXPECT_EQ(nested.Status, kStatusBusy);
    EXPECT_EQ(peer->commands, QStringList{"002getcallbookinfo<CALLBOOKNAME:3>QRZ<CALLBOOKCALLSIGN:6>N0CALL"});
    EXPECT_EQ(outer.Callsign, "N0CALL");
    EXPECT_EQ(outer.State, "CT");
}

TEST_F(CallbookLinkTest, TheStartOfTheShutdownEndsTheLookupAtOnceWithoutAMessage) {
    shorten.stop();  // the full 30 s countdown
    // The end is asked for in two places: in the wait for the answer, and earlier, while the
    // command is not yet acknowledged. In the second case the countdown has not begun, so the
    // request to end has to be remembered until the lookup gets there.
    for (const bool duringRequest : {false, true}) {
        SCOPED_TRACE(duringRequest ? "asked while the request is on its way" : "asked during the wait");
        if (duringRequest) {
            peer->onCommand = [] { EndWaitForShutdown(); };
        } else {
            QTimer::singleShot(50, [] {
                // The guard keeps a late timer from ending a lookup that is already over.
                if (LookupWaiting()) EndWaitForShutdown();
            });
        }
        QElapsedTimer clock;
        clock.start();
        const CallbookRecord r = InternetLookup("N0CALL");
        EXPECT_LT(clock.elapsed(), 15000);  // not the countdown's 30 s
        EXPECT_EQ(r.Callsign, "");
        EXPECT_TRUE(messages.isEmpty());
        EXPECT_FALSE(LookupWaiting());
        EXPECT_FALSE(DDEClient::Load()->InternetCallbookTimer->isActive());
    }
    // The next lookup waits for its answer as ever.
    peer->onCommand = nullptr;
    peer->answer = kHartford;
    // The request to end holds for the lookups it met and must not stick, or this one would return
    // empty.
    EXPECT_EQ(InternetLookup("N0CALL").State, "CT");
}
