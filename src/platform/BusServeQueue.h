#pragma once
// The requests of one application, served one at a time on the event loop
// (Bus.h says when a request waits and when it is served). Not for callers.
#include <QString>
#include <functional>

namespace Platform::Bus::Detail {

// Queues a request of the application; it runs from the event loop, once
// no request of the application runs above the innermost wait.
void submit(const QString& app, std::function<void()> job);

// Marks app code of an application run outside its serving (a topic's
// observer): like a handler, it may run the event loop, and the requests of
// the application that arrive meanwhile wait for it, served once it is done.
class Handling {
public:
    explicit Handling(const QString& app);
    ~Handling();
    Handling(const Handling&) = delete;
    Handling& operator=(const Handling&) = delete;

private:
    QString key_;
};

// Marks a client's wait for an answer; the requests queued meanwhile are served in it.
class Waiting {
public:
    Waiting();
    ~Waiting();
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;
};

}  // namespace Platform::Bus::Detail
