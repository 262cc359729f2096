#include "core/Common.h"

#include "core/CommonWindows.h"
#include "core/LocaleInfo.h"
#include "platform/Clock.h"
#include "platform/FileSteps.h"
#include "platform/LoadTime.h"
#include "platform/ProgramFolder.h"
#include "platform/Recordset.h"
#include "platform/RegularFile.h"
#include "platform/RepeatLimiter.h"
#include "platform/SystemInfo.h"
#include "platform/Vb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Common {
namespace {

struct State {
    QString errorLogPathname;
    double sessionStartUTC = 0;
    bool errorLogStarted = false;
    bool errorLogExists = false;
    bool debugEnabled = false;
    bool usingFallback = false;
    QString osName;
    QString osBuild;
    Hooks hooks;
};
State& state() {
    return Platform::MadeAtLoad<State>::Get();
}

// Each file call of the log's writes, for the tests' fault sweeps.
Platform::FileSteps& logSteps() {
    static Platform::FileSteps steps;
    return steps;
}

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QString fallbackLogPathname() {
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/Ostrin/ErrorLog.txt");
}

// A FIFO, folder, device, symlink or another user's file where the log
// belongs, or a folder of another user's on its way, is not written (a FIFO
// nobody reads would hold the open for ever, a device would swallow every
// line, a link would append the log to whatever it points at, as root any
// file at all); the refusal
// cannot go into that log, so it goes to stderr, once a path.
void tellRefused(const QString& path, const QString& problem) {
    static QSet<QString> told;
    if (!told.contains(path)) {
        told.insert(path);
        const QByteArray text =
            QStringLiteral("Tarvel: error log %1 %2; it is not written\n").arg(path, problem).toLocal8Bit();
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
        std::fflush(stderr);
    }
}

// Opens the log to append (emptied first with truncate), never blocking (a
// FIFO without a reader fails at once, one with a reader is refused after
// the open) and never through a symlink, only in a folder of this user's and
// to a file of this user's; -1 when it cannot be opened or is refused as
// above. full: the file has reached the cap; why: the cause of a -1 (the
// system's words, or what stands there instead of the log).
int openLog(const QString& path, bool& full, QString& why, bool truncate = false) {
    full = false;
    const auto fails = [&why](const QString& cause) {
        why = cause;
        return -1;
    };
    const auto says = [](int error) { return QString::fromLocal8Bit(std::strerror(error)); };
    if (const QString problem = Platform::WriteFolderProblem(QFileInfo(path).absolutePath()); !problem.isEmpty()) {
        tellRefused(path, problem);
        return fails(problem);
    }
    const int fd = !logSteps().Ok() ? -1
                   : ::open(QFile::encodeName(path).constData(),
                            O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW, 0644);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP || error == ENXIO || error == EISDIR) {
            const QString problem = Platform::WriteTargetProblem(path);
            tellRefused(path, problem);
            return fails(problem.isEmpty() ? says(error) : problem);
        }
        return fails(says(error));
    }
    struct stat st {};
    const QString problem = Platform::OpenedFileProblem(fd);
    // Emptied only once it is known to be the log's own file.
    if (!problem.isEmpty() || (truncate && ::ftruncate(fd, 0) != 0) || ::fstat(fd, &st) != 0) {
        const int error = errno;
        if (!problem.isEmpty()) tellRefused(path, problem);
        ::close(fd);
        return fails(problem.isEmpty() ? says(error) : problem);
    }
    full = st.st_size >= kErrorLogCapBytes;
    return fd;
}

// Appends and closes; 0 when all of it was written, else the errno of the
// step that failed. A write cut short (a disk that fills up) is undone: the
// log is cut back to where it stood, so it never ends in half a line.
int writeAndClose(int fd, const QByteArray& data) {
    int failed = 0;
    struct stat st {};
    const off_t start = ::fstat(fd, &st) == 0 ? st.st_size : -1;
    qsizetype done = 0;
    while (done < data.size()) {
        const size_t left = size_t(data.size() - done);
        const bool fails = !logSteps().Ok();
        const int error = errno;
        const ssize_t n = ::write(fd, data.constData() + done, fails ? left / 2 : left);
        if (fails) {
            failed = error;
            break;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed = n < 0 ? errno : EIO;
            break;
        }
        done += n;
    }
    // Only when nothing else was appended meanwhile (another copy's line).
    if (failed != 0 && start >= 0 && ::fstat(fd, &st) == 0 && st.st_size > start &&
        st.st_size <= start + off_t(data.size()))
        ::ftruncate(fd, start);
    const bool closeFails = !logSteps().Ok();
    const int closeError = errno;
    if (::close(fd) != 0 && failed == 0) failed = errno;
    if (closeFails && failed == 0) failed = closeError;
    return failed;
}

QByteArray line(double when, const QString& text) {
    return (TimeStamp(when) + QStringLiteral(" > ") + EscapeControls(text)).toUtf8() + '\n';
}

QByteArray header(const State& s) {
    const QString interop = s.hooks.interopCaption().trimmed();
    const double t = s.sessionStartUTC;
    QByteArray h = "\n";
    h += line(t, QStringLiteral("Tarvel version ") + Version());
    h += line(t, QStringLiteral("App.Path        : ") + Platform::ProgramFolder());
    h += line(t, QStringLiteral("App.exe         : ") + Platform::ExecutableName());
    h += line(t, QStringLiteral("Operating System: ") + s.osName + QStringLiteral(" build ") + s.osBuild);
    h += line(t, QStringLiteral("Country         : ") + LocaleInfo::GetLocaleCountry());
    h += line(t, QStringLiteral("Language        : ") + LocaleInfo::GetLocaleLanguage());
    h += line(t, QStringLiteral("Ostrin Apps     : ") + interop);
    return h;
}

// A full log becomes the one older file (replacing the one before it), and
// the log starts again; "" when it did, else why not. The cap holds either
// way: a log that cannot be moved (the older name taken by a folder, the
// program folder read-only) starts again in place, its lines dropped.
QString rollOver(const QString& path) {
    const QString older = OlderErrorLogPathname(path);
    if (logSteps().Ok() &&
        ::rename(QFile::encodeName(path).constData(), QFile::encodeName(older).constData()) == 0)
        return QString();
    const int error = errno;
    const QString kind = error == EISDIR || error == ENOTEMPTY || error == EEXIST ? Platform::NonRegularKind(older) : QString();
    return QStringLiteral("error log: cannot move %1 to %2 (%3); its earlier lines are dropped")
        .arg(path, older, kind.isEmpty() ? QString::fromLocal8Bit(std::strerror(error)) : QStringLiteral("a ") + kind + QStringLiteral(" is there"));
}

void writeLine(const QString& text) {
    State& s = state();
    if (s.errorLogPathname.isEmpty()) return;  // before Initialize: no file yet
    bool full = false;
    QString why;  // why the log was not written
    int fd = openLog(s.errorLogPathname, full, why);
    bool rolled = false;
    QString notMoved;
    if (fd >= 0 && full) {
        ::close(fd);
        notMoved = rollOver(s.errorLogPathname);
        rolled = true;
        fd = openLog(s.errorLogPathname, full, why, !notMoved.isEmpty());
    }
    // The new file after a roll-over starts with the run's header too.
    const bool needHeader = !s.errorLogStarted || rolled;
    const double now = UTC::CurrentTime();
    QByteArray data = needHeader ? header(s) : QByteArray();
    if (!notMoved.isEmpty()) data += line(now, notMoved);
    data += line(now, text);
    if (fd >= 0) {
        if (const int failed = writeAndClose(fd, data); failed != 0) why = QString::fromLocal8Bit(std::strerror(failed));
    }
    bool written = fd >= 0 && why.isEmpty();
    bool headerWritten = needHeader && written;
    if (!written && !s.usingFallback) {
        // The program folder is not writable: the rest of the run logs to
        // the state folder, which starts with its own header and a notice
        // that says why.
        const QString fallback = fallbackLogPathname();
        const QString folder = QFileInfo(fallback).absolutePath();
        // Made only inside a folder of this user's: openLog says why not.
        if (Platform::WriteFolderProblem(folder).isEmpty()) QDir().mkpath(folder);
        QByteArray moved = header(s);
        moved += line(now, QStringLiteral("error log: cannot write %1 (%2), writing to %3 instead")
                               .arg(s.errorLogPathname, why, fallback));
        moved += line(now, text);
        bool fallbackFull = false;
        QString fallbackWhy;
        const int fallbackFd = openLog(fallback, fallbackFull, fallbackWhy);
        if (fallbackFd >= 0 && writeAndClose(fallbackFd, moved) == 0) {
            s.errorLogPathname = fallback;
            s.usingFallback = true;
            written = headerWritten = true;
        }
    }
    if (!headerWritten) return;
    s.errorLogStarted = true;
    const bool first = !s.errorLogExists;
    s.errorLogExists = true;
    if (first) s.hooks.errorLogExists();
}

}  // namespace

Error::Error(int32_t n) : Platform::NumberedError(n) {}
void Raise(int32_t number) { throw Error(number); }

Hooks& GetHooks() { return state().hooks; }

QString TimeStamp(double dateValue) { return Platform::Vb::FormatDate(dateValue, QStringLiteral("dd-mmm-yyyy hh:nn:ss")); }

QString EscapeControls(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n') out += QStringLiteral("\\n");
        else if (u == u'\r') out += QStringLiteral("\\r");
        else if (u < 32 || u == 127) out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        // C1 controls and the Unicode line and paragraph separators end lines
        // in some viewers, so they are escaped as well.
        else if ((u >= 0x80 && u <= 0x9f) || u == 0x2028 || u == 0x2029)
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        else out += c;
    }
    return out;
}

void Initialize() {
    GuardVoid(QStringLiteral("Common.Initialize"), [] {
        State& s = state();
        s.errorLogStarted = false;
        s.debugEnabled = false;
        s.errorLogExists = false;
        s.usingFallback = false;
        s.errorLogPathname = Platform::ProgramFolder() + QStringLiteral("/ErrorLog.txt");
        s.sessionStartUTC = UTC::CurrentTime();
        GetOSVersion();
        InitializeWindowServices();
        InitializeMonths();
    });
}

void Terminate() {
    TerminateTooltips();
    // The counts of repeated lines belong before the last line.
    Platform::RepeatLimiter::FlushAll();
    if (state().errorLogStarted) ErrorLog(QStringLiteral("Tarvel shutdown"));
}

void ErrorLog(const QString& text) {
    try {
        writeLine(text);
    } catch (...) {
        // The reporter of last resort: a failure here has nowhere to go.
    }
}

namespace {
// "<number> in <where>: <words>[ - <detail>]", the tail of both kinds of line.
QString numberedLine(int32_t number, const QString& where, const QString& words, const QString& detail) {
    QString line = QStringLiteral("%1 in %2: %3").arg(number).arg(where, words);
    if (!detail.isEmpty()) line += QStringLiteral(" - ") + detail;
    return line;
}

// words "" stands for the number's own. Caused by a peer's input, a report
// repeated is counted rather than written again. A failure the program's
// surroundings caused is named as that, not as a program error: a full disk
// or another program's lock by its words (which say so, and name the file)
// with the number and place after them, a row another program deleted by
// its kind.
void reportLine(int32_t number, const QString& location, const QString& words, const QString& detail,
                Platform::ErrorKind kind = Platform::ErrorKind::Numbered) {
    try {
        const QString said = words.isEmpty() ? ErrorDescription(number) : words;
        QString line;
        if (kind == Platform::ErrorKind::DiskFull || kind == Platform::ErrorKind::DatabaseLocked) {
            line = QStringLiteral("%1 (%2 in module %3)").arg(said).arg(number).arg(location);
            if (!detail.isEmpty()) line += QStringLiteral(" - ") + detail;
        } else {
            line = (kind == Platform::ErrorKind::RecordDeleted ? QStringLiteral("a record another program deleted: ")
                                                               : QStringLiteral("program error ")) +
                   numberedLine(number, QStringLiteral("module ") + location, said, detail);
        }
        if (Platform::PeerInputScope::Open())
            Platform::PeerInputLimiter().Log(QStringLiteral("program error %1 in module %2").arg(number).arg(location),
                                             line, ErrorLog);
        else
            ErrorLog(line);
    } catch (...) {
        // The reporter of last resort: a failure here has nowhere to go.
    }
}
}  // namespace

void ReportError(int32_t number, const QString& location, const QString& words, const QString& detail) {
    reportLine(number, location, words, detail, Platform::KindOfNumber(number));
}

void ReportCurrentException(const QString& location) {
    const Platform::ErrorReading e = Platform::ReadError();
    reportLine(e.number, location, e.description, e.detail, e.kind);
}

void TraceIgnoredException(const QString& location) {
    if (!state().debugEnabled) return;
    const Platform::ErrorReading e = Platform::ReadError();
    DebugLog(QStringLiteral("ignored error ") + numberedLine(e.number, location, e.description, e.detail));
}

void DebugLog(const QString& text) {
    if (state().debugEnabled) ErrorLog(text);
}
void SetDebug(bool enabled) { state().debugEnabled = enabled; }
bool DebugEnabled() { return state().debugEnabled; }
bool GetErrorLogExists() { return state().errorLogExists; }
QString ErrorLogPathname() { return state().errorLogPathname; }

QString OlderErrorLogPathname(const QString& path) {
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    return info.path() + u'/' + info.completeBaseName() + QStringLiteral(".old") +
           (suffix.isEmpty() ? QString() : u'.' + suffix);
}

QString Version() {
    return QStringLiteral("%1.%2.%3").arg(TARVEL_VERSION_MAJOR).arg(TARVEL_VERSION_MINOR).arg(TARVEL_VERSION_PATCH);
}

void InitializeMonths() {}  // the month texts are constants

QString MonthName(int month) {
    if (month < 1 || month > 12) {
        ReportError(kSubscriptOutOfRange, QStringLiteral("Common.MonthName"));
        return QString();
    }
    return QLatin1String(kMonths[month - 1]);
}

void GetOSVersion() {
    State& s = state();
    s.osName = Platform::SystemInfo::DisplayName();
    s.osBuild = Platform::SystemInfo::Get().build;
}
QString GetOSName() { return state().osName; }
QString GetOSBuild() { return state().osBuild; }

void ResetForTests() { state() = State{}; }

void FailLogStepForTests(int n, bool persistent, int error) { logSteps().FailAfter(n, persistent, error); }
bool LogStepFailedForTests() { return logSteps().Fired(); }

}  // namespace Common

namespace UTC {

int MonthDays(int month, bool leap) {
    static const int kDays[13] = {0, 0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30};
    if (month < 1 || month > 12) return 0;
    return (month == 3 && leap) ? 29 : kDays[month];
}

double CurrentTime() {
    // Whole seconds, as the date values of log lines and captions show them;
    // the calendar count is right for any date, not only from 2000 on.
    const QDateTime now = Platform::Clock::UtcNow();
    const QDate d = now.date();
    const QTime t = now.time();
    return Platform::Vb::DateSerial(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

}  // namespace UTC
