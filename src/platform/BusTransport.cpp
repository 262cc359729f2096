#include "platform/BusTransport.h"
#include "platform/BusCommon.h"
#include "platform/LoadTime.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace Platform::Bus {
namespace Detail {

ForTests& TestSeams() { return Platform::MadeAtLoad<ForTests>::Get(); }

namespace {

qint64 monoMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// How often a copy that waits for another to end tries the application's lock.
constexpr int kClaimRetryMs = 200;
// How long a connection refused with a NACK is kept for the peer to read it.
constexpr int kFarewellMs = kHelloDeadlineMs;

// A socket bound and listening at path, or -1 with *error. The socket
// folder is the user's alone, so the socket's own mode adds nothing.
int bindSocket(const QString& app, const QString& topic, const QString& path, QString* error) {
    if (TestSeams().whileBinding) TestSeams().whileBinding();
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

}  // namespace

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
      toMain_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      closes_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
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
    return std::any_of(locks_.begin(), locks_.end(),
                       [](const auto& l) { return !l.second.held && l.second.users > 0 && l.second.claimed; });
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
    const std::lock_guard lock(mutex_);
    for (const int fd : toClose_) ::close(fd);
    toClose_.clear();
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
    // The copy that holds it lets it go by closing the file, ending or not:
    // the close wakes the thread, which tries again at once rather than at
    // its next retry.
    if (!lock.held && lock.watch < 0 && closes_ >= 0)
        lock.watch = ::inotify_add_watch(closes_, QFile::encodeName(file).constData(), IN_CLOSE_WRITE);
    if (lock.held && lock.watch >= 0) {
        ::inotify_rm_watch(closes_, lock.watch);
        lock.watch = -1;
    }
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
    if (it->second.watch >= 0) ::inotify_rm_watch(closes_, it->second.watch);
    if (it->second.fd >= 0) ::close(it->second.fd);  // ends the lock
    locks_.erase(it);
}

Claim Transport::claimForever(const QString& app, QString* error) {
    const std::lock_guard lock(mutex_);
    givenUp_.remove(app);  // a start made anew in the same process (tests)
    QString file;
    AppLock* l = lockOf(app, &file, error);
    if (!l) return Claim::Failed;
    ++l->users;  // kept until giveUp, or for the process's life
    l->claimed = true;
    release(file);
    startLocked();
    return l->held ? Claim::Serving : Claim::Waiting;
}

void Transport::giveUp(const QString& app) {
    {
        const std::lock_guard lock(mutex_);
        if (givenUp_.contains(app)) return;
        auto it = std::find_if(locks_.begin(), locks_.end(),
                               [&](const auto& e) { return e.second.claimed && e.second.app == app; });
        if (it == locks_.end()) return;
        givenUp_.insert(app);
        it->second.claimed = false;
        release(QString(it->first));  // the last user closes the file, which ends the lock
    }
    wake();
    stopThread();
}

quint64 Transport::addTopic(const QString& app, const QString& name, const QString& path, bool* bound, QString* error) {
    {
        std::unique_lock lock(mutex_);
        if (givenUp_.contains(app)) {
            if (error) *error = QStringLiteral("this copy has given %1 up").arg(app);
            return 0;
        }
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
        const bool bindNow = !l || l->held;
        const quint64 id = ++nextId_;
        topics_[id] = TopicState{app, name, path, file, -1};
        if (bindNow) {
            // Outside the lock, the thread serving the other topics meanwhile;
            // only this thread removes a topic, so it is still there after.
            topics_.at(id).binding = true;
            lock.unlock();
            const int fd = bindSocket(app, name, path, error);
            lock.lock();
            TopicState& t = topics_.at(id);
            t.binding = false;
            if (fd < 0) {
                topics_.erase(id);
                release(file);
                return 0;
            }
            t.fd = fd;
        }
        *bound = bindNow;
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
                closeLater(c->second.fd);
                c = connections_.erase(c);
            } else {
                ++c;
            }
        }
        // Unlinked now: from here on a peer's connect fails, and a copy that
        // takes the lock binds its own socket there.
        if (it->second.fd >= 0) {
            ::unlink(QFile::encodeName(it->second.path).constData());
            closeLater(it->second.fd);
        }
        const QString file = it->second.lock;
        const bool binding = it->second.binding;
        topics_.erase(it);
        // Its socket half bound, the thread unlinks it and then lets the lock go.
        if (binding) orphaned_.insert(id);
        else release(file);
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

// The thread may be in poll() or recv() on it: it closes it at its next turn.
void Transport::closeLater(int fd) {
    if (running_) toClose_.push_back(fd);
    else ::close(fd);
}

void Transport::received(quint64 id, const QByteArray& data, bool ended, qint64 now) {
    auto it = connections_.find(id);
    if (it == connections_.end()) return;  // closed meanwhile
    if (!data.isEmpty() && !it->second.closing) {  // what a refused peer says is not read
        it->second.in.append(data);
        takeFrames(id, now);
    }
    if (ended && connections_.count(id)) closeConnection(id, QString());  // the peer's close notice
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
        c.commanded = true;
        Event e;
        e.kind = Event::Kind::Received;
        e.topic = c.topic;
        e.connection = id;
        e.frame = std::move(frame);
        post(std::move(e));
    }
}

// Answers a HELLO at once. Past the cap, a conversation not waiting for an
// answer makes room, one each kEvictionIntervalMs at the most; the
// newcomer's HELLO, and what it sent after it, wait meanwhile.
void Transport::admit(quint64 id, uint32_t serial, qint64 now) {
    Connection& c = connections_.at(id);
    TopicState& t = topics_.at(c.topic);
    c.helloWaiting = 0;
    // One that never sent a command after its HELLO goes before one that did
    // (a HELLO is heard too, so a peer silent since its greeting would look
    // fresher than a sibling between its commands); of two alike, the one
    // silent longest.
    const auto makesRoomBefore = [](const Connection& a, const Connection& b) {
        if (a.commanded != b.commanded) return !a.commanded;
        return a.heard < b.heard;
    };
    if (count(c.topic, true) >= kMaxConnections) {
        quint64 silent = 0;
        for (const auto& [other, o] : connections_)
            if (o.topic == c.topic && o.greeted && !o.closing && o.pending == 0 &&
                (!silent || makesRoomBefore(o, connections_.at(silent))))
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
        closeConnection(silent, connections_.at(silent).commanded
                                    ? QStringLiteral("the conversation silent longest made room for a newer one")
                                    : QStringLiteral("a conversation that sent nothing after its HELLO made room for a newer one"));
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
        // A copy that gave its claim up never takes the lock again, whatever topics wait.
        if (lock.held || lock.users == 0 || !lock.claimed) continue;
        if (now < lock.nextTryMs) {
            next = std::min(next, lock.nextTryMs);
            continue;
        }
        lock.nextTryMs = now + kClaimRetryMs;
        next = std::min(next, lock.nextTryMs);
        if (!tryLock(file, lock, nullptr)) continue;
        for (auto& [id, t] : topics_) {
            if (t.lock != file || t.fd >= 0 || t.binding) continue;
            t.binding = true;
            toBind_.push_back(Bind{id, t.app, t.name, t.path, file, -1, QString()});
        }
        taken_.push_back(lock.app);
    }
    return next;
}

void Transport::bindTaken(std::unique_lock<std::mutex>& lock) {
    if (toBind_.empty() && taken_.empty()) return;
    std::vector<Bind> binds = std::move(toBind_);
    std::vector<QString> apps = std::move(taken_);
    toBind_.clear();
    taken_.clear();
    if (!binds.empty()) {
        lock.unlock();
        for (Bind& b : binds) b.fd = bindSocket(b.app, b.name, b.path, &b.error);
        lock.lock();
    }
    std::map<QString, QStringList> served;
    for (Bind& b : binds) {
        auto it = topics_.find(b.topic);
        if (it == topics_.end()) {  // closed while it was bound
            if (b.fd >= 0) {
                ::unlink(QFile::encodeName(b.path).constData());
                ::close(b.fd);
            }
            if (orphaned_.remove(b.topic)) release(b.lock);
            continue;
        }
        it->second.binding = false;
        if (b.fd < 0) {
            logLine(QStringLiteral("bus: %1.%2 cannot listen").arg(b.app, b.name),
                    QStringLiteral("bus: %1.%2 cannot listen: %3").arg(b.app, b.name, b.error));
            continue;
        }
        it->second.fd = b.fd;
        served[b.app] << b.name;
        Event e;
        e.kind = Event::Kind::Listening;
        e.topic = b.topic;
        post(std::move(e));
    }
    for (const QString& app : apps)
        logLine(QStringLiteral("bus: the other copy of %1 ended").arg(app),
                QStringLiteral("bus: the other copy of %1 ended; this copy serves its topics now (%2)")
                    .arg(app, served[app].join(QStringLiteral(", "))));
}

namespace {
// A few reads a turn, so one peer's flood does not hold the others; true
// when the peer has closed (or the connection failed).
bool readSome(int fd, QByteArray& data) {
    char buf[65536];
    for (int turn = 0; turn < 8; ++turn) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n > 0) {
            data.append(buf, n);
            continue;
        }
        if (n == 0) return true;
        return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
    }
    return false;
}
}  // namespace

void Transport::run() {
    std::unique_lock lock(mutex_);
    enum class Kind { Wake, LockClosed, Listener, Connection };
    std::vector<pollfd> fds;
    std::vector<std::pair<Kind, quint64>> who;
    struct Read {
        bool done = false;
        bool ended = false;
        QByteArray data;
    };
    std::vector<Read> reads;
    while (!stop_) {
        for (const int fd : toClose_) ::close(fd);
        toClose_.clear();
        const qint64 now = monoMs();
        const qint64 next = timers(now);
        bindTaken(lock);
        if (stop_) break;
        qint64 timeout = std::max<qint64>(0, next - now);
        fds.clear();
        who.clear();
        fds.push_back({wake_, POLLIN, 0});
        who.emplace_back(Kind::Wake, 0);
        if (closes_ >= 0) {
            fds.push_back({closes_, POLLIN, 0});
            who.emplace_back(Kind::LockClosed, 0);
        }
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
        // Still outside the lock: the connections' descriptors stay open until
        // this thread closes them, whatever the event loop's thread does now.
        reads.assign(fds.size(), Read{});
        for (size_t i = 0; i < fds.size(); ++i)
            if (who[i].first == Kind::Connection && (fds[i].events & POLLIN) &&
                (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                reads[i].done = true;
                reads[i].ended = readSome(fds[i].fd, reads[i].data);
            }
        lock.lock();
        if (stop_) break;
        const qint64 then = monoMs();
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents == 0) continue;
            const auto [kind, id] = who[i];
            if (kind == Kind::Wake) {
                uint64_t n = 0;
                [[maybe_unused]] const ssize_t r = ::read(wake_, &n, sizeof n);
            } else if (kind == Kind::LockClosed) {
                alignas(inotify_event) char buf[4096];
                while (::read(closes_, buf, sizeof buf) > 0) {
                }
                for (auto& [file, l] : locks_)
                    if (!l.held) l.nextTryMs = 0;
            } else if (kind == Kind::Listener) {
                if (topics_.count(id)) accept(id, then);
            } else if (auto c = connections_.find(id); c != connections_.end()) {
                // Gone while its HELLO waits for a place: nobody to answer.
                if (c->second.helloWaiting != 0 && (fds[i].revents & (POLLHUP | POLLERR))) {
                    closeConnection(id, QString());
                    continue;
                }
                if (fds[i].revents & POLLOUT) flush(id);
                if (reads[i].done) received(id, reads[i].data, reads[i].ended, then);
            }
        }
    }
}

}  // namespace Detail

Claim ClaimApplication(const QString& app, QString* error) {
    if (!ValidName(app)) {
        if (error) *error = QStringLiteral("bad application name");
        return Claim::Failed;
    }
    return Detail::Transport::get().claimForever(app, error);
}

void ReleaseApplication(const QString& app) { Detail::Transport::get().giveUp(app); }

}  // namespace Platform::Bus
