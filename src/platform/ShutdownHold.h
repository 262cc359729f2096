#pragma once
// Work that serves events while it uses the windows and the databases (a
// pump inside a drawing pass, a wait for a callbook answer, a
// regeneration, the start's steps) holds the program's shutdown: a close or
// an ending signal served meanwhile would free what that work goes on using
// once the pump returns. The shutdown waits, and runs once nothing holds it.
#include <QEventLoop>
#include <functional>

namespace Platform {

class ShutdownHold {
public:
    // How a waiting shutdown runs once the outermost hold ends.
    enum class Resume {
        AtTheEnd,          // at once, from the hold's end (its owner returns right after)
        FromTheEventLoop,  // from the event loop, once the caller has returned to it
    };
    explicit ShutdownHold(Resume resume = Resume::AtTheEnd);
    ~ShutdownHold();
    ShutdownHold(const ShutdownHold&) = delete;
    ShutdownHold& operator=(const ShutdownHold&) = delete;

    // The same as a scope, for a window's own begin and end calls.
    static void Begin();
    static void End(Resume resume = Resume::AtTheEnd);

    static bool Held();
    // Keeps `shutdown` (the last one given) to run once nothing holds it.
    static void Defer(std::function<void()> shutdown);
    // A shutdown waits for the holds: long work stops at its next step.
    static bool ShutdownWaiting();
    // No hold and no waiting shutdown (tests).
    static void ResetForTests();

private:
    Resume resume_;
};

// Serves pending events under a hold whose shutdown resumes from the event
// loop. Nothing is served while the process ends abruptly (AbruptExit).
void PumpEvents(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

}  // namespace Platform
