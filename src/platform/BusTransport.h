#pragma once
// The transport thread that serves the server side's sockets of every topic
// of the process (Bus.h says what it does for a peer; the architecture page
// says which thread does which step). Not for callers.
#include "platform/Bus.h"
#include "platform/BusFrame.h"

#include <QSet>
#include <QString>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace Platform::Bus::Detail {

// What the transport hands the event loop, in the order it happened.
struct Event {
    enum class Kind { Opened, Received, Closed, Log, Listening } kind = Kind::Log;
    quint64 topic = 0;
    quint64 connection = 0;
    Frame frame;
    QString logKind, line;
};

// The sockets of every topic of the process, served on a thread of their
// own. Everything below is guarded by mutex_. The thread holds it except
// while it waits in poll(), reads its connections (recv) and binds a
// socket, so the event loop's thread, which takes it to hand over an answer,
// never waits for those. A descriptor the thread polls is closed by the
// thread alone: the event loop's thread hands it over (closeLater).
class Transport {
public:
    static Transport& get();

    // Registers a topic: bound at once when the application's lock is ours
    // or can be taken, else waiting for it. 0 with *error when it cannot be.
    quint64 addTopic(const QString& app, const QString& name, const QString& path, bool* bound, QString* error);
    void removeTopic(quint64 id);
    Claim claimForever(const QString& app, QString* error);
    // The claim given back: the application's topics still open keep the
    // lock until they close, and none may listen until it claims again.
    void giveUp(const QString& app);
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
        bool commanded = false;     // sent a command after its HELLO
        qint64 deadlineMs = 0;      // HELLO, incomplete frame or farewell; 0 for none
        int pending = 0;            // requests handed over, not yet answered
    };
    struct TopicState {
        QString app, name, path;
        QString lock;  // its application's lock file
        int fd = -1;  // -1 while waiting for the application's lock
        bool binding = false;  // its socket is being bound, outside the lock
        qint64 nextEvictionMs = 0;
        quint64 evicted = 0;
    };
    struct AppLock {
        QString app;
        int fd = -1;
        bool held = false;
        int users = 0;  // topics, and the program itself until it gives the claim back
        qint64 nextTryMs = 0;
        bool claimed = false;  // by ClaimApplication: the topics wait for it
        int watch = -1;        // on the file while another copy holds the lock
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
    // What a connection's recv gave, outside the lock, taken in under it.
    void received(quint64 id, const QByteArray& data, bool ended, qint64 now);
    void closeLater(int fd);
    // Binds the topics whose lock timers() took, outside the lock.
    void bindTaken(std::unique_lock<std::mutex>& lock);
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
    int closes_ = -1;  // tells the thread that a lock file it waits for was closed
    QSet<QString> givenUp_;  // applications whose claim this copy gave back
    std::map<quint64, TopicState> topics_;
    std::map<quint64, Connection> connections_;
    std::map<QString, AppLock> locks_;  // by file
    std::deque<Event> events_;
    std::vector<int> toClose_;  // given up by the event loop's thread, closed by the thread
    struct Bind {
        quint64 topic = 0;
        QString app, name, path, lock;
        int fd = -1;
        QString error;
    };
    std::vector<Bind> toBind_;     // from timers(), for bindTaken()
    std::vector<QString> taken_;   // applications whose lock timers() took
    QSet<quint64> orphaned_;       // closed while bound: bindTaken lets their lock go
    bool postWanted_ = false;
    quint64 nextId_ = 0;
    quint64 heard_ = 0;
};

// On the event loop's thread: hands the transport's events to their topics.
void deliverEvents();

// Test seams of the transport. whileBinding runs on the thread that binds a
// topic's socket, just before the bind, so a test can hold a bind up.
struct ForTests {
    std::function<void()> whileBinding;
};
ForTests& TestSeams();

}  // namespace Platform::Bus::Detail
