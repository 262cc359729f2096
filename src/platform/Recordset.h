#pragma once
// Databases and recordsets over SQLite, with the cursor behaviour the
// reference tables and the log's progress table are read through.
//
// A Database is one SQLite file opened shared (read and write), exclusive
// (the lock is held until close) or read-only. A missing file is an error,
// never created; a file busy or locked by another connection is reported as
// DbError 3261 after a short bounded wait (kBusyWaitMs), never waited on
// forever. That is the one policy for locks: the process waits that long
// once when it meets another program's lock on a file; from then on, until a
// look finds the file free again, each of its connections to the file looks
// once without waiting and reports the lock at once. Reads of tables already
// copied go on from the copies (the last commit seen) while the lock lasts,
// so the windows never stall on it again.
//
// A table recordset walks one table in the order of its index "PrimaryKey"
// (the table's primary key; text compared without case, ASCII folding as
// SQLite's NOCASE does) and seeks on it. Its rows are read through an ordered
// in-memory copy of the table shared by every recordset and clone of that
// table on the same Database, made when one of them first needs a row (not
// when it is opened; RecordCount alone asks SQLite). Writes through any recordset update the copy at
// once; a change committed by another connection is noticed (PRAGMA
// data_version) at most kFreshnessCheckMs after it, and the copy is then read
// again. A dynaset is a snapshot of the rows of one table in a given sort
// order, searched with FindFirst/FindNext on a criterion of column, operator
// and value. Values are always bound; table and column names must be plain
// identifiers that exist in the schema, so a name coming from outside can
// never change what a statement does.
//
// Null is an invalid QVariant (QVariant()), as a VB Variant's Null.
// Failures throw DbError with the Jet error number below.
#include "platform/Error.h"
#include "platform/TestSeam.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <vector>

namespace Platform {

enum DbErrorNumber : int32_t {
    kDbInvalidArgument = 3001,
    kDbNotAnIndex = 3015,
    kDbUpdateWithoutEdit = 3020,
    kDbNoCurrentRecord = 3021,
    kDbDuplicateKey = 3022,
    kDbFileNotFound = 3024,
    kDbDiskIO = 3043,
    kDbInvalidPath = 3044,
    kDbFieldTooSmall = 3163,
    kDbRecordDeleted = 3167,
    kDbCannotUpdate = 3027,    // read-only database or recordset
    kDbTableNotFound = 3078,
    kDbTableLocked = 3261,     // locked exclusively by another user (or busy)
    kDbItemNotFound = 3265,    // no such field
    kDbNotADatabase = 3343,    // unrecognised database format
    kDbObjectClosed = 3420,    // the recordset or its database is closed
};

// what() is the number's words and the detail in brackets.
struct DbError : NumberedError {
    DbError(int32_t n, const QString& detail);
    // With the raiser's own words for the number's.
    DbError(int32_t n, QString words, QString detail);
};
// A read-only connection met a change that another program left unfinished
// (killed in the middle of a transaction, its journal beside the file):
// only a connection that may write undoes it, so nothing can be read yet.
// Number 3027, as any refused write.
struct DbUnfinishedChange : DbError {
    explicit DbUnfinishedChange(const QString& detail);
};
// Something that is no file stands where the database or a file SQLite
// keeps beside it belongs: the description is the one reason ("….mdb-journal
// is a FIFO, not a file"). Number 3044, as a path that leads to no database.
struct DbNotAFile : DbError {
    explicit DbNotAFile(const QString& problem);
};
// SQLite found the disk full: number 3043, as any failed write of the file,
// told apart so that it is reported as what it is, its words naming the
// file that had no room (DiskFullWords).
struct DbDiskFull : DbError {
    explicit DbDiskFull(const QString& detail, const QString& file = QString());
};
// SQLite found the file's pages malformed (a database, damaged): number
// 3043, as before, the detail SQLite's words.
struct DbDamaged : DbError {
    DbDamaged(int32_t n, const QString& detail);
};
// The standard words for one of the numbers above.
QString DbErrorDescription(int32_t number);

enum class SeekOp { Equal, GreaterEqual, Greater, LessEqual, Less };
// "=", ">=", ">", "<=", "<"; throws kDbInvalidArgument for anything else.
SeekOp ParseSeekOp(const QString& text);

enum class CompareOp { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

class Recordset;
struct DatabaseImpl;

// One row read straight from the file (Database::ReadRow and its kin),
// without the in-memory copy of its table: for lookups and walks of tables
// that may be too large to copy.
struct DirectRow {
    bool found = false;
    qint64 rowid = 0;
    QStringList columns;  // the table's, in schema order
    std::vector<QVariant> values;
    // The value (Null as QVariant()); throws kDbNoCurrentRecord without a
    // row, kDbItemNotFound for a column the table does not have.
    QVariant Field(const QString& name) const;
    // The value as text, Null as "".
    QString Text(const QString& name) const;
};

class Database {
public:
    enum class Mode { Shared, Exclusive, ReadOnly };
    static constexpr int kBusyWaitMs = 250;
    static constexpr int kFreshnessCheckMs = 100;

    // Test seams: the pause between two looks at a file another connection
    // holds locked (the plain call sleeps that many milliseconds).
    struct ForTests {
        TestSeam<void(int ms)> lockPause;
    };
    static ForTests& TestSeams() { return TestSeamsOf<ForTests>(); }

    // Opens an existing database file; throws kDbFileNotFound when missing,
    // kDbTableLocked when another connection holds it locked, kDbNotADatabase
    // when it is no database, DbNotAFile when FilesProblem names one,
    // DbUnfinishedChange for a read-only open of a file with a change cut short.
    static std::shared_ptr<Database> Open(const QString& path, Mode mode = Mode::Shared);
    // What makes the database at path one SQLite must not be handed: the
    // file, followed through a link, is a FIFO (SQLite's open of it would
    // wait for a writer for ever), folder, device or socket; or one SQLite
    // keeps beside it (path-journal, -wal, -shm, beside the file a link leads
    // to as well) is anything WriteTargetProblem refuses: SQLite opens a
    // journal at every read to look for an unfinished change, and writes
    // through what stands there. "<that file> is a FIFO, not a file", or ""
    // when nothing stands in the way (a missing file included). Every open
    // is checked so, and so is each later open SQLite makes of the database,
    // its journal or its WAL file for a connection.
    static QString FilesProblem(const QString& path);
    // Creates a new, empty database file (build tools and tests); throws when
    // the file exists already.
    static std::shared_ptr<Database> Create(const QString& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Closes every recordset opened on it, then the file. Errors are ignored.
    void Close();
    bool IsOpen() const;
    QString Path() const;
    bool ReadOnly() const;

    // True when the name no longer leads to the file the connection has
    // open: another file moved over it (a new database installed) or none.
    // The connection goes on reading the file it opened, which no other
    // program sees, and writes to it are refused.
    bool FileReplaced() const;
    // The device and inode the name leads to ("dev:ino"); empty when it leads nowhere.
    static QByteArray FileIdentity(const QString& path);
    // The file as it stands under the name: device and inode, size,
    // modification time and SQLite's change counter (header bytes 24..27,
    // "-" for a file without SQLite's header); empty when the name leads
    // nowhere. Any change to the file changes it, whether SQLite counted it
    // (a commit) or not (the file overwritten in place).
    static QByteArray ContentMark(const QString& path);
    // Both marks carry the same SQLite change counter: a change between
    // them was made behind SQLite, which then reads the file as unchanged.
    static bool SameChangeCount(const QByteArray& a, const QByteArray& b);

    bool TableExists(const QString& table) const;
    QStringList ColumnNames(const QString& table) const;  // physical order; throws 3078
    // The primary key's columns in key order (empty when it has none); throws 3078.
    QStringList KeyColumns(const QString& table) const;
    // Columns of the SQLite index of that name on the table; empty when none.
    QStringList IndexColumnNames(const QString& table, const QString& index) const;
    // Declared width of a text column ("TEXT(12)" gives 12), 0 when none.
    int FieldSize(const QString& table, const QString& column) const;

    std::unique_ptr<Recordset> OpenTable(const QString& table);
    // sort: comma-separated column names, each optionally followed by ASC or
    // DESC, e.g. "DXCCPrefix DESC, DXCCSort"; text sorts without case.
    std::unique_ptr<Recordset> OpenDynaset(const QString& table, const QString& sort = QString());

    // Reads from the file, one query each, never the table's in-memory copy.
    // ReadRow: the first row in rowid order whose column equals the value
    // (Exact uses an index on the column; IgnoreCase folds ASCII letters as
    // Seek and FindFirst do, and reads the whole table when it has no such
    // index). ReadLastRow: the last row in rowid order. ReadRowsAfter: up to
    // limit rows in the order of the key column (then rowid), those after
    // the key and rowid given, or from the first when after is Null; rows
    // whose key is Null are not read. A walk in such pages holds no read
    // lock on the file between them.
    enum class TextMatch { Exact, IgnoreCase };
    DirectRow ReadRow(const QString& table, const QString& column, const QVariant& value,
                      TextMatch match = TextMatch::Exact);
    DirectRow ReadLastRow(const QString& table);
    std::vector<DirectRow> ReadRowsAfter(const QString& table, const QString& keyColumn, const QVariant& after,
                                         qint64 afterRowid, int limit);

    // SQLite's data_version of the file: a number that differs from the one
    // given before once another connection (of any program) has committed
    // to the file. Throws as a read does.
    qint64 DataVersion();

    // Sets valueColumn of the row whose keyColumn (the primary key, or a
    // column with a unique index) equals key, adding the row when there is
    // none, in one statement: so the write holds whether another program
    // made the row since this connection read the table or not. Throws the
    // database's error; the table's copy is read again at its next use.
    void WriteValue(const QString& table, const QString& keyColumn, const QVariant& key, const QString& valueColumn,
                    const QVariant& value);

    // Runs the program's own fixed schema statements (never outside text).
    void ExecuteScript(const QString& sql);

    // A transaction is begun and ended only by a Transaction guard (below).
    bool InTransaction() const;

    // Reads the in-memory copies of these tables now, those not read yet,
    // as their first use would; throws as that read does (kDbTableLocked
    // while another connection holds the file exclusively, 3078).
    void ReadTables(const QStringList& tables);
    // While held, the connection answers from the copies it has read and
    // never looks at the file for other connections' commits, so what it
    // reads stays as it was whatever happens to the file meanwhile (a
    // rewrite, a compaction, another program's lock). A table not read
    // before is read from the file at its first use. Writes, a Transaction and
    // Compact are refused (kDbCannotUpdate): the copies would no longer be
    // the file's rows.
    // because: why, for HeldBecause.
    void HoldCopies(bool hold, const QString& because = QString());
    bool CopiesHeld() const;
    // Another connection's commit, or the file rewritten in place under its
    // name, is followed whole: every table copied so far is read again at
    // the look that sees the change, or, when one cannot be (gone, with
    // other columns, on damaged pages, the file no database now), none is,
    // and the copies are held as they were, with HeldBecause saying why
    // ("has no table Prefix now"). A lock or a failed read leaves them as
    // they were until the next look. Off (the default) a copy is read again
    // at its next use.
    void FollowOnlyWhole(bool on);
    QString HeldBecause() const;
    // ContentMark of the file right after this connection's last write
    // ended (a commit, a rollback, a write outside a transaction, whether
    // it went through or failed); empty before the first. A mark other than
    // this one is another program's change.
    QByteArray OwnWriteMark() const;
    // A shared connection to a file changed behind SQLite (its change
    // counter as it was, so SQLite would mix the file's new pages with the
    // old ones it holds): SQLite's handle is opened anew and every table
    // copied so far read again whole, as FollowOnlyWhole does; false, with
    // the copies held as they were, when the file cannot be used. Throws,
    // changing nothing, when the file cannot be opened or read now.
    bool ReadFileAgain();
    // The look for another connection's change, now; false when the copies
    // are held.
    bool FollowChangesNow();

    // SQLite's quick check of the file's pages: "" when they are sound, else
    // its first finding. Throws kDbTableLocked while another connection
    // holds the file exclusively.
    QString QuickCheck();

    // Writes a compacted copy of the database to destination (VACUUM INTO);
    // destination must not exist.
    void CompactInto(const QString& destination);
    // Compacts the file in place (VACUUM) under SQLite's own locking, so a
    // program that has the file open keeps reading the same file. Throws
    // kDbTableLocked while another connection reads or writes it, and inside
    // a transaction. Rows of tables without an INTEGER PRIMARY KEY may get new
    // bookmarks; the in-memory copies are read again.
    void Compact();

    // The file calls a fault can fail, as a set.
    enum FileCall : unsigned {
        kFileRead = 1u << 0,
        kFileWrite = 1u << 1,  // a write, a sync or a truncation
        kFileOpen = 1u << 2,   // the database, a journal or a WAL file
        kFileDelete = 1u << 3, // the journal's removal (the commit, in the default journal mode)
        kFileLock = 1u << 4,   // a lock taken or raised
        kFileAccess = 1u << 5, // a look whether a file is there (a hot journal's, a WAL file's)
        kFileSize = 1u << 6,   // a file's size asked
        kFileUnlock = 1u << 7, // a lock lowered or released
        kEveryFileCall = (1u << 8) - 1,
    };
    // Fault injection for tests, at the file layer under every connection of
    // the process (a compaction's, its copy's and the journals included):
    // the n-th call from now (1 = the next) of the kinds in calls fails as
    // an I/O error, once or from then on; with diskFull a write or an open
    // fails as on a full disk. n = 0 switches it off. Unarmed, each call
    // passes straight to SQLite's own file after one test of a counter.
    static void FailFileCallAfter(int n, bool persistent = false, bool diskFull = false,
                                  unsigned calls = kFileWrite);
    // A call failed so since the last FailFileCallAfter.
    static bool FileCallFailed();

private:
    friend class Transaction;
    Database() = default;
    // The guard's steps: BEGIN IMMEDIATE .. COMMIT, or ROLLBACK, after which
    // the in-memory copies of the tables are read again. Its changes stay
    // in memory until the commit, so programs reading the file meanwhile
    // are waited for only there (the busy wait, once); a commit refused by
    // them throws kDbTableLocked and leaves the transaction open.
    void BeginTrans();
    void CommitTrans();
    void Rollback();
    std::shared_ptr<DatabaseImpl> impl_;
};

// A transaction held for a scope, the one way the program's code writes in
// one: the constructor begins it (BeginTrans, throwing as that does), only
// Commit() keeps its changes, and leaving the scope any other way (a
// refusal, an exception) rolls it back. A connection has one transaction at
// a time: a guard made while another is open throws kDbInvalidArgument.
// A commit refused by another program's lock throws and leaves the
// transaction open, to be committed again or left to the guard's rollback.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();  // rolls back unless committed; never throws
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit();
    // Rolls back now, throwing the rollback's own failure.
    void Rollback();
    bool Open() const { return open_; }

private:
    Database& db_;
    bool open_ = false;
};

struct RecordsetImpl;

class Recordset {
public:
    enum class Kind { Table, Dynaset };
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    Kind kind() const;
    QString TableName() const;
    bool IsOpen() const;
    void Close();

    // Table recordsets: only "PrimaryKey" exists (kDbNotAnIndex otherwise).
    void SetIndex(const QString& name);
    QString Index() const;
    // The key has one value per key column; missing trailing values match any.
    // "=", ">=", ">" find the first row in index order that satisfies the
    // comparison, "<=" and "<" the last. Without a match NoMatch is true and
    // there is no current row.
    void Seek(SeekOp op, const QVariant& key);
    void Seek(SeekOp op, const QVariantList& key);
    // Text keys without a QVariant (the first key column); the same result.
    void Seek(SeekOp op, QStringView key);
    void Seek(SeekOp op, const QString& key) { Seek(op, QStringView(key)); }
    template <size_t N>
    void Seek(SeekOp op, const char (&key)[N]) { Seek(op, QString::fromUtf8(key, qsizetype(qstrnlen(key, N)))); }
    void Seek(const QString& op, const QVariant& key) { Seek(ParseSeekOp(op), key); }
    bool NoMatch() const;
    // For a table on a one-column text index: no key whose text begins with
    // c (without regard to case) is longer than this many characters (0: no
    // such key). A longest-prefix search need not seek longer texts.
    int LongestKeyStartingWith(QChar c);

    // Dynasets (and tables, in index order): the first/next/last/previous row
    // where column op value holds; text compares without case, Null matches
    // only Equal with Null. Without a match NoMatch is true and the current
    // row stays where it was.
    void FindFirst(const QString& column, CompareOp op, const QVariant& value);
    void FindNext(const QString& column, CompareOp op, const QVariant& value);
    void FindLast(const QString& column, CompareOp op, const QVariant& value);
    void FindPrevious(const QString& column, CompareOp op, const QVariant& value);

    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    bool Bof() const;  // BOF (EOF is a C macro, hence the spelling)
    bool Eof() const;
    bool HasCurrent() const;
    int RecordCount() const;
    // A table-type recordset's rows as its connection holds them, looked at
    // the file for other connections' commits first and read when not read
    // yet (throws as that read does): the same mark means the
    // same rows, through this recordset or any other of the table on the
    // connection (a clone or not). A result drawn from the rows can be kept
    // on it. A dynaset, or a closed connection, has none, which matches nothing.
    struct ContentMark {
        std::weak_ptr<const void> table;  // a table gone is never taken for one made since at its address
        quint64 version = 0;
        bool Matches(const ContentMark& other) const {
            return !table.expired() && !table.owner_before(other.table) && !other.table.owner_before(table) &&
                   version == other.version;
        }
    };
    ContentMark TableContentMark() const;

    // Same table, own current row (starting on the same row).
    std::unique_ptr<Recordset> Clone() const;
    // A table-type recordset of the same table and connection, without an
    // index: where a dynaset reaches only the rows of the snapshot it took,
    // this reaches every row the file holds now, by a find or a bookmark.
    std::unique_ptr<Recordset> TableView() const;

    int FieldCount() const;
    QString FieldName(int index) const;
    QStringList FieldNames() const;
    int FieldSize(const QString& name) const;
    // The current row's value (while editing, the edited value). Null is an
    // invalid QVariant. Throws kDbNoCurrentRecord, kDbItemNotFound.
    QVariant Field(const QString& name) const;
    QVariant Field(int index) const;
    // The value as text, Null as "".
    QString Text(const QString& name) const;

    // Editing: AddNew or Edit, SetField, then Update (or CancelUpdate).
    void AddNew();
    void Edit();
    void SetField(const QString& name, const QVariant& value);
    void Update();
    void CancelUpdate();
    bool EditInProgress() const;
    // Deletes the current row; afterwards there is no current row until a move.
    void Delete();
    // Deletes every row of a table-type recordset's table in one statement,
    // without reading the table first; afterwards it is empty, at EOF.
    void DeleteAll();

    // A row's identity: Bookmark of the current row, LastModified the row
    // last added or changed through this recordset; SetBookmark moves there.
    qint64 Bookmark() const;
    qint64 LastModified() const;
    void SetBookmark(qint64 bookmark);

private:
    friend class Database;
    explicit Recordset(std::unique_ptr<RecordsetImpl> impl);
    void seek(SeekOp op, const QVariant* key, int count);
    std::unique_ptr<RecordsetImpl> impl_;
};

}  // namespace Platform
