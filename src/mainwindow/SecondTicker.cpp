#include "mainwindow/SecondTicker.h"

namespace {
// Past the second's boundary, so a timer that fires a few ms early still
// reads the new second.
constexpr int kAfterBoundaryMs = 5;

std::function<qint64()>& clockOverride() {
    static std::function<qint64()> f;
    return f;
}

qint64 wallClockMs() {
    if (clockOverride()) return clockOverride()();
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}
}  // namespace

SecondTicker::SecondTicker(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &SecondTicker::fire);
}

void SecondTicker::start() {
    active_ = true;
    schedule();
}

void SecondTicker::stop() {
    active_ = false;
    timer_.stop();
}

int SecondTicker::DelayToNextTick(qint64 nowMs) {
    qint64 intoSecond = nowMs % 1000;
    if (intoSecond < 0) intoSecond += 1000;
    // Within the first few ms of a second the tick for that second is still due.
    if (intoSecond < kAfterBoundaryMs) return int(kAfterBoundaryMs - intoSecond);
    return int(1000 - intoSecond + kAfterBoundaryMs);
}

void SecondTicker::SetClockForTests(std::function<qint64()> nowMs) { clockOverride() = std::move(nowMs); }

void SecondTicker::schedule() { timer_.start(DelayToNextTick(wallClockMs())); }

void SecondTicker::fire() {
    if (!active_) return;
    const qint64 now = wallClockMs();
    const qint64 second = now >= 0 ? now / 1000 : (now - 999) / 1000;
    schedule();  // first, so a tick's work cannot delay the next one
    if (second == lastSecond_) return;  // a timer that fired early: this second has had its tick
    lastSecond_ = second;
    Q_EMIT tick();
}
