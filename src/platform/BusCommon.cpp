/*
 * Holds what both ends of the bus share: the settings, the rules for names and paths, the peer
 * checks and the cleaning of log text. A socket path is built in steps: SocketPath checks both
 * names, SocketFolder then makes and vets the folder, and Served connects to the resulting path to
 * see whether a server takes it. The timeouts and the expected uid live in one BusState, reached
 * through state(); the setters here write them and the getters read them back.
 */
#include "platform/Bus.h"
#include "platform/BusCommon.h"

#include "platform/LoadTime.h"
#include "platform/MessageSink.h"
#include "platform/RepeatLimiter.h"

#include <QDateTime>
#include <QFile>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform::Bus {

namespace Detail {

// The atomics in BusState may be read from several threads; its hashes and set have no lock, so
// two threads must not use them at once.
BusState& state() {
    return Platform::MadeAtLoad<BusState>::Get();
}

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// Log is handed over as the writer, so lines that get through are still made printable and cut.
void logLimited(const QString& kind, const QString& line) {
    PeerInputLimiter().Log(kind, line, [](const QString& l) { Log(l); });
}

// Fails when the path would leave no room for the closing zero byte, which comes from clearing
// addr first. With Linux's 108-byte sun_path, 107 bytes fit and 108 are refused.
bool unixAddress(const QByteArray& path, sockaddr_un& addr) {
    addr = sockaddr_un{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof addr.sun_path)) return false;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    return true;
}

bool answersAt(const QString& path) {
    sockaddr_un addr;
    if (!unixAddress(QFile::encodeName(path), addr)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // The socket is non-blocking, so a busy server cannot stall the caller. errno is read here
    // because close() may change it.
    const bool live = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 || errno == EAGAIN ||
                      errno == EINPROGRESS;
    ::close(fd);
    return live;
}

// Any negative setting selects the effective uid; 0 is a real uid and is kept.
uid_t expectedUid() {
    const int uid = state().expectedUid;
    return uid >= 0 ? uid_t(uid) : geteuid();
}

// The kernel records these credentials when the connection is made, so the peer cannot choose
// them.
long peerUid(qintptr fd) {
    if (fd < 0) return -1;
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return -1;
    return long(cred.uid);
}

}  // namespace Detail

using namespace Detail;

namespace {

constexpr int kMaxNameLength = 64;

// Only ASCII passes, and "/" never does, so a name cannot lead out of the socket folder. Refusing
// a leading dot also keeps socket names apart from the lock files, which start with one.
bool validChars(const QString& name, bool items) {
    if (name.isEmpty() || name.size() > kMaxNameLength) return false;
    if (name.front() == u'.' || name.front() == u' ' || name.back() == u' ') return false;
    for (QChar ch : name) {
        const char16_t c = ch.unicode();
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                        c == u'_' || c == u'-' || c == u'.' || c == u' ' || (items && (c == u'(' || c == u')'));
        if (!ok) return false;
    }
    return true;
}

}  // namespace

bool ValidName(const QString& name) { return validChars(name, false); }
bool ValidItemName(const QString& name) { return validChars(name, true); }

void Log(const QString& line) { MessageSink::Log(Printable(line, 400)); }
void SetTimeoutMs(int ms) { state().timeoutMs = ms > 0 ? ms : 5000; }
// Doubled
int TimeoutMs() { return state().timeoutMs; }
void SetHelloTimeoutMs(int ms) { state().helloTimeoutMs = ms > 0 ? ms : kHelloTimeoutMs; }
// Takes the smaller of the two: with a general timeout of 300 and a HELLO timeout of 500, the
// result is 300.
int HelloTimeoutMs() { return std::min(state().helloTimeoutMs.load(), state().timeoutMs.load()); }
void SetExpectedPeerUidForTests(int uid) { state().expectedUid = uid; }

QString Printable(const QString& text, int maxLength) {
    QString out;
    // The limit counts input characters before escaping, so the result may be longer: a tab alone
    // becomes the four characters \x09.
    const int n = int(std::min<qsizetype>(text.size(), maxLength));
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // Format characters include those that reverse text direction, which could make a log line
        // read differently from what it holds.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Format ||
            c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else if (c == u'\\')
            out += QStringLiteral("\\\\");
        else
            out += c;
    }
    if (text.size() > maxLength) out += QStringLiteral("...");
    return out;
}

// Returns the folder only after every check has passed, whether it was just created or already
// existed. Only the last path component is created; a missing base folder is a failure.
QString SocketFolder(QString* error) {
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty()) base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const auto fail = [&](const QString& why) {
        if (error) *error = why;
        return QString();
    };
    if (base.isEmpty()) return fail(QStringLiteral("no runtime folder"));
    const QString folder = base + QStringLiteral("/ostrin");
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return fail(QStringLiteral("cannot create %1").arg(folder));
    struct stat st {};
    // lstat looks at the entry itself, so a symlink to a good folder still fails the folder test
    // below.
    if (::lstat(path.constData(), &st) != 0) return fail(QStringLiteral("cannot read %1").arg(folder));
    if (!S_ISDIR(st.st_mode)) return fail(QStringLiteral("%1 is not a folder").arg(folder));
    if (st.st_uid != geteuid()) return fail(QStringLiteral("%1 belongs to another user").arg(folder));
    // Mode 0755 passes, since others may only read; 0775 fails on the group's write bit.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return fail(QStringLiteral("%1 is writable by other users").arg(folder));
    return folder;
}

QString SocketPath(const QString& app, const QString& topic, QString* error) {
    // Names are checked first, so a bad one fails before any folder is created.
    if (!ValidName(app) || !ValidName(topic)) {
        if (error) *error = QStringLiteral("bad application or topic name");
        return {};
    }
    const QString folder = SocketFolder(error);
    if (folder.isEmpty()) return {};
    return folder + u'/' + app + u'.' + topic;
}

// A bad name or an unusable folder counts as not served, with no reason given.
bool Served(const QString& app, const QString& topic) {
    const QString path = SocketPath(app, topic);
    return !path.isEmpty() && answersAt(path);
}

}  // namespace Platform::Bus
