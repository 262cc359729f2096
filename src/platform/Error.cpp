/*
 * Maps error numbers to words and kinds, and reads a caught exception into one plain value. On the
 * way out, SystemError picks a number for an errno and builds a NumberedError, whose constructor
 * folds description and detail into what(). On the way back, ReadError has read() rethrow the
 * exception and sort it by type, then by KindOfNumber. Both directions take a number's standard
 * words from ErrorDescription.
 */
#include "platform/Error.h"

#include "platform/Recordset.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

namespace Platform {

QString ErrorDescription(int32_t number) {
    switch (number) {
        case kInvalidProcedureCall: return QStringLiteral("Invalid procedure call or argument");
        case kOverflow: return QStringLiteral("Overflow");
        case kOutOfMemory: return QStringLiteral("Out of memory");
        case kSubscriptOutOfRange: return QStringLiteral("Subscript out of range");
        case kDivisionByZero: return QStringLiteral("Division by zero");
        case kTypeMismatch: return QStringLiteral("Type mismatch");
        case kFileNotFound: return QStringLiteral("File not found");
        case kDeviceIOError: return QStringLiteral("Device I/O error");
        case kDiskFull: return QStringLiteral("Disk full");
        case kPermissionDenied: return QStringLiteral("Permission denied");
        case kPathAccessError: return QStringLiteral("Path/File access error");
        case kObjectVariableNotSet: return QStringLiteral("Object variable or With block variable not set");
        case kInvalidUseOfNull: return QStringLiteral("Invalid use of Null");
        case kInvalidPropertyValue: return QStringLiteral("Invalid property value");
        default: break;
    }
    // Reached only by numbers without a case above: 3167 gets the database's words, while 2999 and
    // 4000 get the general text below.
    if (number >= 3000 && number < 4000) return DbErrorDescription(number);
    return QStringLiteral("Application-defined or object-defined error");
}

namespace {
int32_t systemErrorNumber(int errnum) {
    switch (errnum) {
        case ENOSPC:
        case EDQUOT: return kDiskFull;
        case EACCES:
        case EPERM:
        case EROFS: return kPermissionDenied;
        case EIO: return kDeviceIOError;
        // ENOENT lands here too, so a missing file comes out as 75, not as 53.
        default: return kPathAccessError;
    }
}
}  // namespace

bool IsDiskFullErrno(int errnum) { return errnum == ENOSPC || errnum == EDQUOT; }

QString DiskFullWords(const QString& where) { return QStringLiteral("The disk is full: no room left to write ") + where; }

QString HeldByAnotherProgramWords(const QString& file) {
    return QStringLiteral("Another program holds ") + file + QStringLiteral(" locked");
}

NumberedError SystemError(int errnum, const QString& path) {
    const int32_t number = systemErrorNumber(errnum);
    // Copied into a QString at once, since strerror may return a shared buffer that a later call
    // overwrites.
    const QString says = QString::fromLocal8Bit(std::strerror(errnum));
    if (IsDiskFullErrno(errnum)) return NumberedError(number, DiskFullWords(path), says);
    return NumberedError(number, ErrorDescription(number), path + QStringLiteral(": ") + says);
}

namespace {
std::string whatOf(const QString& description, const QString& detail) {
    // The result is UTF-8, which read() relies on when it turns what() back into a QString.
    return (detail.isEmpty() ? description : description + QStringLiteral(" (") + detail + u')').toStdString();
}
}  // namespace

NumberedError::NumberedError(int32_t n) : NumberedError(n, ErrorDescription(n)) {}

// The base is initialised before the members, so whatOf sees both texts before they are moved
// from.
NumberedError::NumberedError(int32_t n, QString words, QString more)
    : std::runtime_error(whatOf(words, more)), number(n), description(std::move(words)), detail(std::move(more)) {}

QString ErrorReading::Text() const { return kind == ErrorKind::Unknown ? QStringLiteral("unknown error") : message; }

ErrorKind KindOfNumber(int32_t number) {
    switch (number) {
        case kDbTableLocked: return ErrorKind::DatabaseLocked;
        case kDbRecordDeleted: return ErrorKind::RecordDeleted;
        case kDiskFull: return ErrorKind::DiskFull;
        default: return ErrorKind::Numbered;
    }
}

namespace {
// A null pointer throws nothing and goes straight to the shared lines at the end with r's
// defaults: Unknown, number 5, no message.
void read(const std::exception_ptr& error, ErrorReading& r) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const NumberedError& e) {
        // The type is tested before the number, so a DbDiskFull reads as DiskFull whatever number
        // it carries.
        r.kind = dynamic_cast<const DbDiskFull*>(&e) ? ErrorKind::DiskFull : KindOfNumber(e.number);
        r.number = e.number;
        r.description = e.description;
        r.detail = e.detail;
        r.message = QString::fromUtf8(e.what());
        // Leaves here so that the shared lines below don't overwrite the exception's own
        // description and detail.
        return;
    } catch (const std::bad_alloc& e) {
        r.kind = ErrorKind::OutOfMemory;
        r.number = kOutOfMemory;
        r.message = QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        r.kind = ErrorKind::Other;
        r.message = QString::fromUtf8(e.what());
    } catch (...) {
        r.kind = ErrorKind::Unknown;  // nothing to read beyond the throw itself
    }
    // An Other still has the default number 5 here, so it gets that number's words, and its what()
    // becomes the detail.
    r.description = ErrorDescription(r.number);
    r.detail = r.message.trimmed();
}
}  // namespace

ErrorReading ReadError(const std::exception_ptr& error) {
    ErrorReading r;
    try {
        read(error, r);
    } catch (...) {
        // Out of memory while copying the texts: the kind and number read so
        // far still say what happened.
    }
    return r;
}

}  // namespace Platform
