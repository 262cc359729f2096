#pragma once
// The error log, the debug trace and the program's version and month texts.
//
// Every procedure reports an unexpected failure with ReportError(number,
// "Module.Procedure") and returns; nothing is shown to the operator. Notices
// go through ErrorLog (always written), trace lines through DebugLog (only
// while debugging is on). The first line of a run is preceded by a header.
#include <QString>
#include <cstdint>
#include <functional>
#include <stdexcept>

namespace Common {

// Error numbers in the run-time numbering that the log lines carry.
enum ErrorNumber : int32_t {
    kInvalidProcedureCall = 5,
    kOverflow = 6,
    kSubscriptOutOfRange = 9,
    kDivisionByZero = 11,
    kTypeMismatch = 13,
    kFileNotFound = 53,
    kPermissionDenied = 70,
    kPathAccessError = 75,
    kObjectVariableNotSet = 91,
    kInvalidUseOfNull = 94,
    kInvalidPropertyValue = 380,
    kNoCurrentRecord = 3021,
    kTableNotFound = 3078,
    kTableLockedExclusively = 3261,
};

// A run-time error raised inside a procedure; its guard reports it.
struct Error : std::runtime_error {
    int32_t number;
    explicit Error(int32_t n);
};
[[noreturn]] void Raise(int32_t number);
// The standard words for an error number ("Subscript out of range" for 9).
QString ErrorDescription(int32_t number);

// Calls upward, set by later subsystems at start-up; no-ops until then.
struct Hooks {
    std::function<void()> errorLogExists;       // the log was first written in this run
    std::function<QString()> interopCaption;    // " [Corvath,Brindle]" or ""
};
Hooks& GetHooks();

void Initialize();
void Terminate();
void ErrorLog(const QString& text);
void ReportError(int32_t number, const QString& location);
// For use inside catch(...): reports the exception under way with its number
// (Error), or as error 5 for any other exception.
void ReportCurrentException(const QString& location);
void DebugLog(const QString& text);
void SetDebug(bool enabled);
bool DebugEnabled();
bool GetErrorLogExists();
QString ErrorLogPathname();
QString Version();
QString MonthName(int month);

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

}  // namespace Common

namespace UTC {
// Days since 1899-12-30 00:00 with the time of day as fraction, to the second.
double CurrentTime();
// Days of the month before the given one (0 for January and out of range).
int MonthDays(int month, bool leap);
}  // namespace UTC
