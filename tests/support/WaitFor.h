#pragma once
// Waiting for a state instead of for a time: the event loop is served until
// done() holds. The limit only ends a wait that would hang; a loaded machine
// may be slow, so it is generous.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

constexpr int kWaitLimitMs = 20000;

// Whether done() came to hold within limitMs.
template <class Done>
bool WaitFor(Done done, int limitMs = kWaitLimitMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}
