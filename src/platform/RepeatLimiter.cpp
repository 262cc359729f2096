/*
 * Lets the first log line of a kind through and counts the rest until a timed window closes. Log
 * keeps one run per kind; Flush, reached from the timer or FlushAll, writes the counts and empties
 * the runs. The first run starts the timer, and kinds that join later share what is left of that
 * window.
 */
#include "platform/RepeatLimiter.h"

#include <QCoreApplication>
#include <QScopedValueRollback>
#include <QSet>
#include <QTimer>
#include <utility>

namespace Platform {
namespace {
QSet<RepeatLimiter*>& limiters() {
    static auto* all = new QSet<RepeatLimiter*>;  // never destroyed: limiters may outlive the statics
    return *all;
}
}  // namespace

RepeatLimiter::RepeatLimiter(int windowMs, QObject* parent) : QObject(parent), timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    timer_->setInterval(windowMs);
    connect(timer_, &QTimer::timeout, this, &RepeatLimiter::Flush);
    limiters().insert(this);
}

RepeatLimiter::~RepeatLimiter() { limiters().remove(this); }

void RepeatLimiter::FlushAll() {
    // Walks a copy, so a writer that creates a limiter does not change the set under the loop.
    for (RepeatLimiter* limiter : QSet<RepeatLimiter*>(limiters())) limiter->Flush();
}

void RepeatLimiter::Log(const QString& kind, const QString& line, const Writer& write) {
    Log(kind, [&] { write(line); }, write);
}

void RepeatLimiter::Log(const QString& kind, const std::function<void()>& first, const Writer& write) {
    // A call made from within first lands here; its kind may already have a run, which would count
    // it instead of writing it.
    if (writingFirst_) {
        first();
        return;
    }
    auto it = runs_.find(kind);
    if (it != runs_.end()) {
        ++it->suppressed;
        return;
    }
    runs_.insert(kind, Run{0, write});
    {
        const QScopedValueRollback<bool> writing(writingFirst_, true);
        first();
    }
    // Without an event loop (command line tools) nothing would close the window.
    if (QCoreApplication::instance() && !timer_->isActive()) timer_->start();
    else if (!QCoreApplication::instance()) runs_.remove(kind);
}

void RepeatLimiter::Flush() {
    timer_->stop();
    // The runs are taken out before any writer is called, so a writer that logs here again starts
    // a new run. Six calls of one kind give its first line, then "5 more".
    const QHash<QString, Run> runs = std::exchange(runs_, {});
    for (auto it = runs.begin(); it != runs.end(); ++it)
        if (it->suppressed > 0)
            it->write(QStringLiteral("%1: %2 more in the last %3 s").arg(it.key()).arg(it->suppressed).arg(timer_->interval() / 1000));
}

int& PeerInputScope::depth() {
    // A count, not a flag: the end of an inner scope leaves the outer one open.
    static int d = 0;
    return d;
}

RepeatLimiter& PeerInputLimiter() {
    static auto* limiter = new RepeatLimiter(60000);  // never destroyed: peers may be served until exit
    return *limiter;
}

}  // namespace Platform
