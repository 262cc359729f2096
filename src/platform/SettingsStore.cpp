#include "platform/SettingsStore.h"

#include "platform/Error.h"
#include "platform/MessageSink.h"
#include "platform/ProgramFolder.h"
#include "platform/RegularFile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QCoreApplication>
#include <QTimer>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace Platform::SettingsStore {
namespace {

constexpr qsizetype kMaxLineLength = 64 * 1024;
// A settings file is a few kilobytes; a bigger one is not ours to rewrite.
constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

// One line of the file as read; lines that are not a section or key=value
// are kept as they are so that saving never drops what it did not understand.
struct Line {
    enum Kind { Other, Section, Entry } kind = Other;
    QString section;  // for Section: its name; for Entry: the section it is in
    QString key;
    QString value;
    QByteArray raw;
};


QString unescape(const QString& v) {
    QString out;
    out.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QChar c = v[i];
        if (c == u'\\' && i + 1 < v.size()) {
            const QChar n = v[++i];
            if (n == u'n') out += u'\n';
            else if (n == u'r') out += u'\r';
            else if (n == u'\\') out += u'\\';
            else { out += c; out += n; }
        } else {
            out += c;
        }
    }
    return out;
}

QString escape(const QString& v) {
    QString out;
    out.reserve(v.size());
    for (const QChar c : v) {
        if (c == u'\\') out += QStringLiteral("\\\\");
        else if (c == u'\n') out += QStringLiteral("\\n");
        else if (c == u'\r') out += QStringLiteral("\\r");
        else out += c;
    }
    return out;
}

// A section or key that reads back as itself: no brackets, "=", controls,
// outer blanks or comment mark.
bool validName(const QString& s) {
    if (s.isEmpty() || s != s.trimmed() || s.front() == u';' || s.front() == u'#') return false;
    for (const QChar c : s)
        if (c == u'[' || c == u']' || c == u'=' || c.unicode() < 32 || c.unicode() == 127) return false;
    return true;
}

// Application names become file names: letters, digits, "_" and "-" only.
bool validApp(const QString& s) {
    if (s.isEmpty() || s.size() > 64) return false;
    for (const QChar c : s)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_' && c != u'-') return false;
    return true;
}

std::vector<Line> parse(const QByteArray& data) {
    std::vector<Line> lines;
    QString section;
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0) end = data.size();
        QByteArray raw = data.mid(start, end - start);
        start = end + 1;
        if (raw.endsWith('\r')) raw.chop(1);
        Line line;
        line.raw = raw;
        if (raw.size() <= kMaxLineLength) {
            const QString text = QString::fromUtf8(raw);
            const QString trimmed = text.trimmed();
            if (trimmed.startsWith(u'[') && trimmed.endsWith(u']') && trimmed.size() > 2) {
                line.kind = Line::Section;
                section = trimmed.mid(1, trimmed.size() - 2).trimmed();
                line.section = section;
            } else if (!section.isEmpty() && !trimmed.startsWith(u';') && !trimmed.startsWith(u'#')) {
                const qsizetype eq = text.indexOf(u'=');
                if (eq > 0 && !text.left(eq).trimmed().isEmpty()) {
                    line.kind = Line::Entry;
                    line.section = section;
                    line.key = text.left(eq).trimmed();
                    line.value = unescape(text.mid(eq + 1));
                }
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// Identity of the file on disk: a change by another program (or a rename
// over it) changes at least one of these.
struct Stamp {
    bool exists = false;
    qint64 size = -1;
    qint64 mtimeNs = -1;
    quint64 inode = 0;
    bool operator==(const Stamp&) const = default;
};

Stamp stampOf(const QString& path) {
    Stamp s;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return s;
    s.exists = true;
    s.size = st.st_size;
    s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.inode = st.st_ino;
    return s;
}

struct File {
    std::vector<Line> lines;
    Stamp stamp;
    bool loaded = false;
    bool tooLarge = false;  // never parsed, so never rewritten
    // The first entry of each section and key, without regard to case; made
    // on the first read after the lines change.
    mutable QHash<QString, size_t> entries;
    mutable bool indexed = false;
};

QString entryName(const QString& section, const QString& key) { return FoldedName(section + u'\n' + key); }

QHash<QString, File>& cache() {
    static QHash<QString, File> files;
    return files;
}

// Why the last save that returned false failed.
NumberedError& lastFailure() {
    static NumberedError f(kPathAccessError);
    return f;
}
bool failWith(NumberedError error) {
    lastFailure() = std::move(error);
    return false;
}
bool failWithErrno(const QString& path) { return failWith(SystemError(errno, path)); }

// A standing refusal is logged once, however often it is met.
void logOnce(const QString& line) {
    static QSet<QString> logged;
    if (!logged.contains(line)) MessageSink::Log(line);
    logged.insert(line);
}

// The file a save replaces: a symlinked settings file is written through to
// its target, so the link the operator made stays a link.
QString writeTarget(const QString& path) {
    const QFileInfo info(path);
    if (!info.isSymLink()) return path;
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

// A file the operator made read-only (or cannot write) is left as it is.
bool readOnly(const QString& target) {
    struct stat st {};
    const QByteArray native = QFile::encodeName(target);
    if (::stat(native.constData(), &st) != 0) return false;  // not there yet: created
    return (st.st_mode & S_IWUSR) == 0 || ::access(native.constData(), W_OK) != 0;
}

// The owner of what stands at path (followed through links); -1 when nothing does.
qint64 ownerOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_uid) : -1;
}

// Why every save to the file at path is refused, whatever it would hold;
// number 0 when none is. A save goes only to a file and a folder of this
// user's (the file a link leads to and its folder included), never through
// a link to nothing: as root it would replace or make any file at all. A
// FIFO, folder or device where the file belongs (a FIFO would hold an open
// for ever) is neither read nor replaced; nor is a file too large to be
// settings, which is never read.
struct Refusal {
    int32_t number = 0;
    QString detail;   // of the failure a save returns
    QString logLine;  // said once in the log
};

Refusal tooLarge(const QString& path) {
    return {kPathAccessError, path + QStringLiteral(": too large to be a settings file, never rewritten"),
            QStringLiteral("settings: %1 is too large to be a settings file; it is neither read nor replaced").arg(path)};
}

// kind: what stands at path instead of a file (NonRegularKind).
Refusal notAFile(const QString& path, const QString& kind) {
    return {kPathAccessError, path + QStringLiteral(": a ") + kind + QStringLiteral(", not a file"),
            QStringLiteral("settings: %1 is a %2, not a file; it is neither read nor replaced").arg(path, kind)};
}

// target: writeTarget(path).
Refusal standingRefusal(const QString& path, const QString& target) {
    for (const QString& p : {path, target})
        if (const QString kind = NonRegularKind(p); !kind.isEmpty()) return notAFile(p, kind);
    const qint64 owner = ownerOf(target);
    if (target != path && owner < 0)
        return {kPermissionDenied, path + QStringLiteral(": a link to ") + target + QStringLiteral(", which does not exist"),
                QStringLiteral("settings: %1 is a link to %2, which does not exist; no file is made through a link, "
                               "settings are not saved")
                    .arg(path, target)};
    if (owner >= 0 && owner != qint64(::geteuid())) {
        if (target != path)
            return {kPermissionDenied, path + QStringLiteral(": a link to another user's file ") + target,
                    QStringLiteral("settings: %1 is a link to %2, which belongs to another user; settings are not "
                                   "saved to it")
                        .arg(path, target)};
        return {kPermissionDenied, path + QStringLiteral(": another user's file"),
                QStringLiteral("settings: %1 belongs to another user; settings are not saved to it").arg(path)};
    }
    if (const QString problem = WriteFolderProblem(QFileInfo(target).absolutePath()); !problem.isEmpty())
        return {kPermissionDenied, target + QStringLiteral(": ") + problem,
                QStringLiteral("settings: %1 %2; settings are not saved").arg(target, problem)};
    if (readOnly(target))
        return {kPermissionDenied, target + QStringLiteral(": read-only"),
                QStringLiteral("settings: %1 is read-only; settings are not saved to it").arg(target)};
    if (stampOf(path).size > kMaxFileSize) return tooLarge(path);
    return {};
}

// Fails the save with a refusal, said once in the log.
bool refuse(const Refusal& r) {
    logOnce(r.logLine);
    return failWith(NumberedError(r.number, ErrorDescription(r.number), r.detail));
}

// Temp files of saves that never reached their rename ("<file>.XXXXXX"). A
// save holds a lock on its temp file while it writes, so a live one is kept.
void removeStaleTempFiles(const QString& target) {
    const QFileInfo info(target);
    const QString prefix = info.fileName() + u'.';
    QDirIterator it(info.absolutePath(), {prefix + QStringLiteral("??????")}, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QString temp = it.next();
        const QString suffix = QFileInfo(temp).fileName().mid(prefix.size());
        if (!std::all_of(suffix.begin(), suffix.end(), [](QChar c) { return c.isLetterOrNumber() && c.unicode() < 128; }))
            continue;
        const QByteArray native = QFile::encodeName(temp);
        // Never waits (non-blocking, no link followed); only a regular file goes.
        const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(native.constData());
        ::close(fd);
    }
}

// again: read even when the file looks as it did (a save under its lock: a
// change within the clock's granularity can leave the same stamp).
File& load(const QString& app, bool again = false) {
    const QString path = FilePath(app);
    const Stamp stamp = stampOf(path);
    File& f = cache()[app.toLower()];
    if (f.loaded && f.stamp == stamp && !again) return f;
    if (!f.loaded && IsWritable(app)) {
        // Only this user's own: a save never goes to another's either.
        const QString target = writeTarget(path);
        for (const QString& p : target == path ? QStringList{path} : QStringList{path, target})
            if (WriteFolderProblem(QFileInfo(p).absolutePath()).isEmpty()) removeStaleTempFiles(p);
    }
    f.lines.clear();
    f.indexed = false;
    f.tooLarge = stamp.size > kMaxFileSize;
    if (const QString kind = NonRegularKind(path); !kind.isEmpty()) {
        logOnce(notAFile(path, kind).logLine);
    } else if (!f.tooLarge && stamp.exists) {
        QByteArray data;
        if (ReadRegularFile(path, data) == FileRead::Ok) f.lines = parse(data);
    }
    f.stamp = stamp;
    f.loaded = true;
    return f;
}

QByteArray serialize(const std::vector<Line>& lines) {
    QByteArray out;
    for (const Line& l : lines) {
        out += l.raw;
        out += '\n';
    }
    return out;
}

struct Faults {
    int countdown = 0;  // 0: off; n: the n-th step from now fails
    bool persistent = false;
    bool crash = false;
    int error = EIO;  // the errno a failed step leaves
    bool fired = false;
};
Faults& faults() {
    static Faults f;
    return f;
}

// One step of the write path; false, with the fault's errno, when a test
// makes it fail.
bool stepOk() {
    Faults& f = faults();
    if (f.countdown <= 0) return true;
    if (--f.countdown > 0) return true;
    if (f.persistent) f.countdown = 1;
    f.fired = true;
    errno = f.error;
    return false;
}

bool writeAll(int fd, const QByteArray& data) {
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

// How long a save waits for the lock before it keeps its values for later.
constexpr int kLockWaitMs = 20;
// How often saves that found the file locked try again.
constexpr int kRetryMs = 500;

// Two copies of the program on one settings file: each save reads the file,
// changes it and renames its new file over it holding an advisory lock on
// "<file>.lock" beside it, so no save renames over one it has not read.
class SaveLock {
public:
    // target: the file the save replaces (writeTarget), its folder there.
    explicit SaveLock(const QString& target) : path_(target + QStringLiteral(".lock")) {
        const QByteArray native = QFile::encodeName(path_);
        // Never through a link, never waiting in the open (a FIFO put there).
        fd_ = ::open(native.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd_ < 0) {
            const int error = errno;
            if (error == ELOOP || error == ENXIO || error == EISDIR) problem_ = WriteTargetProblem(path_);
            if (problem_.isEmpty()) failure_ = SystemError(error, QFileInfo(target).absolutePath());
            return;
        }
        if (problem_ = OpenedFileProblem(fd_); !problem_.isEmpty()) {
            release();
            return;
        }
        // Another copy's save holds the lock for a few milliseconds; a lock
        // held longer (another program's) must not freeze the window: the
        // caller keeps the save and tries again later.
        const QDeadlineTimer deadline(kLockWaitMs);
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR) continue;
            if (errno == EWOULDBLOCK && !deadline.hasExpired()) {
                ::usleep(1000);
                continue;
            }
            if (errno == EWOULDBLOCK) busy_ = true;
            else failure_ = SystemError(errno, path_);
            release();
            return;
        }
        held_ = true;
    }
    ~SaveLock() { release(); }
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;
    bool Held() const { return held_; }
    // Another save holds the lock now.
    bool Busy() const { return busy_; }
    const QString& Path() const { return path_; }
    // Fails the save that could not take the lock.
    bool Fail() const {
        if (problem_.isEmpty()) return failWith(failure_);
        logOnce(QStringLiteral("settings: %1 %2; settings are not saved").arg(path_, problem_));
        return failWith(NumberedError(kPathAccessError, ErrorDescription(kPathAccessError), path_ + u' ' + problem_));
    }

private:
    void release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    QString path_;
    int fd_ = -1;
    bool held_ = false;
    bool busy_ = false;
    QString problem_;  // what stands there instead of a lock file of ours, or a lock held too long
    NumberedError failure_{kPathAccessError};
};

// Temp file in the same folder, fsync, rename over the old file, fsync of
// the folder: a crash at any point leaves the old file or the new one. The
// folder is there and the file passed standingRefusal.
bool writeFile(const QString& app, File& f) {
    const QString path = FilePath(app);
    const QString targetPath = writeTarget(path);
    const QByteArray target = QFile::encodeName(targetPath);
    const QString folder = QFileInfo(targetPath).absolutePath();
    QByteArray temp = target + ".XXXXXX";
    const int fd = stepOk() ? ::mkostemp(temp.data(), O_CLOEXEC) : -1;
    if (fd < 0) return failWithErrno(folder);
    ::flock(fd, LOCK_EX);  // marks the temp file as in use until it is closed
    struct stat old {};
    if (::stat(target.constData(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
    // The first step that fails keeps its errno (a full disk fails the
    // write, or only the fsync or close).
    int failed = 0;
    const auto step = [&](bool ok) {
        if (!ok && failed == 0) failed = errno ? errno : EIO;
        return ok;
    };
    bool ok = step(stepOk() && writeAll(fd, serialize(f.lines)));
    ok = ok && step(stepOk() && ::fsync(fd) == 0);
    ok = step(::close(fd) == 0) && ok;
    ok = ok && step(stepOk() && ::rename(temp.constData(), target.constData()) == 0);
    if (!ok) {
        // A crash leaves its temp file behind; an orderly failure removes it.
        if (!faults().crash) ::unlink(temp.constData());
        return failWith(SystemError(failed, targetPath));
    }
    // O_DIRECTORY: anything but a folder fails at once.
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    f.stamp = stampOf(path);
    f.loaded = true;
    return true;
}

// The stored value of a key, as Get finds it; null when absent.
const Line* entryOf(const File& f, const QString& name) {
    if (!f.indexed) {
        f.entries.clear();
        for (size_t i = 0; i < f.lines.size(); ++i) {
            const Line& l = f.lines[i];
            if (l.kind != Line::Entry) continue;
            const QString name = entryName(l.section, l.key);
            if (!f.entries.contains(name)) f.entries.insert(name, i);
        }
        f.indexed = true;
    }
    const auto it = f.entries.constFind(name);
    return it == f.entries.constEnd() ? nullptr : &f.lines[*it];
}

void setValue(File& f, const QString& section, const QString& key, const QString& value) {
    f.indexed = false;
    const QByteArray raw = (key + u'=' + escape(value)).toUtf8();
    qsizetype sectionEnd = -1;  // index after the last line of the section
    bool inSection = false;
    for (size_t i = 0; i < f.lines.size(); ++i) {
        Line& l = f.lines[i];
        if (l.kind == Line::Section) {
            inSection = l.section.compare(section, Qt::CaseInsensitive) == 0;
            if (inSection) sectionEnd = qsizetype(i) + 1;
            continue;
        }
        if (!inSection) continue;
        sectionEnd = qsizetype(i) + 1;
        if (l.kind == Line::Entry && l.key.compare(key, Qt::CaseInsensitive) == 0) {
            l.value = value;
            l.raw = (l.key + u'=' + escape(value)).toUtf8();
            return;
        }
    }
    Line entry;
    entry.kind = Line::Entry;
    entry.section = section;
    entry.key = key;
    entry.value = value;
    entry.raw = raw;
    if (sectionEnd < 0) {
        Line head;
        head.kind = Line::Section;
        head.section = section;
        head.raw = (u'[' + section + u']').toUtf8();
        f.lines.push_back(head);
        f.lines.push_back(entry);
        return;
    }
    // Insert after the section's last entry, ahead of trailing blank lines.
    qsizetype at = sectionEnd;
    while (at > 0 && f.lines[at - 1].kind == Line::Other && f.lines[at - 1].raw.trimmed().isEmpty()) --at;
    f.lines.insert(f.lines.begin() + at, entry);
}

// Saves that found the file locked by another program, kept in the order
// made (a later value of a key replaces the earlier) until the lock is free.
// Reads see them.
struct PendingValue {
    QString section;
    QString key;
    QString value;
};
struct Pending {
    std::vector<PendingValue> values;
    QHash<QString, size_t> index;  // entryName -> values
    bool retryScheduled = false;
    QString lockPath;  // said in the log while saves wait; empty when none do
    // Saves kept because the disk had no room for them: the failure (its
    // words name the file), said once while they wait; number 0 when none are.
    NumberedError noRoom{0, QString()};
};
Pending& pendingOf(const QString& app) {
    static QHash<QString, Pending> pending;
    return pending[app.toLower()];
}
const QString* pendingValue(const QString& app, const QString& name) {
    const Pending& p = pendingOf(app);
    const auto it = p.index.constFind(name);
    return it == p.index.constEnd() ? nullptr : &p.values[*it].value;
}
void keepPending(const QString& app, const QString& section, const QList<QPair<QString, QString>>& values) {
    Pending& p = pendingOf(app);
    for (const auto& [key, value] : values) {
        const QString name = entryName(section, key);
        if (const auto it = p.index.constFind(name); it != p.index.constEnd()) p.values[*it].value = value;
        else {
            p.index.insert(name, p.values.size());
            p.values.push_back({section, key, value});
        }
    }
}

// The value each key had when this copy first read it, or the one it last
// saved: a save at close of that same value changed nothing here, and must
// not undo what another copy saved meanwhile.
struct ReadValue {
    QString value;
    bool absent = false;  // read as the default: the file did not hold the key
};
QHash<QString, ReadValue>& readValuesOf(const QString& app) {
    static QHash<QString, QHash<QString, ReadValue>> values;
    return values[app.toLower()];
}

// The value a read finds: a save still waiting for the lock, else the file's.
const QString* currentValue(const QString& app, const File& f, const QString& name) {
    if (const QString* p = pendingValue(app, name)) return p;
    const Line* entry = entryOf(f, name);
    return entry ? &entry->value : nullptr;
}

void scheduleRetry(const QString& app);

// Writes values of section, and every save waiting, under the lock. With
// the lock held elsewhere, or no room on the disk for the file, the values
// join those waiting (said once, tried again later) and busy is set; true
// then too, nothing is lost: reads see them, and a retry on the event loop
// writes them once the lock is free or there is room again.
bool commit(const QString& app, const QString& section, const QList<QPair<QString, QString>>& values, bool& busy) {
    busy = false;
    const QString path = FilePath(app);
    const QString target = writeTarget(path);
    if (const Refusal r = standingRefusal(path, target); r.number) return refuse(r);
    const QString folder = QFileInfo(target).absolutePath();
    Pending& pending = pendingOf(app);
    // The values wait with the others for a retry on the event loop; each
    // cause is said once while they wait.
    const auto keepForLater = [&] {
        busy = true;
        keepPending(app, section, values);
        scheduleRetry(app);
        return true;
    };
    const auto waitForRoom = [&](const NumberedError& failure) {
        if (pending.noRoom.number == 0) {
            MessageSink::Log(QStringLiteral("settings: %1; settings are kept and saved when there is room")
                                 .arg(QString::fromUtf8(failure.what())));
            pending.noRoom = failure;
        }
        return keepForLater();
    };
    if (!QDir().mkpath(folder)) {
        const int error = errno;
        if (IsDiskFullErrno(error)) return waitForRoom(SystemError(error, folder));
        return failWith(NumberedError(kPathAccessError, ErrorDescription(kPathAccessError),
                                      folder + QStringLiteral(": cannot be made")));
    }
    const SaveLock lock(target);
    if (!lock.Held()) {
        if (!lock.Busy()) {
            lock.Fail();
            return lastFailure().number == kDiskFull ? waitForRoom(lastFailure()) : false;
        }
        if (pending.lockPath.isEmpty())
            MessageSink::Log(QStringLiteral("settings: %1 is held by another program; settings are kept and saved "
                                            "when it is free")
                                 .arg(lock.Path()));
        pending.lockPath = lock.Path();
        return keepForLater();
    }
    // Read again under the lock: another copy may have saved meanwhile.
    File& f = load(app, true);
    if (f.tooLarge) return refuse(tooLarge(path));
    File updated = f;
    for (const PendingValue& v : pending.values) setValue(updated, v.section, v.key, v.value);
    for (const auto& kv : values) setValue(updated, section, kv.first, kv.second);
    if (serialize(updated.lines) == serialize(f.lines)) {
        pending = {};
        return true;
    }
    if (!writeFile(app, updated)) return lastFailure().number == kDiskFull ? waitForRoom(lastFailure()) : false;
    f = std::move(updated);
    if (!pending.lockPath.isEmpty())
        MessageSink::Log(QStringLiteral("settings: %1 is free; the settings kept meanwhile are saved").arg(lock.Path()));
    if (pending.noRoom.number != 0)
        MessageSink::Log(QStringLiteral("settings: there is room again; the settings kept meanwhile are saved to %1")
                             .arg(target));
    pending = {};
    return true;
}

bool commitPending(const QString& app, bool& busy) {
    busy = false;
    if (pendingOf(app).values.empty()) return true;
    return commit(app, QString(), {}, busy);
}

void scheduleRetry(const QString& app) {
    Pending& p = pendingOf(app);
    QCoreApplication* loop = QCoreApplication::instance();
    if (p.retryScheduled || !loop) return;
    p.retryScheduled = true;
    QTimer::singleShot(kRetryMs, loop, [app] {
        pendingOf(app).retryScheduled = false;
        bool busy = false;
        commitPending(app, busy);
    });
}

}  // namespace

// Settings names are plain ASCII: folding those by hand keeps a read cheap.
QString FoldedName(const QString& name) {
    QString folded = name;
    for (qsizetype i = 0; i < folded.size(); ++i) {
        const char16_t u = folded.at(i).unicode();
        if (u >= 0x80) return name.toCaseFolded();
        if (u >= u'A' && u <= u'Z') folded[i] = QChar(char16_t(u + 32));
    }
    return folded;
}

QString FilePath(const QString& app) {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Ostrin/") + app + QStringLiteral(".ini");
}

bool SavesRefused(const QString& app) {
    if (!validApp(app)) return false;
    const QString path = FilePath(app);
    return standingRefusal(path, writeTarget(path)).number != 0;
}

bool IsWritable(const QString& app) { return app.compare(Platform::AppName(), Qt::CaseInsensitive) == 0; }

NumberedError LastSaveFailure() { return lastFailure(); }

QString Get(const QString& app, const QString& section, const QString& key, const QString& defaultValue) {
    if (!validApp(app)) return defaultValue;
    const QString name = entryName(section, key);
    const QString* stored = pendingValue(app, name);
    if (!stored) {
        const Line* entry = entryOf(load(app), name);
        stored = entry ? &entry->value : nullptr;
    }
    const QString value = stored ? *stored : defaultValue;
    if (QHash<QString, ReadValue>& read = readValuesOf(app); !read.contains(name)) read.insert(name, {value, !stored});
    return value;
}

std::optional<QString> Peek(const QString& app, const QString& section, const QString& key) {
    if (!validApp(app)) return std::nullopt;
    const QString* stored = currentValue(app, load(app), entryName(section, key));
    return stored ? std::optional<QString>(*stored) : std::nullopt;
}

bool SaveMany(const QString& app, const QString& section, const QList<QPair<QString, QString>>& values) {
    if (!IsWritable(app))
        return failWith(NumberedError(kPermissionDenied, ErrorDescription(kPermissionDenied),
                                      FilePath(app) + QStringLiteral(": another program's settings, never written")));
    const auto badName = [](const QString& name) {
        return failWith(NumberedError(kInvalidProcedureCall, ErrorDescription(kInvalidProcedureCall),
                                      QStringLiteral("settings name \"") + name + QStringLiteral("\" cannot be stored")));
    };
    if (!validName(section)) return badName(section);
    for (const auto& kv : values)
        if (!validName(kv.first)) return badName(kv.first);
    // Controls loaded at start save the value they were just given: the file
    // already holds it, and a rewrite (two fsyncs) would change nothing.
    const auto holdsAll = [&](const File& f) {
        return std::all_of(values.begin(), values.end(), [&](const QPair<QString, QString>& kv) {
            const QString* stored = currentValue(app, f, entryName(section, kv.first));
            return stored && *stored == kv.second;
        });
    };
    // Too large to have been read, so never rewritten: the rewrite would
    // lose what it holds. load() has just looked at the file as it stands,
    // so one that has shrunk since is read and saved to as usual.
    if (const File& f = load(app); f.tooLarge) return refuse(tooLarge(FilePath(app)));
    else if (bool busy = false; !holdsAll(f) && !commit(app, section, values, busy)) return false;
    QHash<QString, ReadValue>& own = readValuesOf(app);
    for (const auto& kv : values) own.insert(entryName(section, kv.first), {kv.second, false});
    return true;
}

bool SaveChanged(const QString& app, const QString& section, const QList<QPair<QString, QString>>& values) {
    const QHash<QString, ReadValue>& own = readValuesOf(app);
    QList<QPair<QString, QString>> changed;
    for (const auto& kv : values) {
        const auto it = own.constFind(entryName(section, kv.first));
        // Unchanged here. A default read from a file without the key is
        // still written, as long as no other copy has stored one since.
        if (it != own.constEnd() && it->value == kv.second &&
            (!it->absent || Peek(app, section, kv.first).has_value()))
            continue;
        changed.append(kv);
    }
    return changed.isEmpty() || SaveMany(app, section, changed);
}

QStringList FinishPendingSaves(int waitMs) {
    const QString app = Platform::AppName();
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        bool busy = false;
        // A full disk is tried once more: waiting would not make room.
        if (!commitPending(app, busy) || !busy || pendingOf(app).noRoom.number != 0 || deadline.hasExpired()) break;
        ::usleep(20000);
    }
    Pending& p = pendingOf(app);
    QStringList unsaved;
    for (const PendingValue& v : p.values) unsaved << v.section + u'\\' + v.key + u'=' + v.value;
    if (unsaved.isEmpty()) return unsaved;
    if (p.noRoom.number != 0)
        MessageSink::Log(QStringLiteral("settings: not saved, %1: %2")
                             .arg(QString::fromUtf8(p.noRoom.what()), unsaved.join(QStringLiteral(", "))));
    else
        MessageSink::Log(QStringLiteral("settings: not saved, %1 stayed held by another program: %2")
                             .arg(p.lockPath.isEmpty() ? FilePath(app) : p.lockPath, unsaved.join(QStringLiteral(", "))));
    return unsaved;
}

void DropPendingForTests() {
    Pending& p = pendingOf(Platform::AppName());
    p.values.clear();
    p.index.clear();
    p.lockPath.clear();
    p.noRoom = NumberedError(0, QString());
}

bool Save(const QString& app, const QString& section, const QString& key, const QString& value) {
    return SaveMany(app, section, {{key, value}});
}

void DropCache() {
    cache().clear();
    readValuesOf(Platform::AppName()).clear();
}

void FailWriteStepForTests(int n, bool persistent, bool crash, int error) {
    faults() = Faults{n, persistent, crash, error};
}

bool WriteStepFailedForTests() { return faults().fired; }

}  // namespace Platform::SettingsStore
