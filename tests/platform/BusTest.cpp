#include "platform/Bus.h"
#include "platform/BusTransport.h"
#include "platform/BusWindowTopic.h"
#include "platform/MessageSink.h"
#include "platform/RepeatLimiter.h"

#include "TempHome.h"
#include "WaitFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QLocalServer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Platform::Bus;

namespace {

// A handler that runs the event loop for a while, as display code may.
void waitMs(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// In a child made before the topic listens: the link, once the topic is
// there (twenty seconds at the most: a loaded machine is slow).
bool openOnceListening(Link& link, const char* topic) {
    for (int i = 0; i < 1000; ++i) {
        if (link.Open("Peer", topic)) return true;
        ::usleep(20000);
    }
    return false;
}

// A client in another process that sends one execute to topic Peer.<topic>
// and gives up at its time-out: it exits 0 when the link opened and the
// execute went unanswered. Made before the topic listens: a child forked
// after it holds the listening socket too and may accept its own
// connection, its copy of the handler answering instead of the test's.
pid_t askerThatGivesUp(const char* topic, const char* command) {
    const pid_t child = ::fork();
    if (child == 0) {
        Link link;
        const bool opened = openOnceListening(link, topic);
        const bool executed = opened && link.Execute(command);
        ::_exit(opened && !executed ? 0 : 1);
    }
    return child;
}

// Serves the event loop until every child has ended (killed past limitMs);
// their exit statuses.
std::vector<int> serveUntilEnded(const std::vector<pid_t>& children, int limitMs) {
    std::vector<int> status(children.size(), -1);
    std::vector<bool> ended(children.size(), false);
    QElapsedTimer t;
    t.start();
    while (std::find(ended.begin(), ended.end(), false) != ended.end()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        for (size_t i = 0; i < children.size(); ++i) {
            if (ended[i]) continue;
            if (t.elapsed() > limitMs) ::kill(children[i], SIGKILL);
            if (::waitpid(children[i], &status[i], WNOHANG) == children[i]) ended[i] = true;
        }
    }
    return status;
}

class BusTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A kind of line another test logged first would only be counted here.
        Platform::PeerInputLimiter().Flush();
        logged.clear();
        Platform::MessageSink::GetHooks().log = [this](const QString& line) { logged << line; };
        SetTimeoutMs(2000);
    }
    void TearDown() override {
        Platform::PeerInputLimiter().Flush();
        Platform::MessageSink::GetHooks().log = nullptr;
        SetExpectedPeerUidForTests(-1);
        SetTimeoutMs(5000);
        SetHelloTimeoutMs(kHelloTimeoutMs);
    }
    // A topic that records executes and serves one item.
    std::unique_ptr<Topic> echoTopic(const QString& app = "Peer", const QString& name = "DDEServer") {
        auto t = std::make_unique<Topic>(app, name);
        t->SetExecuteHandler([this](const QString& cmd, QString* reason) {
            executed << cmd;
            if (cmd == "refuse") *reason = "no";
            return cmd != "refuse";
        });
        t->SetRequestHandler([this](const QString& item) -> std::optional<QString> {
            if (item.compare("Value", Qt::CaseInsensitive) == 0) return value;
            return std::nullopt;
        });
        t->SetPokeHandler([this](const QString& item, const QString& v, QString*) {
            if (item != "Value") return false;
            value = v;
            return true;
        });
        QString error;
        EXPECT_TRUE(t->Listen(&error)) << error.toStdString();
        return t;
    }
    static void spin(int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    TempHome home;
    QStringList logged;
    QStringList executed;
    QString value = "42";
};

}  // namespace

TEST(BusNames, Validation) {
    struct Case {
        const char* name;
        bool app, item;
    };
    const Case cases[] = {
        {"Tarvel", true, true},          {"CI-V Galvin", true, true}, {"a_b-c.d", true, true},
        {"", false, false},              {" Lead", false, false},      {"Trail ", false, false},
        {".hidden", false, false},       {"a/b", false, false},        {"..", false, false},
        {"Name(3)", false, true},        {"semi;colon", false, false}, {"tab\there", false, false},
        {"0123456789012345678901234567890123456789012345678901234567890123x", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ValidName(QString::fromUtf8(c.name)), c.app) << c.name;
        EXPECT_EQ(ValidItemName(QString::fromUtf8(c.name)), c.item) << c.name;
    }
}

TEST(BusNames, PrintableEscapesControlCharacters) {
    EXPECT_EQ(Printable("a\nb\x1b[31m"), "a\\x0ab\\x1b[31m");
    EXPECT_EQ(Printable("back\\slash"), "back\\\\slash");
    EXPECT_EQ(Printable("abcdef", 3), "abc...");
}

// The bus's own lines share the message log's one seam, made safe there.
TEST_F(BusTest, ALogLineReachesTheMessageLogPrintableAndCut) {
    const QString line = "bus: peer said \x01" + QString(500, u'x');
    Log(line);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0], Printable(line, 400));
    EXPECT_TRUE(logged[0].startsWith("bus: peer said \\x01x")) << logged[0].toStdString();
    EXPECT_TRUE(logged[0].endsWith("x..."));  // cut at 400 characters of the line
}

TEST_F(BusTest, SocketFolderIsPrivate) {
    QString error;
    const QString folder = SocketFolder(&error);
    ASSERT_FALSE(folder.isEmpty()) << error.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(SocketPath("Tarvel", "DDEServer"), folder + "/Tarvel.DDEServer");
    EXPECT_TRUE(SocketPath("../x", "DDEServer", &error).isEmpty());
}

TEST_F(BusTest, SocketFolderRefusedWhenOthersMayWrite) {
    const QString folder = home.runtimeFolder() + "/ostrin";
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0777);
    QString error;
    EXPECT_TRUE(SocketFolder(&error).isEmpty());
    EXPECT_TRUE(error.contains("writable")) << error.toStdString();
    Topic t("Peer", "DDEServer");
    EXPECT_FALSE(t.Listen());
}

TEST_F(BusTest, SocketFolderRefusedWhenASymlink) {
    const QString target = home.root() + "/elsewhere";
    QDir().mkpath(target);
    ::chmod(QFile::encodeName(target).constData(), 0700);
    ASSERT_TRUE(QFile::link(target, home.runtimeFolder() + "/ostrin"));
    EXPECT_TRUE(SocketFolder().isEmpty());
}

TEST_F(BusTest, ConversationRoundTrip) {
    auto topic = echoTopic();
    Link link;
    QString error;
    ASSERT_TRUE(link.Open("Peer", "DDEServer", &error)) << error.toStdString();
    EXPECT_TRUE(link.Execute("003test"));
    EXPECT_FALSE(link.Execute("refuse", &error));
    EXPECT_EQ(error, "no");
    EXPECT_EQ(link.Request("value"), std::optional<QString>("42"));
    EXPECT_FALSE(link.Request("missing", &error).has_value());
    EXPECT_TRUE(link.Poke("Value", "7"));
    EXPECT_EQ(value, "7");
    EXPECT_FALSE(link.Poke("Other", "7"));
    EXPECT_EQ(executed, QStringList({"003test", "refuse"}));
    EXPECT_TRUE(link.IsOpen());
}

TEST_F(BusTest, AdviseDeliversChangesUntilUnadvised) {
    auto topic = echoTopic();
    Link link;
    ASSERT_TRUE(link.Open("Peer", "DDEServer"));
    QStringList pushed;
    QObject::connect(&link, &Link::changed, [&](const QString& item, const QString& v) { pushed << item + "=" + v; });
    EXPECT_FALSE(link.Advise("Missing"));
    ASSERT_TRUE(link.Advise("Value"));
    EXPECT_TRUE(topic->AdvisedItems().contains("value"));
    topic->Changed("Value", "1");
    topic->Changed("Other", "x");
    // An answer comes after every change pushed before it.
    EXPECT_TRUE(link.Request("Value").has_value());
    EXPECT_EQ(pushed, QStringList({"Value=1"}));
    ASSERT_TRUE(link.Unadvise("Value"));
    topic->Changed("Value", "2");
    EXPECT_TRUE(link.Request("Value").has_value());
    EXPECT_EQ(pushed, QStringList({"Value=1"}));
}

TEST_F(BusTest, OpenFailsAtOnceWithoutServerOrWithWrongTopic) {
    auto topic = echoTopic("Peer", "DDEServer");
    Link link;
    QString error;
    EXPECT_FALSE(link.Open("Nobody", "DDEServer", &error));
    EXPECT_FALSE(link.Open("Bad/Name", "DDEServer", &error));
    EXPECT_FALSE(link.IsOpen());
    // A socket file named for another topic answers HELLO with a refusal.
    ASSERT_TRUE(QFile::link(SocketPath("Peer", "DDEServer"), SocketPath("Peer", "Alias")));
    EXPECT_FALSE(link.Open("Peer", "Alias", &error));
    EXPECT_EQ(error, "no such topic");
}

TEST_F(BusTest, PeerOfAnotherUidIsRefusedAndLogged) {
    auto topic = echoTopic();
    SetExpectedPeerUidForTests(int(geteuid()) + 1);
    Link link;
    EXPECT_FALSE(link.Open("Peer", "DDEServer"));
    EXPECT_TRUE(executed.isEmpty());
    ASSERT_FALSE(logged.isEmpty());
    EXPECT_TRUE(logged.join("\n").contains("uid")) << logged.join("\n").toStdString();
}

TEST_F(BusTest, ServerRefusesClientOfAnotherUid) {
    auto topic = echoTopic();
    // Set first: the transport thread checks a connection as it accepts it.
    SetExpectedPeerUidForTests(int(geteuid()) + 1);
    QLocalSocket raw;
    raw.connectToServer(SocketPath("Peer", "DDEServer"));
    ASSERT_TRUE(raw.waitForConnected(1000));
    EXPECT_TRUE(WaitFor([&] { return logged.join("\n").contains("refused a connection"); }))
        << logged.join("\n").toStdString();
    EXPECT_EQ(topic->ConnectionCount(), 0);
}

TEST_F(BusTest, BadFrameClosesOnlyThatConnection) {
    auto topic = echoTopic();
    Link good;
    ASSERT_TRUE(good.Open("Peer", "DDEServer"));
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"oversized", QByteArray("\x7f\xff\xff\xff", 4)},
        {"unknown type", QByteArray("\x00\x00\x00\x05\x63\x00\x00\x00\x01", 9)},
        {"request before hello", EncodeFrame({FrameType::Request, 1, {"Value"}})},
        {"answer sent to a server", EncodeFrame({FrameType::Hello, 1, {"DDEServer"}}) + EncodeFrame({FrameType::Ack, 2, {}})},
        {"hello with the serial of pushed changes", EncodeFrame({FrameType::Hello, 0, {"DDEServer"}})},
    };
    for (const Case& c : cases) {
        QLocalSocket bad;
        bad.connectToServer(SocketPath("Peer", "DDEServer"));
        ASSERT_TRUE(bad.waitForConnected(1000));
        bad.write(c.bytes);
        bad.flush();
        EXPECT_TRUE(WaitFor([&] { return bad.state() != QLocalSocket::ConnectedState; })) << c.what;
        EXPECT_TRUE(good.Execute("still here")) << c.what;
    }
}

// A peer that goes away while answering, its topic closed or destroyed (its
// window unloaded by the shutdown), ends the conversation with a close
// notice, not the time-out, and nothing of the gone topic is touched.
TEST_F(BusTest, PeerVanishingMidConversationIsACloseNotice) {
    SetTimeoutMs(30000);
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "topic destroyed" : "topic closed");
        auto topic = std::make_unique<Topic>("Peer", "DDEServer");
        topic->SetExecuteHandler([&](const QString&, QString*) {
            if (destroyed) topic.reset();
            else topic->Close();
            return true;
        });
        ASSERT_TRUE(topic->Listen());
        Link link;
        ASSERT_TRUE(link.Open("Peer", "DDEServer"));
        bool closed = false;
        QObject::connect(&link, &Link::closed, [&] { closed = true; });
        QElapsedTimer t;
        t.start();
        QString error;
        EXPECT_FALSE(link.Execute("003shutdown", &error));
        EXPECT_LT(t.elapsed(), TimeoutMs() / 2);  // the close ends the wait, not the time-out
        EXPECT_TRUE(closed);
        EXPECT_FALSE(link.IsOpen());
    }
}

TEST_F(BusTest, UnansweredRequestTimesOut) {
    SetTimeoutMs(200);
    auto topic = std::make_unique<Topic>("Peer", "Slow");
    topic->SetExecuteHandler([](const QString&, QString*) {
        waitMs(600);  // answers after the client gave up
        return true;
    });
    // The client lives in another process so the server's wait blocks nothing.
    const pid_t child = askerThatGivesUp("Slow", "x");
    ASSERT_TRUE(topic->Listen());
    // A loaded machine may take seconds to schedule the child; only a hang fails.
    const int status = serveUntilEnded({child}, 20000).front();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A request that arrives while a handler, or the observer, runs the event
// loop is read at once and served once that has returned, never inside it.
TEST_F(BusTest, RequestArrivingDuringAHandlerWaitsForIt) {
    for (const bool inObserver : {false, true}) {
        SCOPED_TRACE(inObserver ? "in the observer" : "in a handler");
        QStringList order;
        Topic topic("Peer", "DDEServer");
        const QByteArray hello = EncodeFrame({FrameType::Hello, 1, {"DDEServer"}});
        QLocalSocket a, b;
        bool secondRead = false;
        // Runs the event loop, in which the second request is read.
        const auto whileSecondArrives = [&](const QString& what) {
            order << "begin " + what;
            b.write(hello + EncodeFrame({FrameType::Execute, 2, {"second"}}));
            b.flush();
            EXPECT_TRUE(WaitFor([&] { return secondRead; }));
            order << "end " + what;
        };
        topic.SetObserver([&](const Frame& f) {
            if (f.fields.value(0) == "second") secondRead = true;
            if (inObserver && f.fields.value(0) == "first") whileSecondArrives("seeing first");
        });
        topic.SetExecuteHandler([&](const QString& cmd, QString*) {
            if (!inObserver && cmd == "first") {
                whileSecondArrives(cmd);
            } else {
                order << "begin " + cmd;
                order << "end " + cmd;
            }
            return true;
        });
        ASSERT_TRUE(topic.Listen());
        for (QLocalSocket* s : {&a, &b}) {
            s->connectToServer(SocketPath("Peer", "DDEServer"));
            ASSERT_TRUE(s->waitForConnected(1000));
        }
        a.write(hello + EncodeFrame({FrameType::Execute, 2, {"first"}}));
        a.flush();
        const int steps = inObserver ? 6 : 4;
        EXPECT_TRUE(WaitFor([&] { return order.size() == steps; })) << order.join(", ").toStdString();
        // Queued while the observer ran, the second request came before the first.
        const QStringList want = inObserver ? QStringList{"begin seeing first", "end seeing first", "begin second",
                                                          "end second", "begin first", "end first"}
                                            : QStringList{"begin first", "end first", "begin second", "end second"};
        EXPECT_EQ(order.join(", ").toStdString(), want.join(", ").toStdString());
    }
}

// A peer that accepts the connection and never answers costs one wait of
// the HELLO bound, is logged, and is not waited on again until it binds its
// socket anew.
TEST_F(BusTest, SilentPeerCostsOneBoundedWaitAndIsLogged) {
    SetTimeoutMs(5000);
    auto silent = std::make_unique<QLocalServer>();
    ASSERT_TRUE(silent->listen(SocketPath("Peer", "Silent")));  // never reads a byte
    Link link;
    QString error;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(link.Open("Peer", "Silent", &error));
    EXPECT_GE(t.elapsed(), kHelloTimeoutMs - 50);
    // The HELLO bound, not the answer time-out.
    EXPECT_EQ(logged.filter(QStringLiteral("Peer.Silent is not answering (HELLO unanswered after %1 ms)").arg(kHelloTimeoutMs)).size(), 1)
        << logged.join("\n").toStdString();

    // Refused at once: no second wait is logged.
    EXPECT_FALSE(link.Open("Peer", "Silent", &error));
    EXPECT_TRUE(error.contains("is not answering")) << error.toStdString();
    EXPECT_EQ(logged.filter("Peer.Silent").size(), 1);

    silent.reset();
    auto topic = echoTopic("Peer", "Silent");  // the program started again
    EXPECT_TRUE(link.Open("Peer", "Silent", &error)) << error.toStdString();
    EXPECT_TRUE(link.Execute("back"));
}

namespace {
// A client that writes with plain system calls and never reads what it is sent.
struct RawClient {
    explicit RawClient(const QString& path) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, QFile::encodeName(path).constData(), sizeof addr.sun_path - 1);
        connected = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~RawClient() { ::close(fd); }
    void send(const QByteArray& bytes) const { ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size()); }
    // True when the server has closed its end (EOF or reset after the unread data).
    bool closedByServer() const {
        char buf[65536];
        for (;;) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return true;
            if (n < 0) return false;
        }
    }
    // True once the server's first answer (an ACK, 9 bytes) has come.
    bool acked() {
        char buf[64];
        const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) got += n;
        return got >= 9;
    }
    int fd = -1;
    bool connected = false;
    qsizetype got = 0;
};
}  // namespace

// What a local peer can make the server hold stays bounded: each limit closes
// the connection that passes it, logs it once, and leaves the others served.
TEST_F(BusTest, PeersCannotMakeTheServerHoldWithoutLimit) {
    SetTimeoutMs(500);  // the frame limit is twice the answer time-out
    value = QString(200 * 1024, u'x');
    std::function<void()> whileSlow;
    auto topic = echoTopic();
    topic->SetExecuteHandler([&](const QString& cmd, QString*) {
        if (cmd == "slow" && whileSlow) whileSlow();  // runs the event loop
        return true;
    });
    const QString path = SocketPath("Peer", "DDEServer");
    const QByteArray hello = EncodeFrame({FrameType::Hello, 1, {"DDEServer"}});
    const auto waitClosed = [&](const RawClient& c) { return WaitFor([&] { return c.closedByServer(); }); };

    // Clients that advise an item whose large changes they never read.
    for (int round = 0; round < 2; ++round) {
        RawClient greedy(path);
        ASSERT_TRUE(greedy.connected);
        greedy.send(hello + EncodeFrame({FrameType::Advise, 2, {"Value"}}));
        ASSERT_TRUE(WaitFor([&] { return topic->AdvisedItems().contains("value"); })) << round;
        for (int i = 0; i < 12; ++i) topic->Changed("Value", value);
        EXPECT_TRUE(waitClosed(greedy)) << round;
        EXPECT_TRUE(WaitFor([&] { return topic->AdvisedItems().isEmpty(); })) << round;
    }
    // Logged on the event loop, which may hear of it after the peer has.
    EXPECT_TRUE(WaitFor([&] { return logged.filter("not reading").size() == 1; })) << logged.join("\n").toStdString();

    // A frame started and never finished.
    {
        RawClient half(path);
        half.send(hello + QByteArray("\x00\x00\x10", 3));
        QElapsedTimer t;
        t.start();
        spin(100);
        if (t.elapsed() < 2 * TimeoutMs()) {
            EXPECT_FALSE(half.closedByServer()) << "closed before its time";
        }
        EXPECT_TRUE(waitClosed(half));
        // Logged on the event loop, which may hear of it after the peer has.
        EXPECT_TRUE(WaitFor([&] { return logged.filter("incomplete").size() == 1; })) << logged.join("\n").toStdString();
    }

    // Requests piled up while a handler runs.
    {
        RawClient first(path), flood(path);
        QByteArray many = hello;
        for (int i = 0; i < kMaxPendingRequests + 2; ++i) many += EncodeFrame({FrameType::Execute, uint32_t(2 + i), {"x"}});
        bool floodClosed = false;
        whileSlow = [&] {
            flood.send(many);
            floodClosed = waitClosed(flood);
        };
        first.send(hello + EncodeFrame({FrameType::Execute, 2, {"slow"}}));
        EXPECT_TRUE(WaitFor([&] { return floodClosed; }));
        // Logged on the event loop, which may hear of it after the peer has.
        EXPECT_TRUE(WaitFor([&] { return logged.filter("too many requests").size() == 1; })) << logged.join("\n").toStdString();
        spin(500);
        EXPECT_FALSE(first.closedByServer());
    }

    // More conversations than the cap, every one waiting for its answer: the
    // extra HELLOs are refused, logged once.
    {
        std::vector<std::unique_ptr<RawClient>> held, late;
        const auto closed = [](const auto& clients) {
            return int(std::count_if(clients.begin(), clients.end(), [](const auto& c) { return c->closedByServer(); }));
        };
        bool lateRefused = false;
        whileSlow = [&] {
            if (!late.empty()) return;
            EXPECT_TRUE(WaitFor([&] { return std::all_of(held.begin(), held.end(), [](auto& c) { return c->acked(); }); }));
            for (int i = 0; i < 3; ++i) {
                late.push_back(std::make_unique<RawClient>(path));
                late.back()->send(hello);
            }
            lateRefused = WaitFor([&] { return closed(late) == 3; });
        };
        for (int i = 0; i < kMaxConnections; ++i) {
            held.push_back(std::make_unique<RawClient>(path));
            held.back()->send(hello + EncodeFrame({FrameType::Execute, 2, {"slow"}}));
        }
        EXPECT_TRUE(WaitFor([&] { return !late.empty(); }));
        EXPECT_TRUE(lateRefused) << closed(late);
        EXPECT_EQ(closed(held), 0);
        // Logged on the event loop, which may hear of it after the peer has.
        EXPECT_TRUE(WaitFor([&] { return logged.filter("another refused").size() == 1; }))
            << logged.join("\n").toStdString();
        held.clear();
        late.clear();
        EXPECT_TRUE(WaitFor([&] { return topic->ConnectionCount() == 0; }));
        whileSlow = nullptr;
    }
    value = "42";
    Link good;
    ASSERT_TRUE(good.Open("Peer", "DDEServer"));
    EXPECT_EQ(good.Request("Value"), std::optional<QString>("42"));
}

TEST_F(BusTest, StaleSocketIsReplacedButALiveOneIsNot) {
    {
        auto first = echoTopic("Peer", "Once");
        Topic second("Peer", "Once");
        QString error;
        EXPECT_FALSE(second.Listen(&error));
        EXPECT_TRUE(error.contains("served already")) << error.toStdString();
    }
    // A socket file left behind by a program that died: bound, never unlinked.
    const QByteArray path = QFile::encodeName(SocketPath("Peer", "Once"));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.constData(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(QFile::decodeName(path)));
    Topic again("Peer", "Once");
    QString error;
    EXPECT_TRUE(again.Listen(&error)) << error.toStdString();
    // A plain file in the way is never removed.
    QFile plain(SocketPath("Peer", "File"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    Topic blocked("Peer", "File");
    EXPECT_FALSE(blocked.Listen());
    EXPECT_TRUE(plain.exists());
}

TEST_F(BusTest, WindowTopicServesTextsAndRefusesPokes) {
    QWidget window;
    window.setObjectName("TarvelMain");
    auto* edit = new QLineEdit(&window);
    edit->setObjectName("Prefix");
    edit->setText("JA1XYZ");
    auto* label = new QLabel("Callsign", &window);
    label->setObjectName("PrefixLabel");
    auto* arrayMember = new QLabel("x", &window);
    arrayMember->setObjectName("LogLabel(1)");
    auto* button = new QWidget(&window);
    button->setObjectName("GoCmd");
    WindowTopic topic("Tarvel", &window);
    ASSERT_TRUE(topic.Listen());

    Link link;
    ASSERT_TRUE(link.Open("Tarvel", "TarvelMain"));
    EXPECT_EQ(link.Request("Prefix"), std::optional<QString>("JA1XYZ"));
    EXPECT_EQ(link.Request("prefixlabel"), std::optional<QString>("Callsign"));
    EXPECT_EQ(link.Request("LogLabel(1)"), std::optional<QString>("x"));
    EXPECT_FALSE(link.Request("GoCmd").has_value());
    QString error;
    EXPECT_FALSE(link.Poke("Prefix", "W1AW", &error));
    EXPECT_EQ(edit->text(), "JA1XYZ");
    EXPECT_FALSE(link.Execute("003shutdown"));

    QStringList pushed;
    QObject::connect(&link, &Link::changed, [&](const QString& item, const QString& v) { pushed << item + "=" + v; });
    ASSERT_TRUE(link.Advise("PrefixLabel"));
    label->setText("Call");
    EXPECT_TRUE(WaitFor([&] { return !pushed.isEmpty(); }));
    EXPECT_EQ(pushed, QStringList({"PrefixLabel=Call"}));
}

// A handler that keeps the event loop running after its asker has gone, as
// a modal message box does: the conversation ends meanwhile, the answer the
// handler gives when it returns goes nowhere, and the topic serves on.
TEST_F(BusTest, AskerThatLeavesWhileAHandlerRunsIsLetGoAfterTheHandler) {
    SetTimeoutMs(200);
    Topic topic("Peer", "Boxed");
    bool askerGone = false, returned = false;
    QObject::connect(&topic, &Topic::conversationEnded, [&] { askerGone = true; });
    topic.SetExecuteHandler([&](const QString& cmd, QString*) {
        if (cmd != "rotatesp") return true;
        EXPECT_TRUE(WaitFor([&] { return askerGone; }));  // the operator reads on
        returned = true;
        return true;
    });
    const pid_t child = askerThatGivesUp("Boxed", "rotatesp");
    ASSERT_TRUE(topic.Listen());
    EXPECT_TRUE(WaitFor([&] { return returned; }));
    const int status = serveUntilEnded({child}, 10000).front();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    SetTimeoutMs(5000);
    Link next;
    ASSERT_TRUE(next.Open("Peer", "Boxed"));
    EXPECT_TRUE(next.Execute("again"));
}

namespace {
// A client in another process that says the commands in turn, rounds times
// over: it exits 0 when every one was answered. Made before the topic (a
// child would serve its own copy), it waits for the topic to listen.
pid_t askerInTurns(const char* topic, QStringList commands, int rounds) {
    const pid_t child = ::fork();
    if (child == 0) {
        Link link;
        bool ok = openOnceListening(link, topic);
        for (int i = 0; ok && i < rounds; ++i)
            for (const QString& command : commands) ok = ok && link.Execute(command);
        ::_exit(ok ? 0 : 1);
    }
    return child;
}

}  // namespace

// Several peers talking at once, to handlers of which some run the event
// loop (a repaint, a message box): every command each one sends is read and
// answered, whatever another connection's handler runs meanwhile.
TEST_F(BusTest, EveryPeerIsAnsweredWhenSeveralTalkAtOnce) {
    SetTimeoutMs(20000);
    std::vector<pid_t> children;
    for (int i = 0; i < 4; ++i)
        children.push_back(askerInTurns("Busy", i % 2 ? QStringList{"lookup", "test"} : QStringList{"clearspots", "plotgrid"}, 20));
    auto topic = echoTopic("Peer", "Busy");
    int served = 0;
    topic->SetExecuteHandler([&](const QString& cmd, QString*) {
        ++served;
        if (cmd == "clearspots" || cmd == "lookup") waitMs(15);
        return true;
    });
    const std::vector<int> status = serveUntilEnded(children, 30000);
    for (size_t i = 0; i < status.size(); ++i)
        EXPECT_TRUE(WIFEXITED(status[i]) && WEXITSTATUS(status[i]) == 0) << "peer " << i << " went unanswered";
    EXPECT_EQ(served, 4 * 20 * 2);
}

// Connections that never say a word cannot keep a sibling off the bus: they
// wait apart from the conversations, the newest let in by closing the one
// that has waited longest, and each is closed at its HELLO deadline. A
// sibling that says HELLO is served while they are held.
TEST_F(BusTest, SilentConnectionsNeverKeepASiblingOff) {
    SetTimeoutMs(10000);  // the frame limit of conversations is long; the HELLO deadline is not
    auto topic = echoTopic();
    const QString path = SocketPath("Peer", "DDEServer");
    std::vector<std::unique_ptr<RawClient>> silent;
    for (int i = 0; i < kMaxUngreetedConnections + 8; ++i) silent.push_back(std::make_unique<RawClient>(path));
    Link sibling;
    QString error;
    ASSERT_TRUE(sibling.Open("Peer", "DDEServer", &error)) << error.toStdString();
    EXPECT_EQ(sibling.Request("Value"), std::optional<QString>("42"));
    EXPECT_LE(topic->ConnectionCount(), kMaxUngreetedConnections + 1);
    for (const auto& c : silent) EXPECT_TRUE(WaitFor([&] { return c->closedByServer(); }));
    EXPECT_TRUE(WaitFor([&] { return topic->ConnectionCount() == 1; }));
    // Logged on the event loop, which may hear of it after the peer has.
    EXPECT_TRUE(WaitFor([&] { return logged.filter("no HELLO in time").size() == 1; })) << logged.join("\n").toStdString();
    EXPECT_EQ(sibling.Request("Value"), std::optional<QString>("42"));
    // A HELLO in time keeps the connection.
    RawClient prompt(path);
    prompt.send(EncodeFrame({FrameType::Hello, 1, {"DDEServer"}}));
    spin(kHelloDeadlineMs + 200);
    EXPECT_FALSE(prompt.closedByServer());
}

// Silent connections that come back as soon as they are closed, more than
// wait for a HELLO at a time: each newcomer closes the one that has waited
// longest, at most one each kEvictionIntervalMs, so the churn they make is
// bounded by the time gone by and not by how fast they come back; a sibling
// is served meanwhile.
TEST_F(BusTest, SilentConnectionsComingBackAtOnceMakeABoundedChurn) {
    SetTimeoutMs(10000);
    auto topic = echoTopic();
    const QString path = SocketPath("Peer", "DDEServer");
    // Timed from before the first connection, which may already make room,
    // to after the count is read, which the transport's thread goes on adding to.
    QElapsedTimer elapsed;
    elapsed.start();
    std::vector<std::unique_ptr<RawClient>> silent;
    for (int i = 0; i < kMaxUngreetedConnections + 8; ++i) silent.push_back(std::make_unique<RawClient>(path));
    // Until a few have been closed and come back: without the interval, they
    // would be closed as fast as they come back.
    int renewed = 0;
    EXPECT_TRUE(WaitFor([&] {
        for (auto& c : silent)
            if (c->closedByServer()) {
                c = std::make_unique<RawClient>(path);
                ++renewed;
            }
        return renewed >= 8;
    })) << renewed << " came back";
    const quint64 evicted = topic->EvictionCount();
    const qint64 ms = elapsed.elapsed();
    // One each interval from the first, and one more for two clocks' rounding to whole ms.
    EXPECT_LE(evicted, quint64(ms / kEvictionIntervalMs + 2)) << evicted << " closed in " << ms << " ms";
    Link sibling;
    QString error;
    ASSERT_TRUE(sibling.Open("Peer", "DDEServer", &error)) << error.toStdString();
    EXPECT_EQ(sibling.Request("Value"), std::optional<QString>("42"));
}

// While a handler waits for a sibling that took the HELLO and holds back its
// answer, the requests of other clients are served, not queued behind it:
// the sibling answers only once another client has had its answer.
TEST_F(BusTest, OtherClientsAreServedWhileAHandlerWaitsForASibling) {
    SetTimeoutMs(20000);  // the clients' time-out; the handler's is shorter
    const QString asked = home.root() + "/asked", answered = home.root() + "/answered";
    const auto waitForFile = [](const QString& file) {
        for (int i = 0; i < 1000 && !QFile::exists(file); ++i) ::usleep(20000);
        return QFile::exists(file);
    };
    const pid_t sibling = ::fork();
    if (sibling == 0) {
        Topic slow("Sib", "DDEServer");
        slow.SetExecuteHandler([&](const QString&, QString*) {
            QFile(asked).open(QIODevice::WriteOnly);
            return waitForFile(answered);
        });
        if (!slow.Listen()) ::_exit(1);
        QEventLoop loop;
        loop.exec();
        ::_exit(0);
    }
    const pid_t waiting = askerInTurns("Main", {"ask sibling"}, 1);
    const pid_t other = ::fork();
    if (other == 0) {
        if (!waitForFile(asked)) ::_exit(2);  // the first handler waits now
        Link link;
        if (!openOnceListening(link, "Main") || !link.Execute("test")) ::_exit(1);
        QFile(answered).open(QIODevice::WriteOnly);
        ::_exit(0);
    }
    SetTimeoutMs(10000);
    EXPECT_TRUE(WaitFor([] { return QFile::exists(SocketPath("Sib", "DDEServer")); }));
    QStringList order;
    Topic main("Peer", "Main");
    main.SetExecuteHandler([&](const QString& cmd, QString*) {
        order << "begin " + cmd;
        if (cmd == "ask sibling") {
            Link link;
            EXPECT_TRUE(link.Open("Sib", "DDEServer"));
            EXPECT_TRUE(link.Execute("003newcallsign"));
        }
        order << "end " + cmd;
        return true;
    });
    ASSERT_TRUE(main.Listen());
    const std::vector<int> status = serveUntilEnded({waiting, other}, 30000);
    ::kill(sibling, SIGKILL);
    ::waitpid(sibling, nullptr, 0);
    EXPECT_TRUE(WIFEXITED(status[0]) && WEXITSTATUS(status[0]) == 0);
    EXPECT_TRUE(WIFEXITED(status[1]) && WEXITSTATUS(status[1]) == 0) << "the other client was not answered";
    EXPECT_EQ(order, QStringList({"begin ask sibling", "begin test", "end test", "end ask sibling"}));
}

// The event loop held inside a handler, as a long step of the window holds
// it: a client's HELLO is answered meanwhile, and its request to another
// topic of the application is served once that handler has returned.
TEST_F(BusTest, HelloIsAnsweredWhileTheEventLoopIsHeld) {
    const QString holding = home.root() + "/holding", helloed = home.root() + "/helloed";
    const auto waitForFile = [](const QString& file) {
        for (int i = 0; i < 3000 && !QFile::exists(file); ++i) ::usleep(10000);
        return QFile::exists(file);
    };
    SetTimeoutMs(60000);  // the holder's wait for its answer
    const pid_t holder = askerInTurns("Held", {"hold"}, 1);
    const pid_t newcomer = ::fork();
    if (newcomer == 0) {
        SetHelloTimeoutMs(20000);  // only the order is measured here
        SetTimeoutMs(20000);
        Link held, other;
        const bool ok = waitForFile(holding) && held.Open("Peer", "Held") && other.Open("Peer", "Other");
        if (ok) QFile(helloed).open(QIODevice::WriteOnly);
        ::_exit(ok && other.Execute("after") ? 0 : 1);
    }
    QStringList order;
    Topic held("Peer", "Held"), other("Peer", "Other");
    held.SetExecuteHandler([&](const QString& cmd, QString*) {
        order << "begin " + cmd;
        QFile(holding).open(QIODevice::WriteOnly);
        // No event is served here, as in a long step of the window.
        order << (waitForFile(helloed) ? "end " + cmd + " after the HELLO" : "end " + cmd + " without it");
        return true;
    });
    other.SetExecuteHandler([&](const QString& cmd, QString*) {
        order << cmd;
        return true;
    });
    ASSERT_TRUE(other.Listen());
    ASSERT_TRUE(held.Listen());
    const std::vector<int> status = serveUntilEnded({holder, newcomer}, 60000);
    EXPECT_TRUE(WIFEXITED(status[0]) && WEXITSTATUS(status[0]) == 0);
    EXPECT_TRUE(WIFEXITED(status[1]) && WEXITSTATUS(status[1]) == 0) << "the newcomer went unanswered";
    EXPECT_EQ(order, QStringList({"begin hold", "end hold after the HELLO", "after"}));
}

// Conversations that said HELLO and then nothing never keep a sibling out:
// a newcomer past the cap takes the place of the one silent longest, which
// is not the oldest when that one spoke since.
TEST_F(BusTest, ANewcomerTakesThePlaceOfTheConversationSilentLongest) {
    SetHelloTimeoutMs(20000);  // a newcomer may wait for its turn to make room
    auto topic = echoTopic();
    std::vector<std::unique_ptr<Link>> idle, newcomers;
    for (int i = 0; i < kMaxConnections; ++i) {
        idle.push_back(std::make_unique<Link>());
        ASSERT_TRUE(idle.back()->Open("Peer", "DDEServer")) << i;
    }
    ASSERT_TRUE(idle[0]->Request("Value").has_value());  // the oldest speaks: idle[1] is silent longest now
    for (int round = 0; round < 2; ++round) {
        newcomers.push_back(std::make_unique<Link>());
        QString error;
        ASSERT_TRUE(newcomers.back()->Open("Peer", "DDEServer", &error)) << round << ": " << error.toStdString();
        EXPECT_EQ(newcomers.back()->Request("Value"), std::optional<QString>("42"));
        EXPECT_TRUE(WaitFor([&] { return !idle[1 + round]->IsOpen(); })) << round;
        for (int i = 0; i < kMaxConnections; ++i)
            if (i != 1 && i != 1 + round) {
                EXPECT_TRUE(idle[i]->IsOpen()) << round << ": " << i;
            }
    }
    // Logged on the event loop, which may hear of it after the peer has.
    EXPECT_TRUE(WaitFor([&] { return logged.filter("sent nothing after its HELLO").size() == 1; }))
        << logged.join("\n").toStdString();
}

// Siblings that work, each between its commands, and a burst of peers that
// say HELLO and nothing more: the greeters make room for one another, each
// sibling keeps its conversation whatever its last command was, and the cap
// holds. Only once no greeter is left does a working one make room.
TEST_F(BusTest, WorkingSiblingsKeepTheirConversationsThroughABurstOfGreeters) {
    SetHelloTimeoutMs(20000);  // a newcomer may wait for its turn to make room
    struct Row {
        const char* work;
        std::function<bool(Link&)> command;
    };
    const std::vector<Row> rows = {
        {"a request", [](Link& l) { return l.Request("Value").has_value(); }},
        {"an execute", [](Link& l) { return l.Execute("test"); }},
        {"a poke", [](Link& l) { return l.Poke("Value", "42"); }},
        {"an advise link", [](Link& l) { return l.Advise("Value"); }},
    };
    constexpr int kSiblings = 8;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.work);
        auto topic = echoTopic();
        std::vector<std::unique_ptr<Link>> siblings, greeters;
        for (int i = 0; i < kSiblings; ++i) {
            siblings.push_back(std::make_unique<Link>());
            ASSERT_TRUE(siblings.back()->Open("Peer", "DDEServer"));
            ASSERT_TRUE(row.command(*siblings.back()));
        }
        // More greeters than places, each greeting after every sibling's command.
        for (int i = 0; i < kMaxConnections + 8; ++i) {
            greeters.push_back(std::make_unique<Link>());
            QString error;
            ASSERT_TRUE(greeters.back()->Open("Peer", "DDEServer", &error)) << i << ": " << error.toStdString();
        }
        EXPECT_TRUE(WaitFor([&] { return topic->ConnectionCount() == kMaxConnections; })) << topic->ConnectionCount();
        for (int i = 0; i < kSiblings; ++i) {
            EXPECT_TRUE(siblings[i]->IsOpen()) << i;
            EXPECT_EQ(siblings[i]->Request("Value"), std::optional<QString>("42")) << i;
        }
        const auto open = [](const std::vector<std::unique_ptr<Link>>& links) {
            return std::count_if(links.begin(), links.end(), [](const auto& l) { return l->IsOpen(); });
        };
        EXPECT_TRUE(WaitFor([&] { return open(greeters) == kMaxConnections - kSiblings; })) << open(greeters);
        // With every place taken by a sibling that worked, the one silent longest makes room.
        greeters.clear();
        EXPECT_TRUE(WaitFor([&] { return topic->ConnectionCount() == kSiblings; }));
        std::vector<std::unique_ptr<Link>> more;
        for (int i = 0; i < kMaxConnections - kSiblings; ++i) {
            more.push_back(std::make_unique<Link>());
            ASSERT_TRUE(more.back()->Open("Peer", "DDEServer"));
            ASSERT_TRUE(row.command(*more.back()));
        }
        Link newcomer;
        ASSERT_TRUE(newcomer.Open("Peer", "DDEServer"));
        EXPECT_TRUE(WaitFor([&] { return !siblings[0]->IsOpen(); })) << "the sibling silent longest kept its place";
        EXPECT_EQ(open(siblings) + open(more), kMaxConnections - 1);
    }
}

// Two copies of a program started together: one serves every topic of the
// application and the other none, and the other takes them all when the
// first is killed.
TEST_F(BusTest, OneCopyServesEveryTopicAndTheOtherTakesThemWhenItEnds) {
    const auto copy = [] {
        const pid_t child = ::fork();
        if (child == 0) {
            if (ClaimApplication("Copies") == Claim::Failed) ::_exit(1);
            std::vector<std::unique_ptr<Topic>> topics;
            for (const char* name : {"First", "Second"}) {
                topics.push_back(std::make_unique<Topic>("Copies", name));
                topics.back()->SetRequestHandler([](const QString&) { return QString::number(::getpid()); });
                if (!topics.back()->Listen()) ::_exit(1);
            }
            QEventLoop loop;
            loop.exec();
            ::_exit(0);
        }
        return child;
    };
    const pid_t a = copy(), b = copy();
    SetHelloTimeoutMs(10000);
    const auto servedBy = [](const char* name) {
        Link link;
        return link.Open("Copies", name) ? link.Request("pid").value_or(QString()) : QString();
    };
    QString first;
    ASSERT_TRUE(WaitFor([&] {
        first = servedBy("First");
        return !first.isEmpty() && servedBy("Second") == first;
    })) << "the topics went to different copies";
    const pid_t serving = first.toInt() == a ? a : b, waiting = serving == a ? b : a;
    ASSERT_EQ(first.toInt(), serving);
    ::kill(serving, SIGKILL);
    ::waitpid(serving, nullptr, 0);
    EXPECT_TRUE(WaitFor([&] {
        return servedBy("First") == QString::number(waiting) && servedBy("Second") == QString::number(waiting);
    })) << "the other copy did not take the topics";
    ::kill(waiting, SIGKILL);
    ::waitpid(waiting, nullptr, 0);
}

// The transport binds a waiting topic's socket when the other copy ends;
// the window's answer to a peer meanwhile does not wait for that bind.
TEST_F(BusTest, AnAnswerIsHandedOverWhileTheTransportBindsATopic) {
    const QString held = home.root() + "/held";
    const pid_t other = ::fork();
    if (other == 0) {
        if (ClaimApplication("Bound") != Claim::Serving) ::_exit(1);
        QFile(held).open(QIODevice::WriteOnly);
        for (;;) ::pause();
    }
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(held); }));
    ASSERT_EQ(ClaimApplication("Bound"), Claim::Waiting);
    Topic waiting("Bound", "Waits");
    ASSERT_TRUE(waiting.Listen());
    std::atomic<bool> binding{false}, handedOver{false}, boundAfterIt{false};
    bool otherEnded = false;
    const auto endOther = [&] {
        if (otherEnded) return;
        ::kill(other, SIGKILL);
        ::waitpid(other, nullptr, 0);
        otherEnded = true;
    };
    Topic served("Peer", "Served");
    served.SetExecuteHandler([&](const QString&, QString*) {
        endOther();  // the other copy ends: the transport takes the lock and binds
        for (int i = 0; i < 1000 && !binding; ++i) ::usleep(10000);
        // Runs once the answer has been handed to the transport.
        QTimer::singleShot(0, [&] { handedOver = true; });
        return true;
    });
    ASSERT_TRUE(served.Listen());
    // Set once this thread's own binds are done: the next is the transport's.
    Platform::Bus::Detail::TestSeams().whileBinding = [&] {
        binding = true;
        for (int i = 0; i < 500 && !handedOver; ++i) ::usleep(10000);
        boundAfterIt = handedOver.load();
    };
    Link link;
    ASSERT_TRUE(link.Open("Peer", "Served"));
    EXPECT_TRUE(link.Execute("go"));
    EXPECT_TRUE(WaitFor([&] { return waiting.IsListening(); }));
    Platform::Bus::Detail::TestSeams().whileBinding = nullptr;
    endOther();
    EXPECT_TRUE(binding) << "the transport bound nothing";
    EXPECT_TRUE(boundAfterIt) << "the answer waited for the bind";
}
