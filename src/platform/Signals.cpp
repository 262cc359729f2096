#include "platform/Signals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <sys/socket.h>
#include <unistd.h>

namespace Platform::Signals {
namespace {
int g_fds[2] = {-1, -1};

// Every signal whose default action ends the process and that a program
// may catch, apart from the faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT, SIGSYS, SIGTRAP: the program's own state is suspect there).
// SIGXCPU and SIGXFSZ are limits reached, not faults: with the latter caught
// the write that crossed the limit fails as any full disk would. The
// real-time signals follow, from SIGRTMIN (glibc keeps the first few).
constexpr int kEnding[] = {SIGTERM, SIGINT,  SIGHUP,  SIGQUIT,   SIGUSR1,   SIGUSR2, SIGALRM, SIGVTALRM,
                           SIGPROF, SIGXCPU, SIGXFSZ, SIGSTKFLT, SIGIO,     SIGPWR};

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
    const std::vector<int> ending = EndingSignals();
    for (const int signal : ending) {
        struct sigaction old {};
        if (::sigaction(signal, nullptr, &old) != 0) continue;
        // Started under nohup, a hang-up is meant to pass by; a handler
        // another part installed (a profiler's SIGPROF) stays its own.
        if (signal == SIGHUP && old.sa_handler == SIG_IGN) continue;
        if (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN) continue;
        // Every ending signal is held while the handler runs, so a second
        // one right after the first is only another byte.
        struct sigaction sa {};
        sa.sa_handler = handler;
        sigemptyset(&sa.sa_mask);
        for (const int other : ending) sigaddset(&sa.sa_mask, other);
        sa.sa_flags = SA_RESTART;
        ::sigaction(signal, &sa, nullptr);
    }
    // A peer that hangs up makes a write fail with EPIPE instead of ending us.
    ::signal(SIGPIPE, SIG_IGN);
}

std::vector<int> EndingSignals() {
    std::vector<int> out(std::begin(kEnding), std::end(kEnding));
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) out.push_back(s);
    return out;
}

QString Name(int signal) {
    switch (signal) {
        case SIGTERM: return QStringLiteral("SIGTERM (termination request)");
        case SIGINT: return QStringLiteral("SIGINT (interrupt)");
        case SIGHUP: return QStringLiteral("SIGHUP (hang-up: the terminal or connection closed)");
        case SIGQUIT: return QStringLiteral("SIGQUIT (quit)");
        case SIGUSR1: return QStringLiteral("SIGUSR1 (user signal 1)");
        case SIGUSR2: return QStringLiteral("SIGUSR2 (user signal 2)");
        case SIGALRM: return QStringLiteral("SIGALRM (alarm clock)");
        case SIGVTALRM: return QStringLiteral("SIGVTALRM (virtual alarm clock)");
        case SIGPROF: return QStringLiteral("SIGPROF (profiling timer)");
        case SIGXCPU: return QStringLiteral("SIGXCPU (CPU time limit reached)");
        case SIGXFSZ: return QStringLiteral("SIGXFSZ (file size limit reached)");
        case SIGSTKFLT: return QStringLiteral("SIGSTKFLT (stack fault)");
        case SIGIO: return QStringLiteral("SIGIO (input or output possible)");
        case SIGPWR: return QStringLiteral("SIGPWR (power failure)");
        case SIGPIPE: return QStringLiteral("SIGPIPE (broken pipe)");
        default:
            if (signal >= SIGRTMIN && signal <= SIGRTMAX) return QStringLiteral("SIGRTMIN+%1 (real-time signal)").arg(signal - SIGRTMIN);
            return QStringLiteral("signal %1").arg(signal);
    }
}
}  // namespace Platform::Signals
