// ostrin-dde: talk to a suite program over the local bus, or stand in for one.
//
//   ostrin-dde [--timeout MS] execute APP TOPIC STRING
//   ostrin-dde [--timeout MS] request APP TOPIC ITEM
//   ostrin-dde [--timeout MS] poke    APP TOPIC ITEM VALUE
//   ostrin-dde [--timeout MS] advise  APP TOPIC ITEM [COUNT]
//   ostrin-dde serve APP TOPIC [--item NAME=VALUE]... [--on-execute TEXT NAME=VALUE]... [--refuse]
//
// execute and poke print "ACK", request the item's value, advise each new
// value of the item on its own line (COUNT values, or until the peer ends).
// --timeout bounds the wait for every answer, the HELLO's included (without
// it, a suite program's waits: 5000 ms, 500 for the HELLO).
// The exit status is 0 on success; otherwise one line on stderr and 1 for a
// refusal, 2 when the peer cannot be reached or ends, 3 for a usage error.
// serve listens on APP.TOPIC and prints every frame it receives, one line
// each ("EXECUTE 003start", "REQUEST Version", "CLOSE" when a client ends);
// it accepts every execute (none with --refuse) and serves and stores
// the items given, pushing poked values to advise links. --on-execute
// scripts a reply: an accepted execute whose string contains TEXT sets the
// item to VALUE afterwards and pushes it, as a peer answering a request would.
#include "platform/Bus.h"
#include "platform/MessageSink.h"
#include "platform/Signals.h"

#include <QCoreApplication>
#include <QHash>
#include <QStringList>
#include <QTextStream>
#include <QTimer>
#include <cstdio>

namespace Bus = Platform::Bus;

namespace {

QTextStream& out() {
    static QTextStream s(stdout);
    return s;
}

int fail(int status, const QString& line) {
    QTextStream err(stderr);
    err << "ostrin-dde: " << Bus::Printable(line) << Qt::endl;
    return status;
}

int usage() {
    return fail(3, QStringLiteral("usage: ostrin-dde [--timeout MS] execute|request|poke|advise APP TOPIC [ITEM] "
                                  "[DATA] | serve APP TOPIC [--item NAME=VALUE]... [--on-execute TEXT NAME=VALUE]... "
                                  "[--refuse]"));
}

void printLine(const QString& line) {
    out() << line << Qt::endl;  // endl flushes, so a reading test sees it at once
}

int serve(const QString& app, const QString& topicName, const QStringList& options) {
    QHash<QString, QPair<QString, QString>> items;  // lower-cased name -> (name, value)
    struct Reply {
        QString text, item, value;
    };
    QList<Reply> replies;
    bool refuse = false;
    for (int i = 0; i < options.size(); ++i) {
        if (options[i] == QLatin1String("--refuse")) {
            refuse = true;
        } else if (options[i] == QLatin1String("--on-execute") && i + 2 < options.size()) {
            const QString text = options[++i], spec = options[++i];
            const qsizetype eq = spec.indexOf(u'=');
            if (text.isEmpty() || eq <= 0) return usage();
            replies.append({text, spec.left(eq), spec.mid(eq + 1)});
        } else if (options[i] == QLatin1String("--item") && i + 1 < options.size()) {
            const QString spec = options[++i];
            const qsizetype eq = spec.indexOf(u'=');
            if (eq <= 0) return usage();
            items.insert(spec.left(eq).toLower(), {spec.left(eq), spec.mid(eq + 1)});
        } else {
            return usage();
        }
    }
    Bus::Topic topic(app, topicName);
    topic.SetObserver([](const Bus::Frame& frame) {
        QString line = Bus::TypeName(frame.type);
        for (const QString& f : frame.fields) line += u' ' + Bus::Printable(f, 4096);
        printLine(line);
    });
    QObject::connect(&topic, &Bus::Topic::conversationEnded, [] { printLine(QStringLiteral("CLOSE")); });
    topic.SetExecuteHandler([&](const QString& command, QString* reason) {
        if (refuse) {
            *reason = QStringLiteral("refused by the fake peer");
            return false;
        }
        for (const Reply& r : std::as_const(replies)) {
            if (!command.contains(r.text)) continue;
            // After the acknowledgement, as a peer that looks something up would.
            QTimer::singleShot(0, &topic, [&topic, &items, r] {
                items[r.item.toLower()] = {r.item, r.value};
                topic.Changed(r.item, r.value);
            });
        }
        return true;
    });
    topic.SetRequestHandler([&](const QString& item) -> std::optional<QString> {
        auto it = items.find(item.toLower());
        if (it == items.end()) return std::nullopt;
        return it->second;
    });
    topic.SetPokeHandler([&](const QString& item, const QString& value, QString*) {
        items[item.toLower()] = {item, value};
        topic.Changed(item, value);
        return true;
    });
    QString error;
    if (!topic.Listen(&error)) return fail(2, error);
    printLine(QStringLiteral("SERVING %1 %2").arg(app, topicName));
    Platform::Signals::OnTerminate([](int) { QCoreApplication::exit(0); });
    return QCoreApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Platform::MessageSink::GetHooks().log = [](const QString& line) { std::fprintf(stderr, "ostrin-dde: %s\n", qPrintable(line)); };
    QStringList args = app.arguments().mid(1);
    if (args.size() >= 2 && args[0] == QLatin1String("--timeout")) {
        bool ok = false;
        const int ms = args[1].toInt(&ok);
        if (!ok || ms <= 0) return usage();
        Bus::SetTimeoutMs(ms);
        Bus::SetHelloTimeoutMs(ms);
        args = args.mid(2);
    }
    if (args.size() < 3) return usage();
    const QString verb = args[0], appName = args[1], topicName = args[2];
    if (!Bus::ValidName(appName) || !Bus::ValidName(topicName))
        return fail(3, QStringLiteral("bad application or topic name"));
    if (verb == QLatin1String("serve")) return serve(appName, topicName, args.mid(3));

    Bus::Link link;
    QString error;
    const auto unreachable = [&] { return fail(2, error.isEmpty() ? QStringLiteral("no answer") : error); };
    if (verb == QLatin1String("execute") && args.size() == 4) {
        if (!link.Open(appName, topicName, &error)) return unreachable();
        if (!link.Execute(args[3], &error)) return link.IsOpen() ? fail(1, error) : unreachable();
        printLine(QStringLiteral("ACK"));
        return 0;
    }
    if (verb == QLatin1String("request") && args.size() == 4) {
        if (!link.Open(appName, topicName, &error)) return unreachable();
        const std::optional<QString> value = link.Request(args[3], &error);
        if (!value) return link.IsOpen() ? fail(1, error) : unreachable();
        printLine(*value);
        return 0;
    }
    if (verb == QLatin1String("poke") && args.size() == 5) {
        if (!link.Open(appName, topicName, &error)) return unreachable();
        if (!link.Poke(args[3], args[4], &error)) return link.IsOpen() ? fail(1, error) : unreachable();
        printLine(QStringLiteral("ACK"));
        return 0;
    }
    if (verb == QLatin1String("advise") && (args.size() == 4 || args.size() == 5)) {
        int count = -1;
        if (args.size() == 5) {
            bool ok = false;
            count = args[4].toInt(&ok);
            if (!ok || count <= 0) return usage();
        }
        if (!link.Open(appName, topicName, &error)) return unreachable();
        int seen = 0;
        QObject::connect(&link, &Bus::Link::changed, [&](const QString&, const QString& value) {
            printLine(value);
            if (count > 0 && ++seen >= count) QCoreApplication::exit(0);
        });
        QObject::connect(&link, &Bus::Link::closed, [&] { QCoreApplication::exit(count > 0 ? 2 : 0); });
        if (!link.Advise(args[3], &error)) return link.IsOpen() ? fail(1, error) : unreachable();
        printLine(QStringLiteral("ACK"));
        Platform::Signals::OnTerminate([](int) { QCoreApplication::exit(0); });
        const int status = QCoreApplication::exec();
        if (status == 2) return fail(2, QStringLiteral("the peer ended the conversation"));
        return status;
    }
    return usage();
}
