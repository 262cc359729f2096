#include "platform/Signals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace Platform::Signals {
namespace {
int g_fds[2] = {-1, -1};

constexpr int kEnding[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

void handler(int signal) {
    const int saved = errno;
    const char c = char(signal);
    [[maybe_unused]] ssize_t n = ::write(g_fds[0], &c, 1);
    errno = saved;
}
}  // namespace

void OnTerminate(std::function<void(int)> onSignal) {
    // The handler only writes a byte; a full pipe must never block it.
    if (g_fds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_fds) != 0) return;
    auto* notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [cb = std::move(onSignal)]() {
        char buf[16];
        const ssize_t n = ::read(g_fds[1], buf, sizeof buf);
        for (ssize_t i = 0; i < n; ++i)
            if (cb) cb(int(buf[i]));
    });
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (const int signal : kEnding) {
        // Started under nohup, a hang-up is meant to pass by.
        struct sigaction old {};
        if (signal == SIGHUP && ::sigaction(SIGHUP, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &sa, nullptr);
    }
}

QString Name(int signal) {
    switch (signal) {
        case SIGTERM: return QStringLiteral("SIGTERM (termination request)");
        case SIGINT: return QStringLiteral("SIGINT (interrupt)");
        case SIGHUP: return QStringLiteral("SIGHUP (hang-up: the terminal or connection closed)");
        case SIGQUIT: return QStringLiteral("SIGQUIT (quit)");
        default: return QStringLiteral("signal %1").arg(signal);
    }
}
}  // namespace Platform::Signals
