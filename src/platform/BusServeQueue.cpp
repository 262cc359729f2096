#include "platform/BusServeQueue.h"
#include "platform/BusCommon.h"

#include "platform/Error.h"

#include <QCoreApplication>
#include <deque>
#include <map>
#include <vector>

namespace Platform::Bus::Detail {
namespace {

// Requests of one application, served one at a time, from the event loop
// rather than from inside a socket's readyRead: a handler that runs the event
// loop must leave every socket free to deliver what arrives meanwhile.
struct ServeQueue {
    std::deque<std::function<void()>> jobs;
    bool drainPosted = false;
};
std::map<QString, ServeQueue>& queues() {  // a map: its elements stay put while another is added
    static auto* q = new std::map<QString, ServeQueue>();
    return *q;
}

// What runs now, innermost last: a served request of an application, or a
// wait for a peer's answer (app empty). A request of an application is served
// when none of its requests runs above the innermost wait: a handler waiting
// for a sibling does not hold every other client for the length of the wait.
struct Running {
    QString app;
    bool waiting = false;
};
std::vector<Running>& running() {
    static auto* r = new std::vector<Running>();
    return *r;
}
bool mayServe(const QString& key) {
    const std::vector<Running>& r = running();
    for (auto it = r.rbegin(); it != r.rend(); ++it) {
        if (it->waiting) return true;
        if (it->app == key) return false;
    }
    return true;
}

void drain(const QString& key);
void postDrain(const QString& key) {
    ServeQueue& q = queues()[key];
    if (q.drainPosted || q.jobs.empty()) return;
    q.drainPosted = true;
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [key] { drain(key); }, Qt::QueuedConnection);
    else
        drain(key);
}

void drain(const QString& key) {
    ServeQueue& q = queues()[key];
    q.drainPosted = false;
    // Left over when not allowed: the running handler's own drain goes on after it.
    while (!q.jobs.empty() && mayServe(key)) {
        std::function<void()> next = std::move(q.jobs.front());
        q.jobs.pop_front();
        running().push_back({key, false});
        try {
            next();
        } catch (...) {
            logLimited(QStringLiteral("bus: handlers of %1 failed").arg(key),
                       QStringLiteral("bus: a handler of %1 failed: %2").arg(key, ReadError().Text()));
        }
        running().pop_back();
    }
}

}  // namespace

void submit(const QString& app, std::function<void()> job) {
    const QString key = app.toLower();
    queues()[key].jobs.push_back(std::move(job));
    postDrain(key);
}

Handling::Handling(const QString& app) : key_(app.toLower()) { running().push_back({key_, false}); }

Handling::~Handling() {
    running().pop_back();
    postDrain(key_);
}

Waiting::Waiting() {
    running().push_back({QString(), true});
    for (auto& [key, q] : queues()) postDrain(key);
}

Waiting::~Waiting() { running().pop_back(); }

}  // namespace Platform::Bus::Detail
