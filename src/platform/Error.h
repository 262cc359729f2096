#pragma once
// The program's numbered errors and the one reading of an exception.
//
// Every error the program raises with a number derives from NumberedError:
// Common::Error (a procedure's run-time error), Vb::Error (a conversion)
// and DbError (the recordset layer). Reports never decode an exception by
// hand: inside a catch they call ReadError() and use the value it gives.
#include <QString>
#include <cstdint>
#include <exception>
#include <stdexcept>

namespace Platform {

// Error numbers in the run-time numbering that the log lines carry (the
// database's own are DbErrorNumber, in Recordset.h).
enum ErrorNumber : int32_t {
    kInvalidProcedureCall = 5,
    kOverflow = 6,
    kOutOfMemory = 7,
    kSubscriptOutOfRange = 9,
    kDivisionByZero = 11,
    kTypeMismatch = 13,
    kFileNotFound = 53,
    kDeviceIOError = 57,
    kDiskFull = 61,
    kPermissionDenied = 70,
    kPathAccessError = 75,
    kObjectVariableNotSet = 91,
    kInvalidUseOfNull = 94,
    kInvalidPropertyValue = 380,
};

// The standard words for an error number ("Subscript out of range" for 9,
// the database's words for 3000..3999).
QString ErrorDescription(int32_t number);

// A failure with its number. what() is the description, followed by the
// detail in brackets when there is one ("No current record. (Prefix)").
struct NumberedError : std::runtime_error {
    int32_t number;
    QString description;  // the number's words, or the raiser's own reason
    QString detail;       // what it says beyond them (SQLite's message, a name), or ""
    // With the standard words of the number.
    explicit NumberedError(int32_t n);
    NumberedError(int32_t n, QString description, QString detail = QString());
};

// A failed system call on a file: its errno's number (61 for a full disk or
// quota, 70 for a refused permission or a read-only file system, 57 for an
// I/O error, 75 for any other) and words, the detail "<path>: <the system's
// own words>". A full disk's words name the file (DiskFullWords) and its
// detail is the system's words alone ("No space left on device").
NumberedError SystemError(int errnum, const QString& path);
// ENOSPC or EDQUOT: no room left for a write.
bool IsDiskFullErrno(int errnum);

// The one wording of a full disk and of another program's hold on a file,
// wherever either reaches the operator or the log: "The disk is full: no
// room left to write <where>", "Another program holds <file> locked".
QString DiskFullWords(const QString& where);
QString HeldByAnotherProgramWords(const QString& file);

enum class ErrorKind {
    Numbered,        // a NumberedError
    DatabaseLocked,  // number 3261: another program holds the file past the busy wait
    DiskFull,        // a DbDiskFull or number 61: no room left on the disk for a write
    RecordDeleted,   // number 3167: the row is no longer in the table (another program deleted it)
    OutOfMemory,     // std::bad_alloc
    Other,           // any other std::exception
    Unknown,         // a throw of something that is no std::exception
};

// The kind a number alone names (3261, 3167, 61; any other is Numbered),
// for a report that has the number and no exception.
ErrorKind KindOfNumber(int32_t number);

// What an exception is, as every report and guard reads it.
struct ErrorReading {
    ErrorKind kind = ErrorKind::Unknown;
    int32_t number = kInvalidProcedureCall;  // its own; 7 out of memory; 5 otherwise
    QString description;                     // the NumberedError's own, else the number's words
    QString detail;                          // a NumberedError's detail, another exception's what(), or ""
    QString message;                         // what() as thrown; "" for an Unknown
    // message, or "unknown error" for an Unknown: the text a line shows whole.
    QString Text() const;
};

// Reads an exception; the default, inside a catch, is the one under way.
// No exception (a null pointer) reads as Unknown. Never throws.
ErrorReading ReadError(const std::exception_ptr& error = std::current_exception());

}  // namespace Platform
