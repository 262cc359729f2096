#include "platform/Bus.h"

#include "platform/AbruptExit.h"
#include "platform/Error.h"
#include "platform/LoadTime.h"
#include "platform/MessageSink.h"
#include "platform/RepeatLimiter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <QtDebug>
#include <algorithm>
#include <cerrno>
#include <deque>
#include <map>
#include <vector>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform::Bus {
namespace {

constexpr int kMaxNameLength = 64;

// A peer that left a conversation unanswered, as its socket was then: until
// the hold ends or the peer binds its socket anew, opening it fails at once.
struct SocketId {
    dev_t device = 0;
    ino_t inode = 0;
    qint64 changedNs = 0;  // an inode number may be reused; its change time is new
    bool operator==(const SocketId&) const = default;
};
struct Silent {
    SocketId id;
    qint64 untilMs = 0;
};

struct BusState {
    int timeoutMs = 5000;
    int helloTimeoutMs = kHelloTimeoutMs;
    int expectedUid = -1;
    QHash<QString, Silent> silent;  // by socket path
    QHash<QLocalSocket*, int> delivering;  // sockets inside their readyRead, with depth
    QSet<QLocalSocket*> released;          // of those, the ones done with
};
BusState& state() {
    return Platform::MadeAtLoad<BusState>::Get();
}

// A socket done with is deleted once it no longer delivers its readyRead or
// its request. A handler may run the event loop (a modal message box) while
// the peer goes away; deleted in that loop, the socket would be gone under
// the signal or the request that is still being delivered when it returns.
void releaseSocket(QLocalSocket* socket) {
    socket->setParent(nullptr);  // a server deleted meanwhile would take it along at once
    if (state().delivering.contains(socket)) state().released.insert(socket);
    else socket->deleteLater();
}

class Delivering {
public:
    explicit Delivering(QLocalSocket* socket) : socket_(socket) { ++state().delivering[socket]; }
    ~Delivering() {
        if (--state().delivering[socket_] > 0) return;
        state().delivering.remove(socket_);
        if (state().released.remove(socket_)) socket_->deleteLater();
    }
    Delivering(const Delivering&) = delete;
    Delivering& operator=(const Delivering&) = delete;

private:
    QLocalSocket* socket_;
};

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// Peer floods (refused connections, bad frames) would otherwise write one
// log line each.
void logLimited(const QString& kind, const QString& line) {
    PeerInputLimiter().Log(kind, line, [](const QString& l) { Log(l); });
}

// A live server takes connections at the socket, not one left behind.
bool answersAt(const QString& path) {
    QLocalSocket probe;
    probe.connectToServer(path);
    return probe.waitForConnected(200);
}

bool socketIdentity(const QString& path, SocketId& id) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return true;
}

bool heldAsSilent(const QString& path) {
    auto it = state().silent.find(path);
    if (it == state().silent.end()) return false;
    SocketId now;
    if (nowMs() < it->untilMs && socketIdentity(path, now) && now == it->id) return true;
    state().silent.erase(it);
    return false;
}

void holdAsSilent(const QString& path) {
    Silent s;
    if (!socketIdentity(path, s.id)) return;
    s.untilMs = nowMs() + kSilentPeerHoldMs;
    state().silent.insert(path, s);
}

bool validChars(const QString& name, bool items) {
    if (name.isEmpty() || name.size() > kMaxNameLength) return false;
    if (name.front() == u'.' || name.front() == u' ' || name.back() == u' ') return false;
    for (QChar ch : name) {
        const char16_t c = ch.unicode();
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                        c == u'_' || c == u'-' || c == u'.' || c == u' ' || (items && (c == u'(' || c == u')'));
        if (!ok) return false;
    }
    return true;
}

uid_t expectedUid() { return state().expectedUid >= 0 ? uid_t(state().expectedUid) : geteuid(); }

// The uid of the process at the other end of a connected socket, -1 when
// the kernel does not tell.
long peerUid(QLocalSocket* socket) {
    const qintptr fd = socket->socketDescriptor();
    if (fd < 0) return -1;
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return -1;
    return long(cred.uid);
}

// Requests of one application, served one at a time, from the event loop
// rather than from inside a socket's readyRead: a handler that runs the event
// loop must leave every socket free to deliver what arrives meanwhile.
struct ServeQueue {
    std::deque<std::function<void()>> jobs;
    bool drainPosted = false;
};
std::map<QString, ServeQueue>& queues() {  // a map: its elements stay put while another is added
    static auto* q = new std::map<QString, ServeQueue>();
    return *q;
}

// What runs now, innermost last: a served request of an application, or a
// wait for a peer's answer (app empty). A request of an application is served
// when none of its requests runs above the innermost wait: a handler waiting
// for a sibling does not hold every other client for the length of the wait.
struct Running {
    QString app;
    bool waiting = false;
};
std::vector<Running>& running() {
    static auto* r = new std::vector<Running>();
    return *r;
}
bool mayServe(const QString& key) {
    const std::vector<Running>& r = running();
    for (auto it = r.rbegin(); it != r.rend(); ++it) {
        if (it->waiting) return true;
        if (it->app == key) return false;
    }
    return true;
}

void drain(const QString& key);
void postDrain(const QString& key) {
    ServeQueue& q = queues()[key];
    if (q.drainPosted || q.jobs.empty()) return;
    q.drainPosted = true;
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [key] { drain(key); }, Qt::QueuedConnection);
    else
        drain(key);
}

void drain(const QString& key) {
    ServeQueue& q = queues()[key];
    q.drainPosted = false;
    // Left over when not allowed: the running handler's own drain goes on after it.
    while (!q.jobs.empty() && mayServe(key)) {
        std::function<void()> next = std::move(q.jobs.front());
        q.jobs.pop_front();
        running().push_back({key, false});
        try {
            next();
        } catch (...) {
            logLimited(QStringLiteral("bus: handlers of %1 failed").arg(key),
                       QStringLiteral("bus: a handler of %1 failed: %2").arg(key, ReadError().Text()));
        }
        running().pop_back();
    }
}

void submit(const QString& app, std::function<void()> job) {
    const QString key = app.toLower();
    queues()[key].jobs.push_back(std::move(job));
    postDrain(key);
}

// Marks app code of an application run outside its serving (a topic's
// observer): like a handler, it may run the event loop, and the requests of
// the application that arrive meanwhile wait for it, served once it is done.
class Handling {
public:
    explicit Handling(const QString& app) : key_(app.toLower()) { running().push_back({key_, false}); }
    ~Handling() {
        running().pop_back();
        postDrain(key_);
    }
    Handling(const Handling&) = delete;
    Handling& operator=(const Handling&) = delete;

private:
    QString key_;
};

// Marks a client's wait for an answer; the requests queued meanwhile are served in it.
class Waiting {
public:
    Waiting() {
        running().push_back({QString(), true});
        for (auto& [key, q] : queues()) postDrain(key);
    }
    ~Waiting() { running().pop_back(); }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;
};

}  // namespace

bool ValidName(const QString& name) { return validChars(name, false); }
bool ValidItemName(const QString& name) { return validChars(name, true); }

void Log(const QString& line) { MessageSink::Log(Printable(line, 400)); }
void SetTimeoutMs(int ms) { state().timeoutMs = ms > 0 ? ms : 5000; }
int TimeoutMs() { return state().timeoutMs; }
void SetHelloTimeoutMs(int ms) { state().helloTimeoutMs = ms > 0 ? ms : kHelloTimeoutMs; }
int HelloTimeoutMs() { return std::min(state().helloTimeoutMs, state().timeoutMs); }
void SetExpectedPeerUidForTests(int uid) { state().expectedUid = uid; }

QString Printable(const QString& text, int maxLength) {
    QString out;
    const int n = int(std::min<qsizetype>(text.size(), maxLength));
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Format ||
            c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else if (c == u'\\')
            out += QStringLiteral("\\\\");
        else
            out += c;
    }
    if (text.size() > maxLength) out += QStringLiteral("...");
    return out;
}

QString SocketFolder(QString* error) {
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty()) base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const auto fail = [&](const QString& why) {
        if (error) *error = why;
        return QString();
    };
    if (base.isEmpty()) return fail(QStringLiteral("no runtime folder"));
    const QString folder = base + QStringLiteral("/ostrin");
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return fail(QStringLiteral("cannot create %1").arg(folder));
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) return fail(QStringLiteral("cannot read %1").arg(folder));
    if (!S_ISDIR(st.st_mode)) return fail(QStringLiteral("%1 is not a folder").arg(folder));
    if (st.st_uid != geteuid()) return fail(QStringLiteral("%1 belongs to another user").arg(folder));
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return fail(QStringLiteral("%1 is writable by other users").arg(folder));
    return folder;
}

QString SocketPath(const QString& app, const QString& topic, QString* error) {
    if (!ValidName(app) || !ValidName(topic)) {
        if (error) *error = QStringLiteral("bad application or topic name");
        return {};
    }
    const QString folder = SocketFolder(error);
    if (folder.isEmpty()) return {};
    return folder + u'/' + app + u'.' + topic;
}

bool Served(const QString& app, const QString& topic) {
    const QString path = SocketPath(app, topic);
    return !path.isEmpty() && answersAt(path);
}

// ---- Server ----

struct Topic::Connection {
    QLocalSocket* socket = nullptr;
    QByteArray buffer;
    bool greeted = false;
    quint64 arrival = 0;    // its place in the order of accepting
    QSet<QString> advised;  // lower-cased
    int pending = 0;        // requests queued, not yet served
    QTimer* frameTimer = nullptr;  // from the connect until HELLO, then while a frame is incomplete
};

Topic::Topic(const QString& app, const QString& topic, QObject* parent) : QObject(parent), app_(app), topic_(topic) {}

Topic::~Topic() { Close(); }

bool Topic::IsListening() const { return server_ && server_->isListening(); }

bool Topic::Listen(QString* error) {
    Close();
    const QString path = SocketPath(app_, topic_, error);
    if (path.isEmpty()) return false;
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            if (error) *error = QStringLiteral("%1 exists and is no socket").arg(path);
            return false;
        }
        if (answersAt(path)) {
            if (error) *error = QStringLiteral("%1.%2 is served already").arg(app_, topic_);
            return false;
        }
        ::unlink(native.constData());  // left by a program that ended without closing
    }
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &Topic::onNewConnection);
    if (!server_->listen(path)) {
        if (error) *error = server_->errorString();
        delete server_;
        server_ = nullptr;
        return false;
    }
    return true;
}

void Topic::Close() {
    if (admitTimer_) admitTimer_->stop();
    auto conns = std::move(connections_);
    connections_.clear();
    for (auto& [socket, c] : conns) {
        socket->disconnect(this);
        socket->abort();
        releaseSocket(socket);
    }
    if (server_) {
        const QString path = server_->fullServerName();
        server_->close();
        delete server_;
        server_ = nullptr;
        QLocalServer::removeServer(path);
    }
}

int Topic::ConnectionCount() const { return int(connections_.size()); }

int Topic::countGreeted(bool greeted) const {
    return int(std::count_if(connections_.begin(), connections_.end(),
                             [greeted](const auto& entry) { return entry.second->greeted == greeted; }));
}

QSet<QString> Topic::AdvisedItems() const {
    QSet<QString> all;
    for (const auto& [socket, c] : connections_) all.unite(c->advised);
    return all;
}

Topic::Connection* Topic::find(QLocalSocket* socket) const {
    auto it = connections_.find(socket);
    return it == connections_.end() ? nullptr : it->second.get();
}

void Topic::onNewConnection() {
    while (server_ && server_->hasPendingConnections()) {
        // Full, the one that has waited longest makes room, but no oftener
        // than each kEvictionIntervalMs: a closed peer that comes back at
        // once, one of many, would keep closing another without end. The
        // newcomer waits in the listening queue meanwhile.
        const bool full = countGreeted(false) >= kMaxUngreetedConnections;
        if (full && !nextEviction_.hasExpired()) {
            if (!admitTimer_) {
                admitTimer_ = new QTimer(this);
                admitTimer_->setSingleShot(true);
                connect(admitTimer_, &QTimer::timeout, this, &Topic::onNewConnection);
            }
            if (!admitTimer_->isActive()) admitTimer_->start(int(std::max<qint64>(1, nextEviction_.remainingTime())));
            return;
        }
        QLocalSocket* socket = server_->nextPendingConnection();
        // Left while it waited in the queue, saying nothing: no one to refuse.
        if (socket->state() != QLocalSocket::ConnectedState && socket->bytesAvailable() == 0) {
            socket->deleteLater();
            continue;
        }
        const long uid = peerUid(socket);
        if (uid < 0 || uid_t(uid) != expectedUid()) {
            logLimited(QStringLiteral("bus: connections of other users refused on %1.%2").arg(app_, topic_),
                       QStringLiteral("bus: refused a connection from uid %1 to %2.%3").arg(uid).arg(app_, topic_));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A newcomer is always let in, and says its HELLO at once: the
        // connection that has waited longest for its own makes room.
        if (full) {
            Connection* oldest = nullptr;
            for (const auto& [s, open] : connections_)
                if (!open->greeted && (!oldest || open->arrival < oldest->arrival)) oldest = open.get();
            nextEviction_ = QDeadlineTimer(kEvictionIntervalMs, Qt::PreciseTimer);
            ++evicted_;
            closeConnection(oldest, QStringLiteral("no HELLO while newer connections waited"));
        }
        auto c = std::make_unique<Connection>();
        c->socket = socket;
        c->arrival = ++accepted_;
        Connection* raw = c.get();
        c->frameTimer = new QTimer(socket);
        c->frameTimer->setSingleShot(true);
        connections_[socket] = std::move(c);
        connect(raw->frameTimer, &QTimer::timeout, this, [this, socket] {
            if (Connection* open = find(socket))
                closeConnection(open, open->greeted ? QStringLiteral("a frame left incomplete")
                                                    : QStringLiteral("no HELLO in time"));
        });
        raw->frameTimer->start(kHelloDeadlineMs);
        connect(socket, &QLocalSocket::readyRead, this, [this, raw] { onReadyRead(raw); });
        connect(socket, &QLocalSocket::disconnected, this, [this, raw] { onDisconnected(raw); });
        if (socket->bytesAvailable() > 0) onReadyRead(raw);
    }
}

void Topic::closeConnection(Connection* c, const QString& why) {
    logLimited(QStringLiteral("bus: connections closed on %1.%2 for %3").arg(app_, topic_, why),
               QStringLiteral("bus: %1 on %2.%3, connection closed").arg(why, app_, topic_));
    QLocalSocket* socket = c->socket;
    socket->abort();  // emits disconnected, which forgets c
    if (find(socket)) onDisconnected(c);
}

void Topic::onDisconnected(Connection* c) {
    auto it = connections_.find(c->socket);
    if (it == connections_.end()) return;
    const bool advised = !c->advised.isEmpty();
    QLocalSocket* socket = c->socket;
    connections_.erase(it);
    socket->disconnect(this);
    releaseSocket(socket);
    // A place freed: who waits in the listening queue has no signal of its own to come.
    if (admitTimer_ && admitTimer_->isActive() && countGreeted(false) < kMaxUngreetedConnections) admitTimer_->start(0);
    if (advised) Q_EMIT adviseChanged();
    Q_EMIT conversationEnded();
}

void Topic::onReadyRead(Connection* c) {
    if (!find(c->socket)) return;
    const Delivering delivering(c->socket);
    const QPointer<Topic> self(this);
    for (;;) {
        Frame frame;
        DecodeResult r = DecodeFrame(c->buffer, frame);
        if (r == DecodeResult::NeedMore && c->socket->bytesAvailable() > 0) {
            // Read whenever a frame is wanted, not only on entry: what arrived
            // while the observer ran has no readyRead of its own to come.
            c->buffer.append(c->socket->readAll());
            r = DecodeFrame(c->buffer, frame);
        }
        if (r == DecodeResult::NeedMore) {
            // A peer that starts a frame and never ends it would hold its
            // buffer for good; until its HELLO the deadline runs from the connect.
            if (c->buffer.isEmpty() && c->greeted) c->frameTimer->stop();
            else if (!c->frameTimer->isActive()) c->frameTimer->start(2 * TimeoutMs());
            return;
        }
        if (r != DecodeResult::Ok) {
            closeConnection(c, r == DecodeResult::TooLarge ? QStringLiteral("oversized frame")
                                                           : QStringLiteral("malformed frame"));
            return;
        }
        c->frameTimer->stop();
        if (observer_) {
            QPointer<QLocalSocket> alive(c->socket);
            {
                const Handling handling(app_);
                observer_(frame);
            }
            if (!self || !alive || !find(alive)) return;
        }
        if (!c->greeted) {
            if (frame.serial == 0) {  // serial 0 is reserved for pushed changes
                closeConnection(c, TypeName(frame.type) + QStringLiteral(" with serial 0"));
                return;
            }
            const bool ok = frame.type == FrameType::Hello && frame.fields.at(0).compare(topic_, Qt::CaseInsensitive) == 0;
            QLocalSocket* socket = c->socket;
            if (!ok) {
                send(socket, Frame{FrameType::Nack, frame.serial, {QStringLiteral("no such topic")}});
                if (find(socket)) socket->disconnectFromServer();
                return;
            }
            if (countGreeted(true) >= kMaxConnections) {
                logLimited(QStringLiteral("bus: conversations refused on %1.%2").arg(app_, topic_),
                           QStringLiteral("bus: %1 conversations on %2.%3 already, another refused")
                               .arg(kMaxConnections).arg(app_, topic_));
                send(socket, Frame{FrameType::Nack, frame.serial, {QStringLiteral("too many conversations")}});
                if (find(socket)) socket->disconnectFromServer();
                return;
            }
            c->greeted = true;
            send(socket, Frame{FrameType::Ack, frame.serial, {}});
            if (!find(socket)) return;
            continue;
        }
        const FrameType t = frame.type;
        if (t == FrameType::Hello || t == FrameType::Ack || t == FrameType::Nack || t == FrameType::Data ||
            frame.serial == 0) {
            closeConnection(c, QStringLiteral("unexpected ") + TypeName(t));
            return;
        }
        // A client asks one thing at a time; one that piles up requests while
        // a handler runs would fill the queue without limit.
        if (++c->pending > kMaxPendingRequests && !mayServe(app_.toLower())) {
            closeConnection(c, QStringLiteral("too many requests waiting"));
            return;
        }
        QPointer<QLocalSocket> socket(c->socket);
        submit(app_, [self, socket, frame] {
            if (self) self->serve(socket, frame);
        });
        if (!self || !socket || !find(socket)) return;  // served at once without an event loop
    }
}

void Topic::serve(QPointer<QLocalSocket> socket, Frame frame) {
    if (!socket || !find(socket)) return;  // the asker left while it waited
    --find(socket)->pending;
    // Kept until the handler returns, whatever goes in the loops it runs.
    const Delivering delivering(socket);
    // A handler may run the event loop, in which the topic can be destroyed
    // (its window unloaded by the shutdown): the handler runs from a copy,
    // and nothing of the topic is touched once it is gone.
    const QPointer<Topic> self(this);
    const uint32_t serial = frame.serial;
    const QString first = frame.fields.value(0);
    Frame reply{FrameType::Ack, serial, {}};
    const auto refuse = [&](const QString& why) { reply = Frame{FrameType::Nack, serial, {why}}; };
    const auto itemExists = [&] {
        const RequestHandler request = onRequest_;
        return ValidItemName(first) && request && request(first).has_value();
    };
    switch (frame.type) {
    case FrameType::Execute: {
        QString reason;
        const ExecuteHandler execute = onExecute_;
        const bool ok = execute && execute(first, &reason);
        if (!ok) refuse(reason.isEmpty() ? QStringLiteral("refused") : reason);
        break;
    }
    case FrameType::Request: {
        const RequestHandler request = onRequest_;
        const std::optional<QString> value = ValidItemName(first) && request ? request(first) : std::optional<QString>();
        if (value) reply = Frame{FrameType::Data, serial, {first, *value}};
        else refuse(QStringLiteral("no such item"));
        break;
    }
    case FrameType::Poke: {
        QString reason;
        const PokeHandler poke = onPoke_;
        const bool ok = ValidItemName(first) && poke && poke(first, frame.fields.value(1), &reason);
        if (!ok) refuse(reason.isEmpty() ? QStringLiteral("refused") : reason);
        break;
    }
    case FrameType::Advise:
    case FrameType::Unadvise: {
        if (!itemExists()) {
            refuse(QStringLiteral("no such item"));
            break;
        }
        if (!self) return;
        if (Connection* c = find(socket)) {
            if (frame.type == FrameType::Advise) c->advised.insert(first.toLower());
            else c->advised.remove(first.toLower());
        }
        Q_EMIT adviseChanged();
        break;
    }
    default: refuse(QStringLiteral("unexpected frame"));
    }
    if (self && socket && find(socket)) send(socket, reply);
}

void Topic::send(QLocalSocket* socket, const Frame& frame) {
    const QByteArray bytes = EncodeFrame(frame);
    if (bytes.isEmpty()) {
        // An answer too large for a frame is refused rather than cut.
        const QByteArray nack = EncodeFrame(Frame{FrameType::Nack, frame.serial, {QStringLiteral("answer too large")}});
        socket->write(nack);
    } else {
        socket->write(bytes);
    }
    socket->flush();
    // A client that never reads would have its answers kept for it without end.
    if (socket->bytesToWrite() > kMaxUnsentBytes)
        if (Connection* c = find(socket)) closeConnection(c, QStringLiteral("a client not reading its answers"));
}

void Topic::Changed(const QString& item, const QString& value) {
    const QString key = item.toLower();
    std::vector<QLocalSocket*> targets;
    for (const auto& [socket, c] : connections_)
        if (c->advised.contains(key)) targets.push_back(socket);
    for (QLocalSocket* s : targets)
        if (find(s)) send(s, Frame{FrameType::Data, 0, {item, value}});
}

// ---- Client ----

struct Link::Waiter {
    QEventLoop loop;
    std::optional<Frame> reply;
};

Link::Link(QObject* parent) : QObject(parent) {}

Link::~Link() {
    for (auto& [serial, w] : waiters_) w->loop.quit();
    waiters_.clear();
    Close();
}

bool Link::IsOpen() const { return socket_ && socket_->state() == QLocalSocket::ConnectedState; }

void Link::drop() {
    if (!socket_) return;
    QLocalSocket* s = socket_;
    socket_ = nullptr;
    s->disconnect(this);
    s->abort();
    releaseSocket(s);
    buffer_.clear();
    for (auto& [serial, w] : waiters_) w->loop.quit();
}

void Link::Close() { drop(); }

bool Link::Open(const QString& app, const QString& topic, QString* error) {
    Close();
    app_ = app;
    topic_ = topic;
    const QString path = SocketPath(app, topic, error);
    if (path.isEmpty()) return false;
    if (!QFile::exists(path)) {
        if (error) *error = QStringLiteral("no program serves %1|%2").arg(app, topic);
        return false;
    }
    if (heldAsSilent(path)) {
        if (error) *error = QStringLiteral("%1|%2 is not answering").arg(app, topic);
        return false;
    }
    const int helloMs = HelloTimeoutMs();
    socket_ = new QLocalSocket(this);
    socket_->connectToServer(path);
    // A local socket connects at once or not at all; the wait is a bound.
    if (socket_->state() != QLocalSocket::ConnectedState && !socket_->waitForConnected(helloMs)) {
        if (error) *error = QStringLiteral("no program serves %1|%2").arg(app, topic);
        drop();
        return false;
    }
    const long uid = peerUid(socket_);
    if (uid < 0 || uid_t(uid) != expectedUid()) {
        logLimited(QStringLiteral("bus: links to %1.%2 of another user refused").arg(app, topic),
                   QStringLiteral("bus: %1.%2 is served by uid %3, not us; link refused").arg(app, topic).arg(uid));
        if (error) *error = QStringLiteral("%1|%2 belongs to another user").arg(app, topic);
        drop();
        return false;
    }
    connect(socket_, &QLocalSocket::readyRead, this, &Link::onReadyRead);
    connect(socket_, &QLocalSocket::disconnected, this, &Link::onDisconnected);
    QLocalSocket* const opened = socket_;
    const QPointer<Link> self(this);
    const std::optional<Frame> reply = transact(Frame{FrameType::Hello, 0, {topic}}, error, helloMs);
    if (!self) return false;
    if (!reply || reply->type != FrameType::Ack) {
        if (reply && error) *error = reply->fields.value(0);
        if (socket_ == opened) drop();  // not a link opened anew by a request served in the wait
        return false;
    }
    return true;
}

std::optional<Frame> Link::transact(Frame frame, QString* error, int timeoutMs) {
    if (!IsOpen()) {
        if (error) *error = QStringLiteral("link not open");
        return std::nullopt;
    }
    frame.serial = ++nextSerial_;
    if (frame.serial == 0) frame.serial = ++nextSerial_;
    const QByteArray bytes = EncodeFrame(frame);
    if (bytes.isEmpty()) {
        if (error) *error = QStringLiteral("message too large");
        return std::nullopt;
    }
    socket_->write(bytes);
    socket_->flush();

    QPointer<Link> self(this);
    Waiter waiter;
    const uint32_t serial = frame.serial;
    waiters_[serial] = &waiter;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &waiter.loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    QLocalSocket* const asked = socket_;
    // The operator's input is served too, and other clients' requests: a
    // peer that takes its time must not freeze the windows or the bus for
    // the length of the time-out.
    if (!waiter.reply && IsOpen()) {
        const Waiting waiting;
        if (AbruptExit::Running()) {
            // No event loop may turn: the answer is read here, or the time runs out.
            const QDeadlineTimer deadline(timeoutMs);
            while (!waiter.reply && IsOpen() && socket_->waitForReadyRead(int(deadline.remainingTime()))) {
            }
        } else {
            waiter.loop.exec(QEventLoop::AllEvents);
        }
    }
    if (!self) return std::nullopt;  // destroyed by a handler while waiting
    waiters_.erase(serial);
    if (!waiter.reply) {
        // Closed, or closed and opened anew by a request served meanwhile.
        if (!IsOpen() || socket_ != asked) {
            if (error) *error = QStringLiteral("conversation closed");
            return std::nullopt;
        }
        if (error) *error = QStringLiteral("no answer");
        // A late answer would be taken for the next one; the conversation is over.
        Log(QStringLiteral("bus: %1.%2 is not answering (%3 unanswered after %4 ms); link closed")
                .arg(app_, topic_, TypeName(frame.type))
                .arg(timeoutMs));
        if (socket_) holdAsSilent(socket_->fullServerName());
        drop();
        return std::nullopt;
    }
    return waiter.reply;
}

void Link::onReadyRead() {
    if (!socket_) return;
    const Delivering delivering(socket_);
    buffer_.append(socket_->readAll());
    for (;;) {
        Frame frame;
        const DecodeResult r = DecodeFrame(buffer_, frame);
        if (r == DecodeResult::NeedMore) return;
        if (r != DecodeResult::Ok) {
            logLimited(QStringLiteral("bus: links to %1.%2 closed for bad frames").arg(app_, topic_),
                       QStringLiteral("bus: bad frame from %1.%2, link closed").arg(app_, topic_));
            drop();
            Q_EMIT closed();
            return;
        }
        if (frame.serial == 0) {
            if (frame.type == FrameType::Data) {
                QPointer<Link> self(this);
                Q_EMIT changed(frame.fields.at(0), frame.fields.at(1));
                if (!self || !socket_) return;
            }
            continue;
        }
        auto it = waiters_.find(frame.serial);
        if (it == waiters_.end()) continue;  // an answer that came after its time-out
        it->second->reply = std::move(frame);
        it->second->loop.quit();
    }
}

void Link::onDisconnected() {
    if (!socket_) return;
    drop();
    Q_EMIT closed();
}

namespace {
// The answer to a command that expects ACK; a NACK's reason or a stray frame
// becomes the error text.
bool acked(const std::optional<Frame>& r, QString* error) {
    if (!r) return false;
    if (r->type == FrameType::Ack) return true;
    if (error) *error = r->type == FrameType::Nack ? r->fields.value(0) : QStringLiteral("unexpected answer");
    return false;
}
}  // namespace

bool Link::Execute(const QString& command, QString* error) {
    return acked(transact(Frame{FrameType::Execute, 0, {command}}, error, TimeoutMs()), error);
}

std::optional<QString> Link::Request(const QString& item, QString* error) {
    const std::optional<Frame> r = transact(Frame{FrameType::Request, 0, {item}}, error, TimeoutMs());
    if (!r) return std::nullopt;
    if (r->type == FrameType::Data) return r->fields.value(1);
    if (error) *error = r->type == FrameType::Nack ? r->fields.value(0) : QStringLiteral("unexpected answer");
    return std::nullopt;
}

bool Link::Poke(const QString& item, const QString& value, QString* error) {
    return acked(transact(Frame{FrameType::Poke, 0, {item, value}}, error, TimeoutMs()), error);
}

bool Link::Advise(const QString& item, QString* error) {
    return acked(transact(Frame{FrameType::Advise, 0, {item}}, error, TimeoutMs()), error);
}

bool Link::Unadvise(const QString& item, QString* error) {
    return acked(transact(Frame{FrameType::Unadvise, 0, {item}}, error, TimeoutMs()), error);
}

}  // namespace Platform::Bus
