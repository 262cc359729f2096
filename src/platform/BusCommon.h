#pragma once
// What the bus's parts share, inside the platform library: the state the
// client side and the transport thread both read, peer checks and a few
// socket helpers. Not for callers; Bus.h is the bus's face.
#include "platform/Bus.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <sys/types.h>
#include <sys/un.h>

class QLocalSocket;

namespace Platform::Bus::Detail {


// A peer that left a conversation unanswered, as its socket was then: until
// the hold ends or the peer binds its socket anew, opening it fails at once.
struct SocketId {
    dev_t device = 0;
    ino_t inode = 0;
    qint64 changedNs = 0;  // an inode number may be reused; its change time is new
    bool operator==(const SocketId&) const = default;
};
struct Silent {
    SocketId id;
    qint64 untilMs = 0;
};

struct BusState {
    // Read by the transport thread too.
    std::atomic<int> timeoutMs{5000};
    std::atomic<int> helloTimeoutMs{kHelloTimeoutMs};
    std::atomic<int> expectedUid{-1};
    QHash<QString, Silent> silent;  // by socket path
    QHash<QLocalSocket*, int> delivering;  // sockets inside their readyRead, with depth
    QSet<QLocalSocket*> released;          // of those, the ones done with
};
BusState& state();

qint64 nowMs();

// Peer floods (refused connections, bad frames) would otherwise write one
// log line each.
void logLimited(const QString& kind, const QString& line);

bool unixAddress(const QByteArray& path, sockaddr_un& addr);

// A live server takes connections at the socket, not one left behind. A
// local connect is taken or refused at once; a full backlog is a live server.
bool answersAt(const QString& path);

uid_t expectedUid();

// The uid of the process at the other end of a connected socket, -1 when
// the kernel does not tell.
long peerUid(qintptr fd);

}  // namespace Platform::Bus::Detail
