/*
 * Counts nested holds and keeps at most one deferred shutdown, both in a single shared state. When
 * the outermost hold ends, the shutdown runs on the spot or is posted to the event loop, where the
 * count is checked again. The state has no lock, so its callers must share one thread.
 */
#include "platform/ShutdownHold.h"

#include "platform/AbruptExit.h"

#include <QCoreApplication>
#include <QTimer>

namespace Platform {

namespace {

struct HoldState {
    int depth = 0;
    std::function<void()> waiting;
    bool posted = false;
};

HoldState& state() {
    static HoldState s;
    return s;
}

void runWaiting() {
    HoldState& s = state();
    if (s.depth > 0 || !s.waiting) return;
    // The slot is emptied before the call, so a shutdown that itself takes and ends a hold is not
    // started twice.
    std::function<void()> shutdown = std::move(s.waiting);
    s.waiting = nullptr;
    shutdown();
}

// Served by a pump still inside the caller, it finds a hold again and waits
// for that one's end.
void postWaiting() {
    HoldState& s = state();
    if (s.posted || !QCoreApplication::instance()) return;
    s.posted = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        state().posted = false;
        runWaiting();
    });
}

}  // namespace

ShutdownHold::ShutdownHold(Resume resume) : resume_(resume) { Begin(); }
ShutdownHold::~ShutdownHold() { End(resume_); }

void ShutdownHold::Begin() { ++state().depth; }

void ShutdownHold::End(Resume resume) {
    HoldState& s = state();
    // An End without a Begin stops at depth 0 and does not make the count negative.
    if (s.depth == 0 || --s.depth > 0 || !s.waiting) return;
    if (resume == Resume::AtTheEnd) runWaiting();
    else postWaiting();
}

bool ShutdownHold::Held() { return state().depth > 0; }

void ShutdownHold::Defer(std::function<void()> shutdown) { state().waiting = std::move(shutdown); }

bool ShutdownHold::ShutdownWaiting() { return bool(state().waiting); }

void ShutdownHold::ResetForTests() {
    HoldState& s = state();
    s.depth = 0;
    s.waiting = nullptr;
}

void PumpEvents(QEventLoop::ProcessEventsFlags flags) {
    if (AbruptExit::Running() || !QCoreApplication::instance()) return;
    const ShutdownHold hold(ShutdownHold::Resume::FromTheEventLoop);
    QCoreApplication::processEvents(flags);
}

}  // namespace Platform
