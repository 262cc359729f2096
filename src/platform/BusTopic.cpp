/*
 * Connects a Topic on the event loop's thread to the Transport, whose own thread owns the sockets.
 * Events come out of the transport's queue in deliverEvents, find their Topic by transport id and
 * update its conversations or carry a frame. A request then goes through the application's serve
 * queue to the topic's handler, and the answer goes back through Transport::send. Handlers,
 * observers and slots may run the event loop, so state is looked up again after they return.
 */
#include "platform/Bus.h"
#include "platform/BusCommon.h"
#include "platform/BusServeQueue.h"
#include "platform/BusTransport.h"

#include <QPointer>
#include <map>

namespace Platform::Bus {

using namespace Detail;

namespace {

// On the event loop's thread only: the topics by their transport id.
std::map<quint64, Topic*>& topicsById() {
    static auto* t = new std::map<quint64, Topic*>();
    return *t;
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
        // Not reached from deliverEvents, which takes log lines out before it looks for a topic.
        case Event::Kind::Log: break;
        }
    }
};

namespace Detail {

void deliverEvents() {
    // One event is taken at a time and the transport's mutex is free during delivery, so a handler
    // that turns the event loop can have later events delivered by a nested call.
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

}  // namespace Detail

Topic::Topic(const QString& app, const QString& topic, QObject* parent) : QObject(parent), app_(app), topic_(topic) {}

Topic::~Topic() { Close(); }

bool Topic::IsListening() const { return id_ != 0 && bound_; }

// True can also mean waiting: while another copy holds the application's lock, bound stays false
// and IsListening turns true only with the Listening event.
bool Topic::Listen(QString* error) {
    Close();
    const QString path = SocketPath(app_, topic_, error);
    if (path.isEmpty()) return false;
    bool bound = false;
    const quint64 id = Transport::get().addTopic(app_, topic_, path, &bound, error);
    if (id == 0) return false;
    id_ = id;
    bound_ = bound;
    // The transport's thread may already have queued events for this id, but they are delivered on
    // this thread, so registering here is early enough.
    topicsById()[id_] = this;
    return true;
}

// No adviseChanged or conversationEnded is emitted here: the conversations are simply cleared, and
// events still queued for the old id find no topic.
void Topic::Close() {
    if (id_ == 0) return;
    topicsById().erase(id_);
    const quint64 id = id_;
    id_ = 0;
    bound_ = false;
    conversations_.clear();
    Transport::get().removeTopic(id);
}

// Counts connections that have not yet said HELLO too, so it can exceed the number of
// conversations.
int Topic::ConnectionCount() const { return id_ ? Transport::get().connectionCount(id_) : 0; }

quint64 Topic::EvictionCount() const { return id_ ? Transport::get().evictions(id_) : 0; }

QSet<QString> Topic::AdvisedItems() const {
    QSet<QString> all;
    for (const auto& [connection, advised] : conversations_) all.unite(advised);
    return all;
}

// The empty entry matters: onFrame and serve drop requests of a connection that has none.
void Topic::onOpened(quint64 connection) { conversations_[connection]; }

void Topic::onClosed(quint64 connection) {
    auto it = conversations_.find(connection);
    // Noted before the erase, so that slots of adviseChanged already see AdvisedItems without this
    // connection.
    const bool advised = it != conversations_.end() && !it->second.isEmpty();
    if (it != conversations_.end()) conversations_.erase(it);
    if (advised) Q_EMIT adviseChanged();
    Q_EMIT conversationEnded();
}

void Topic::onFrame(quint64 connection, const Frame& frame) {
    const QPointer<Topic> self(this);
    if (observer_) {
        // A copy, as the observer may replace observer_ or destroy the topic while it runs.
        const std::function<void(const Frame&)> observer = observer_;
        const Handling handling(app_);
        observer(frame);
    }
    // The observer sees a HELLO, but it is not queued: the transport has acknowledged it already.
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
        // Existence is tested by asking for the value, so Advise and Unadvise run the request
        // handler as well.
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
        // Searched only now, since the request handler may have let the connection close.
        auto it = conversations_.find(connection);
        if (it == conversations_.end()) return;
        if (frame.type == FrameType::Advise) it->second.insert(first.toLower());
        else it->second.remove(first.toLower());
        // Emitted before the ACK goes out, and also when a repeated Advise leaves the set as it
        // was.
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
    // The last argument marks an answer, which lowers the connection's count of pending requests;
    // a pushed change, serial 0, must not.
    Transport::get().send(id_, connection, bytes, frame.serial != 0);
}

void Topic::Changed(const QString& item, const QString& value) {
    if (id_ == 0) return;
    // Advised names are kept in lower case, so "Price" reaches a client that advised "PRICE",
    // spelled as the caller gave it.
    const QString key = item.toLower();
    for (const auto& [connection, advised] : conversations_)
        if (advised.contains(key)) send(connection, Frame{FrameType::Data, 0, {item, value}});
}

}  // namespace Platform::Bus
