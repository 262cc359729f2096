#pragma once
// Keeps a log from growing with peer input: the first line of a kind is
// written, the like lines that follow within the window are only counted, and
// the count is written as one line when the window closes.
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

class QTimer;

namespace Platform {

class RepeatLimiter : public QObject {
public:
    using Writer = std::function<void(const QString& line)>;
    explicit RepeatLimiter(int windowMs = 60000, QObject* parent = nullptr);
    ~RepeatLimiter() override;

    // kind groups like lines ("plot queue full"); line is what is written.
    void Log(const QString& kind, const QString& line, const Writer& write);
    // As Log, with the first line of the kind written by first (an error
    // report that makes its own line); the count goes to write. What first
    // logs through this limiter is part of that line and written whole.
    void Log(const QString& kind, const std::function<void()>& first, const Writer& write);
    // Writes the counts of the open window now and closes it.
    void Flush();
    // Flush for every limiter there is: at the end of the program, before its last line.
    static void FlushAll();

private:
    struct Run {
        int suppressed = 0;
        Writer write;
    };
    QHash<QString, Run> runs_;
    QTimer* timer_;
    bool writingFirst_ = false;
};

// The limiter of every log line that a peer's input causes (a bad command,
// announcement, record or plot argument): one window for all of them.
RepeatLimiter& PeerInputLimiter();

// Open while a peer's input is served (a command, a queued plot, a record,
// a value a peer pushes): the error reports made meanwhile, at any depth, go
// through PeerInputLimiter (Common's reporters ask Open()).
class PeerInputScope {
public:
    PeerInputScope() { ++depth(); }
    ~PeerInputScope() { --depth(); }
    PeerInputScope(const PeerInputScope&) = delete;
    PeerInputScope& operator=(const PeerInputScope&) = delete;
    static bool Open() { return depth() > 0; }

private:
    static int& depth();
};

}  // namespace Platform
