/*
 * Drives a Linux tty without blocking, from parsed settings to a byte queue in each direction.
 * Arriving bytes go from onReadable through DecodeMarkedInput into received_, and the marks with
 * the driver's counters become lineError signals. Written commands wait in outgoing_, which
 * sendOutgoing empties, called by Write when the queue was empty and otherwise by the write
 * notifier; kept_ must stay equal to the bytes there not yet taken. Close moves a half-sent
 * command to parked_ with its descriptor, and the next Open of that path resumes or gives it up.
 * Commands that will not go are gathered in lost_, which Finish hands out.
 */
#include "platform/SerialPort.h"

#include <QSocketNotifier>
#include <QStringList>
#include <QDeadlineTimer>
#include <QTimer>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace Platform {
namespace {

// B0 doubles as the mark for an unsupported speed. To termios it means hang up the line, so it
// must not reach cfsetospeed: the parser refuses it, and Open checks again because a
// SerialSettings can be filled without the parser.
speed_t speedCode(int baud) {
    switch (baud) {
        case 50: return B50;
        case 75: return B75;
        case 110: return B110;
        case 134: return B134;
        case 150: return B150;
        case 200: return B200;
        case 300: return B300;
        case 600: return B600;
        case 1200: return B1200;
        case 1800: return B1800;
        case 2400: return B2400;
        case 4800: return B4800;
        case 9600: return B9600;
        case 19200: return B19200;
        case 38400: return B38400;
        case 57600: return B57600;
        case 115200: return B115200;
        default: return B0;
    }
}

QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

bool ParseSerialSettings(const QString& text, SerialSettings* out, QString* reason) {
    const auto refuse = [&](const QString& why) {
        if (reason) *reason = why;
        return false;
    };
    // Empty fields are kept: "9600,,8,1" has four parts and is refused for its parity, while
    // "9600,N,8" has three and is refused right here.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4) return refuse(QStringLiteral("\"%1\" is not speed,parity,data bits,stop bits").arg(text));
    SerialSettings s;
    bool ok = false;
    s.baud = parts[0].trimmed().toInt(&ok);
    if (!ok || speedCode(s.baud) == B0) return refuse(QStringLiteral("speed %1 is not supported").arg(parts[0].trimmed()));
    const QString parity = parts[1].trimmed().toUpper();
    // contains looks for a substring, so the size check is what turns away an empty field or "NE".
    if (parity.size() != 1 || !QStringLiteral("NEOMS").contains(parity))
        return refuse(QStringLiteral("parity \"%1\" is not supported").arg(parts[1].trimmed()));
    s.parity = parity[0].toLatin1();
    s.dataBits = parts[2].trimmed().toInt(&ok);
    if (!ok || s.dataBits < 5 || s.dataBits > 8)
        return refuse(QStringLiteral("%1 data bits are not supported").arg(parts[2].trimmed()));
    const QString stop = parts[3].trimmed();
    if (stop == QLatin1String("1")) s.stopHalfBits = 2;
    else if (stop == QLatin1String("1.5")) s.stopHalfBits = 3;
    else if (stop == QLatin1String("2")) s.stopHalfBits = 4;
    else return refuse(QStringLiteral("%1 stop bits are not supported").arg(stop));
    // The UART makes 1.5 stop bits only from its two-stop setting at 5 data bits.
    if (s.stopHalfBits == 3 && s.dataBits != 5)
        return refuse(QStringLiteral("1.5 stop bits need 5 data bits, not %1").arg(s.dataBits));
    *out = s;
    return true;
}

// Walks the bytes once, with 0xFF as the only special value. For example 41 FF FF 42 FF 00 00
// (hex) gives the data 41 FF 42 with marks 1 and zeroMarks 1.
MarkedRead DecodeMarkedInput(QByteArray* pending, const QByteArray& bytes) {
    MarkedRead r;
    // What the last call left over comes first, so a sequence split between two reads is decoded
    // as if it had come in one piece.
    const QByteArray in = *pending + bytes;
    pending->clear();
    const char ff = char(0xFF);
    qsizetype i = 0;
    while (i < in.size()) {
        if (in[i] != ff) {
            r.data.append(in[i++]);
            continue;
        }
        // A 0xFF at the very end may start a doubled byte or a mark; only the next read can tell.
        if (i + 1 >= in.size()) {
            *pending = in.mid(i);
            break;
        }
        if (in[i + 1] == ff) {  // a plain 0xFF, doubled by the line discipline
            r.data.append(ff);
            i += 2;
            continue;
        }
        if (in[i + 1] != '\0') {  // cannot come from PARMRK; keep the byte as it came
            r.data.append(in[i++]);
            continue;
        }
        // Surely a mark, but the third byte decides whether it counts as a zero mark, so both
        // bytes wait.
        if (i + 2 >= in.size()) {
            *pending = in.mid(i);
            break;
        }
        ++r.marks;
        if (in[i + 2] == '\0') ++r.zeroMarks;
        i += 3;  // the bad character is dropped: it is not what was sent
    }
    return r;
}

std::vector<SerialLineError> ClassifyLineErrors(const SerialErrorCounts& before, const SerialErrorCounts& after,
                                                const MarkedRead& read) {
    std::vector<SerialLineError> kinds;
    // Tests for a difference rather than a rise, so a driver counter that wraps around still
    // shows. However far a counter moved, its kind is listed once per call.
    if (after.brk != before.brk) kinds.push_back(SerialLineError::Break);
    if (after.frame != before.frame) kinds.push_back(SerialLineError::Framing);
    if (after.overrun != before.overrun) kinds.push_back(SerialLineError::Overrun);
    if (after.bufOverrun != before.bufOverrun) kinds.push_back(SerialLineError::RxOverflow);
    if (after.parity != before.parity) kinds.push_back(SerialLineError::Parity);
    // Marks count only when no counter moved; otherwise a break that the driver counted and the
    // line discipline marked would be listed twice. With marks 3 and zeroMarks 1 both Break and
    // Framing are listed.
    if (kinds.empty() && read.marks > 0) {
        if (read.zeroMarks > 0) kinds.push_back(SerialLineError::Break);
        if (read.marks > read.zeroMarks) kinds.push_back(SerialLineError::Framing);
    }
    return kinds;
}

QString SerialLineErrorText(SerialLineError kind) {
    switch (kind) {
        case SerialLineError::Break: return QStringLiteral("Break");
        case SerialLineError::Framing: return QStringLiteral("Framing Error");
        case SerialLineError::Overrun: return QStringLiteral("Overrun");
        case SerialLineError::RxOverflow: return QStringLiteral("RX buffer overflow");
        case SerialLineError::Parity: return QStringLiteral("RC parity");
        case SerialLineError::TxFull: return QStringLiteral("TX buffer full");
    }
    return QString();
}

SerialPort::SerialPort(QObject* parent) : QObject(parent) {
    // Made once for the object's whole life, unlike the notifiers, which each Open makes anew:
    // Close stops the timer without a null check.
    stallTimer_ = new QTimer(this);
    stallTimer_->setSingleShot(true);
    stallTimer_->setInterval(kStallReportMs);
    connect(stallTimer_, &QTimer::timeout, this, &SerialPort::reportStall);
}

SerialPort::~SerialPort() {
    // Must come before the loop: Close can add one more descriptor to parked_, and Parked does not
    // close its own.
    Close();
    for (const Parked& p : parked_) ::close(p.fd);
}

bool SerialPort::Open(const QString& device, const SerialSettings& s, QString* error) {
    // Reopening the same path also passes through here: a half-sent command is parked now and
    // taken back by unpark at the end.
    Close();
    // The error code comes in by value, before Close can change errno. Once fd_ is set, Close also
    // releases the descriptor.
    const auto fail = [&](int e) {
        if (error) *error = systemText(e);
        Close();
        return false;
    };
    const QByteArray path = device.toLocal8Bit();
    // A device by design; non-blocking, so a port without carrier never holds the open.
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    fd_ = fd;
    device_ = device;
    if (!isatty(fd_)) return fail(ENOTTY);
    termios t{};
    if (tcgetattr(fd_, &t) != 0) return fail(errno);
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    // The old bits must go first, since the new ones are only OR-ed in: cfmakeraw leaves CS8 set,
    // and adding CS5 or CS7 to it would still mean 8 bits.
    t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
    t.c_cflag |= s.dataBits == 5 ? CS5 : s.dataBits == 6 ? CS6 : s.dataBits == 7 ? CS7 : CS8;
    if (s.stopHalfBits > 2) t.c_cflag |= CSTOPB;
    switch (s.parity) {
        case 'E': t.c_cflag |= PARENB; break;
        case 'O': t.c_cflag |= PARENB | PARODD; break;
        // With CMSPAR the parity bit is constant: 1 when PARODD is set (mark), 0 when it is not
        // (space).
        case 'M': t.c_cflag |= PARENB | CMSPAR | PARODD; break;
        case 'S': t.c_cflag |= PARENB | CMSPAR; break;
        default: break;
    }
    // Errors marked in the data rather than dropped, so they can be reported.
    t.c_iflag &= ~(IGNBRK | BRKINT | IGNPAR | ISTRIP | IXON | IXOFF | IXANY);
    // cfmakeraw has cleared PARMRK, so it is set again here. DecodeMarkedInput relies on it
    // together with ISTRIP being off, as only then is a genuine 0xFF doubled. Without parity there
    // is nothing for INPCK to check.
    t.c_iflag |= PARMRK | (s.parity == 'N' ? 0 : INPCK);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    const speed_t speed = speedCode(s.baud);
    if (speed == B0) return fail(EINVAL);
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    if (tcsetattr(fd_, TCSANOW, &t) != 0) return fail(errno);
    // Stale input only: output the device took before is on its way, and
    // flushing it could cut a command in two.
    tcflush(fd_, TCIFLUSH);
    // The driver's counters run on from before this Open; taking them as the baseline keeps old
    // errors from being reported as new.
    lastCounts_ = counts();
    received_.clear();
    pending_.clear();
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SerialPort::onReadable);
    writeNotifier_ = new QSocketNotifier(fd_, QSocketNotifier::Write, this);
    // A tty with room is writable all the time, so this notifier would fire without pause if it
    // were enabled while nothing waits.
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_, &QSocketNotifier::activated, this, &SerialPort::sendOutgoing);
    // Done last, so that an Open that fails earlier leaves the command parked for another try.
    // From here on this block owns the parked descriptor and closes it in either case.
    if (Parked parked = unpark(device); parked.fd >= 0) {
        // The same open device only: its descriptor held since the cut shows
        // no hang-up, and the path still leads to it.
        if (!hungUp(parked.fd) && identityOf(parked.fd) == identityOf(fd_)) {
            outgoing_.push_back(parked.command);  // goes out before anything written from now on
            // Set rather than added to, as Close has emptied the queue. A 10-byte command with 4
            // bytes sent counts as 6.
            kept_ = parked.command.bytes.size() - parked.command.sent;
            writeNotifier_->setEnabled(true);
            stallTimer_->start();
        } else {
            noteLost(device, parked.command, true, Unsent::Cause::DeviceGone);
        }
        ::close(parked.fd);
    }
    return true;
}

SerialPort::DeviceIdentity SerialPort::identityOf(int fd) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return {};
    // All three must match: a node recreated at the same path with another inode counts as another
    // device.
    return {quint64(st.st_dev), quint64(st.st_ino), quint64(st.st_rdev)};
}

SerialPort::Parked SerialPort::unpark(const QString& device) {
    for (auto it = parked_.begin(); it != parked_.end(); ++it) {
        if (it->device != device) continue;
        // Moved out before the erase, which invalidates the iterator. The caller now has to close
        // the descriptor.
        Parked p = std::move(*it);
        parked_.erase(it);
        return p;
    }
    return {};
}

void SerialPort::noteLost(const QString& device, const Command& c, bool begun, Unsent::Cause cause) {
    // Caps the memory used when nobody collects the list: after 250 losses 200 are named and
    // Finish adds one entry for the other 50.
    if (lost_.size() < kLostNamedLimit) lost_.push_back({device, labelOf(c), begun, cause});
    else ++lostUnnamed_;
}

// Without a label, bytes outside printable ASCII become hex escapes: "AZ" followed by a carriage
// return reads AZ\x0d.
QString SerialPort::labelOf(const Command& c) {
    if (!c.label.isEmpty()) return c.label;
    QString text;
    for (const char b : c.bytes)
        text += b >= 32 && b < 127 ? QString(QChar(b)) : QStringLiteral("\\x%1").arg(uchar(b), 2, 16, QLatin1Char('0'));
    return text;
}

void SerialPort::Close() {
    // deleteLater rather than delete, because Close can run inside a notifier's own activated
    // signal, by way of onReadable or sendOutgoing and then lost.
    for (QSocketNotifier** n : {&notifier_, &writeNotifier_}) {
        if (!*n) continue;
        (*n)->setEnabled(false);
        (*n)->deleteLater();
        *n = nullptr;
    }
    stallTimer_->stop();
    // A cut command keeps its descriptor open, so that the next Open can tell
    // whether the device is still the one that began it; the waiting ones
    // never go.
    // (The Open of this device took what was parked for it before.)
    const bool park = begun(0);
    // The descriptor passes to parked_ here, which is why it is not closed below when park is set.
    if (park) parked_.push_back({device_, outgoing_.front(), fd_});
    for (size_t i = park ? 1 : 0; i < outgoing_.size(); ++i)
        noteLost(device_, outgoing_[i], false, Unsent::Cause::PortLeft);
    outgoing_.clear();
    kept_ = 0;
    stallReported_ = false;
    if (fd_ >= 0 && !park) ::close(fd_);
    fd_ = -1;
    received_.clear();
    pending_.clear();
}

bool SerialPort::SetModemLines(bool on) {
    if (fd_ < 0) return false;
    int lines = TIOCM_RTS | TIOCM_DTR;
    return ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &lines) == 0;
}

SerialErrorCounts SerialPort::counts() const {
    SerialErrorCounts c;
    serial_icounter_struct ic{};
    // On failure the counts stay zero. Two such readings are equal, which leaves
    // ClassifyLineErrors to go by the marks.
    if (fd_ >= 0 && ::ioctl(fd_, TIOCGICOUNT, &ic) == 0) {
        c.frame = ic.frame;
        c.parity = ic.parity;
        c.overrun = ic.overrun;
        c.brk = ic.brk;
        c.bufOverrun = ic.buf_overrun;
    }
    return c;
}

bool SerialPort::Write(const QByteArray& bytes, int kind) { return Write(std::vector<QByteArray>{bytes}, kind); }

bool SerialPort::Write(const std::vector<QByteArray>& writes, int kind, const QString& label) {
    if (fd_ < 0) return false;
    Command command{QByteArray(), kind, 0, label};
    for (const QByteArray& w : writes) command.bytes.append(w);
    // An empty command must not be queued: sendOutgoing removes one only after a write that took
    // bytes, so it would block all that follow.
    if (command.bytes.isEmpty()) return true;
    if (!fits(command.bytes.size())) {
        reportStall();  // something is dropped either way
        // dropWaiting takes kind 0 as every kind, so without this test an ordinary command would
        // clear the queue. Passing size() as keep spares no index.
        if (kind != 0) dropWaiting(kind, outgoing_.size());
        if (!fits(command.bytes.size())) return false;
    }
    // Read before the push. With others waiting, a send here would gain nothing, as the notifier
    // is enabled already.
    const bool idle = outgoing_.empty();
    kept_ += command.bytes.size();
    outgoing_.push_back(std::move(command));
    if (idle) sendOutgoing();  // else the notifier is already waiting
    // sendOutgoing may have met a dead device and closed the port through lost.
    return fd_ >= 0;
}

bool SerialPort::Append(int kind, const QByteArray& bytes) {
    if (fd_ < 0) return false;
    // newestOf gives size() when the kind is not queued, and also for kind 0, so bytes of kind 0
    // become a command of their own.
    if (newestOf(kind) == outgoing_.size()) return Write(bytes, kind);
    if (!fits(bytes.size())) {
        reportStall();
        dropWaiting(kind, newestOf(kind));
        if (!fits(bytes.size())) {
            dropWaiting(kind, outgoing_.size());  // the command goes with the part it could not take
            return false;
        }
    }
    // Looked up again because dropWaiting may have shifted the indexes. No send is needed: the
    // queue was not empty, so the write notifier is on.
    outgoing_[newestOf(kind)].bytes.append(bytes);
    kept_ += bytes.size();
    return true;
}

size_t SerialPort::newestOf(int kind) const {
    // Counts down from the back. For queued kinds 2, 5, 2 the result for kind 2 is index 2, and
    // for kind 7 it is 3, the size.
    for (size_t i = outgoing_.size(); kind != 0 && i-- > 0;)
        if (outgoing_[i].kind == kind) return i;
    return outgoing_.size();
}

void SerialPort::DropWaiting() { dropWaiting(0, outgoing_.size()); }

// Drops the waiting commands of the kind (0: of every kind) but the one at keep.
void SerialPort::dropWaiting(int kind, size_t keep) {
    const bool headBegun = begun(0);
    std::deque<Command> left;
    for (size_t i = 0; i < outgoing_.size(); ++i) {
        Command& c = outgoing_[i];
        // Taking off the full size is right because a dropped command has sent 0: only the head
        // can have begun, and a begun head is spared.
        if (i != keep && !(i == 0 && headBegun) && (kind == 0 || c.kind == kind)) kept_ -= c.bytes.size();
        else left.push_back(std::move(c));
    }
    outgoing_.swap(left);
    if (outgoing_.empty() && fd_ >= 0) {
        writeNotifier_->setEnabled(false);
        stallTimer_->stop();
    }
}

void SerialPort::sendOutgoing() {
    while (fd_ >= 0 && !outgoing_.empty()) {
        Command& head = outgoing_.front();
        // Resumes where the last write stopped. If the device takes 4 of 10 bytes, sent becomes 4
        // and the next turn offers the other 6.
        const ssize_t n = ::write(fd_, head.bytes.constData() + head.sent, size_t(head.bytes.size() - head.sent));
        if (n > 0) {
            head.sent += n;
            kept_ -= n;
            if (head.sent == head.bytes.size()) outgoing_.pop_front();
            stallReported_ = false;
            stallTimer_->start();  // a fresh wait for the rest
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            // lost empties the queue, which leaves head dangling, so nothing may touch it after
            // this call.
            lost(errno);
            return;
        }
        break;  // the device takes no more for now
    }
    // On a closed port writeNotifier_ is null.
    if (fd_ < 0) return;
    const bool waiting = !outgoing_.empty();
    writeNotifier_->setEnabled(waiting);
    // A timer already running is not restarted, so the wait is measured from the last bytes taken
    // and not from the last attempt.
    if (!waiting) stallTimer_->stop();
    else if (!stallTimer_->isActive()) stallTimer_->start();
}

void SerialPort::reportStall() {
    if (fd_ < 0 || stallReported_) return;
    // Set before the signal, so a slot that writes again does not set off a second report.
    stallReported_ = true;
    Q_EMIT lineError(SerialLineError::TxFull);
}

QByteArray SerialPort::ReadAll() {
    QByteArray out;
    out.swap(received_);
    return out;
}

void SerialPort::onReadable() {
    if (fd_ < 0) return;
    QByteArray chunk;
    char buffer[1024];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) {
            chunk.append(buffer, n);
            // A short read means the buffer was drained; a full one may have left more, so it goes
            // round again.
            if (size_t(n) < sizeof buffer) break;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) break;
        // With VMIN and VTIME at 0 an empty buffer also reads as 0, e.g. right
        // after a read that filled ours: only the poll tells a hang-up apart.
        if (n == 0 && !hungUp(fd_)) break;
        // A hang-up, or EIO the far end gone: the notifier would fire forever.
        lost(n == 0 ? EIO : errno);
        return;
    }
    const MarkedRead r = DecodeMarkedInput(&pending_, chunk);
    const SerialErrorCounts now = counts();
    const std::vector<SerialLineError> errors = ClassifyLineErrors(lastCounts_, now, r);
    // The new baseline and the data are stored before any signal goes out, so a slot can call
    // ReadAll, or reopen the port and have its fresh baseline stand.
    lastCounts_ = now;
    received_.append(r.data);
    for (SerialLineError e : errors) Q_EMIT lineError(e);
    if (!r.data.isEmpty()) Q_EMIT readyRead();
}

bool SerialPort::hungUp(int fd) {
    pollfd p{fd, POLLIN, 0};
    // A timeout of 0 only looks. Waiting data alone also makes poll return 1, hence the test of
    // revents; the three flags are reported without being asked for.
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

std::vector<SerialPort::Unsent> SerialPort::Finish(int waitMs) {
    const QDeadlineTimer deadline(waitMs);
    while (fd_ >= 0 && !outgoing_.empty() && !deadline.hasExpired()) {
        pollfd p{fd_, POLLOUT, 0};
        // The loop polls for itself, since the write notifier cannot fire while this call keeps
        // the event loop from running. One wait lasts 50 ms at most.
        const int ready = ::poll(&p, 1, int(std::min<qint64>(deadline.remainingTime(), 50)));
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0) sendOutgoing();  // a device that fails meanwhile closes the port
    }
    std::vector<Unsent> unsent;
    // Taken after the loop, because a device failing there adds its commands to lost_. The swap
    // leaves the list empty, so a second Finish does not repeat them.
    unsent.swap(lost_);
    if (lostUnnamed_ > 0)
        unsent.push_back({QString(), QStringLiteral("%1 more commands").arg(lostUnnamed_), false, Unsent::Cause::PortLeft});
    lostUnnamed_ = 0;
    for (Parked& p : parked_) {
        unsent.push_back({p.device, labelOf(p.command), true, Unsent::Cause::PortLeft});
        ::close(p.fd);
    }
    parked_.clear();
    for (size_t i = 0; i < outgoing_.size(); ++i)
        unsent.push_back({device_, labelOf(outgoing_[i]), begun(i), Unsent::Cause::NotTaken});
    // Emptied before Close, which would otherwise park the begun command again and note the rest
    // as lost a second time.
    outgoing_.clear();
    kept_ = 0;
    Close();
    return unsent;
}

void SerialPort::lost(int error) {
    // The device failed: what it did not take goes to no device.
    for (size_t i = 0; i < outgoing_.size(); ++i) noteLost(device_, outgoing_[i], begun(i), Unsent::Cause::DeviceGone);
    // Also emptied before Close, so that a begun command is not parked for a device that has gone.
    outgoing_.clear();
    kept_ = 0;
    Close();
    // Emitted last, with the port fully closed, so a slot may call Open at once.
    Q_EMIT vanished(systemText(error));
}

}  // namespace Platform
