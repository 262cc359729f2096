/*
 * Drives an operation through its fault points and captures what the disk holds around it.
 * SweepEveryFileFault turns each fault into hooks and hands them to SweepFaults, whose runs keep
 * the order prep, arm, body, ask, disarm, check. The file hooks work through static calls of
 * Platform::Database, not on one connection, so two such sweeps must not overlap. A FileSnapshot,
 * taken directly or by CrashImage, can serve as the prep through Restore, and DatabaseDump turns
 * the file that results into text to compare.
 */
#include "FaultSweep.h"

#include "platform/Recordset.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>
#include <sqlite3.h>

int SweepFaults(const FaultHooks& hooks, bool persistent, const std::function<void()>& body,
                const std::function<void(bool fired)>& check) {
    return SweepFaults(hooks, persistent, [] {}, body, check);
}

int SweepFaults(const FaultHooks& hooks, bool persistent, const std::function<void()>& prep,
                const std::function<void()>& body, const std::function<void(bool fired)>& check) {
    // No operation of a test has this many points: a run that fires every
    // time is itself the fault.
    constexpr int kEndless = 100000;
    int firedRuns = 0;
    for (int n = 1; n < kEndless; ++n) {
        SCOPED_TRACE(testing::Message() << "fault point " << n << (persistent ? ", from then on" : ", once"));
        prep();
        // A failed ASSERT leaves only prep itself, so the failure is looked for here, before body
        // runs on files that were not put back.
        if (testing::Test::HasFatalFailure()) return firedRuns;
        hooks.arm(n, persistent);
        body();
        // Asked before disarming, because the database hooks disarm through the same function that
        // arms them.
        const bool fired = hooks.fired();
        hooks.disarm();
        check(fired);
        // With a body that passes three points, runs 1 to 3 fire and run 4 does not: it is still
        // checked, with fired false, and the sweep returns 3.
        if (!fired || testing::Test::HasFatalFailure()) return firedRuns;
        ++firedRuns;
    }
    ADD_FAILURE() << "every run met a fault";
    return firedRuns;
}

FaultHooks DatabaseFileFaults(const FileFault& fault) {
    // The fault is captured by value, so the hooks may outlive the caller's FileFault.
    return {[fault](int n, bool persistent) {
                Platform::Database::FailFileCallAfter(n, persistent, fault.diskFull, fault.calls);
            },
            [] { Platform::Database::FailFileCallAfter(0); }, [] { return Platform::Database::FileCallFailed(); }};
}

std::vector<FileFault> EveryFileFault(unsigned calls) {
    using D = Platform::Database;
    const FileFault all[] = {
        {D::kFileWrite, false, "a write, sync or truncation: I/O error"},
        {D::kFileWrite, true, "a write, sync or truncation: full disk"},
        {D::kFileRead, false, "a read: I/O error"},
        {D::kFileOpen, false, "an open: I/O error"},
        {D::kFileOpen, true, "an open: full disk"},
        {D::kFileDelete, false, "a deletion: I/O error"},
        {D::kFileLock, false, "a lock: I/O error"},
        {D::kFileAccess, false, "a look for a file: I/O error"},
        {D::kFileSize, false, "a file's size: I/O error"},
        {D::kFileUnlock, false, "a lock's release: I/O error"},
    };
    std::vector<FileFault> out;
    // One shared bit is enough to keep an entry: kFileWrite alone gives two faults, I/O error and
    // full disk, and 0 gives none.
    for (const FileFault& f : all)
        if (f.calls & calls) out.push_back(f);
    return out;
}

int SweepEveryFileFault(const std::vector<FileFault>& faults, const std::function<void()>& prep,
                        const std::function<void()>& body, const std::function<void(bool fired)>& check) {
    int fired = 0;
    for (const FileFault& fault : faults)
        for (const bool persistent : {false, true}) {
            SCOPED_TRACE(fault.name);
            fired += SweepFaults(DatabaseFileFaults(fault), persistent, prep, body, check);
            // SweepFaults returns normally after a fatal failure, so without this test the next
            // mode or fault would still run.
            if (testing::Test::HasFatalFailure()) return fired;
        }
    return fired;
}

// An empty file is kept as empty bytes, which differs from nullopt: Restore writes the first back
// as an empty file and removes the second.
FileSnapshot::FileSnapshot(const QStringList& paths) {
    for (const QString& path : paths) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            files_.emplace_back(path, f.readAll());
        else
            files_.emplace_back(path, std::nullopt);
    }
}

// Returns void because ASSERT needs it. The first failure leaves the remaining files as they are,
// and SweepFaults stops on it when this runs as prep.
void FileSnapshot::Restore() const {
    for (const auto& [path, bytes] : files_) {
        if (!bytes) {
            if (QFile::exists(path)) {
                ASSERT_TRUE(QFile::remove(path)) << qPrintable(path);
            }
            continue;
        }
        // In place: a connection the program keeps open goes on with the same file.
        QFile f(path);
        // Truncating drops whatever the run added beyond the snapshot's length.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
        ASSERT_EQ(f.write(*bytes), bytes->size()) << qPrintable(path);
    }
}

FileSnapshot CrashImage(const QString& path, const char* change) {
    sqlite3* w = nullptr;
    // These checks are EXPECT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &w, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // The cache holds about ten pages, so change has to touch clearly more than that for SQLite to
    // write some of them to the file early.
    EXPECT_EQ(sqlite3_exec(w, "PRAGMA cache_size = 10; BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(w, change, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(w);
    EXPECT_TRUE(QFile::exists(path + QStringLiteral("-journal")));
    // Must come before the ROLLBACK, which puts the old pages back into the file and ends the
    // journal's use.
    FileSnapshot image({path, path + QStringLiteral("-journal")});
    sqlite3_exec(w, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(w);
    return image;
}

// The phrases are SQLite's own messages for an I/O error, a full disk and a file that cannot be
// opened; the match is case-sensitive.
bool NamesFileFault(const QString& text) {
    return text.contains(QLatin1String("disk I/O error")) || text.contains(QLatin1String("database or disk is full")) ||
           text.contains(QLatin1String("unable to open database"));
}

namespace {

// Writes a value much as an SQL literal, so that NULL and the text 'NULL', or the number 7 and the
// text '7', stay apart in a dump.
QString cellText(sqlite3_stmt* st, int column) {
    switch (sqlite3_column_type(st, column)) {
        case SQLITE_NULL: return QStringLiteral("NULL");
        case SQLITE_INTEGER: return QString::number(sqlite3_column_int64(st, column));
        // 17 significant digits tell any two different doubles apart.
        case SQLITE_FLOAT: return QString::number(sqlite3_column_double(st, column), 'g', 17);
        case SQLITE_BLOB:
            return QString::fromLatin1("X'" +
                                       QByteArray(static_cast<const char*>(sqlite3_column_blob(st, column)),
                                                  sqlite3_column_bytes(st, column))
                                           .toHex() +
                                       "'");
        default:
            return '\'' + QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column))) + '\'';
    }
}

// Every row the statement gives, its cells joined by '|'.
QStringList rowsOf(sqlite3* db, const QString& sql) {
    QStringList rows;
    sqlite3_stmt* st = nullptr;
    // An error becomes a row of its own, so it shows up in the dump instead of passing for an
    // empty table. A failed prepare leaves no statement to finalize.
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        return {QStringLiteral("cannot read: ") + QString::fromUtf8(sqlite3_errmsg(db))};
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QStringList cells;
        for (int c = 0; c < sqlite3_column_count(st); ++c) cells << cellText(st, c);
        rows << cells.join(u'|');
    }
    // Rows read before the error stay, followed by its reason.
    if (rc != SQLITE_DONE) rows << QStringLiteral("cannot read: ") + QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    return rows;
}

}  // namespace

std::string DatabaseDump(const QString& path) {
    sqlite3* db = nullptr;
    // Read-write, as the program opens it: a change cut short is rolled back first.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // The message belongs to the connection, so it is copied before the close; SQLite hands
        // out a handle to close even when opening fails.
        const std::string why = sqlite3_errmsg(db);
        sqlite3_close_v2(db);
        return "cannot open: " + why;
    }
    QStringList lines;
    // SQLite reads the file only now, not at the open, so a hot journal is rolled back here. A
    // sound file gives the line quick_check: 'ok'.
    lines << QStringLiteral("quick_check: ") + rowsOf(db, QStringLiteral("PRAGMA quick_check")).join(u' ');
    const QStringList schema =
        rowsOf(db, QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name"));
    lines << schema;
    for (const QString& quoted :
         rowsOf(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))) {
        // Takes off the quotes cellText put around the name: 'Prefix' becomes Prefix.
        const QString table = quoted.mid(1, quoted.size() - 2);
        QStringList rows = rowsOf(db, "SELECT * FROM \"" + table + '"');
        // Without ORDER BY the row order is not fixed, so sorting lets files with the same rows
        // give the same dump.
        rows.sort();
        for (const QString& row : std::as_const(rows)) lines << table + QStringLiteral(": ") + row;
    }
    sqlite3_close_v2(db);
    return lines.join(u'\n').toStdString();
}
