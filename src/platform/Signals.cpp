#include "platform/Signals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace Platform::Signals {
namespace {
int g_fds[2] = {-1, -1};

void handler(int) {
    const int saved = errno;
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(g_fds[0], &c, 1);
    errno = saved;
}
}  // namespace

void OnTerminate(std::function<void()> onSignal) {
    // The handler only writes a byte; a full pipe must never block it.
    if (g_fds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_fds) != 0) return;
    auto* notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [cb = std::move(onSignal)]() {
        char buf[16];
        [[maybe_unused]] ssize_t n = ::read(g_fds[1], buf, sizeof buf);
        if (cb) cb();
    });
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}
}  // namespace Platform::Signals
