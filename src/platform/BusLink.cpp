#include "platform/Bus.h"
#include "platform/BusCommon.h"
#include "platform/BusServeQueue.h"

#include "platform/AbruptExit.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <sys/stat.h>

namespace Platform::Bus {

using namespace Detail;

namespace {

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

}  // namespace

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
