#pragma once
// A clock that ticks once a second, each tick just after a whole second of
// the wall clock. Every tick is rescheduled from the wall clock rather than
// by adding 1000 ms, so a slow tick or a busy event loop never makes the
// shown time lag behind: the next tick lands on the next second again.
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

class SecondTicker : public QObject {
    Q_OBJECT
public:
    explicit SecondTicker(QObject* parent = nullptr);

    void start();
    void stop();
    bool isActive() const { return active_; }

    // Milliseconds from a wall-clock time (ms since the epoch) to the next
    // tick: a little past the next whole second, never less than 1 ms.
    static int DelayToNextTick(qint64 nowMs);
    // Replaces the wall clock (tests); an empty function restores it.
    static void SetClockForTests(std::function<qint64()> nowMs);

Q_SIGNALS:
    void tick();

private:
    void schedule();
    void fire();

    QTimer timer_;
    bool active_ = false;
    qint64 lastSecond_ = -1;
};
