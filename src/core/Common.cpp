#include "core/Common.h"

#include "platform/Clock.h"
#include "platform/ProgramFolder.h"

#include <QFile>
#include <QLocale>
#include <QSysInfo>

namespace Common {
namespace {

struct State {
    QString errorLogPathname;
    double sessionStartUTC = 0;
    bool errorLogStarted = false;
    bool errorLogExists = false;
    bool debugEnabled = false;
    Hooks hooks;
};
State& state() {
    static State s;
    return s;
}

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QString timeStamp(double dateValue) {
    const qint64 secs = qint64(dateValue * 86400.0 + 0.5) - qint64(25569) * 86400;  // to Unix time
    const QDateTime t = QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
    return QStringLiteral("%1-%2-%3 %4")
        .arg(t.date().day(), 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(kMonths[t.date().month() - 1]))
        .arg(t.date().year(), 4, 10, QLatin1Char('0'))
        .arg(t.time().toString(QStringLiteral("HH:mm:ss")));
}

// Control characters would let a text forge or split log lines.
QString escapeControls(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\n') out += QStringLiteral("\\n");
        else if (c == u'\r') out += QStringLiteral("\\r");
        else if (c.unicode() < 32 || c.unicode() == 127)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else out += c;
    }
    return out;
}

bool appendLines(const QStringList& lines) {
    if (state().errorLogPathname.isEmpty()) return false;
    QFile f(state().errorLogPathname);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    QByteArray data;
    for (const QString& l : lines) data += l.toUtf8() + '\n';
    return f.write(data) == data.size();
}

}  // namespace

Error::Error(int32_t n) : std::runtime_error(ErrorDescription(n).toStdString()), number(n) {}
void Raise(int32_t number) { throw Error(number); }

QString ErrorDescription(int32_t number) {
    switch (number) {
        case 5: return QStringLiteral("Invalid procedure call or argument");
        case 6: return QStringLiteral("Overflow");
        case 9: return QStringLiteral("Subscript out of range");
        case 11: return QStringLiteral("Division by zero");
        case 13: return QStringLiteral("Type mismatch");
        case 53: return QStringLiteral("File not found");
        case 70: return QStringLiteral("Permission denied");
        case 75: return QStringLiteral("Path/File access error");
        case 91: return QStringLiteral("Object variable or With block variable not set");
        case 94: return QStringLiteral("Invalid use of Null");
        case 380: return QStringLiteral("Invalid property value");
        case 3021: return QStringLiteral("No current record.");
        case 3078: return QStringLiteral("The Microsoft Jet database engine cannot find the input table or query.");
        case 3261: return QStringLiteral("Table is exclusively locked by another user.");
        default: return QStringLiteral("Application-defined or object-defined error");
    }
}

Hooks& GetHooks() { return state().hooks; }

void Initialize() {
    State& s = state();
    s.errorLogStarted = false;
    s.debugEnabled = false;
    s.errorLogExists = false;
    s.errorLogPathname = Platform::ProgramFolder() + QStringLiteral("/ErrorLog.txt");
    s.sessionStartUTC = UTC::CurrentTime();
}

void Terminate() {
    if (state().errorLogStarted) ErrorLog(QStringLiteral("Tarvel shutdown"));
}

void ErrorLog(const QString& text) {
    State& s = state();
    QStringList lines;
    const bool header = !s.errorLogStarted && !s.errorLogPathname.isEmpty();
    if (header) {
        const QString stamp = timeStamp(s.sessionStartUTC) + QStringLiteral(" > ");
        QString interop = s.hooks.interopCaption ? s.hooks.interopCaption().trimmed() : QString();
        lines << QString();
        lines << stamp + QStringLiteral("Tarvel version ") + Version();
        lines << stamp + QStringLiteral("App.Path        : ") + Platform::ProgramFolder();
        lines << stamp + QStringLiteral("App.exe         : ") + Platform::ExecutableName();
        lines << stamp + QStringLiteral("Operating System: ") + QSysInfo::prettyProductName() + QStringLiteral(" build ") +
                     QSysInfo::kernelVersion();
        lines << stamp + QStringLiteral("Country         : ") + QLocale::territoryToString(QLocale().territory());
        lines << stamp + QStringLiteral("Language        : ") + QLocale::languageToString(QLocale().language());
        lines << stamp + QStringLiteral("Ostrin Apps     : ") + escapeControls(interop);
    }
    lines << timeStamp(UTC::CurrentTime()) + QStringLiteral(" > ") + escapeControls(text);
    if (appendLines(lines) && header) {
        s.errorLogStarted = true;
        s.errorLogExists = true;
        if (s.hooks.errorLogExists) s.hooks.errorLogExists();
    }
}

void ReportError(int32_t number, const QString& location) {
    ErrorLog(QStringLiteral("program error %1 in module %2: %3").arg(number).arg(location, ErrorDescription(number)));
}

void ReportCurrentException(const QString& location) {
    try {
        throw;
    } catch (const Error& e) {
        ReportError(e.number, location);
    } catch (...) {
        ReportError(kInvalidProcedureCall, location);
    }
}

void DebugLog(const QString& text) {
    if (state().debugEnabled) ErrorLog(text);
}
void SetDebug(bool enabled) { state().debugEnabled = enabled; }
bool DebugEnabled() { return state().debugEnabled; }
bool GetErrorLogExists() { return state().errorLogExists; }
QString ErrorLogPathname() { return state().errorLogPathname; }

QString Version() {
    return QStringLiteral("%1.%2.%3").arg(TARVEL_VERSION_MAJOR).arg(TARVEL_VERSION_MINOR).arg(TARVEL_VERSION_PATCH);
}

QString MonthName(int month) {
    if (month < 1 || month > 12) {
        ReportError(kSubscriptOutOfRange, QStringLiteral("Common.MonthName"));
        return QString();
    }
    return QLatin1String(kMonths[month - 1]);
}

}  // namespace Common

namespace UTC {

int MonthDays(int month, bool leap) {
    static const int kDays[13] = {0, 0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30};
    if (month < 1 || month > 12) return 0;
    return (month == 3 && leap) ? 29 : kDays[month];
}

double CurrentTime() {
    const QDateTime now = Platform::Clock::UtcNow();
    const QDate d = now.date();
    const QTime t = now.time();
    auto isLeap = [](int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
    double days = 36525.0;
    for (int y = 2000; y < d.year(); ++y) days += isLeap(y) ? 366 : 365;
    for (int m = 1; m <= d.month(); ++m) days += MonthDays(m, isLeap(d.year()));
    days += d.day();
    days += (t.hour() * 3600 + t.minute() * 60 + t.second()) / 86400.0;
    return days;
}

}  // namespace UTC
