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
#include <QSocketNotifier>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <QtDebug>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <cerrno>
#include <deque>
#include <map>
#include <vector>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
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
    // Read by the transport thread too.
    std::atomic<int> timeoutMs{5000};
    std::atomic<int> helloTimeoutMs{kHelloTimeoutMs};
    std::atomic<int> expectedUid{-1};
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

bool unixAddress(const QByteArray& path, sockaddr_un& addr) {
    addr = sockaddr_un{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof addr.sun_path)) return false;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    return true;
}

// A live server takes connections at the socket, not one left behind. A
// local connect is taken or refused at once; a full backlog is a live server.
bool answersAt(const QString& path) {
    sockaddr_un addr;
    if (!unixAddress(QFile::encodeName(path), addr)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool live = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 || errno == EAGAIN ||
                      errno == EINPROGRESS;
    ::close(fd);
    return live;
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

uid_t expectedUid() {
    const int uid = state().expectedUid;
    return uid >= 0 ? uid_t(uid) : geteuid();
}

// The uid of the process at the other end of a connected socket, -1 when
// the kernel does not tell.
long peerUid(qintptr fd) {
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
int HelloTimeoutMs() { return std::min(state().helloTimeoutMs.load(), state().timeoutMs.load()); }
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

namespace {

qint64 monoMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// How often a copy that waits for another to end tries the application's lock.
constexpr int kClaimRetryMs = 200;
// How long a connection refused with a NACK is kept for the peer to read it.
constexpr int kFarewellMs = kHelloDeadlineMs;

// What the transport hands the event loop, in the order it happened.
struct Event {
    enum class Kind { Opened, Received, Closed, Log, Listening } kind = Kind::Log;
    quint64 topic = 0;
    quint64 connection = 0;
    Frame frame;
    QString logKind, line;
};

// A socket bound and listening at path, or -1 with *error. The socket
// folder is the user's alone, so the socket's own mode adds nothing.
int bindSocket(const QString& app, const QString& topic, const QString& path, QString* error) {
    const auto fail = [&](const QString& why) {
        if (error) *error = why;
        return -1;
    };
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un addr;
    if (!unixAddress(native, addr)) return fail(QStringLiteral("%1 is too long for a socket").arg(path));
    struct stat st {};
    if (::lstat(native.constData(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) return fail(QStringLiteral("%1 exists and is no socket").arg(path));
        if (answersAt(path)) return fail(QStringLiteral("%1.%2 is served already").arg(app, topic));
        ::unlink(native.constData());  // left by a program that ended without closing
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return fail(QStringLiteral("cannot listen at %1: %2").arg(path, why));
    }
    ::chmod(native.constData(), 0600);
    return fd;
}

// The sockets of every topic of the process, served on a thread of their
// own. Everything below is guarded by mutex_; the thread holds it except
// in poll(), so the event loop's thread may change it at any time, and a
// file descriptor is closed only under it.
class Transport {
public:
    static Transport& get();

    // Registers a topic: bound at once when the application's lock is ours
    // or can be taken, else waiting for it. 0 with *error when it cannot be.
    quint64 addTopic(const QString& app, const QString& name, const QString& path, bool* bound, QString* error);
    void removeTopic(quint64 id);
    Claim claimForever(const QString& app, QString* error);
    // Hands bytes to a connection of the topic; an answer ends a request.
    void send(quint64 topic, quint64 connection, const QByteArray& bytes, bool answer);
    int connectionCount(quint64 topic);
    quint64 evictions(quint64 topic);
    // On the event loop's thread: takes the events one at a time, so that a
    // handler's nested loop takes those that follow.
    std::optional<Event> nextEvent();
    // The application object is going: no event may be posted to it any more.
    void shutDown();

private:
    struct Connection {
        int fd = -1;
        quint64 topic = 0;
        QByteArray in, out;
        bool greeted = false;
        uint32_t helloWaiting = 0;  // a HELLO's serial while it waits for a place
        bool closing = false;       // refused: its NACK goes out, then it ends
        quint64 arrival = 0;
        quint64 heard = 0;          // when its last frame came, in the order of frames
        qint64 deadlineMs = 0;      // HELLO, incomplete frame or farewell; 0 for none
        int pending = 0;            // requests handed over, not yet answered
    };
    struct TopicState {
        QString app, name, path;
        QString lock;  // its application's lock file
        int fd = -1;  // -1 while waiting for the application's lock
        qint64 nextEvictionMs = 0;
        quint64 evicted = 0;
    };
    struct AppLock {
        QString app;
        int fd = -1;
        bool held = false;
        int users = 0;  // topics, and the program itself for its life
        qint64 nextTryMs = 0;
        bool claimed = false;  // by ClaimApplication: the topics wait for it
    };

    Transport();
    bool tryLock(const QString& file, AppLock& lock, QString* error);
    // The application's lock in the socket folder, one user more; its file in *file.
    AppLock* lockOf(const QString& app, QString* file, QString* error);
    void release(const QString& file);
    bool wanted() const;
    void startLocked();
    void stopThread();
    void wake();
    void run();
    void post(Event e);
    void logLine(const QString& kind, const QString& line);
    void closeConnection(quint64 id, const QString& why);
    void accept(quint64 topicId, qint64 now);
    void readFrom(quint64 id, qint64 now);
    void flush(quint64 id);
    void takeFrames(quint64 id, qint64 now);
    void admit(quint64 id, uint32_t serial, qint64 now);
    void answer(Connection& c, const Frame& frame) { c.out.append(EncodeFrame(frame)); }
    void refuse(Connection& c, uint32_t serial, const QString& why, qint64 now);
    qint64 timers(qint64 now);
    int count(quint64 topic, bool greeted) const;

    pid_t owner_ = 0;
    std::mutex mutex_;
    std::thread thread_;
    bool running_ = false;
    bool stop_ = false;
    bool gone_ = false;  // the application object is no more
    int wake_ = -1;    // wakes the thread
    int toMain_ = -1;  // wakes the event loop for events_
    std::map<quint64, TopicState> topics_;
    std::map<quint64, Connection> connections_;
    std::map<QString, AppLock> locks_;  // by file
    std::deque<Event> events_;
    bool postWanted_ = false;
    quint64 nextId_ = 0;
    quint64 heard_ = 0;
};

// On the event loop's thread only: the topics by their transport id.
std::map<quint64, Topic*>& topicsById() {
    static auto* t = new std::map<quint64, Topic*>();
    return *t;
}

void deliverEvents();

Transport& Transport::get() {
    static Transport* t = nullptr;
    // A child forked after the thread started has none: it starts its own.
    if (!t || t->owner_ != ::getpid()) t = new Transport();
    static const bool once = (qAddPostRoutine([] { Transport::get().shutDown(); }), true);
    (void)once;
    return *t;
}

// Made on the event loop's thread, whose notifier on toMain_ takes the
// events: a file of this process's own, where a posted Qt event would wake
// the loop through the dispatcher's, which a forked child shares.
Transport::Transport()
    : owner_(::getpid()),
      wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      toMain_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    auto* notifier = new QSocketNotifier(toMain_, QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, fd = toMain_, owner = owner_] {
        // A forked child has the notifier too: it leaves the wake-up to us.
        if (::getpid() != owner) {
            notifier->setEnabled(false);
            return;
        }
        uint64_t n = 0;
        [[maybe_unused]] const ssize_t r = ::read(fd, &n, sizeof n);
        deliverEvents();
    });
}

void Transport::wake() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
}

bool Transport::wanted() const {
    if (!topics_.empty()) return true;
    return std::any_of(locks_.begin(), locks_.end(), [](const auto& l) { return !l.second.held && l.second.users > 0; });
}

void Transport::startLocked() {
    if (running_ || gone_ || !wanted()) return;
    running_ = true;
    stop_ = false;
    thread_ = std::thread([this] { run(); });
}

void Transport::stopThread() {
    std::thread t;
    {
        const std::lock_guard lock(mutex_);
        if (!running_ || wanted()) return;
        stop_ = true;
        running_ = false;
        t = std::move(thread_);
    }
    wake();
    if (t.joinable()) t.join();
}

void Transport::shutDown() {
    std::thread t;
    {
        const std::lock_guard lock(mutex_);
        gone_ = true;
        stop_ = true;
        running_ = false;
        t = std::move(thread_);
    }
    wake();
    if (t.joinable()) t.join();
}

// A POSIX lock belongs to the process and is not inherited by a child it
// forks, so no child can keep the bus from the copy that comes next.
bool Transport::tryLock(const QString& file, AppLock& lock, QString* error) {
    if (lock.held) return true;
    if (lock.fd < 0) {
        const QByteArray path = QFile::encodeName(file);
        lock.fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lock.fd < 0) {
            if (error) *error = QStringLiteral("cannot open %1: %2").arg(QFile::decodeName(path), QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    lock.held = ::fcntl(lock.fd, F_SETLK, &fl) == 0;
    return lock.held;
}

Transport::AppLock* Transport::lockOf(const QString& app, QString* file, QString* error) {
    const QString folder = SocketFolder(error);
    if (folder.isEmpty()) return nullptr;
    *file = folder + QStringLiteral("/.") + app + QStringLiteral(".lock");
    AppLock& lock = locks_[*file];
    lock.app = app;
    ++lock.users;
    QString why;
    if (!tryLock(*file, lock, &why) && lock.fd < 0) {
        if (error) *error = why;
        release(*file);
        return nullptr;
    }
    return &lock;
}

void Transport::release(const QString& file) {
    auto it = locks_.find(file);
    if (it == locks_.end() || --it->second.users > 0) return;
    if (it->second.fd >= 0) ::close(it->second.fd);  // ends the lock
    locks_.erase(it);
}

Claim Transport::claimForever(const QString& app, QString* error) {
    const std::lock_guard lock(mutex_);
    QString file;
    AppLock* l = lockOf(app, &file, error);
    if (!l) return Claim::Failed;
    ++l->users;  // never given back: held for the process's life
    l->claimed = true;
    release(file);
    startLocked();
    return l->held ? Claim::Serving : Claim::Waiting;
}

quint64 Transport::addTopic(const QString& app, const QString& name, const QString& path, bool* bound, QString* error) {
    {
        const std::lock_guard lock(mutex_);
        // Only a program that claimed its application serves it as one
        // copy; a peer that did not (the bus tool's fake peers, one topic
        // a process) binds each topic alone, as sockets always did.
        const bool claimed = std::any_of(locks_.begin(), locks_.end(), [&](const auto& e) {
            return e.second.claimed && e.second.app == app;
        });
        QString file;
        AppLock* l = nullptr;
        if (claimed) {
            l = lockOf(app, &file, error);
            if (!l) return 0;
        }
        int fd = -1;
        if (!l || l->held) {
            fd = bindSocket(app, name, path, error);
            if (fd < 0) {
                if (l) release(file);
                return 0;
            }
        }
        const quint64 id = ++nextId_;
        topics_[id] = TopicState{app, name, path, file, fd};
        *bound = fd >= 0;
        startLocked();
        wake();
        return id;
    }
}

void Transport::removeTopic(quint64 id) {
    {
        const std::lock_guard lock(mutex_);
        auto it = topics_.find(id);
        if (it == topics_.end()) return;
        for (auto c = connections_.begin(); c != connections_.end();) {
            if (c->second.topic == id) {
                ::close(c->second.fd);
                c = connections_.erase(c);
            } else {
                ++c;
            }
        }
        if (it->second.fd >= 0) {
            ::unlink(QFile::encodeName(it->second.path).constData());
            ::close(it->second.fd);
        }
        const QString file = it->second.lock;
        topics_.erase(it);
        release(file);
    }
    wake();
    stopThread();
}

void Transport::send(quint64 topic, quint64 connection, const QByteArray& bytes, bool answer) {
    {
        const std::lock_guard lock(mutex_);
        auto it = connections_.find(connection);
        // Its asker gone, an answer has nobody to go to.
        if (it == connections_.end() || it->second.topic != topic || it->second.closing) return;
        if (answer && it->second.pending > 0) --it->second.pending;
        // Copied, not shared: the thread's buffer never shares an allocation with this thread's.
        it->second.out.append(bytes.constData(), bytes.size());
    }
    wake();
}

int Transport::count(quint64 topic, bool greeted) const {
    return int(std::count_if(connections_.begin(), connections_.end(), [&](const auto& e) {
        const Connection& c = e.second;
        return c.topic == topic && !c.closing && c.helloWaiting == 0 && c.greeted == greeted;
    }));
}

int Transport::connectionCount(quint64 topic) {
    const std::lock_guard lock(mutex_);
    return int(std::count_if(connections_.begin(), connections_.end(),
                             [&](const auto& e) { return e.second.topic == topic; }));
}

quint64 Transport::evictions(quint64 topic) {
    const std::lock_guard lock(mutex_);
    auto it = topics_.find(topic);
    return it == topics_.end() ? 0 : it->second.evicted;
}

std::optional<Event> Transport::nextEvent() {
    const std::lock_guard lock(mutex_);
    if (events_.empty()) return std::nullopt;
    Event e = std::move(events_.front());
    events_.pop_front();
    return e;
}

void Transport::post(Event e) {
    events_.push_back(std::move(e));
    postWanted_ = true;
}

void Transport::logLine(const QString& kind, const QString& line) {
    Event e;
    e.kind = Event::Kind::Log;
    e.logKind = kind;
    e.line = line;
    post(std::move(e));
}

void Transport::closeConnection(quint64 id, const QString& why) {
    auto it = connections_.find(id);
    if (it == connections_.end()) return;
    const quint64 topic = it->second.topic;
    if (!why.isEmpty()) {
        const TopicState& t = topics_.at(topic);
        logLine(QStringLiteral("bus: connections closed on %1.%2 for %3").arg(t.app, t.name, why),
                QStringLiteral("bus: %1 on %2.%3, connection closed").arg(why, t.app, t.name));
    }
    ::close(it->second.fd);
    connections_.erase(it);
    Event e;
    e.kind = Event::Kind::Closed;
    e.topic = topic;
    e.connection = id;
    post(std::move(e));
}

void Transport::refuse(Connection& c, uint32_t serial, const QString& why, qint64 now) {
    answer(c, Frame{FrameType::Nack, serial, {why}});
    c.closing = true;
    c.deadlineMs = now + kFarewellMs;
}

void Transport::accept(quint64 topicId, qint64 now) {
    TopicState& t = topics_.at(topicId);
    for (;;) {
        // Full, the one that has waited longest makes room, but no oftener
        // than each kEvictionIntervalMs; newcomers wait in the listening queue.
        const bool full = count(topicId, false) >= kMaxUngreetedConnections;
        if (full && now < t.nextEvictionMs) return;
        const int fd = ::accept4(t.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        const long uid = peerUid(fd);
        if (uid < 0 || uid_t(uid) != expectedUid()) {
            logLine(QStringLiteral("bus: connections of other users refused on %1.%2").arg(t.app, t.name),
                    QStringLiteral("bus: refused a connection from uid %1 to %2.%3").arg(uid).arg(t.app, t.name));
            ::close(fd);
            continue;
        }
        if (full) {
            quint64 oldest = 0;
            for (const auto& [id, c] : connections_)
                if (c.topic == topicId && !c.greeted && !c.closing && c.helloWaiting == 0 &&
                    (!oldest || c.arrival < connections_.at(oldest).arrival))
                    oldest = id;
            t.nextEvictionMs = now + kEvictionIntervalMs;
            ++t.evicted;
            closeConnection(oldest, QStringLiteral("no HELLO while newer connections waited"));
        }
        const quint64 id = ++nextId_;
        Connection& c = connections_[id];
        c.fd = fd;
        c.topic = topicId;
        c.arrival = id;
        c.deadlineMs = now + kHelloDeadlineMs;
    }
}

void Transport::readFrom(quint64 id, qint64 now) {
    char buf[65536];
    // A few reads a turn: one peer's flood does not hold the others.
    for (int turn = 0; turn < 8; ++turn) {
        auto it = connections_.find(id);
        if (it == connections_.end() || it->second.helloWaiting != 0) return;
        const ssize_t n = ::recv(it->second.fd, buf, sizeof buf, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            closeConnection(id, QString());  // the peer's close notice
            return;
        }
        if (n < 0) return;
        if (it->second.closing) continue;  // what a refused peer says is not read
        it->second.in.append(buf, n);
        takeFrames(id, now);
    }
}

void Transport::flush(quint64 id) {
    auto it = connections_.find(id);
    if (it == connections_.end()) return;
    Connection& c = it->second;
    while (!c.out.isEmpty()) {
        const ssize_t n = ::send(c.fd, c.out.constData(), size_t(c.out.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            closeConnection(id, QString());
            return;
        }
        c.out.remove(0, n);
    }
    // A client that never reads would have its answers kept for it without end.
    if (c.out.size() > kMaxUnsentBytes) {
        closeConnection(id, QStringLiteral("a client not reading its answers"));
        return;
    }
    if (c.closing && c.out.isEmpty()) ::shutdown(c.fd, SHUT_WR);  // its NACK is out; it closes, or its time ends
}

void Transport::takeFrames(quint64 id, qint64 now) {
    for (;;) {
        auto it = connections_.find(id);
        if (it == connections_.end()) return;
        Connection& c = it->second;
        if (c.closing || c.helloWaiting != 0) return;
        Frame frame;
        const DecodeResult r = DecodeFrame(c.in, frame);
        if (r == DecodeResult::NeedMore) {
            // A peer that starts a frame and never ends it would hold its
            // buffer for good; until its HELLO the deadline runs from the connect.
            if (c.greeted && c.in.isEmpty()) c.deadlineMs = 0;
            else if (c.greeted && c.deadlineMs == 0) c.deadlineMs = now + 2 * TimeoutMs();
            return;
        }
        if (r != DecodeResult::Ok) {
            closeConnection(id, r == DecodeResult::TooLarge ? QStringLiteral("oversized frame")
                                                            : QStringLiteral("malformed frame"));
            return;
        }
        c.heard = ++heard_;
        const TopicState& t = topics_.at(c.topic);
        if (!c.greeted) {
            if (frame.serial == 0) {  // serial 0 is reserved for pushed changes
                closeConnection(id, TypeName(frame.type) + QStringLiteral(" with serial 0"));
                return;
            }
            if (frame.type != FrameType::Hello || frame.fields.at(0).compare(t.name, Qt::CaseInsensitive) != 0) {
                refuse(c, frame.serial, QStringLiteral("no such topic"), now);
                flush(id);
                return;
            }
            admit(id, frame.serial, now);
            continue;
        }
        c.deadlineMs = 0;
        const FrameType type = frame.type;
        if (type == FrameType::Hello || type == FrameType::Ack || type == FrameType::Nack || type == FrameType::Data ||
            frame.serial == 0) {
            closeConnection(id, QStringLiteral("unexpected ") + TypeName(type));
            return;
        }
        // A client asks one thing at a time; one that piles up requests while
        // the event loop is busy would fill its queue without limit.
        if (++c.pending > kMaxPendingRequests) {
            closeConnection(id, QStringLiteral("too many requests waiting"));
            return;
        }
        Event e;
        e.kind = Event::Kind::Received;
        e.topic = c.topic;
        e.connection = id;
        e.frame = std::move(frame);
        post(std::move(e));
    }
}

// Answers a HELLO at once. Past the cap, the conversation silent longest
// makes room, one each kEvictionIntervalMs at the most; the newcomer's
// HELLO, and what it sent after it, wait meanwhile.
void Transport::admit(quint64 id, uint32_t serial, qint64 now) {
    Connection& c = connections_.at(id);
    TopicState& t = topics_.at(c.topic);
    c.helloWaiting = 0;
    if (count(c.topic, true) >= kMaxConnections) {
        quint64 silent = 0;
        for (const auto& [other, o] : connections_)
            if (o.topic == c.topic && o.greeted && !o.closing && o.pending == 0 &&
                (!silent || o.heard < connections_.at(silent).heard))
                silent = other;
        if (!silent) {
            logLine(QStringLiteral("bus: conversations refused on %1.%2").arg(t.app, t.name),
                    QStringLiteral("bus: %1 conversations on %2.%3 already, all busy, another refused")
                        .arg(kMaxConnections)
                        .arg(t.app, t.name));
            refuse(c, serial, QStringLiteral("too many conversations"), now);
            flush(id);
            return;
        }
        if (now < t.nextEvictionMs) {
            c.helloWaiting = serial;
            return;
        }
        t.nextEvictionMs = now + kEvictionIntervalMs;
        ++t.evicted;
        closeConnection(silent, QStringLiteral("the conversation silent longest made room for a newer one"));
    }
    Connection& admitted = connections_.at(id);
    admitted.greeted = true;
    admitted.deadlineMs = 0;
    answer(admitted, Frame{FrameType::Ack, serial, {}});
    Event opened;
    opened.kind = Event::Kind::Opened;
    opened.topic = admitted.topic;
    opened.connection = id;
    post(opened);
    Event hello = opened;
    hello.kind = Event::Kind::Received;
    hello.frame = Frame{FrameType::Hello, serial, {t.name}};
    post(std::move(hello));
    flush(id);
}

// Closes what passed its deadline, lets in the HELLOs that waited for a
// place, takes the application's lock when another copy has let it go;
// the time of the next such step.
qint64 Transport::timers(qint64 now) {
    qint64 next = now + 60000;
    std::vector<std::pair<quint64, QString>> expired;
    std::vector<quint64> waiting;
    for (const auto& [id, c] : connections_) {
        if (c.helloWaiting != 0) {
            const qint64 at = topics_.at(c.topic).nextEvictionMs;
            if (now >= at) waiting.push_back(id);
            else next = std::min(next, at);
        } else if (c.deadlineMs != 0) {
            if (now < c.deadlineMs) next = std::min(next, c.deadlineMs);
            else expired.emplace_back(id, c.closing ? QString()
                                          : c.greeted ? QStringLiteral("a frame left incomplete")
                                                      : QStringLiteral("no HELLO in time"));
        }
    }
    for (const auto& [id, why] : expired) closeConnection(id, why);
    for (const quint64 id : waiting) {
        auto it = connections_.find(id);
        if (it == connections_.end() || it->second.helloWaiting == 0) continue;
        if (now < topics_.at(it->second.topic).nextEvictionMs) continue;  // another took the turn
        admit(id, it->second.helloWaiting, now);
        takeFrames(id, now);
    }
    for (auto& [file, lock] : locks_) {
        if (lock.held || lock.users == 0) continue;
        if (now < lock.nextTryMs) {
            next = std::min(next, lock.nextTryMs);
            continue;
        }
        lock.nextTryMs = now + kClaimRetryMs;
        next = std::min(next, lock.nextTryMs);
        if (!tryLock(file, lock, nullptr)) continue;
        QStringList served;
        for (auto& [id, t] : topics_) {
            if (t.lock != file || t.fd >= 0) continue;
            QString error;
            t.fd = bindSocket(t.app, t.name, t.path, &error);
            if (t.fd < 0) {
                logLine(QStringLiteral("bus: %1.%2 cannot listen").arg(t.app, t.name),
                        QStringLiteral("bus: %1.%2 cannot listen: %3").arg(t.app, t.name, error));
                continue;
            }
            served << t.name;
            Event e;
            e.kind = Event::Kind::Listening;
            e.topic = id;
            post(std::move(e));
        }
        logLine(QStringLiteral("bus: the other copy of %1 ended").arg(lock.app),
                QStringLiteral("bus: the other copy of %1 ended; this copy serves its topics now (%2)")
                    .arg(lock.app, served.join(QStringLiteral(", "))));
    }
    return next;
}

void Transport::run() {
    std::unique_lock lock(mutex_);
    enum class Kind { Wake, Listener, Connection };
    std::vector<pollfd> fds;
    std::vector<std::pair<Kind, quint64>> who;
    while (!stop_) {
        const qint64 now = monoMs();
        const qint64 next = timers(now);
        qint64 timeout = std::max<qint64>(0, next - now);
        fds.clear();
        who.clear();
        fds.push_back({wake_, POLLIN, 0});
        who.emplace_back(Kind::Wake, 0);
        for (const auto& [id, t] : topics_) {
            if (t.fd < 0) continue;
            // Full and not yet allowed to make room: the listening queue holds the newcomers.
            if (count(id, false) >= kMaxUngreetedConnections && now < t.nextEvictionMs) {
                timeout = std::min(timeout, t.nextEvictionMs - now);
                continue;
            }
            fds.push_back({t.fd, POLLIN, 0});
            who.emplace_back(Kind::Listener, id);
        }
        std::vector<quint64> unsent;
        for (const auto& [id, c] : connections_)
            if (!c.out.isEmpty()) unsent.push_back(id);
        for (const quint64 id : unsent) flush(id);
        for (const auto& [id, c] : connections_) {
            short events = c.helloWaiting != 0 ? 0 : POLLIN;
            if (!c.out.isEmpty()) events |= POLLOUT;
            fds.push_back({c.fd, events, 0});
            who.emplace_back(Kind::Connection, id);
        }
        if (postWanted_) {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = ::write(toMain_, &one, sizeof one);
            postWanted_ = false;
        }
        lock.unlock();
        ::poll(fds.data(), nfds_t(fds.size()), int(std::min<qint64>(timeout, 60000)));
        lock.lock();
        if (stop_) break;
        const qint64 then = monoMs();
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents == 0) continue;
            const auto [kind, id] = who[i];
            if (kind == Kind::Wake) {
                uint64_t n = 0;
                [[maybe_unused]] const ssize_t r = ::read(wake_, &n, sizeof n);
            } else if (kind == Kind::Listener) {
                if (topics_.count(id)) accept(id, then);
            } else if (auto c = connections_.find(id); c != connections_.end()) {
                // Gone while its HELLO waits for a place: nobody to answer.
                if (c->second.helloWaiting != 0 && (fds[i].revents & (POLLHUP | POLLERR))) {
                    closeConnection(id, QString());
                    continue;
                }
                if (fds[i].revents & POLLOUT) flush(id);
                if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) readFrom(id, then);
            }
        }
    }
}

}  // namespace

// The transport's events, on the event loop's thread.
struct TopicEvents {
    static void deliver(Topic& topic, const Event& e) {
        switch (e.kind) {
        case Event::Kind::Opened: topic.onOpened(e.connection); break;
        case Event::Kind::Received: topic.onFrame(e.connection, e.frame); break;
        case Event::Kind::Closed: topic.onClosed(e.connection); break;
        case Event::Kind::Listening:
            topic.bound_ = true;
            Q_EMIT topic.listening();
            break;
        case Event::Kind::Log: break;
        }
    }
};

namespace {
void deliverEvents() {
    while (std::optional<Event> e = Transport::get().nextEvent()) {
        if (e->kind == Event::Kind::Log) {
            logLimited(e->logKind, e->line);
            continue;
        }
        auto it = topicsById().find(e->topic);
        if (it == topicsById().end()) continue;  // closed meanwhile
        TopicEvents::deliver(*it->second, *e);
    }
}

}  // namespace

Claim ClaimApplication(const QString& app, QString* error) {
    if (!ValidName(app)) {
        if (error) *error = QStringLiteral("bad application name");
        return Claim::Failed;
    }
    return Transport::get().claimForever(app, error);
}

Topic::Topic(const QString& app, const QString& topic, QObject* parent) : QObject(parent), app_(app), topic_(topic) {}

Topic::~Topic() { Close(); }

bool Topic::IsListening() const { return id_ != 0 && bound_; }

bool Topic::Listen(QString* error) {
    Close();
    const QString path = SocketPath(app_, topic_, error);
    if (path.isEmpty()) return false;
    bool bound = false;
    const quint64 id = Transport::get().addTopic(app_, topic_, path, &bound, error);
    if (id == 0) return false;
    id_ = id;
    bound_ = bound;
    topicsById()[id_] = this;
    return true;
}

void Topic::Close() {
    if (id_ == 0) return;
    topicsById().erase(id_);
    const quint64 id = id_;
    id_ = 0;
    bound_ = false;
    conversations_.clear();
    Transport::get().removeTopic(id);
}

int Topic::ConnectionCount() const { return id_ ? Transport::get().connectionCount(id_) : 0; }

quint64 Topic::EvictionCount() const { return id_ ? Transport::get().evictions(id_) : 0; }

QSet<QString> Topic::AdvisedItems() const {
    QSet<QString> all;
    for (const auto& [connection, advised] : conversations_) all.unite(advised);
    return all;
}

void Topic::onOpened(quint64 connection) { conversations_[connection]; }

void Topic::onClosed(quint64 connection) {
    auto it = conversations_.find(connection);
    const bool advised = it != conversations_.end() && !it->second.isEmpty();
    if (it != conversations_.end()) conversations_.erase(it);
    if (advised) Q_EMIT adviseChanged();
    Q_EMIT conversationEnded();
}

void Topic::onFrame(quint64 connection, const Frame& frame) {
    const QPointer<Topic> self(this);
    if (observer_) {
        const std::function<void(const Frame&)> observer = observer_;
        const Handling handling(app_);
        observer(frame);
    }
    if (!self || frame.type == FrameType::Hello || !conversations_.count(connection)) return;
    submit(app_, [self, connection, frame] {
        if (self) self->serve(connection, frame);
    });
}

void Topic::serve(quint64 connection, const Frame& frame) {
    if (!conversations_.count(connection)) return;  // the asker left while it waited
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
        auto it = conversations_.find(connection);
        if (it == conversations_.end()) return;
        if (frame.type == FrameType::Advise) it->second.insert(first.toLower());
        else it->second.remove(first.toLower());
        Q_EMIT adviseChanged();
        break;
    }
    default: refuse(QStringLiteral("unexpected frame"));
    }
    if (self && conversations_.count(connection)) send(connection, reply);
}

void Topic::send(quint64 connection, const Frame& frame) {
    QByteArray bytes = EncodeFrame(frame);
    // An answer too large for a frame is refused rather than cut.
    if (bytes.isEmpty()) bytes = EncodeFrame(Frame{FrameType::Nack, frame.serial, {QStringLiteral("answer too large")}});
    Transport::get().send(id_, connection, bytes, frame.serial != 0);
}

void Topic::Changed(const QString& item, const QString& value) {
    if (id_ == 0) return;
    const QString key = item.toLower();
    for (const auto& [connection, advised] : conversations_)
        if (advised.contains(key)) send(connection, Frame{FrameType::Data, 0, {item, value}});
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
    const long uid = peerUid(socket_->socketDescriptor());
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
