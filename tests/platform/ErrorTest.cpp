/*
 * Checks that exceptions of quite different types are all read into the same set of values: kind,
 * number, description, detail and text. Each table row raises its own exception, thrown() catches
 * it and hands it on as a pointer, and ReadError turns that into the values compared. The
 * remaining tests read an exception from inside its handler and check the wording of what() and of
 * the description lookups.
 */
#include "platform/Error.h"
#include "platform/Recordset.h"
#include "platform/Vb.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>
#include <functional>
#include <new>

using namespace Platform;

namespace {

// Catches everything, so even a thrown int gets through, and the returned pointer keeps the
// exception alive after the handler ends. A raise that returns normally yields null, which the
// table's last row relies on.
std::exception_ptr thrown(const std::function<void()>& raise) {
    try {
        raise();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

}  // namespace

// Every kind of exception a report meets, and the one value it reads as.
TEST(ReadError, EachKindOfExceptionReadsAsItsValue) {
    struct Row {
        const char* what;
        std::function<void()> raise;
        // Tells apart what the number can't: 3043 stands for both a damaged database file and a
        // full disk, and only the second reads as DiskFull. A full disk met while writing a plain
        // file has the same kind but number 61.
        ErrorKind kind;
        int32_t number;
        // Normally the standard words for the number, but a full disk names the file here, and a
        // reason given by the raiser replaces the words altogether.
        QString description;
        QString detail;
        // Description plus bracketed detail for the numbered errors, without brackets when the
        // detail is empty. Foreign exceptions show their what() unchanged: " bad index \n" keeps
        // its blanks here, while detail is trimmed to "bad index".
        QString text;
    };
    // System messages are taken from strerror because their wording varies with platform and
    // locale. The "std::bad_alloc" text is a literal, though what() is left to the standard
    // library, so another library may need another value in that row.
    const Row rows[] = {
        {"a numbered error: its number and its number's words",
         [] { throw NumberedError(kSubscriptOutOfRange); }, ErrorKind::Numbered, 9, "Subscript out of range", "",
         "Subscript out of range"},
        {"a conversion", [] { Vb::CInt(99999.0); }, ErrorKind::Numbered, 6, "Overflow", "", "Overflow"},
        {"a database error: its own words, its detail apart",
         [] { throw DbError(kDbDiskIO, "read Prefix: database disk image is malformed"); }, ErrorKind::Numbered,
         3043, "Disk or network error.", "read Prefix: database disk image is malformed",
         "Disk or network error. (read Prefix: database disk image is malformed)"},
        {"a database held by another program", [] { throw DbError(kDbTableLocked, "DXCC.mdb"); },
         ErrorKind::DatabaseLocked, 3261, "Table is exclusively locked by another user.", "DXCC.mdb",
         "Table is exclusively locked by another user. (DXCC.mdb)"},
        {"a full disk: said so, with the file that had no room",
         [] { throw DbDiskFull("commit: database or disk is full", "/d/DXCC.mdb"); }, ErrorKind::DiskFull, 3043,
         "The disk is full: no room left to write /d/DXCC.mdb", "commit: database or disk is full",
         "The disk is full: no room left to write /d/DXCC.mdb (commit: database or disk is full)"},
        {"a file's full disk", [] { throw SystemError(ENOSPC, "/c/Tarvel.ini"); }, ErrorKind::DiskFull, 61,
         "The disk is full: no room left to write /c/Tarvel.ini", QString::fromLocal8Bit(std::strerror(ENOSPC)),
         "The disk is full: no room left to write /c/Tarvel.ini (" + QString::fromLocal8Bit(std::strerror(ENOSPC)) +
             ")"},
        {"a file's other failure: the number's words, the file in the detail",
         [] { throw SystemError(EIO, "/c/Tarvel.ini"); }, ErrorKind::Numbered, 57, "Device I/O error",
         "/c/Tarvel.ini: " + QString::fromLocal8Bit(std::strerror(EIO)),
         "Device I/O error (/c/Tarvel.ini: " + QString::fromLocal8Bit(std::strerror(EIO)) + ")"},
        {"a row another program deleted", [] { throw DbError(kDbRecordDeleted, "Master"); },
         ErrorKind::RecordDeleted, 3167, "Record is deleted.", "Master", "Record is deleted. (Master)"},
        {"a raiser's own reason in place of the words",
         [] { throw NumberedError(kDbNotADatabase, "not a log: x.mdb"); }, ErrorKind::Numbered, 3343,
         "not a log: x.mdb", "", "not a log: x.mdb"},
        {"out of memory", [] { throw std::bad_alloc(); }, ErrorKind::OutOfMemory, 7, "Out of memory",
         "std::bad_alloc", "std::bad_alloc"},
        {"another exception: 5, its text as the detail", [] { throw std::logic_error(" bad index \n"); },
         ErrorKind::Other, 5, "Invalid procedure call or argument", "bad index", " bad index \n"},
        {"a throw of no exception", [] { throw 42; }, ErrorKind::Unknown, 5, "Invalid procedure call or argument",
         "", "unknown error"},
        {"no exception at all", [] {}, ErrorKind::Unknown, 5, "Invalid procedure call or argument", "",
         "unknown error"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The exception pointer is a temporary that ends with this statement, so the checks below
        // depend on the reading holding its own copies of the texts.
        const ErrorReading r = ReadError(thrown(row.raise));
        EXPECT_EQ(r.kind, row.kind);
        EXPECT_EQ(r.number, row.number);
        EXPECT_EQ(r.description, row.description);
        EXPECT_EQ(r.detail, row.detail);
        EXPECT_EQ(r.Text(), row.text);
    }
}

// Inside a catch the default reads the exception under way, also one caught
// by its own type and read again below.
TEST(ReadError, DefaultsToTheExceptionUnderWay) {
    try {
        throw Vb::Error(kTypeMismatch);
    } catch (const NumberedError&) {
        // Has to stay inside the handler, because outside it there is no current exception to
        // read.
        const ErrorReading r = ReadError();
        EXPECT_EQ(r.number, 13);
        EXPECT_EQ(r.Text(), "Type mismatch");
    }
}

// what() keeps the texts callers have always shown: the words, then the
// detail in brackets only when there is one.
TEST(NumberedError, WhatIsTheWordsAndTheBracketedDetail) {
    // STREQ compares characters, where EXPECT_EQ would compare the two addresses. The temporary
    // error lives until the check is done, so the pointer from what() remains valid.
    EXPECT_STREQ(DbError(kDbNoCurrentRecord, "Prefix").what(), "No current record. (Prefix)");
    EXPECT_STREQ(DbError(kDbNoCurrentRecord, "").what(), "No current record.");
    EXPECT_STREQ(Vb::Error(kOverflow).what(), "Overflow");
    EXPECT_EQ(ErrorDescription(3078), DbErrorDescription(3078)) << "the database's numbers keep its words";
    // A number without words of its own gets the general sentence instead of an empty text.
    EXPECT_EQ(ErrorDescription(1234), "Application-defined or object-defined error");
}
