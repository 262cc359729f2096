#pragma once
// The error log, the debug trace and the program's version and month texts.
//
// Every procedure reports an unexpected failure with ReportError(number,
// "Module.Procedure") and returns; nothing is shown to the operator. Notices
// go through ErrorLog (always written), trace lines through DebugLog (only
// while debugging is on). The first line of a run is preceded by a header.
//
// The log is ErrorLog.txt in the program folder, appended line by line
// (opened and closed for each), UTF-8 with LF line ends. Control characters
// in a text are written escaped ("\n", "\r", "\x07") so no text can split
// or forge a line. When the program folder cannot be written the log moves,
// for the rest of the run, to $XDG_STATE_HOME/Ostrin/ErrorLog.txt (default
// ~/.local/state) and says so, with the cause, in its first lines there. A
// write cut short is undone, so no log ends in half a line. Nothing here
// throws.
#include "platform/Error.h"
#include "platform/Seam.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <type_traits>

namespace Common {

// The error numbers and their words are the platform's (platform/Error.h).
using Platform::ErrorDescription;
using Platform::ErrorNumber;
using enum Platform::ErrorNumber;

// A run-time error raised inside a procedure; its guard reports it.
struct Error : Platform::NumberedError {
    explicit Error(int32_t n);
};
[[noreturn]] void Raise(int32_t number);

// Calls upward, filled by the wiring (src/app/wiring/) at start-up.
struct Hooks {
    Platform::Seam<void()> errorLogExists{"Common.errorLogExists"};     // the log was first written in this run
    Platform::Seam<QString()> interopCaption{"Common.interopCaption"};  // " [Corvath,Brindle]" or ""
};
Hooks& GetHooks();

// Start of a run: clears the flags, fixes the log's path, takes the start
// time, the system facts and the window services' start-up values.
void Initialize();
void Terminate();
void ErrorLog(const QString& text);
// "program error N in module LOCATION: WORDS" in the log, with the number's
// own words when WORDS is "" and the detail after " - " when there is one.
void ReportError(int32_t number, const QString& location, const QString& words = QString(),
                 const QString& detail = QString());
// For use inside catch(...): reports the exception under way as
// Platform::ReadError reads it: its number (5 for an exception without one),
// its words, and after " - " the detail (a database error: SQLite's message).
void ReportCurrentException(const QString& location);
void DebugLog(const QString& text);
void SetDebug(bool enabled);
bool DebugEnabled();
bool GetErrorLogExists();
QString ErrorLogPathname();
// The error log grows to about kErrorLogCapBytes; the next line then moves
// it to the one older file ("ErrorLog.txt" -> "ErrorLog.old.txt", replacing
// the one before) and starts a new log with the run's header.
constexpr qint64 kErrorLogCapBytes = 1024 * 1024;
QString OlderErrorLogPathname(const QString& logPath);
QString Version();
// "Jan".."Dec" for 1..12 (fixed English); error 9 and "" otherwise.
QString MonthName(int month);
void InitializeMonths();

// The running system: name and release ("Linux 6.1.0-18-amd64") and the
// kernel's build text, read by GetOSVersion (at Initialize).
void GetOSVersion();
QString GetOSName();
QString GetOSBuild();

// The log line's time stamp, "dd-mmm-yyyy hh:nn:ss" with the locale's month
// abbreviation and time separator.
QString TimeStamp(double dateValue);
// The text with control characters escaped as the log writes it.
QString EscapeControls(const QString& text);

// Back to the state before Initialize (hooks included), for tests.
void ResetForTests();
// Fault injection: the n-th file step of the log's writes from now (1 = the
// next; the steps are each open, write and close, and a roll-over's rename)
// fails with error (EIO unless told), once or from then on; a failed write
// has written half of what it had, as a disk that fills up does. n = 0
// switches it off.
void FailLogStepForTests(int n, bool persistent = false, int error = EIO);
bool LogStepFailedForTests();  // since the last FailLogStepForTests

// Runs body; an exception is reported under location and fallback returned.
template <class F, class R = std::invoke_result_t<F>>
R Guard(const QString& location, F&& body, R fallback = R{}) {
    try {
        return body();
    } catch (...) {
        ReportCurrentException(location);
        return fallback;
    }
}
template <class F>
void GuardVoid(const QString& location, F&& body) {
    try {
        body();
    } catch (...) {
        ReportCurrentException(location);
    }
}

// For use inside catch(...): a failure dropped on purpose leaves one trace
// line, "ignored error 5 in <location>: <description>".
void TraceIgnoredException(const QString& location);
// Runs body as a best-effort step: one step of shutdown or closing (a close,
// a rollback after a failure already reported) or a message to a peer that
// may be gone. Whatever it throws is dropped, leaving only a trace line when
// tracing is on, and what follows runs regardless. Not for steps where one
// kind of failure is expected: those use IgnoreOnly, so the rest is reported.
template <class F>
void BestEffort(const QString& location, F&& body) {
    try {
        body();
    } catch (...) {
        TraceIgnoredException(location);
    }
}
// Runs body; a failure of the one expected type E (a missing field's
// DbError, a conversion's Vb::Error) is dropped on purpose with a trace line
// and fallback returned. Any other failure is not the one foreseen: it is
// reported as Guard reports it, and fallback returned.
template <class E, class F, class R = std::invoke_result_t<F>>
    requires(!std::is_void_v<R>)
R IgnoreOnly(const QString& location, F&& body, R fallback = R{}) {
    try {
        return body();
    } catch (const E&) {
        TraceIgnoredException(location);
    } catch (...) {
        ReportCurrentException(location);
    }
    return fallback;
}
// The same for a body that returns nothing.
template <class E, class F>
    requires std::is_void_v<std::invoke_result_t<F>>
void IgnoreOnly(const QString& location, F&& body) {
    try {
        body();
    } catch (const E&) {
        TraceIgnoredException(location);
    } catch (...) {
        ReportCurrentException(location);
    }
}

}  // namespace Common

namespace UTC {
// Days since 1899-12-30 00:00 with the time of day as fraction, to the second.
double CurrentTime();
// Days of the month before the given one (0 for January and out of range).
int MonthDays(int month, bool leap);
}  // namespace UTC
