#pragma once
// The far end of a pseudo-terminal: the program opens Path() as its rotator
// port, the test reads what it sent from the master side and can hang up.
#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

class PtyPeer {
public:
    PtyPeer() {
        char name[128] = {};
        if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
        path_ = QString::fromLocal8Bit(name);
        termios t{};
        ::tcgetattr(slave_, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(slave_, TCSANOW, &t);
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~PtyPeer() {
        HangUp();
        if (slave_ >= 0) ::close(slave_);
    }
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    bool Ok() const { return master_ >= 0; }
    QString Path() const { return path_; }

    // Everything the program wrote so far (waits briefly for stragglers).
    QByteArray Take(int quietMs = 30) {
        QByteArray out;
        if (master_ < 0) return out;
        for (;;) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, quietMs) <= 0 || !(p.revents & POLLIN)) break;
            char buffer[512];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            out.append(buffer, n);
        }
        return out;
    }
    // Sends bytes to the program, as a rotator answering would.
    void Send(const QByteArray& bytes) {
        if (master_ >= 0) (void)!::write(master_, bytes.constData(), size_t(bytes.size()));
    }
    // Suspends (false) or resumes (true) the program's output on the line,
    // as a controller's flow control would: its writes then find no room.
    bool SetOutputFlowing(bool flowing) { return slave_ >= 0 && ::tcflow(slave_, flowing ? TCOON : TCOOFF) == 0; }
    // Closes the master side: to the program the device has gone away. The
    // slave end is released too, so the kernel frees the pseudo-terminal.
    void HangUp() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
        if (slave_ >= 0) ::close(slave_);
        slave_ = -1;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    QString path_;
};
