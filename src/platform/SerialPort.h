#pragma once
// A serial port on a tty device: termios for the line settings, a
// QSocketNotifier for what arrives and for room to send, line errors reported
// by kind. Nothing here waits on the device: a stalled port never holds up
// the GUI thread.
//
// Settings come as the communications control's text, "speed,parity,data,stop"
// ("9600,N,8,1", "4800,E,7,1.5"). Parity letters N E O M S; data bits 5 to 8;
// stop bits 1, 1.5 (only with 5 data bits, which the UART's two-stop setting
// gives) or 2. Speeds are the standard ones from 50 to 115200.
//
// The device is opened non-blocking, so a port that is absent, busy or waits
// for a carrier fails at once instead of hanging. No flow control is set.
// Received parity and framing errors, breaks and overruns are marked by the
// line discipline (PARMRK) and reported through lineError; the data around
// them still arrives. A device that goes away (a USB adapter pulled, the far
// end of a pseudo-terminal closed) is closed here and reported once through
// vanished, never polled again.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <deque>
#include <vector>

class QSocketNotifier;
class QTimer;

namespace Platform {

struct SerialSettings {
    int baud = 9600;
    char parity = 'N';     // N, E, O, M, S
    int dataBits = 8;      // 5..8
    int stopHalfBits = 2;  // 2 = 1 stop bit, 3 = 1.5, 4 = 2
};

// Parses a settings text; false with the reason when the platform cannot do
// it (unknown speed or parity letter, 4 data bits, 1.5 stop bits with more
// than 5 data bits, a malformed text). *out is unchanged on failure.
bool ParseSerialSettings(const QString& text, SerialSettings* out, QString* reason);

enum class SerialLineError { Break, Framing, Overrun, RxOverflow, Parity, TxFull };

// What the line discipline's marks say: the data with the marks taken out,
// and one entry per marked byte ("\377\0\0" a break or a framed NUL, "\377\0c"
// a bad character c, "\377\377" a plain 0xFF). A mark cut off at the end of
// a read is kept in *pending for the next.
struct MarkedRead {
    QByteArray data;
    int marks = 0;        // bad characters and breaks
    int zeroMarks = 0;    // of which "\377\0\0"
};
MarkedRead DecodeMarkedInput(QByteArray* pending, const QByteArray& bytes);

// The driver's error counters (TIOCGICOUNT); all zero when the device has none.
struct SerialErrorCounts {
    long frame = 0, parity = 0, overrun = 0, brk = 0, bufOverrun = 0;
};
// The kinds of error between two counter readings, in the order break,
// framing, overrun, overflow, parity. With no counter change (a device without
// counters) the marks decide: a zero mark is a break, any other a framing error.
std::vector<SerialLineError> ClassifyLineErrors(const SerialErrorCounts& before, const SerialErrorCounts& after,
                                                const MarkedRead& read);

class SerialPort : public QObject {
    Q_OBJECT
public:
    explicit SerialPort(QObject* parent = nullptr);
    ~SerialPort() override;

    // Opens the device with the settings (closing what was open first); RTS
    // and DTR are raised where the device has them. False with the system's
    // words in *error (the port is then closed).
    bool Open(const QString& device, const SerialSettings& settings, QString* error);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    QString Device() const { return device_; }

    // Sends the bytes without ever waiting: what the device takes now goes at
    // once, the rest is kept (in order) and sent as the device takes it. False
    // when the port is closed, the device is gone (then also vanished) or the
    // kept bytes would pass kWriteQueueLimit (the bytes are dropped). Bytes
    // kept for kStallReportMs without any going out, or dropped, are reported
    // once as TxFull until the device takes bytes again.
    bool Write(const QByteArray& bytes, int kind = 0);
    // The same for a command of several writes: it is kept whole or dropped
    // whole, and one the device has begun to take is finished before anything
    // else goes, even across Close and the next Open of the same device
    // (while the device itself stays: one that went away, or another put at
    // the path, gets none of it), so the line never carries half a command
    // followed by another.
    // Commands of the same nonzero kind stand for each other: when the kept
    // bytes would pass the limit, the waiting ones of the new command's kind
    // are dropped to make room (the newest says where things should end up).
    // label names the command in the log when the end leaves it unsent.
    bool Write(const std::vector<QByteArray>& writes, int kind = 0, const QString& label = QString());
    // Adds the bytes to the newest kept command of the kind, as part of it
    // (kept, dropped and sent with it); a command of its own when none of the
    // kind is kept.
    bool Append(int kind, const QByteArray& bytes);
    // Drops the kept commands the device has not begun to take.
    void DropWaiting();
    // At the end of the program: gives the device up to waitMs to take what
    // is kept, then closes the port. The next Open (of this program or the
    // next start) sends none of it. Returns every command that never reached
    // its device, on whichever port it was written: first those lost earlier
    // (dropped when their port was closed or their device went away), then
    // the cut ones still owed to a port left, then what this device did not
    // take now. Each names its device, its label (its bytes, printable,
    // without one) and whether the device had begun it.
    struct Unsent {
        enum class Cause { NotTaken, PortLeft, DeviceGone };
        QString device;
        QString label;
        bool begun = false;
        Cause cause = Cause::NotTaken;
    };
    std::vector<Unsent> Finish(int waitMs);
    // How many lost commands are named at most; the rest are counted in one
    // last entry.
    static constexpr size_t kLostNamedLimit = 200;
    // Bytes accepted by Write that the device has not taken yet.
    qsizetype PendingWrite() const { return kept_; }
    static constexpr qsizetype kWriteQueueLimit = 1024;
    static constexpr int kStallReportMs = 1000;
    // Everything received since the last read, marks decoded; "" when closed.
    QByteArray ReadAll();
    // Raises or lowers RTS and DTR; false when the device has no modem lines.
    bool SetModemLines(bool on);

Q_SIGNALS:
    void readyRead();
    void lineError(Platform::SerialLineError kind);
    // The device went away; the port is already closed.
    void vanished(const QString& reason);

private:
    void onReadable();
    void lost(int error);
    struct Command {
        QByteArray bytes;
        int kind = 0;
        qsizetype sent = 0;  // bytes the device has taken; only the first can have begun
        QString label;
    };
    // Which device an open descriptor leads to.
    struct DeviceIdentity {
        quint64 dev = 0, ino = 0, rdev = 0;
        bool operator==(const DeviceIdentity&) const = default;
    };
    // A command that Close cut, with the descriptor it was begun on kept
    // open: the device stays the same open device for as long as that
    // descriptor shows no hang-up. While it is held, the system cannot give
    // the device's number (a pseudo-terminal's, say) to another device.
    struct Parked {
        QString device;
        Command command;
        int fd = -1;
    };
    static DeviceIdentity identityOf(int fd);
    static bool hungUp(int fd);
    // The command's label, or its bytes, printable, without one.
    static QString labelOf(const Command& c);
    void noteLost(const QString& device, const Command& c, bool begun, Unsent::Cause cause);
    // The command parked for the device, taken out; fd -1 when none.
    Parked unpark(const QString& device);
    bool begun(size_t index) const { return index == 0 && !outgoing_.empty() && outgoing_.front().sent > 0; }
    // The index of the newest kept command of the kind; size() for none (and for kind 0).
    size_t newestOf(int kind) const;
    void dropWaiting(int kind, size_t keep);
    bool fits(qsizetype more) const { return kept_ + more <= kWriteQueueLimit; }
    void sendOutgoing();
    void reportStall();
    SerialErrorCounts counts() const;

    int fd_ = -1;
    QString device_;
    QSocketNotifier* notifier_ = nullptr;
    QSocketNotifier* writeNotifier_ = nullptr;
    QTimer* stallTimer_ = nullptr;
    std::deque<Command> outgoing_;
    qsizetype kept_ = 0;
    // The rest of each command that Close cut, per device path: the next Open
    // of the path sends it first if the parked descriptor's device is still
    // there and the path still leads to it.
    std::vector<Parked> parked_;
    std::vector<Unsent> lost_;
    int lostUnnamed_ = 0;
    bool stallReported_ = false;
    QByteArray received_;
    QByteArray pending_;
    SerialErrorCounts lastCounts_;
};

// Text for an error kind as the rotator's log lines name it.
QString SerialLineErrorText(SerialLineError kind);

}  // namespace Platform
