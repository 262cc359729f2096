// Sibling peers of the program, as the suite's programs talk to it: each of
// PEERS processes opens a link to Tarvel.DDEServer with the bus's own waits
// (HELLO 500 ms, answer 5000 ms), sends one execute and closes, every
// INTERVAL ms, until the file STOP exists. Then prints the HELLO and EXECUTE
// answer times (median, 99th percentile, max) and what went unanswered.
// With "keep", each peer keeps its one conversation instead, as a sibling
// does, and opens it again only when the program has closed it: HELLOs sent
// past PEERS are conversations the program closed.
// Usage: bus_peers STOP [PEERS] [INTERVAL] [COMMAND] [keep]   (defaults 8, 100, 001lookupDL1ABC)
#include "platform/Bus.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Platform::Bus::Link;

constexpr qint64 kSlowMs = 200;

// One peer's rounds, a line each step: "H ok MS AT", "H fail MS AT reason",
// "E ...", AT being the step's start in ms since the peers began.
int peer(int argc, char** argv, const QString& stop, const QString& out, int intervalMs, const QString& command,
         bool keep, qint64 epochMs) {
    QCoreApplication app(argc, argv);
    QFile file(out);
    if (!file.open(QIODevice::WriteOnly)) return 1;
    QTextStream lines(&file);
    QElapsedTimer clock;
    clock.start();
    qint64 next = 0;
    Link kept;
    while (!QFile::exists(stop)) {
        const qint64 wait = next - clock.elapsed();
        if (wait > 0) ::usleep(useconds_t(wait * 1000));
        next = clock.elapsed() + intervalMs;
        Link fresh;
        Link& link = keep ? kept : fresh;
        QString error;
        QElapsedTimer step;
        step.start();
        qint64 at = QDateTime::currentMSecsSinceEpoch() - epochMs;
        if (!link.IsOpen()) {
            const bool opened = link.Open(QStringLiteral("Tarvel"), QStringLiteral("DDEServer"), &error);
            lines << "H " << (opened ? "ok " : "fail ") << step.elapsed() << ' ' << at << ' ' << error << '\n';
            if (!opened) continue;
        }
        step.restart();
        at = QDateTime::currentMSecsSinceEpoch() - epochMs;
        const bool done = link.Execute(command, &error);
        lines << "E " << (done ? "ok " : "fail ") << step.elapsed() << ' ' << at << ' ' << (done ? QString() : error)
              << '\n';
    }
    return 0;
}

QString figures(std::vector<qint64> ms) {
    if (ms.empty()) return QStringLiteral("none answered");
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * double(ms.size() - 1) + 0.5))]; };
    return QStringLiteral("median %1 ms, p99 %2 ms, max %3 ms").arg(at(0.5)).arg(at(0.99)).arg(ms.back());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bus_peers STOP [PEERS] [INTERVAL] [COMMAND] [keep]\n");
        return 2;
    }
    const QString stop = QString::fromLocal8Bit(argv[1]);
    const int peers = argc > 2 ? std::max(1, std::atoi(argv[2])) : 8;
    const int intervalMs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 100;
    const QString command = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QStringLiteral("001lookupDL1ABC");
    const bool keep = argc > 5 && QLatin1String(argv[5]) == QLatin1String("keep");
    const qint64 epochMs = QDateTime::currentMSecsSinceEpoch();
    std::vector<pid_t> children;
    for (int i = 0; i < peers; ++i) {
        const pid_t child = ::fork();
        if (child == 0) ::_exit(peer(argc, argv, stop, stop + QStringLiteral(".peer%1").arg(i), intervalMs, command,
                                 keep, epochMs));
        children.push_back(child);
    }
    for (const pid_t child : children) ::waitpid(child, nullptr, 0);

    std::vector<qint64> hello, execute;
    std::vector<std::pair<qint64, qint64>> slowExecutes;  // (ms, at)
    QMap<QString, int> unanswered;  // "HELLO: reason" -> count
    int hellos = 0, executes = 0;
    for (int i = 0; i < peers; ++i) {
        QFile file(stop + QStringLiteral(".peer%1").arg(i));
        if (!file.open(QIODevice::ReadOnly)) continue;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            const QStringList f = line.split(u' ');
            if (f.size() < 4) continue;
            const bool isHello = f[0] == u'H';
            (isHello ? hellos : executes)++;
            if (f[1] == QLatin1String("ok")) {
                (isHello ? hello : execute).push_back(f[2].toLongLong());
                if (!isHello && f[2].toLongLong() >= kSlowMs) slowExecutes.emplace_back(f[2].toLongLong(), f[3].toLongLong());
            } else {
                ++unanswered[(isHello ? QStringLiteral("HELLO: ") : QStringLiteral("EXECUTE: ")) + f.mid(4).join(u' ')];
            }
        }
        file.remove();
    }
    int helloLost = 0, executeLost = 0;
    for (auto it = unanswered.begin(); it != unanswered.end(); ++it)
        (it.key().startsWith(QLatin1String("HELLO")) ? helloLost : executeLost) += it.value();
    std::printf("HELLO   %5d sent, %4d unanswered; answered: %s\n", hellos, helloLost, qPrintable(figures(hello)));
    std::printf("EXECUTE %5d sent, %4d unanswered; answered: %s\n", executes, executeLost, qPrintable(figures(execute)));
    for (auto it = unanswered.begin(); it != unanswered.end(); ++it)
        std::printf("  %4d x %s\n", it.value(), qPrintable(Platform::Bus::Printable(it.key(), 120)));
    // Where the long steps fell: the slow answers' starts, since the peers began.
    if (!slowExecutes.empty()) {
        std::sort(slowExecutes.begin(), slowExecutes.end(),
                  [](const auto& a, const auto& b) { return a.second < b.second; });
        std::printf("  EXECUTE of %lld ms or more, started at (ms):", static_cast<long long>(kSlowMs));
        for (const auto& [ms, at] : slowExecutes) std::printf(" %lld:%lld", static_cast<long long>(at), static_cast<long long>(ms));
        std::printf("\n");
    }
    return 0;
}
