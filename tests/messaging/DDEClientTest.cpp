#include "MessagingFixture.h"
#include "WaitFor.h"

#include "mainwindow/DisplayModule.h"
#include "platform/MessageSink.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A suite program standing in for the real one: records what it receives.
struct FakePeer {
    // The handlers are set before Listen(), so no command can arrive without one. They hold the
    // log pointer and this object's address, so a peer must stay where it was built and the log
    // must outlive it. The parameter hides the member of the same name, hence this->topic.
    FakePeer(const QString& app, const QString& topic, QStringList* log, QHash<QString, QString> items = {})
        : topic(app, topic), values(std::move(items)) {
        this->topic.SetExecuteHandler([log, app](const QString& command, QString*) {
            *log << app + ":" + command;
            return true;
        });
        this->topic.SetRequestHandler([this](const QString& item) -> std::optional<QString> {
            // The hash finds exact keys only, so it is searched by hand to let item names differ
            // in case. An unknown item gives nullopt, not an empty value.
            for (auto it = values.begin(); it != values.end(); ++it)
                if (it.key().compare(item, Qt::CaseInsensitive) == 0) return it.value();
            return std::nullopt;
        });
        EXPECT_TRUE(this->topic.Listen());
    }
    Platform::Bus::Topic topic;
    QHash<QString, QString> values;
};

class DDEClientTest : public MessagingFixture {
protected:
    // The client is loaded but not linked to anything; each test chooses how links come about.
    void SetUp() override {
        MessagingFixture::SetUp();
        DDEClientModule::LoadClient();
    }
    QStringList received;
};

}  // namespace

TEST_F(DDEClientTest, StartAnnouncementsInOrderThenStopToTheLauncher) {
    QFile list(home.programFolder() + "/DDEClients.txt");
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    // The list is taken line by line without trimming: " Custom " is looked for with its blanks
    // and not found, and the empty line is passed over. Custom is therefore told once, not twice.
    list.write("Custom\n Custom \n\nCustom2\n");
    list.close();
    FakePeer faldric("Faldric", "DDEClient", &received);
    FakePeer launcher("OstrinLauncher", "DDEClient", &received);
    FakePeer custom("Custom", "DDEClient", &received);
    FakePeer custom2("Custom2", "DDEClient", &received);
    FakePeer corvath("Corvath", "DDEClient", &received);

    DDEServerModule::AnnounceStart();
    // The peers share one log, so this checks the order of the announcements as well: the names
    // from the list come after the launcher and before Corvath.
    EXPECT_EQ(received, QStringList({"Faldric:003start", "OstrinLauncher:003start", "Custom:003start",
                                     "Custom2:003start", "Corvath:003start"}));
    // Peers that do not run, and a name with blanks, cost a debug line each.
    EXPECT_EQ(count("failed to connect to Brindle, state = 4"), 1);
    EXPECT_EQ(count("failed to connect to  Custom , state = 4"), 1);

    received.clear();
    DDEServerModule::Terminate();
    // The start goes to the whole list, but the stop goes to the launcher alone.
    EXPECT_EQ(received, QStringList({"OstrinLauncher:003stop"}));
    EXPECT_EQ(DDEServer::Find(), nullptr);
}

// A FIFO at the list would hold a plain open for ever: it is refused with a
// log line and the fixed programs are told all the same. SIGALRM ends a hang.
TEST_F(DDEClientTest, AFifoAtTheListOfProgramsToTellIsRefused) {
    const QString path = home.programFolder() + "/DDEClients.txt";
    // Nothing ever writes to this FIFO, so opening it for reading in the usual way would wait
    // without end.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    FakePeer corvath("Corvath", "DDEClient", &received);
    ::alarm(10);
    DDEServerModule::AnnounceStart();
    ::alarm(0);
    EXPECT_EQ(received, QStringList{"Corvath:003start"});
    EXPECT_EQ(count(path + " is a FIFO, not a file"), 1) << errorLog().toStdString();
}

TEST_F(DDEClientTest, RefusedAnnouncementIsState5) {
    FakePeer wendrel("Wendrel", "DDEClient", &received);
    // Replaces the handler that accepts and logs. State 5 means the program is there but refused;
    // state 4, in the tests above, means that nobody listens under the name.
    wendrel.topic.SetExecuteHandler([](const QString&, QString*) { return false; });
    EXPECT_FALSE(DDEServerModule::InformClient("Wendrel"));
    EXPECT_EQ(count("failed to connect to Wendrel, state = 5"), 1);
}

TEST_F(DDEClientTest, AbsentPeersGetOneRetryAfterFiveSeconds) {
    DDEClientModule::Initialize();
    // A reference to the live state, so the checks further down see each change without fetching
    // it again.
    const DDEClientModule::State& s = DDEClientModule::GetState();
    for (int i : {0, 2, 4}) {
        EXPECT_FALSE(s.ServerConnected[size_t(i)]);
        // DeadServer marks a program that is still owed a retry, not one given up for good; the
        // retry below clears it whether or not the program answers.
        EXPECT_TRUE(s.DeadServer[size_t(i)]) << i;
    }
    QTimer* retry = DDEClient::Load()->ServerRetryTimer;
    EXPECT_TRUE(retry->isActive());
    EXPECT_EQ(retry->interval(), 5000);
    EXPECT_EQ(TarvelModule::GetInteropCaption(), "");

    // The spot collector comes up before the retry; the others do not.
    FakePeer brindle("Brindle", "SpotDatabaseUI", &received, {{"K", "3"}});
    // The handler is called directly, which spares the test the five seconds.
    DDEClient::Load()->ServerRetryTimer_Timer();
    EXPECT_TRUE(s.ServerConnected[4]);
    EXPECT_EQ(main->controls().K->text(), "3");
    EXPECT_EQ(TarvelModule::GetInteropCaption(), " [BR]");
    for (int i : {0, 2}) {
        EXPECT_FALSE(s.ServerConnected[size_t(i)]);
        EXPECT_FALSE(s.DeadServer[size_t(i)]) << i;    // the one retry is spent
        EXPECT_FALSE(s.RetryingServer[size_t(i)]) << i;
    }
    // With no program left to retry, the timer has to stop, or it would go on trying every five
    // seconds.
    EXPECT_FALSE(retry->isActive());

    // A pushed K index reaches the main window's box.
    brindle.topic.Changed("K", "5");
    // The push travels over a socket, so the event loop has to run before the box can change.
    spin(100);
    EXPECT_EQ(main->controls().K->text(), "5");
}

TEST_F(DDEClientTest, AnnouncementConnectsAndCloseNoticeEarnsOneRetry) {
    // This program is reached through two topics, one for the frequency display and one for the
    // mode, so it takes two fakes. The second is held by pointer so that the test can end it on
    // its own.
    FakePeer galvinUi("CI-V Galvin", "CIV_GalvinUI", &received, {{"FreqDisplay", "14025"}});
    auto galvin = std::make_unique<FakePeer>("CI-V Galvin", "DDEServer", &received,
                                             QHash<QString, QString>{{"Mode", "CW"}});
    // The test now plays a program of the suite and announces itself to the client's own topic.
    Platform::Bus::Link peer;
    ASSERT_TRUE(peer.Open("Tarvel", "DDEClient"));
    EXPECT_FALSE(peer.Execute("abcstart"));
    EXPECT_EQ(count("DDEClient.Form_LinkExecute: refused abcstart: its first three characters are no program number"), 1);
    // The number is valid here but the word is not known, so this is refused too. The word start
    // is taken in capitals as well, as the last of these commands shows.
    EXPECT_FALSE(peer.Execute("000hello"));
    EXPECT_TRUE(peer.Execute("001start"));  // the logger: accepted, nothing to link
    EXPECT_TRUE(peer.Execute("000START"));
    const DDEClientModule::State& s = DDEClientModule::GetState();
    EXPECT_TRUE(s.ServerConnected[0]);
    EXPECT_EQ(DDEClient::Load()->Freq->text(), "14025");
    EXPECT_EQ(DDEClient::Load()->Mode->text(), "CW");
    EXPECT_EQ(TarvelModule::GetInteropCaption(), " [GV]");

    DDEClientModule::SendXcvrFreqMode("14025.5", "CW");
    // The number in each tag is the length of its value: 14025.5 has seven characters and CW has
    // two.
    EXPECT_TRUE(received.contains("CI-V Galvin:000xcvrfreqmode<xcvrfreq:7>14025.5<xcvrmode:2>CW"));

    // Only one of the two topics goes away, yet the program as a whole must count as disconnected.
    galvin.reset();  // the program ends: close notices
    spin(100);
    EXPECT_FALSE(s.ServerConnected[0]);
    EXPECT_TRUE(s.DeadServer[0]);
    DDEClient::Load()->ServerRetryTimer_Timer();
    EXPECT_FALSE(s.ServerConnected[0]);
    EXPECT_FALSE(s.DeadServer[0]);  // stays down until it announces itself
}

// A sibling that accepts the connection and never answers holds nothing:
// its announcement is answered after the HELLO bound, another client is
// served meanwhile, and the sibling is logged as not answering.
TEST_F(DDEClientTest, SilentSiblingHoldsNeitherTheBusNorTheAnnouncer) {
    using namespace Platform::Bus;
    SetTimeoutMs(5000);
    Platform::MessageSink::GetHooks().log = [](const QString& line) { Common::ErrorLog(line); };  // as the program logs the bus
    QLocalServer silent;  // the callbook program's topic; nothing is ever read
    ASSERT_TRUE(silent.listen(SocketPath("Tessaly", "DDEServer")));
    // Raw sockets, because Link::Execute returns only once it has its answer, and here two clients
    // must be waiting at the same time on one thread.
    struct Client {
        QLocalSocket socket;
        QByteArray buffer;
        std::optional<Frame> answer;
        int order = 0;  // 1 for the first answered
    };
    Client announcer, asker;
    int answered = 0;
    for (Client* c : {&announcer, &asker}) {
        c->socket.connectToServer(SocketPath("Tarvel", "DDEClient"));
        ASSERT_TRUE(c->socket.waitForConnected(1000));
        QObject::connect(&c->socket, &QLocalSocket::readyRead, [c, &answered] {
            c->buffer += c->socket.readAll();
            Frame f;
            // Serial 1 is the HELLO and serial 2 the real question, so the acknowledgement of the
            // HELLO is read and passed over.
            while (DecodeFrame(c->buffer, f) == DecodeResult::Ok)
                if (f.serial == 2) {
                    c->answer = f;
                    c->order = ++answered;
                }
        });
    }
    const QByteArray hello = EncodeFrame({FrameType::Hello, 1, {"DDEClient"}});
    // Asked once the announcement's handler has linked to the sibling and waits for its HELLO.
    QObject::connect(&silent, &QLocalServer::newConnection, [&] {
        // HELLO and request go in a single write, so the receiver has to take more than one frame
        // from one read.
        asker.socket.write(hello + EncodeFrame({FrameType::Request, 2, {"RequestDDEConnection"}}));
        asker.socket.flush();
    });
    announcer.socket.write(hello + EncodeFrame({FrameType::Execute, 2, {"002start"}}));
    ASSERT_TRUE(WaitFor([&] { return announcer.answer && asker.answer; }));
    // The announcement is acknowledged even though the link to the sibling failed; the failure
    // shows only in the connection state and the log.
    EXPECT_EQ(announcer.answer->type, FrameType::Ack);
    EXPECT_EQ(asker.answer->type, FrameType::Data);
    EXPECT_EQ(asker.order, 1) << "the other client waited for the announcement";
    EXPECT_FALSE(DDEClientModule::ServerConnected(2));
    EXPECT_EQ(count(QStringLiteral("Tessaly.DDEServer is not answering (HELLO unanswered after %1 ms)").arg(kHelloTimeoutMs)), 1);

    // Announced again while still silent: no second wait, none logged.
    Link peer;
    ASSERT_TRUE(peer.Open("Tarvel", "DDEClient"));
    EXPECT_TRUE(peer.Execute("002start"));
    EXPECT_EQ(count("Tessaly.DDEServer is not answering"), 1);
    // The hook is global and would otherwise stay set for the tests that follow.
    Platform::MessageSink::GetHooks().log = nullptr;
}

TEST_F(DDEClientTest, CallbookVersionGatesTheQrzButton) {
    struct Case {
        const char* version;
        bool enabled;
    };
    // 426 is the lowest version that enables the button. Only the leading number counts, so "430
    // beta" passes, and a text without a number counts as too old.
    const Case cases[] = {{"426", true}, {"430 beta", true}, {"425", false}, {"abc", false}};
    for (const Case& c : cases) {
        FakePeer tessaly("Tessaly", "DDEServer", &received, {{"Version", c.version}, {"CallbookResult", ""}});
        DDEClientModule::ConnectServer(2);
        EXPECT_TRUE(DDEClientModule::ServerConnected(2)) << c.version;
        EXPECT_EQ(main->controls().QRZLookupCmd->isEnabled(), c.enabled) << c.version;
        received.clear();
        DDEClientModule::RequestQSLInfo("K1AB");
        EXPECT_EQ(received, QStringList({"Tessaly:002getqslinfo<callsign:4>K1AB"}));
        // Once the QSL request has gone out the button is enabled in each case, even for version
        // 425, which had it disabled on connecting.
        EXPECT_TRUE(main->controls().QRZLookupCmd->isEnabled());
        DDEClientModule::RequestCallbookInfo("QRZ", "");
        // The count stays at the one command from before: an empty callsign sends nothing.
        EXPECT_EQ(received.size(), 1);
    }
}

TEST_F(DDEClientTest, SoundcardEntryNeedsTheProgram) {
    // With nobody listening the call returns false, so the caller learns that the entry was not
    // delivered.
    EXPECT_FALSE(DDEClientModule::SendSoundcardNewEntry("14070", "", "PSK", "K1AB", "PSK31", 0, "K", "FN42"));
    FakePeer faldric("Faldric", "DDEServer", &received);
    // No ConnectServer comes first, so sending the entry has to open the link by itself.
    EXPECT_TRUE(DDEClientModule::SendSoundcardNewEntry("14070", "", "PSK", "K1AB", "PSK31", 1, "K", "FN42"));
    ASSERT_EQ(received.size(), 1);
    // The empty second argument still goes out, as a tag of length 0, so the receiver finds the
    // field present and blank.
    EXPECT_TRUE(received[0].startsWith("Faldric:006setscnewentry<scfreq:5>14070<scqsx:0><scmode:3>PSK"));
    EXPECT_TRUE(received[0].contains("<rotate:1>1"));
}
