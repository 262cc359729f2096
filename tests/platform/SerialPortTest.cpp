// The serial port layer against a pseudo-terminal: settings texts, the line
// settings the device really gets, bytes both ways, error marks, a missing
// device and one that goes away.
#include "platform/SerialPort.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cerrno>
#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using Platform::SerialLineError;
using Platform::SerialSettings;

namespace {

struct Pty {
    int master = -1, slave = -1;
    QString path;
    Pty() {
        char name[128] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) == 0) path = QString::fromLocal8Bit(name);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    ~Pty() {
        if (master >= 0) ::close(master);
        if (slave >= 0) ::close(slave);
    }
    QByteArray take() {
        QByteArray out;
        pollfd p{master, POLLIN, 0};
        while (::poll(&p, 1, 30) > 0 && (p.revents & POLLIN)) {
            char b[256];
            const ssize_t n = ::read(master, b, sizeof b);
            if (n <= 0) break;
            out.append(b, n);
        }
        return out;
    }
    void hangUp() {
        ::close(master);
        master = -1;
        ::close(slave);
        slave = -1;
    }
};

void spin(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

SerialSettings parsed(const char* text) {
    SerialSettings s;
    QString reason;
    EXPECT_TRUE(Platform::ParseSerialSettings(QString::fromLatin1(text), &s, &reason)) << text << ": "
                                                                                       << reason.toStdString();
    return s;
}

TEST(SerialSettingsText, ReadsWhatThePlatformCanDo) {
    struct Case {
        const char* text;
        int baud;
        char parity;
        int data;
        int stopHalfBits;
    } const cases[] = {
        {"9600,N,8,1", 9600, 'N', 8, 2},
        {"19200,E,7,2", 19200, 'E', 7, 4},
        {"300,o,6,1", 300, 'O', 6, 2},
        {" 4800 , M , 5 , 1.5", 4800, 'M', 5, 3},  // 1.5 stop bits: only with 5 data bits
        {"1200,S,5,2", 1200, 'S', 5, 4},
    };
    for (const Case& c : cases) {
        const SerialSettings s = parsed(c.text);
        EXPECT_EQ(s.baud, c.baud) << c.text;
        EXPECT_EQ(s.parity, c.parity) << c.text;
        EXPECT_EQ(s.dataBits, c.data) << c.text;
        EXPECT_EQ(s.stopHalfBits, c.stopHalfBits) << c.text;
    }
}

TEST(SerialSettingsText, RefusesWhatItCannotAndLeavesTheOutputAlone) {
    const char* const refused[] = {
        "9600,N,4,1",    // 4 data bits
        "9600,N,8,1.5",  // 1.5 stop bits with 8 data bits
        "4800,E,7,1.5",
        "9600,X,8,1",    // unknown parity letter
        "9600,,8,1",
        "12345,N,8,1",   // no such speed
        "9600,N,9,1",
        "9600,N,8,3",
        "9600,N,8",
        "",
    };
    for (const char* text : refused) {
        SerialSettings s;
        s.baud = 1;
        QString reason;
        EXPECT_FALSE(Platform::ParseSerialSettings(QString::fromLatin1(text), &s, &reason)) << text;
        EXPECT_FALSE(reason.isEmpty()) << text;
        EXPECT_EQ(s.baud, 1) << text;
    }
}

TEST(SerialPort, TheDeviceGetsTheLineSettings) {
    Pty pty;
    ASSERT_FALSE(pty.path.isEmpty());
    struct Case {
        const char* text;
        speed_t speed;
        tcflag_t set, clear;  // c_cflag bits that must be set or clear
    } const cases[] = {
        {"9600,N,8,1", B9600, 0, PARENB | CSTOPB | CRTSCTS},
        {"4800,E,7,2", B4800, CSTOPB, PARODD | CMSPAR},
        {"300,O,6,1", B300, PARENB | PARODD, CSTOPB | CMSPAR},
        {"1200,M,5,1.5", B1200, PARENB | CMSPAR | PARODD | CSTOPB, 0},
        {"19200,S,8,1", B19200, PARENB | CMSPAR, PARODD},
    };
    Platform::SerialPort port;
    for (const Case& c : cases) {
        QString error;
        ASSERT_TRUE(port.Open(pty.path, parsed(c.text), &error)) << error.toStdString();
        termios t{};
        ASSERT_EQ(::tcgetattr(pty.slave, &t), 0);
        EXPECT_EQ(::cfgetospeed(&t), c.speed) << c.text;
        // A pseudo-terminal forces 8 bits without parity; every other bit stays.
        const tcflag_t forced = CSIZE | PARENB;
        EXPECT_EQ(t.c_cflag & (c.set & ~forced), c.set & ~forced) << c.text;
        EXPECT_EQ(t.c_cflag & (c.clear & ~forced), tcflag_t(0)) << c.text;
        EXPECT_TRUE(t.c_iflag & PARMRK) << c.text;  // errors marked, not dropped
        EXPECT_FALSE(t.c_iflag & (IGNPAR | IXON | IXOFF)) << c.text;
        EXPECT_FALSE(t.c_oflag & OPOST) << c.text;  // no CR/LF translation of commands
    }
}

TEST(SerialPort, BytesPassBothWaysUnchanged) {
    Pty pty;
    Platform::SerialPort port;
    QString error;
    ASSERT_TRUE(port.Open(pty.path, parsed("9600,N,8,1"), &error)) << error.toStdString();
    const QByteArray all = [] {
        QByteArray b;
        for (int i = 0; i < 256; ++i) b.append(char(i));
        return b;
    }();
    EXPECT_TRUE(port.Write(all));
    EXPECT_EQ(pty.take(), all);

    int ready = 0, errors = 0;
    QObject::connect(&port, &Platform::SerialPort::readyRead, [&] { ++ready; });
    QObject::connect(&port, &Platform::SerialPort::lineError, [&] { ++errors; });
    ASSERT_EQ(::write(pty.master, all.constData(), size_t(all.size())), ssize_t(all.size()));
    QByteArray got;
    for (int i = 0; i < 50 && got.size() < all.size(); ++i) {
        spin(10);
        got += port.ReadAll();
    }
    EXPECT_EQ(got, all);  // 0xFF arrives doubled by the line discipline and is undoubled
    EXPECT_GE(ready, 1);
    EXPECT_EQ(errors, 0);
}

TEST(SerialPort, AMissingDeviceFailsAtOnceWithTheSystemsWords) {
    Platform::SerialPort port;
    QString error;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(port.Open(QStringLiteral("/dev/ttyUSB-nonexistent"), SerialSettings{}, &error));
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_EQ(error, QString::fromLocal8Bit(std::strerror(ENOENT)));  // in the system's language
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.Write("x"));
    EXPECT_FALSE(port.Open(QStringLiteral("/dev/null"), SerialSettings{}, &error));  // not a tty
    EXPECT_FALSE(port.IsOpen());
}

TEST(SerialPort, ADeviceThatGoesAwayIsClosedAndReportedOnce) {
    Pty pty;
    Platform::SerialPort port;
    QString error;
    ASSERT_TRUE(port.Open(pty.path, parsed("9600,N,8,1"), &error));
    int vanished = 0;
    QObject::connect(&port, &Platform::SerialPort::vanished, [&] { ++vanished; });
    pty.hangUp();
    spin(300);  // a notifier left on a hung-up device would fire all the while
    ASSERT_EQ(vanished, 1);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.Write("x"));
    EXPECT_EQ(vanished, 1);
}

// A read that fills the whole buffer is followed by one that finds nothing:
// with VMIN and VTIME at 0 that is a 0, not a hang-up.
TEST(SerialPort, ABurstOfAnySizeKeepsThePortOpen) {
    for (const int size : {1023, 1024, 1500, 2048, 4096}) {
        Pty pty;
        Platform::SerialPort port;
        QString error;
        ASSERT_TRUE(port.Open(pty.path, parsed("9600,N,8,1"), &error)) << error.toStdString();
        int vanished = 0;
        QObject::connect(&port, &Platform::SerialPort::vanished, [&] { ++vanished; });
        const QByteArray burst(size, 'x');
        ASSERT_EQ(::write(pty.master, burst.constData(), size_t(size)), ssize_t(size));
        QByteArray got;
        for (int i = 0; i < 50 && got.size() < size && port.IsOpen(); ++i) {
            spin(10);
            got += port.ReadAll();
        }
        spin(50);
        EXPECT_EQ(vanished, 0) << size << " bytes";
        EXPECT_TRUE(port.IsOpen()) << size << " bytes";
        EXPECT_EQ(got.size(), size);
        EXPECT_TRUE(port.Write("ok")) << size << " bytes";
        EXPECT_EQ(pty.take(), "ok") << size << " bytes";
    }
}

// Output suspended (as a controller's flow control would): writes come back
// at once, the bytes wait in order, a port that stays stalled is reported
// once per stall, and everything goes out when the output resumes.
TEST(SerialPort, AStalledPortNeverHoldsAWriteAndReportsTheStall) {
    Pty pty;
    Platform::SerialPort port;
    QString error;
    ASSERT_TRUE(port.Open(pty.path, parsed("9600,N,8,1"), &error)) << error.toStdString();
    std::vector<SerialLineError> errors;
    QObject::connect(&port, &Platform::SerialPort::lineError, [&](SerialLineError e) { errors.push_back(e); });
    ASSERT_EQ(::tcflow(pty.slave, TCOOFF), 0);

    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(port.Write("S\r"));
    EXPECT_TRUE(port.Write(QByteArray("M\0" "90\r", 5)));
    EXPECT_LT(t.elapsed(), 500);  // a write that waited for the device took 500 ms, each
    EXPECT_EQ(port.PendingWrite(), 7);
    EXPECT_EQ(pty.take(), QByteArray());
    EXPECT_TRUE(errors.empty());

    spin(Platform::SerialPort::kStallReportMs + 300);
    EXPECT_EQ(errors, std::vector<SerialLineError>{SerialLineError::TxFull});
    // Past the limit the bytes are dropped; the stall is not reported again.
    EXPECT_FALSE(port.Write(QByteArray(Platform::SerialPort::kWriteQueueLimit, 'x')));
    spin(Platform::SerialPort::kStallReportMs + 300);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_TRUE(port.IsOpen());

    ASSERT_EQ(::tcflow(pty.slave, TCOON), 0);
    spin(100);
    EXPECT_EQ(pty.take(), QByteArray("S\rM\0" "90\r", 7));
    EXPECT_EQ(port.PendingWrite(), 0);
    EXPECT_TRUE(port.Write("A"));  // nothing kept: straight out
    EXPECT_EQ(pty.take(), "A");

    // A new stall after the device took bytes again is a new report.
    ASSERT_EQ(::tcflow(pty.slave, TCOOFF), 0);
    EXPECT_TRUE(port.Write("B"));
    spin(Platform::SerialPort::kStallReportMs + 300);
    EXPECT_EQ(errors.size(), 2u);
    port.Close();
    EXPECT_EQ(port.PendingWrite(), 0);
    ::tcflow(pty.slave, TCOON);
    EXPECT_EQ(pty.take(), QByteArray());  // closing drops what was kept
}

// A reader that stops reading: the device takes bytes until its buffer is
// full, so the last command it took can be cut. The rest of that command goes
// out before anything else, whether the port is then reopened or the
// waiting commands are dropped: the line carries whole commands only.
TEST(SerialPort, ACommandTheDeviceHasBegunIsFinishedFirst) {
    const QByteArray filler[] = {"S\rM010\r", "S\rM190\r"}, last = "S\rM077\r";  // 7 bytes each
    struct Case {
        const char* name;
        bool reopen;  // else the waiting commands are dropped
    } const cases[] = {{"closed and reopened", true}, {"waiting ones dropped", false}};
    for (const Case& c : cases) {
        Pty pty;
        Platform::SerialPort port;
        QString error;
        ASSERT_TRUE(port.Open(pty.path, parsed("9600,N,8,1"), &error)) << error.toStdString();
        QByteArray wire;
        // Commands until the device stops in the middle of one; what the
        // reader takes now and then gives room for another partial write.
        for (int i = 0; port.PendingWrite() % last.size() == 0; ++i) {
            ASSERT_LT(i, 100000) << c.name << ": the device never stopped inside a command";
            if (port.PendingWrite() > Platform::SerialPort::kWriteQueueLimit - last.size()) {
                char b[300];
                const ssize_t n = ::read(pty.master, b, sizeof b);
                if (n > 0) wire.append(b, n);
                spin(5);
                continue;
            }
            port.Write({filler[i % 2].left(2), filler[i % 2].mid(2)}, 1);
        }
        if (c.reopen) {
            port.Close();
            ASSERT_TRUE(port.Open(pty.path, parsed("9600,N,8,1"), &error)) << error.toStdString();
        } else {
            port.DropWaiting();
            EXPECT_LT(port.PendingWrite(), last.size()) << c.name;  // only the rest of the cut one
        }
        port.Write({last.left(2), last.mid(2)}, 1);
        for (int i = 0; i < 2000 && !wire.endsWith(last); ++i) {
            spin(1);
            wire += pty.take();
        }
        ASSERT_TRUE(wire.endsWith(last)) << c.name;
        EXPECT_EQ(wire.size() % last.size(), 0) << c.name;
        for (qsizetype at = 0; at < wire.size(); at += last.size()) {
            const QByteArray command = wire.mid(at, last.size());
            ASSERT_TRUE(command == filler[0] || command == filler[1] || command == last)
                << c.name << ": at byte " << at << " \"" << command.toHex(' ').toStdString() << "\"";
        }
        EXPECT_EQ(port.PendingWrite(), 0) << c.name;
    }
}

TEST(SerialLineMarks, DecodesTheLineDisciplinesMarks) {
    struct Case {
        const char* name;
        QByteArray in;
        QByteArray data;
        int marks, zeroMarks;
    } const cases[] = {
        {"plain", "abc", "abc", 0, 0},
        {"doubled 0xFF", QByteArray("a\xFF\xFF" "b"), QByteArray("a\xFF" "b"), 0, 0},
        {"break", QByteArray("a\xFF\x00\x00" "b", 5), "ab", 1, 1},
        {"bad character", QByteArray("\xFF\x00" "Zq", 4), "q", 1, 0},
        {"two marks", QByteArray("\xFF\x00" "Z\xFF\x00\x00", 6), "", 2, 1},
    };
    for (const Case& c : cases) {
        QByteArray pending;
        const Platform::MarkedRead r = Platform::DecodeMarkedInput(&pending, c.in);
        EXPECT_EQ(r.data, c.data) << c.name;
        EXPECT_EQ(r.marks, c.marks) << c.name;
        EXPECT_EQ(r.zeroMarks, c.zeroMarks) << c.name;
        EXPECT_TRUE(pending.isEmpty()) << c.name;
    }
    // A mark cut by the end of a read is finished by the next.
    QByteArray pending;
    Platform::MarkedRead r = Platform::DecodeMarkedInput(&pending, QByteArray("x\xFF\x00", 3));
    EXPECT_EQ(r.data, "x");
    EXPECT_EQ(r.marks, 0);
    r = Platform::DecodeMarkedInput(&pending, "Ay");
    EXPECT_EQ(r.data, "y");
    EXPECT_EQ(r.marks, 1);
}

TEST(SerialLineMarks, TheDriversCountersNameTheKind) {
    using P = Platform::SerialErrorCounts;
    Platform::MarkedRead oneMark;
    oneMark.marks = 1;
    Platform::MarkedRead breakMark;
    breakMark.marks = breakMark.zeroMarks = 1;
    struct Case {
        const char* name;
        P after;
        Platform::MarkedRead read;
        std::vector<SerialLineError> kinds;
    } const cases[] = {
        {"parity", P{0, 1, 0, 0, 0}, oneMark, {SerialLineError::Parity}},
        {"framing", P{1, 0, 0, 0, 0}, oneMark, {SerialLineError::Framing}},
        {"overrun without a mark", P{0, 0, 2, 0, 0}, {}, {SerialLineError::Overrun}},
        {"overflow", P{0, 0, 0, 0, 1}, {}, {SerialLineError::RxOverflow}},
        {"break and parity", P{0, 1, 0, 1, 0}, oneMark, {SerialLineError::Break, SerialLineError::Parity}},
        {"no counters: zero mark", P{}, breakMark, {SerialLineError::Break}},
        {"no counters: other mark", P{}, oneMark, {SerialLineError::Framing}},
        {"nothing", P{}, {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Platform::ClassifyLineErrors(P{}, c.after, c.read), c.kinds) << c.name;
}

}  // namespace

namespace {
// Writes 7-byte commands of kind 1 until the device (its reader stopped)
// has taken part of one; wire gets what the reader took meanwhile. Returns
// the bytes written.
qsizetype writeUntilCut(Platform::SerialPort& port, Pty& pty, QByteArray& wire, const QString& label = QString()) {
    const QByteArray filler[] = {"S\rM010\r", "S\rM190\r"};
    qsizetype written = 0;
    for (int i = 0; port.PendingWrite() % 7 == 0; ++i) {
        if (i >= 100000) return -1;
        if (port.PendingWrite() > Platform::SerialPort::kWriteQueueLimit - 7) {
            char b[300];
            const ssize_t n = ::read(pty.master, b, sizeof b);
            if (n > 0) wire.append(b, n);
            spin(5);
            continue;
        }
        if (port.Write({filler[i % 2].left(2), filler[i % 2].mid(2)}, 1, label)) written += 7;
    }
    return written;
}
}  // namespace

// The rest of a cut command is owed only to the open device that began it:
// not after the device failed (a USB adapter pulled, the reader killed), nor
// when the path leads to another device by the next open, nor when the device
// was removed while the port was closed and another came up under its name
// (a new pseudo-terminal takes the lowest free number). That device's first
// byte is the first of a command, and the end names the rest as lost.
TEST(SerialPort, TheRestOfACutCommandGoesToNoOtherDevice) {
    const QByteArray last = "S\rM077\r";
    enum class How { FirstFails, ClosedOtherAtPath, ClosedDeviceRemoved };
    struct Case {
        const char* name;
        How how;
    } const cases[] = {{"the first device failed", How::FirstFails},
                       {"closed, another device put at the path", How::ClosedOtherAtPath},
                       {"closed, the device removed and another given its name", How::ClosedDeviceRemoved}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("ttyRotor");
        auto first = std::make_unique<Pty>();
        ASSERT_TRUE(QFile::link(first->path, path));
        Platform::SerialPort port;
        QString error;
        ASSERT_TRUE(port.Open(path, parsed("9600,N,8,1"), &error)) << error.toStdString();
        int vanished = 0;
        QObject::connect(&port, &Platform::SerialPort::vanished, [&] { ++vanished; });
        QByteArray wire;
        ASSERT_GT(writeUntilCut(port, *first, wire, "the cut one"), 0);
        if (c.how == How::FirstFails) {
            first->hangUp();
            port.Write({last.left(2), last.mid(2)}, 1);  // finds the device gone
            for (int i = 0; i < 200 && port.IsOpen(); ++i) spin(5);
            ASSERT_EQ(vanished, 1);
        } else {
            port.Close();
            if (c.how == How::ClosedDeviceRemoved) first->hangUp();
        }
        Pty second;
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QFile::link(second.path, path));
        ASSERT_TRUE(port.Open(path, parsed("9600,N,8,1"), &error)) << error.toStdString();
        port.Write({last.left(2), last.mid(2)}, 1);
        QByteArray got;
        for (int i = 0; i < 200 && got.size() < last.size(); ++i) {
            spin(5);
            got += second.take();
        }
        EXPECT_EQ(got.toHex(' '), last.toHex(' '));
        const std::vector<Platform::SerialPort::Unsent> unsent = port.Finish(0);
        ASSERT_FALSE(unsent.empty());
        EXPECT_EQ(unsent[0].label, "the cut one");
        EXPECT_EQ(unsent[0].device, path);
        EXPECT_TRUE(unsent[0].begun);
        EXPECT_EQ(unsent[0].cause, Platform::SerialPort::Unsent::Cause::DeviceGone);
    }
}

// Leaving a stalled port (another port chosen, the rotator switched off)
// loses what it did not take; the end names each of those commands with its
// device, beside what the last port did not take.
TEST(SerialPort, TheEndNamesTheCommandsLostOnEveryPortLeft) {
    using Cause = Platform::SerialPort::Unsent::Cause;
    Pty a, b;
    Platform::SerialPort port;
    QString error;
    ASSERT_TRUE(port.Open(a.path, parsed("9600,N,8,1"), &error)) << error.toStdString();
    QByteArray wire;
    ASSERT_GT(writeUntilCut(port, a, wire, "the turn to 010°"), 0);
    ASSERT_TRUE(port.Write({"S\r", "M074\r"}, 1, "the turn to 074°"));
    const qsizetype waitingOnA = (port.PendingWrite() + 6) / 7;  // the cut one and those behind it
    ASSERT_GE(waitingOnA, 2);
    ASSERT_TRUE(port.Open(b.path, parsed("9600,N,8,1"), &error)) << error.toStdString();
    ASSERT_TRUE(port.Write({"S\r", "M123\r"}, 1, "the turn to 123°"));
    std::vector<Platform::SerialPort::Unsent> unsent = port.Finish(0);
    std::vector<Platform::SerialPort::Unsent> onA, onB;
    for (const auto& u : unsent) (u.device == a.path ? onA : onB).push_back(u);
    ASSERT_EQ(qsizetype(onA.size()), waitingOnA);
    for (const auto& u : onA) EXPECT_EQ(u.cause, Cause::PortLeft);
    EXPECT_EQ(std::count_if(onA.begin(), onA.end(), [](const auto& u) { return u.begun && u.label == "the turn to 010°"; }), 1)
        << "the cut one, still owed to the port left";
    EXPECT_EQ(std::count_if(onA.begin(), onA.end(), [](const auto& u) { return u.label == "the turn to 074°"; }), 1);
    EXPECT_TRUE(onB.empty()) << "the second device took its command";
    EXPECT_TRUE(port.Finish(0).empty()) << "each is named once";
}

// The end of the program gives a stalled line a bounded chance to take what
// is kept, then names what it did not take; nothing of it is owed to the
// next open of the device.
TEST(SerialPort, TheEndNamesWhatTheLineDidNotTakeAndOwesNothing) {
    struct Case {
        const char* name;
        bool readerResumes;
    } const cases[] = {{"the reader stays stopped", false}, {"the reader resumes meanwhile", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pty pty;
        Platform::SerialPort port;
        QString error;
        ASSERT_TRUE(port.Open(pty.path, parsed("9600,N,8,1"), &error)) << error.toStdString();
        QByteArray wire;
        const qsizetype written = writeUntilCut(port, pty, wire, "the turn to 010°");
        ASSERT_GT(written, 0);
        ASSERT_TRUE(port.Write({"S\r", "M074\r"}, 1, "the turn to 074°"));
        // The reader's pause alone is no stall: the kernel may yet find room
        // for more. Stopping the line is one.
        if (!c.readerResumes) {
            ASSERT_EQ(::tcflow(pty.slave, TCOOFF), 0);
        }
        const qsizetype taken = written + 7 - port.PendingWrite();
        std::thread reader;
        if (c.readerResumes)
            reader = std::thread([&] {
                for (int i = 0; i < 400 && wire.size() < written + 7; ++i) wire += pty.take();
            });
        const std::vector<Platform::SerialPort::Unsent> unsent = port.Finish(c.readerResumes ? 20000 : 200);
        if (reader.joinable()) reader.join();
        EXPECT_FALSE(port.IsOpen());
        if (c.readerResumes) {
            EXPECT_TRUE(unsent.empty());
            EXPECT_TRUE(wire.endsWith("S\rM074\r"));
            continue;
        }
        ASSERT_EQ(unsent.size(), 2u);
        EXPECT_EQ(unsent[0].label, "the turn to 010°");
        EXPECT_TRUE(unsent[0].begun);
        EXPECT_EQ(unsent[1].label, "the turn to 074°");
        EXPECT_FALSE(unsent[1].begun);
        ASSERT_EQ(::tcflow(pty.slave, TCOON), 0);
        ASSERT_TRUE(port.Open(pty.path, parsed("9600,N,8,1"), &error)) << error.toStdString();
        ASSERT_TRUE(port.Write("X4\r"));
        for (int i = 0; i < 400 && !wire.endsWith("X4\r"); ++i) {
            spin(2);
            wire += pty.take();
        }
        EXPECT_EQ(wire.size(), taken + 3) << "the next open sends none of the rest";
    }
}
