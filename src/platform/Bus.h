#pragma once
// The local message bus through which the suite's programs drive each other.
//
// A server (application + topic) listens on the Unix socket
// $XDG_RUNTIME_DIR/ostrin/<App>.<Topic>. The folder is created with mode 0700
// and refused when it is a symlink, owned by another user or writable by
// group or others. Every connection's peer uid is read with SO_PEERCRED and
// must be ours; another uid is refused and logged. Frames are BusFrame.h's.
//
// A conversation starts with HELLO naming the topic; then the client sends
// EXECUTE, REQUEST, POKE, ADVISE and UNADVISE one at a time and waits for the
// answer in a nested event loop with a timeout, never a spin. A peer that
// closes (EOF) is a close notice; a malformed or oversized frame closes that
// connection only.
//
// The server side's sockets are served by a transport thread of the
// process, never by the event loop: it accepts, reads and checks frames,
// enforces the limits below, answers HELLO at once and writes the answers
// and pushed changes the event loop hands it, so a sibling's HELLO is
// answered within milliseconds whatever the window is doing. The thread
// runs while some topic listens or waits to; it touches no Qt object but
// hands what it read to the event loop by a queued call.
//
// What a local peer can make the server hold is bounded: at most
// kMaxConnections conversations (connections that said HELLO) per topic,
// kMaxPendingRequests requests handed to the event loop and not yet answered
// per connection, kMaxUnsentBytes of answers a client has not read, a frame
// left incomplete for twice the answer time-out; past any of these the
// connection is closed and logged (like lines counted, not written each). A
// HELLO past kMaxConnections takes the place of a conversation that never
// sent a command after its HELLO, the one silent longest (whose last frame
// came first), and only when there is none of those the place of a working
// one silent longest; never one waiting for an answer. So peers that say
// HELLO and then nothing never keep a sibling out nor close one that works,
// while an idle advise link is closed only when its place is wanted.
// A connection that has not said HELLO is not yet a conversation: it must
// say it within kHelloDeadlineMs of its connect, and at most
// kMaxUngreetedConnections wait for theirs, a newcomer past that closing the
// one that has waited longest. Either kind of making room happens once each
// kEvictionIntervalMs at the most (newcomers wait meanwhile): peers that come
// back as soon as they are closed cost a bounded churn, not the processor.
//
// One copy of a program serves all of its topics or none: ClaimApplication,
// called before the first topic listens, takes a lock on "." + app + ".lock"
// in the socket folder, held until the copy gives it back once it stops
// serving (ReleaseApplication) or ends. A copy that finds it taken serves
// none; its topics wait, and the transport takes the lock and every waiting
// topic as soon as the other copy lets it go, however it ends. A process
// that never claims its application (a fake peer of the bus tool) binds
// each of its topics alone.
//
// A client waits at most kHelloTimeoutMs for the answer to its HELLO (a
// live peer answers at once) and TimeoutMs() for any other, in a nested
// event loop that serves every event, the operator's input included. A
// peer that leaves a conversation unanswered is logged, the link is closed,
// and for kSilentPeerHoldMs opening that peer's socket again fails at once,
// so a silent program costs one wait rather than one per attempt.
//
// The requests of all topics of one application are served one after
// another, on the event loop: a request that arrives while a handler runs
// (its nested event loop) is read at once, queued, and served when that
// handler has returned, so one command never runs half-way into another;
// but while a handler waits for a peer's answer (a Link's wait), the
// requests queued meanwhile are served in that wait. A topic's observer
// counts as a handler: what arrives while it runs waits for it. A request
// is answered (ACK) once its handler has returned, never before.
#include "platform/BusFrame.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QLocalSocket;
class QTimer;

namespace Platform::Bus {

// Application and topic names: letters, digits, "_", "-", "." and blanks
// inside (one peer's application name has one), at most 64 characters, not
// starting with "." or a blank, not ending with a blank.
bool ValidName(const QString& name);
// Item names: as above, plus "(" and ")" for control arrays ("Name(3)").
bool ValidItemName(const QString& name);

// The socket folder, created when missing; "" with *error when unusable.
QString SocketFolder(QString* error = nullptr);
// The socket of a server; "" with *error for a bad name or folder.
QString SocketPath(const QString& app, const QString& topic, QString* error = nullptr);

// Someone serves the topic already: another program, or another copy of
// this one, takes connections at its socket (Listen then fails).
bool Served(const QString& app, const QString& topic);

// Takes the application's lock for the rest of the process's life, so that
// this copy serves the application's topics; when another copy holds it,
// the topics wait and are served once that copy ends (Waiting).
enum class Claim { Serving, Waiting, Failed };
Claim ClaimApplication(const QString& app, QString* error = nullptr);
// Gives the claim back, at the end of the copy's serving: the lock goes once
// the application's last topic of this copy has closed (at once when none is
// open), so a copy that waits serves the bus while this one still shuts
// down. No topic of the application listens in this copy afterwards,
// until it claims the application again.
void ReleaseApplication(const QString& app);

// Peer text made safe for a log line: control characters as \xNN, cut to
// maxLength characters with "..." appended.
QString Printable(const QString& text, int maxLength = 200);

// Refused peers, malformed frames: the line, Printable and cut to 400
// characters, goes to the program's log through MessageSink::Log.
void Log(const QString& line);

constexpr int kMaxConnections = 32;
constexpr int kMaxUngreetedConnections = 32;
constexpr int kEvictionIntervalMs = 25;
constexpr int kMaxPendingRequests = 4;
constexpr qint64 kMaxUnsentBytes = 1024 * 1024;
constexpr int kHelloTimeoutMs = 500;
// Twice the client's own wait: one that has not said HELLO by then is no client of ours.
constexpr int kHelloDeadlineMs = 2 * kHelloTimeoutMs;
constexpr int kSilentPeerHoldMs = 30000;

// How long a client waits for an answer (default 5000 ms), and for the
// answer to its HELLO (default kHelloTimeoutMs, never past TimeoutMs()). A
// test's stand-in sibling may wait longer for either on a loaded machine.
void SetTimeoutMs(int ms);
int TimeoutMs();
void SetHelloTimeoutMs(int ms);
int HelloTimeoutMs();
// The uid a peer must have; -1 (the default) means our own effective uid.
void SetExpectedPeerUidForTests(int uid);

// The server side of one topic. Made, used and destroyed on the event
// loop's thread; its handlers and signals run there.
class Topic : public QObject {
    Q_OBJECT
public:
    // Accept (true) or refuse (false, with *reason) an execute.
    using ExecuteHandler = std::function<bool(const QString& command, QString* reason)>;
    // An item's current value; nullopt when the topic has no such item.
    using RequestHandler = std::function<std::optional<QString>(const QString& item)>;
    using PokeHandler = std::function<bool(const QString& item, const QString& value, QString* reason)>;

    Topic(const QString& app, const QString& topic, QObject* parent = nullptr);
    ~Topic() override;

    // True when listening, or waiting for another copy that serves the
    // application to end (IsListening() false until then).
    bool Listen(QString* error = nullptr);
    void Close();
    bool IsListening() const;
    QString App() const { return app_; }
    QString Name() const { return topic_; }

    // Without a handler executes and pokes are refused and no item exists.
    void SetExecuteHandler(ExecuteHandler h) { onExecute_ = std::move(h); }
    void SetRequestHandler(RequestHandler h) { onRequest_ = std::move(h); }
    void SetPokeHandler(PokeHandler h) { onPoke_ = std::move(h); }
    // Sees every frame received, before it is served (a HELLO once the
    // transport has answered it); the application's requests that arrive
    // while it runs wait for it.
    void SetObserver(std::function<void(const Frame&)> h) { observer_ = std::move(h); }

    // Pushes the item's new value to every advise link on it.
    void Changed(const QString& item, const QString& value);
    // Items that some link advises, lower-cased.
    QSet<QString> AdvisedItems() const;
    // Open connections, those yet to say HELLO included.
    int ConnectionCount() const;
    // Connections closed so far to make room for a newer one.
    quint64 EvictionCount() const;

Q_SIGNALS:
    void adviseChanged();
    // A client ended its conversation.
    void conversationEnded();
    // A topic that waited for another copy to end listens now.
    void listening();

private:
    friend struct TopicEvents;
    void onOpened(quint64 connection);
    void onFrame(quint64 connection, const Frame& frame);
    void onClosed(quint64 connection);
    void serve(quint64 connection, const Frame& frame);
    void send(quint64 connection, const Frame& frame);

    QString app_;
    QString topic_;
    quint64 id_ = 0;  // in the transport while listening or waiting
    bool bound_ = false;
    std::map<quint64, QSet<QString>> conversations_;  // greeted connections -> items advised, lower-cased
    ExecuteHandler onExecute_;
    RequestHandler onRequest_;
    PokeHandler onPoke_;
    std::function<void(const Frame&)> observer_;
};

// The client side: one conversation with a peer's topic.
class Link : public QObject {
    Q_OBJECT
public:
    explicit Link(QObject* parent = nullptr);
    ~Link() override;

    // Connects and says HELLO; false with *error when nobody answers, the
    // peer is another user or refuses the topic.
    bool Open(const QString& app, const QString& topic, QString* error = nullptr);
    void Close();
    bool IsOpen() const;
    QString App() const { return app_; }
    QString TopicName() const { return topic_; }

    bool Execute(const QString& command, QString* error = nullptr);
    std::optional<QString> Request(const QString& item, QString* error = nullptr);
    bool Poke(const QString& item, const QString& value, QString* error = nullptr);
    bool Advise(const QString& item, QString* error = nullptr);
    bool Unadvise(const QString& item, QString* error = nullptr);

Q_SIGNALS:
    // A pushed change on an advised item.
    void changed(const QString& item, const QString& value);
    // The peer ended the conversation (not sent for Close()).
    void closed();

private:
    std::optional<Frame> transact(Frame frame, QString* error, int timeoutMs);
    void onReadyRead();
    void onDisconnected();
    void drop();

    QString app_;
    QString topic_;
    QLocalSocket* socket_ = nullptr;
    QByteArray buffer_;
    uint32_t nextSerial_ = 0;
    struct Waiter;
    std::map<uint32_t, Waiter*> waiters_;
};

}  // namespace Platform::Bus
