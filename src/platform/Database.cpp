// Database: one SQLite connection, its prepared statements and the in-memory
// copies of the tables that its recordsets read.
#include "platform/MessageSink.h"
#include "platform/RecordsetInternal.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <ctime>
#include <limits>
#include <map>
#include <memory>
#include <string_view>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

DbError::DbError(int32_t n, const QString& detail) : NumberedError(n, DbErrorDescription(n), detail) {}
DbUnfinishedChange::DbUnfinishedChange(const QString& detail) : DbError(kDbCannotUpdate, detail) {}
DbError::DbError(int32_t n, QString words, QString detail) : NumberedError(n, std::move(words), std::move(detail)) {}
DbNotAFile::DbNotAFile(const QString& problem) : DbError(kDbInvalidPath, problem, QString()) {}
DbDiskFull::DbDiskFull(const QString& detail, const QString& file)
    : DbError(kDbDiskIO, file.isEmpty() ? QStringLiteral("The disk is full") : DiskFullWords(file), detail) {}
DbDamaged::DbDamaged(int32_t n, const QString& detail) : DbError(n, detail) {}

QString DbErrorDescription(int32_t number) {
    switch (number) {
        case kDbInvalidArgument: return QStringLiteral("Invalid argument.");
        case kDbNotAnIndex: return QStringLiteral("Not an index in this table.");
        case kDbUpdateWithoutEdit: return QStringLiteral("Update or CancelUpdate without AddNew or Edit.");
        case kDbNoCurrentRecord: return QStringLiteral("No current record.");
        case kDbDuplicateKey:
            return QStringLiteral("The changes you requested to the table were not successful because they would "
                                  "create duplicate values in the index, primary key, or relationship.");
        case kDbFileNotFound: return QStringLiteral("Could not find file.");
        case kDbDiskIO: return QStringLiteral("Disk or network error.");
        case kDbInvalidPath: return QStringLiteral("Not a valid path.");
        case kDbCannotUpdate: return QStringLiteral("Cannot update. Database or object is read-only.");
        case kDbFieldTooSmall: return QStringLiteral("The field is too small to accept the amount of data you attempted to add.");
        case kDbRecordDeleted: return QStringLiteral("Record is deleted.");
        case kDbTableNotFound: return QStringLiteral("The database engine cannot find the input table or query.");
        case kDbTableLocked: return QStringLiteral("Table is exclusively locked by another user.");
        case kDbItemNotFound: return QStringLiteral("Item not found in this collection.");
        case kDbNotADatabase: return QStringLiteral("Unrecognized database format.");
        case kDbObjectClosed: return QStringLiteral("Object invalid or no longer set.");
        default: return QStringLiteral("Database error %1.").arg(number);
    }
}

SeekOp ParseSeekOp(const QString& text) {
    const QString t = text.trimmed();
    if (t == u"=") return SeekOp::Equal;
    if (t == u">=") return SeekOp::GreaterEqual;
    if (t == u">") return SeekOp::Greater;
    if (t == u"<=") return SeekOp::LessEqual;
    if (t == u"<") return SeekOp::Less;
    throw DbError(kDbInvalidArgument, QStringLiteral("seek comparison ") + t);
}

int DbErrorFromSqlite(int rc) {
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return kDbTableLocked;
        case SQLITE_CONSTRAINT: return kDbDuplicateKey;
        case SQLITE_NOTADB: return kDbNotADatabase;
        case SQLITE_CANTOPEN: return kDbFileNotFound;
        case SQLITE_READONLY: return kDbCannotUpdate;
        case SQLITE_IOERR:
        case SQLITE_FULL:
        case SQLITE_CORRUPT: return kDbDiskIO;
        default: return kDbInvalidArgument;
    }
}

namespace {
// file: the database, named in the words of a full disk or another's lock.
[[noreturn]] void throwSqliteError(int rc, const QString& message, const QString& file) {
    if ((rc & 0xff) == SQLITE_FULL) throw DbDiskFull(message, file);
    if ((rc & 0xff) == SQLITE_BUSY && !file.isEmpty())
        throw DbError(kDbTableLocked, HeldByAnotherProgramWords(file), message);
    if ((rc & 0xff) == SQLITE_CORRUPT) throw DbDamaged(DbErrorFromSqlite(rc), message);
    throw DbError(DbErrorFromSqlite(rc), message);
}
}  // namespace

QVariant ColumnValue(sqlite3_stmt* st, int column) {
    switch (sqlite3_column_type(st, column)) {
        case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(st, column)));
        case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, column));
        case SQLITE_TEXT:
            return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column)),
                                              sqlite3_column_bytes(st, column)));
        case SQLITE_BLOB:
            return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, column)),
                                       sqlite3_column_bytes(st, column)));
        default: return QVariant();
    }
}

QString QuotedName(const QString& identifier) { return QLatin1Char('"') + identifier + QLatin1Char('"'); }

namespace {

bool isIdentifier(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}
// Text cells of a table being read: a column whose values repeat (the
// entity and location of every prefix) shares one string per value instead
// of converting and allocating each cell. A column that turns out to hold
// mostly distinct values is left alone after a few rows.
class TextCells {
public:
    explicit TextCells(int columns) : columns_(size_t(columns)) {}
    QVariant Read(sqlite3_stmt* st, int stColumn, int column) {
        if (sqlite3_column_type(st, stColumn) != SQLITE_TEXT) return ColumnValue(st, stColumn);
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, stColumn));
        const int size = sqlite3_column_bytes(st, stColumn);
        Column& c = columns_[size_t(column)];
        if (!c.sharing) return QVariant(QString::fromUtf8(text, size));
        const std::string_view bytes(text, size_t(size));
        ++c.cells;
        if (auto found = c.values.find(bytes); found != c.values.end()) return QVariant(found->second);
        QString value = QString::fromUtf8(text, size);
        if (++c.distinct * 2 > c.cells && c.cells >= kTrialCells) {
            c.sharing = false;
            c.values.clear();
        } else {
            c.values.emplace(std::string(bytes), value);
        }
        return QVariant(std::move(value));
    }

private:
    static constexpr int kTrialCells = 256;
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
    };
    struct Column {
        bool sharing = true;
        int cells = 0;
        int distinct = 0;
        std::unordered_map<std::string, QString, Hash, std::equal_to<>> values;
    };
    std::vector<Column> columns_;
};

int declaredSize(const QString& type) {
    static const QRegularExpression re(QStringLiteral("\\(\\s*(\\d+)\\s*\\)"));
    const auto m = re.match(type);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}
bool numericAffinity(const QString& type) {
    const QString t = type.toUpper();
    if (t.contains(u"CHAR") || t.contains(u"CLOB") || t.contains(u"TEXT") || t.contains(u"BLOB") || t.isEmpty())
        return false;
    return true;
}

// The statement "SELECT _rowid_, *" reads the columns the table had when
// its schema was read, by the same names.
bool sameColumns(sqlite3_stmt* st, const TableInfo& info) {
    if (sqlite3_column_count(st) != int(info.columns.size()) + 1) return false;
    for (int i = 0; i < int(info.columns.size()); ++i)
        if (info.columns[i].compare(QString::fromUtf8(sqlite3_column_name(st, i + 1)), Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

}  // namespace

// --- DatabaseImpl ---------------------------------------------------------

DatabaseImpl::~DatabaseImpl() {
    for (sqlite3_stmt* st : std::as_const(statements)) sqlite3_finalize(st);
    statements.clear();
    if (db) sqlite3_close_v2(db);
}

void DatabaseImpl::ThrowIfClosed() const {
    if (!open) throw DbError(kDbObjectClosed, path);
}

void DatabaseImpl::Fail(int rc, const QString& what) const {
    // A file refused beside the database (a FIFO put at its journal since
    // the open) is the cause, whatever SQLite made of the refusal.
    if (const QString problem = Database::FilesProblem(path); !problem.isEmpty()) throw DbNotAFile(problem);
    if (DbErrorFromSqlite(rc) == kDbTableLocked) *lockMet = true;
    // The statement's reset may have cleared the connection's own words
    // (a failed VACUUM INTO then read "not an error").
    const bool worded = db && sqlite3_errcode(db) != SQLITE_OK;
    const QString message = what + ": " + QString::fromUtf8(worded ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    if (db && sqlite3_extended_errcode(db) == SQLITE_READONLY_ROLLBACK) throw DbUnfinishedChange(message);
    if (inTransaction && db && sqlite3_get_autocommit(db) && lostTransaction.isEmpty()) {
        lostTransactionCode = rc;
        lostTransaction = message;
    }
    throwSqliteError(rc, message, path);
}

sqlite3_stmt* DatabaseImpl::Prepare(const QString& sql) {
    ThrowIfClosed();
    if (sqlite3_stmt* st = statements.value(sql)) {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        return st;
    }
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (rc != SQLITE_OK) Fail(rc, QStringLiteral("prepare"));
    statements.insert(sql, st);
    return st;
}

// Runs every statement of a script through the tail pointer.
void DatabaseImpl::Exec(const QString& sql) {
    ThrowIfClosed();
    const QByteArray text = sql.toUtf8();
    const char* tail = text.constData();
    while (tail && *tail) {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db, tail, -1, &st, &tail);
        if (rc != SQLITE_OK) Fail(rc, QStringLiteral("script"));
        if (!st) break;  // only blanks or a comment left
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE && !LandedDespite(rc)) Fail(rc, QStringLiteral("script"));
    }
}

// SQLite reports a failed release of the lock after a commit as the
// statement's (or COMMIT's) error, though the commit itself, the journal's
// removal included, is done and no transaction is left open.
bool DatabaseImpl::LandedDespite(int rc) const {
    return rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW && sqlite3_get_autocommit(db) &&
           sqlite3_extended_errcode(db) == SQLITE_IOERR_UNLOCK;
}

// Notices a commit of another connection: the copies are then read again.
namespace {
// The coarse clock is a few nanoseconds; it is read on every seek.
std::chrono::steady_clock::time_point coarseNow() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return std::chrono::steady_clock::time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
}
}  // namespace

void DatabaseImpl::EnsureFresh() {
    if (inTransaction || copiesHeld) return;
    const auto now = coarseNow();
    if (now - lastFreshCheck < std::chrono::milliseconds(Database::kFreshnessCheckMs)) return;
    lastFreshCheck = now;
    // Still locked: the copies hold the last commit this connection saw, a
    // consistent state, and serve on until the next check.
    if (!ReadDataVersion()) lastFreshCheck = coarseNow();
}

bool DatabaseImpl::ReadDataVersion() {
    // Held: the file is not looked at, so no commit seen drops the copies.
    // Following a change: the reads it makes look no further.
    if (copiesHeld || following) return true;
    sqlite3_stmt* st = Prepare(QStringLiteral("PRAGMA data_version"));
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW) {
        sqlite3_reset(st);
        if (DbErrorFromSqlite(rc) == kDbTableLocked) {
            *lockMet = true;
            return false;
        }
        // The file rewritten into something that is no database: the copies
        // are what is left of the one it was.
        if (followWhole && !inTransaction && ((rc & 0xff) == SQLITE_NOTADB || (rc & 0xff) == SQLITE_CORRUPT)) {
            copiesHeld = true;
            heldBecause = (rc & 0xff) == SQLITE_NOTADB
                              ? QStringLiteral("is no database now")
                              : QStringLiteral("is damaged (") + QString::fromUtf8(sqlite3_errmsg(db)) + u')';
            return true;
        }
        Fail(rc, QStringLiteral("data_version"));
    }
    const qint64 v = sqlite3_column_int64(st, 0);
    sqlite3_reset(st);
    *lockMet = false;  // the file was free: the next lock met is waited for again
    if (dataVersion >= 0 && v != dataVersion) {
        if (!followWhole || inTransaction) InvalidateCaches();
        else if (!FollowChange()) return true;  // as they were; the change is looked at again (unless held)
    }
    dataVersion = v;
    return true;
}

// Every table copied so far read again from the changed file, or none: a
// table gone or with other columns, damaged pages or a file that is no
// database leave the copies as they were, held; a lock or a failed read
// leaves them as they were for the next look.
bool DatabaseImpl::FollowChange() {
    struct Kept {
        std::shared_ptr<TableCache> table;
        std::map<RowKey, Row, RowKeyLess> index;
        std::unordered_map<qint64, IndexIterator> byRowid;
    };
    std::vector<Kept> kept;
    for (const std::shared_ptr<TableCache>& t : std::as_const(tables))
        if (t->loaded) kept.push_back({t, std::move(t->index), std::move(t->byRowid)});
    following = true;
    QString unusable;
    try {
        for (Kept& k : kept) {
            TableCache& t = *k.table;
            t.index.clear();
            t.byRowid.clear();
            t.loaded = false;
            ++t.version;
            if (RealTableName(t.info.name).isEmpty()) {
                unusable = QStringLiteral("has no table ") + t.info.name + QStringLiteral(" now");
                break;
            }
            Load(t);
        }
    } catch (const DbDamaged& e) {
        unusable = QStringLiteral("is damaged (") + e.detail + u')';
    } catch (const DbNotAFile& e) {
        unusable = e.description;
    } catch (const DbError& e) {
        if (e.number == kDbNotADatabase) unusable = QStringLiteral("is no database now");
        else if (e.number == kDbItemNotFound) unusable = e.detail;
        else unusable = QStringLiteral("-");  // a lock or a failed read: nothing is known of the file
    } catch (...) {
        unusable = QStringLiteral("-");  // out of memory
    }
    following = false;
    if (unusable.isEmpty()) {
        // Tables not copied yet are read from the file as it is now.
        for (const std::shared_ptr<TableCache>& t : std::as_const(tables))
            if (!t->loaded) ++t->version;
        return true;
    }
    for (Kept& k : kept) {
        k.table->index = std::move(k.index);
        k.table->byRowid = std::move(k.byRowid);
        k.table->loaded = true;
        ++k.table->version;
    }
    if (unusable != u"-") {
        copiesHeld = true;
        heldBecause = unusable;
    }
    return false;
}

void DatabaseImpl::InvalidateCaches() {
    for (auto& t : tables) {
        t->loaded = false;
        t->index.clear();
        t->byRowid.clear();
        ++t->version;
    }
}

QString DatabaseImpl::RealTableName(const QString& name) const {
    if (!isIdentifier(name)) return QString();
    sqlite3_stmt* st = const_cast<DatabaseImpl*>(this)->Prepare(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE"));
    const QByteArray n = name.toUtf8();
    sqlite3_bind_text(st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    QString real;
    if (rc == SQLITE_ROW) real = ColumnValue(st, 0).toString();
    sqlite3_reset(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail(rc, QStringLiteral("schema"));
    return real;
}

std::shared_ptr<TableCache> DatabaseImpl::Table(const QString& name) {
    ThrowIfClosed();
    if (auto found = tables.value(name.toLower())) return found;
    const QString real = RealTableName(name);
    if (real.isEmpty()) throw DbError(kDbTableNotFound, name);
    auto cache = std::make_shared<TableCache>();
    cache->info.name = real;
    sqlite3_stmt* st = Prepare(QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?1) ORDER BY cid"));
    const QByteArray n = real.toUtf8();
    sqlite3_bind_text(st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
    std::vector<std::pair<int, int>> pk;  // (pk order, column)
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const QString col = ColumnValue(st, 0).toString();
        const QString type = ColumnValue(st, 1).toString();
        const int order = sqlite3_column_int(st, 2);
        if (order > 0) pk.emplace_back(order, int(cache->info.columns.size()));
        cache->info.columns << col;
        cache->info.types.push_back(type);
        cache->info.numeric.push_back(numericAffinity(type));
        cache->info.sizes.push_back(declaredSize(type));
    }
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) Fail(rc, QStringLiteral("table_info"));
    std::sort(pk.begin(), pk.end());
    for (auto& p : pk) cache->info.keyColumns.push_back(p.second);
    tables.insert(name.toLower(), cache);
    return cache;
}

void DatabaseImpl::Load(TableCache& cache) {
    EnsureFresh();
    if (cache.loaded) return;
    // A lock met before may have gone since: look once more (without a
    // second wait, see waitOutLock).
    if (*lockMet && !ReadDataVersion())
        throw DbError(kDbTableLocked, HeldByAnotherProgramWords(path), QStringLiteral("read ") + cache.info.name);
    cache.index.clear();
    cache.byRowid.clear();
    const TableInfo& info = cache.info;
    sqlite3_stmt* st = Prepare(QStringLiteral("SELECT _rowid_, * FROM ") + QuotedName(info.name));
    const int n = int(info.columns.size());
    TextCells cells(n);
    std::vector<std::pair<RowKey, Row>> rows;
    int rc = sqlite3_step(st);
    // The schema read at the open, against the table as the file holds it
    // now (another program may have made it anew with other columns, and
    // with no rows): the first step has prepared the statement for it.
    if ((rc == SQLITE_ROW || rc == SQLITE_DONE) && !sameColumns(st, info)) {
        sqlite3_reset(st);
        throw DbError(kDbItemNotFound, QStringLiteral("has other columns in its table ") + info.name +
                                           QStringLiteral(" now"));
    }
    for (; rc == SQLITE_ROW; rc = sqlite3_step(st)) {
        Row row;
        row.rowid = sqlite3_column_int64(st, 0);
        row.values.reserve(size_t(n));
        for (int i = 0; i < n; ++i) row.values.push_back(cells.Read(st, i + 1, i));
        RowKey key = cache.KeyOf(row);
        rows.emplace_back(std::move(key), std::move(row));
    }
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) Fail(rc, QStringLiteral("read ") + info.name);
    // One sort, then each row goes in at the end of the tree: no search of
    // the tree per row. The sort compares the first eight key bytes as one
    // number (zero-padded: a shorter key still sorts first) and only looks
    // further when they are equal.
    struct Item {
        uint64_t head;
        uint32_t row;
    };
    std::vector<Item> order(rows.size());
    for (uint32_t i = 0; i < order.size(); ++i) {
        const std::string& k = rows[i].first.bytes;
        uint64_t head = 0;
        for (size_t b = 0; b < 8; ++b) head = head << 8 | (b < k.size() ? uint8_t(k[b]) : 0u);
        order[i] = Item{head, i};
    }
    const RowKeyLess less;
    std::sort(order.begin(), order.end(), [&](const Item& a, const Item& b) {
        return a.head != b.head ? a.head < b.head : less(rows[a.row].first, rows[b.row].first);
    });
    cache.byRowid.reserve(rows.size());
    for (const Item& item : order) {
        auto& [key, row] = rows[item.row];
        auto it = cache.index.emplace_hint(cache.index.end(), std::move(key), std::move(row));
        cache.byRowid.emplace(it->second.rowid, it);
    }
    cache.loaded = true;
    ++cache.version;
}

std::vector<int> DatabaseImpl::IndexColumns(const TableInfo& info, const QString& index) {
    sqlite3_stmt* st = Prepare(QStringLiteral(
        "SELECT ii.name FROM sqlite_master m, pragma_index_info(m.name) ii "
        "WHERE m.type = 'index' AND m.tbl_name = ?1 COLLATE NOCASE AND m.name = ?2 COLLATE NOCASE ORDER BY ii.seqno"));
    const QByteArray t = info.name.toUtf8(), n = index.toUtf8();
    sqlite3_bind_text(st, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, n.constData(), int(n.size()), SQLITE_TRANSIENT);
    std::vector<int> columns;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) columns.push_back(info.ColumnIndex(ColumnValue(st, 0).toString()));
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) Fail(rc, QStringLiteral("index_info"));
    // An index on an expression has no column to order the copy by.
    if (std::find(columns.begin(), columns.end(), -1) != columns.end()) columns.clear();
    return columns;
}

int DatabaseImpl::CountRows(const TableCache& cache) {
    sqlite3_stmt* st = Prepare(QStringLiteral("SELECT count(*) FROM ") + QuotedName(cache.info.name));
    const int rc = sqlite3_step(st);
    const int count = rc == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
    sqlite3_reset(st);
    if (rc != SQLITE_ROW) Fail(rc, QStringLiteral("count ") + cache.info.name);
    return count;
}

// A write, a transaction (it reads the file's latest commit) or a
// compaction (it renumbers the rows) would leave the copies no longer the
// file's rows, or drop them.
void DatabaseImpl::ThrowIfHeld() const {
    if (copiesHeld) throw DbError(kDbCannotUpdate, path + QStringLiteral(": its tables are held as they were read"));
}

void DatabaseImpl::NoteWrite() {
    if (!inTransaction) ownWriteMark = Database::ContentMark(path);
}

void DatabaseImpl::StepWrite(sqlite3_stmt* st, const QString& what) {
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    NoteWrite();
    if (rc != SQLITE_DONE && !LandedDespite(rc)) Fail(rc, what);
}

void DatabaseImpl::BeforeWrite() {
    ThrowIfClosed();
    if (mode == Database::Mode::ReadOnly) throw DbError(kDbCannotUpdate, path);
    ThrowIfHeld();
}

int TableInfo::ColumnIndex(const QString& name) const {
    for (const auto& [spelling, column] : spellings)
        if (spelling == name) return column;
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0) {
            if (spellings.size() < 4 * size_t(columns.size())) spellings.emplace_back(name, i);
            return i;
        }
    return -1;
}

RowKey TableCache::KeyOf(const Row& row) const {
    RowKey key;
    key.rowid = row.rowid;
    for (int c : info.keyColumns) AppendKeyBytes(key.bytes, row.values[c], info.numeric[c]);
    return key;
}

IndexIterator TableCache::Insert(Row row) {
    Erase(row.rowid);
    const qint64 rowid = row.rowid;
    RowKey key = KeyOf(row);
    auto it = index.emplace(std::move(key), std::move(row)).first;
    byRowid.emplace(rowid, it);
    return it;
}

void TableCache::Erase(qint64 rowid) {
    auto old = byRowid.find(rowid);
    if (old == byRowid.end()) return;
    index.erase(old->second);
    byRowid.erase(old);
}

// --- Database -------------------------------------------------------------

namespace {

// The page cache of every connection (128 KiB): the rows live in the table
// copies, so SQLite's cache would only hold them twice.
const char* const kSmallPageCache = "PRAGMA cache_size = -128";

// SQLite's own pauses between looks at a locked file, in milliseconds; the
// last one repeats.
constexpr int kLockPauses[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};

// The busy handler: nonzero to look again. Another program's lock on a file
// is waited out for kBusyWaitMs once; having met it, every connection of this
// process to that file (the program's own, a regeneration's) looks only once
// at each later step (a tick, a read, a write) until a look finds the file
// free, so no event of the program waits on a lock that it already knows of.
int waitOutLock(void* connection, int looks) {
    const auto* d = static_cast<const DatabaseImpl*>(connection);
    if (*d->lockMet) return 0;
    constexpr int n = int(std::size(kLockPauses));
    int waited = 0;
    for (int i = 0; i < std::min(looks, n); ++i) waited += kLockPauses[i];
    if (looks > n) waited += (looks - n) * kLockPauses[n - 1];
    if (waited >= Database::kBusyWaitMs) {
        *d->lockMet = true;
        return 0;
    }
    const int pause = std::min(kLockPauses[std::min(looks, n - 1)], Database::kBusyWaitMs - waited);
    Database::TestSeams().lockPause.Call([](int ms) { sqlite3_sleep(ms); }, pause);
    return 1;
}

// The lock flag of this program's connections to the file at path.
std::shared_ptr<bool> lockFlagOf(const QString& path) {
    static std::map<QString, std::weak_ptr<bool>> flags;
    std::weak_ptr<bool>& known = flags[QFileInfo(path).canonicalFilePath()];
    std::shared_ptr<bool> flag = known.lock();
    if (!flag) known = flag = std::make_shared<bool>(false);
    return flag;
}

// Bytes 18 and 19 of the header are 2 in a database in WAL mode.
bool IsWalFile(const QString& path) {
    QFile f;
    if (OpenRegularFile(path, f, std::numeric_limits<qint64>::max()) != FileRead::Ok) return false;
    const QByteArray head = f.read(20);
    return head.size() == 20 && head.startsWith("SQLite format 3") && head[18] == 2 && head[19] == 2;
}

constexpr const char* kBesideFiles[] = {"-journal", "-wal", "-shm"};

// The database file itself, followed through a link: "" for a file or nothing.
QString mainFileProblem(const QString& path) {
    const QString kind = NonRegularKind(path);
    return kind.isEmpty() ? QString() : NotAFileProblem(kind);
}

// Faults a test injects at the file layer (Database::FailFileCallAfter).
struct FileFaults {
    std::atomic<int> countdown{0};  // 0: unarmed; n: the n-th call from now fails; -1: failing from then on
    bool persistent = false;
    bool diskFull = false;
    unsigned calls = Database::kFileWrite;
    std::atomic<bool> fired{false};
};
FileFaults& fileFaults() {
    static FileFaults f;
    return f;
}

// SQLITE_OK, or the error an armed fault gives this call of that kind
// (ioError: SQLite's own code for the call's I/O error).
int injectedFault(Database::FileCall kind, int ioError) {
    FileFaults& f = fileFaults();
    const int countdown = f.countdown.load(std::memory_order_relaxed);
    if (countdown == 0 || !(f.calls & kind)) return SQLITE_OK;
    if (countdown > 1) {
        f.countdown.store(countdown - 1, std::memory_order_relaxed);
        return SQLITE_OK;
    }
    f.countdown.store(f.persistent ? -1 : 0, std::memory_order_relaxed);
    f.fired.store(true, std::memory_order_relaxed);
    const bool fills = ioError == SQLITE_IOERR_WRITE || kind == Database::kFileOpen;
    return f.diskFull && fills ? SQLITE_FULL : ioError;
}

// Every file SQLite opens through guardedOpen: its own file after this
// header, each call passed on to it.
struct GuardedFile {
    sqlite3_file base;
    sqlite3_file* real;
};
constexpr int kRealFileOffset = int((sizeof(GuardedFile) + 7) & ~size_t(7));

sqlite3_file* realOf(sqlite3_file* f) { return reinterpret_cast<GuardedFile*>(f)->real; }
const sqlite3_io_methods& realMethods(sqlite3_file* f) { return *realOf(f)->pMethods; }

int gClose(sqlite3_file* f) { return realMethods(f).xClose(realOf(f)); }
int gRead(sqlite3_file* f, void* buf, int amount, sqlite3_int64 offset) {
    if (const int rc = injectedFault(Database::kFileRead, SQLITE_IOERR_READ)) return rc;
    return realMethods(f).xRead(realOf(f), buf, amount, offset);
}
int gWrite(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset) {
    if (const int rc = injectedFault(Database::kFileWrite, SQLITE_IOERR_WRITE)) return rc;
    return realMethods(f).xWrite(realOf(f), buf, amount, offset);
}
int gTruncate(sqlite3_file* f, sqlite3_int64 size) {
    if (const int rc = injectedFault(Database::kFileWrite, SQLITE_IOERR_TRUNCATE)) return rc;
    return realMethods(f).xTruncate(realOf(f), size);
}
int gSync(sqlite3_file* f, int flags) {
    if (const int rc = injectedFault(Database::kFileWrite, SQLITE_IOERR_FSYNC)) return rc;
    return realMethods(f).xSync(realOf(f), flags);
}
int gFileSize(sqlite3_file* f, sqlite3_int64* size) {
    if (const int rc = injectedFault(Database::kFileSize, SQLITE_IOERR_FSTAT)) return rc;
    return realMethods(f).xFileSize(realOf(f), size);
}
int gLock(sqlite3_file* f, int level) {
    if (const int rc = injectedFault(Database::kFileLock, SQLITE_IOERR_LOCK)) return rc;
    return realMethods(f).xLock(realOf(f), level);
}
// A release that fails is not passed on: the lock stays as it was, as
// after a release the system refused.
int gUnlock(sqlite3_file* f, int level) {
    if (const int rc = injectedFault(Database::kFileUnlock, SQLITE_IOERR_UNLOCK)) return rc;
    return realMethods(f).xUnlock(realOf(f), level);
}
int gCheckReservedLock(sqlite3_file* f, int* out) { return realMethods(f).xCheckReservedLock(realOf(f), out); }
int gFileControl(sqlite3_file* f, int op, void* arg) { return realMethods(f).xFileControl(realOf(f), op, arg); }
int gSectorSize(sqlite3_file* f) { return realMethods(f).xSectorSize(realOf(f)); }
int gDeviceCharacteristics(sqlite3_file* f) { return realMethods(f).xDeviceCharacteristics(realOf(f)); }
int gShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return realMethods(f).xShmMap(realOf(f), page, size, extend, out);
}
int gShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return realMethods(f).xShmLock(realOf(f), offset, n, flags);
}
void gShmBarrier(sqlite3_file* f) { realMethods(f).xShmBarrier(realOf(f)); }
int gShmUnmap(sqlite3_file* f, int deleteFlag) { return realMethods(f).xShmUnmap(realOf(f), deleteFlag); }
int gFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return realMethods(f).xFetch(realOf(f), offset, amount, out);
}
int gUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) { return realMethods(f).xUnfetch(realOf(f), offset, p); }

// One table per version of SQLite's own: only the calls it has are made.
constexpr sqlite3_io_methods guardedMethods(int version) {
    return {version,      gClose,       gRead,       gWrite,     gTruncate,
            gSync,        gFileSize,    gLock,       gUnlock,    gCheckReservedLock,
            gFileControl, gSectorSize,  gDeviceCharacteristics,  gShmMap,
            gShmLock,     gShmBarrier,  gShmUnmap,   gFetch,     gUnfetch};
}
constexpr sqlite3_io_methods kGuardedMethods[] = {guardedMethods(1), guardedMethods(2), guardedMethods(3)};

// SQLite opens the journal and WAL files whenever it needs them (a look for
// an unfinished change at every read that starts), long after Open looked:
// each of its opens of a named file is checked first, as Open checks, so a
// FIFO put there later never holds the program in open() and a link is
// never written through. Refused, the open fails as one SQLite cannot make
// ("unable to open"), and Fail names the cause. (The -shm file SQLite opens
// without its file layer: Open's look alone covers it.)
int guardedOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* base = static_cast<sqlite3_vfs*>(vfs->pAppData);
    if (name && (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL))) {
        const QString path = QFile::decodeName(name);
        const QString problem = (flags & SQLITE_OPEN_MAIN_DB) ? mainFileProblem(path) : WriteTargetProblem(path);
        if (!problem.isEmpty()) {
            file->pMethods = nullptr;
            return SQLITE_CANTOPEN;
        }
    }
    if (const int rc = injectedFault(Database::kFileOpen, SQLITE_CANTOPEN)) {
        file->pMethods = nullptr;
        return rc;
    }
    auto* guarded = reinterpret_cast<GuardedFile*>(file);
    guarded->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kRealFileOffset);
    guarded->real->pMethods = nullptr;
    const int rc = base->xOpen(base, name, guarded->real, flags, outFlags);
    // Closed through this file whenever SQLite's own has methods, even after a failed open.
    const sqlite3_io_methods* real = guarded->real->pMethods;
    file->pMethods = real ? &kGuardedMethods[std::clamp(real->iVersion, 1, 3) - 1] : nullptr;
    return rc;
}

int guardedAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    if (const int rc = injectedFault(Database::kFileAccess, SQLITE_IOERR_ACCESS)) return rc;
    auto* base = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return base->xAccess(base, name, flags, out);
}

int guardedDelete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    if (const int rc = injectedFault(Database::kFileDelete, SQLITE_IOERR_DELETE)) return rc;
    auto* base = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return base->xDelete(base, name, syncDir);
}

// The name of SQLite's own file layer with guardedOpen in front, made once.
const char* guardedVfs() {
    static sqlite3_vfs guarded{};
    static const bool registered = [] {
        sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
        if (!base) return false;
        guarded = *base;
        guarded.pNext = nullptr;
        guarded.zName = "tarvel-guarded";
        guarded.pAppData = base;
        guarded.szOsFile = kRealFileOffset + base->szOsFile;
        guarded.xOpen = guardedOpen;
        guarded.xDelete = guardedDelete;
        guarded.xAccess = guardedAccess;
        return sqlite3_vfs_register(&guarded, 0) == SQLITE_OK;
    }();
    return registered ? guarded.zName : nullptr;
}

}  // namespace

QString Database::FilesProblem(const QString& path) {
    if (path.isEmpty()) return QString();
    if (const QString problem = mainFileProblem(path); !problem.isEmpty()) return path + u' ' + problem;
    // SQLite keeps them beside the file a link leads to.
    QStringList bases{path};
    const QString real = QFileInfo(path).canonicalFilePath();
    if (!real.isEmpty() && real != path) bases << real;
    for (const QString& base : std::as_const(bases))
        for (const char* suffix : kBesideFiles) {
            const QString beside = base + QLatin1String(suffix);
            if (const QString problem = WriteTargetProblem(beside); !problem.isEmpty()) return beside + u' ' + problem;
        }
    return QString();
}

namespace {
// The device and inode the name leads to; empty when it leads nowhere.
QByteArray identityText(const struct stat& st) {
    return QByteArray::number(qulonglong(st.st_dev)) + ':' + QByteArray::number(qulonglong(st.st_ino));
}
QByteArray fileIdentityOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return identityText(st);
}

// The file's reserved lock, the one a writer takes before its first
// change, held for a scope without writing anything: no other connection
// can begin a change meanwhile. Taken without waiting; held() tells whether
// it was. (SQLite gives the lock as an empty transaction begun and ended;
// this is no transaction of the program's, which a Transaction guard makes.)
class ReservedLockScope {
public:
    explicit ReservedLockScope(sqlite3* db)
        : db_(db), held_(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) {}
    // Ending a transaction that wrote nothing writes nothing and cannot fail
    // for the file; the lock goes with it.
    ~ReservedLockScope() {
        if (held_) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    }
    ReservedLockScope(const ReservedLockScope&) = delete;
    ReservedLockScope& operator=(const ReservedLockScope&) = delete;
    bool held() const { return held_; }

private:
    sqlite3* db_;
    bool held_;
};

// A writer killed before its journal's first sync leaves the journal with
// its magic still zeroed: no page of the database was written, SQLite sees
// no change to undo, and so the file stays beside the database for good.
// Under the reserved lock no other writer can be making one, so such a
// journal is only that: removed. Without the lock (another writer at work,
// asked without waiting) it stays for a later open. Any failure here is met
// again, and reported, by the open's own read.
bool removeDeadJournal(sqlite3* db, const QString& journal) {
    const ReservedLockScope lock(db);
    if (!lock.held()) return false;
    bool removed = false;
    QFile f(journal);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray magic = f.read(8);
        f.close();
        if (magic.count('\0') == magic.size()) removed = ::unlink(QFile::encodeName(journal).constData()) == 0;
    }
    return removed;
}

// The journal beside the database, "" when there is none.
QString journalOf(sqlite3* db) {
    const char* journal = sqlite3_filename_journal(sqlite3_db_filename(db, "main"));
    return journal && ::access(journal, F_OK) == 0 ? QFile::decodeName(journal) : QString();
}

// Mode::Exclusive: the file's exclusive lock taken now and kept until the
// connection closes, so no other program reads or writes it meanwhile. In
// SQLite's exclusive locking mode a lock once taken is never given back;
// an empty exclusive transaction takes it at once rather than at the first
// write. Throws as the open does when another connection holds the file.
void keepExclusiveLock(DatabaseImpl& m) {
    m.Exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
    m.Exec(QStringLiteral("BEGIN EXCLUSIVE"));
    m.Exec(QStringLiteral("COMMIT"));
}
}  // namespace

void DatabaseImpl::SetUpHandle() {
    sqlite3_busy_handler(db, waitOutLock, this);
    sqlite3_extended_result_codes(db, 0);
    // The rows live in the table caches here; SQLite's own cache of the
    // file's pages would only hold them twice (a count alone fills 0.5 MB).
    Exec(QString::fromLatin1(kSmallPageCache));
}

std::shared_ptr<Database> Database::Open(const QString& path, Mode mode) {
    const QFileInfo fi(path);
    // What stands where the file or one beside it belongs is named, not
    // reported as missing or damaged.
    if (const QString problem = FilesProblem(path); !problem.isEmpty()) throw DbNotAFile(problem);
    if (path.isEmpty() || !fi.exists() || !fi.isFile()) throw DbError(kDbFileNotFound, path);
    std::shared_ptr<Database> d(new Database());
    d->impl_ = std::make_shared<DatabaseImpl>();
    DatabaseImpl& m = *d->impl_;
    m.path = path;
    m.mode = mode;
    m.lockMet = lockFlagOf(path);
    // A read-only connection to a WAL file cannot remove the -wal and -shm
    // files it makes, so they would stay beside another program's database.
    // Such a file is opened for writing but refuses writes; as the last
    // connection it then tidies up as SQLite does for any closing writer.
    const bool walReader = mode == Mode::ReadOnly && fi.isWritable() && IsWalFile(path);
    const int flags =
        (mode == Mode::ReadOnly && !walReader ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    const QByteArray p = QFile::encodeName(path);
    int rc = sqlite3_open_v2(p.constData(), &m.db, flags, guardedVfs());
    if (rc != SQLITE_OK) m.Fail(rc, path);
    m.open = true;
    if (walReader) m.Exec(QStringLiteral("PRAGMA query_only = 1"));
    // A journal left by a program that ended in a change: removed here when
    // the change wrote nothing, else undone by SQLite's first read below.
    // Either is said once in the log, as the open that did it.
    const QString journal = mode != Mode::ReadOnly ? journalOf(m.db) : QString();
    const bool deadJournalRemoved = !journal.isEmpty() && removeDeadJournal(m.db, journal);
    m.SetUpHandle();
    if (mode == Mode::Exclusive) keepExclusiveLock(m);
    // Reading the schema proves the file is a database and not locked.
    m.Exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    if (deadJournalRemoved)
        MessageSink::Log(path + QStringLiteral(": the journal of a change cut short before it wrote anything (") +
                         journal + QStringLiteral(") was removed"));
    else if (!journal.isEmpty() && !QFileInfo::exists(journal))
        MessageSink::Log(path + QStringLiteral(": a change cut short was rolled back from its journal (") + journal +
                         u')');
    m.fileIdentity = fileIdentityOf(path);
    m.lastFreshCheck = std::chrono::steady_clock::time_point{};
    m.EnsureFresh();
    return d;
}

std::shared_ptr<Database> Database::Create(const QString& path) {
    if (path.isEmpty()) throw DbError(kDbInvalidPath, path);
    // Only a new file: whatever stands at the path already is refused.
    if (QFileInfo::exists(path)) throw DbError(kDbInvalidArgument, QStringLiteral("exists: ") + path);
    sqlite3* raw = nullptr;
    const QByteArray p = QFile::encodeName(path);
    const int rc = sqlite3_open_v2(p.constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, guardedVfs());
    if (rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
        sqlite3_close_v2(raw);
        throw DbError(kDbInvalidPath, path + ": " + msg);
    }
    sqlite3_close_v2(raw);
    return Open(path, Mode::Shared);
}

Database::~Database() { Close(); }

void Database::Close() {
    if (!impl_ || !impl_->open) return;
    for (RecordsetImpl* r : std::set<RecordsetImpl*>(impl_->recordsets)) r->open = false;
    impl_->recordsets.clear();
    if (impl_->inTransaction) {
        sqlite3_exec(impl_->db, "ROLLBACK", nullptr, nullptr, nullptr);
        impl_->EndTransaction(DatabaseImpl::TransactionEnd::Undone);
    }
    for (sqlite3_stmt* st : std::as_const(impl_->statements)) sqlite3_finalize(st);
    impl_->statements.clear();
    impl_->tables.clear();
    sqlite3_close_v2(impl_->db);
    impl_->db = nullptr;
    impl_->open = false;
}

bool Database::IsOpen() const { return impl_ && impl_->open; }
QString Database::Path() const { return impl_ ? impl_->path : QString(); }
bool Database::ReadOnly() const { return impl_ && impl_->mode == Mode::ReadOnly; }

bool Database::TableExists(const QString& table) const {
    impl_->ThrowIfClosed();
    return !impl_->RealTableName(table).isEmpty();
}

QStringList Database::ColumnNames(const QString& table) const { return impl_->Table(table)->info.columns; }

QStringList Database::KeyColumns(const QString& table) const {
    auto t = impl_->Table(table);
    QStringList names;
    for (int c : t->info.keyColumns) names << t->info.columns[c];
    return names;
}

QStringList Database::IndexColumnNames(const QString& table, const QString& index) const {
    auto t = impl_->Table(table);
    QStringList names;
    for (int c : impl_->IndexColumns(t->info, index)) names << t->info.columns[c];
    return names;
}

int Database::FieldSize(const QString& table, const QString& column) const {
    auto t = impl_->Table(table);
    const int c = t->info.ColumnIndex(column);
    if (c < 0) throw DbError(kDbItemNotFound, column);
    return t->info.sizes[c];
}

void Database::ExecuteScript(const QString& sql) {
    impl_->Exec(sql);
    // The schema may have changed: forget what was learnt of it.
    impl_->tables.clear();
    for (sqlite3_stmt* st : std::as_const(impl_->statements)) sqlite3_finalize(st);
    impl_->statements.clear();
}

void Database::BeginTrans() {
    impl_->ThrowIfClosed();
    impl_->ThrowIfHeld();
    // One at a time: a nested transaction would be committed by the outer one's end.
    if (impl_->inTransaction)
        throw DbError(kDbInvalidArgument, QStringLiteral("a transaction is already open on ") + impl_->path);
    impl_->lostTransaction.clear();
    impl_->EnsureFresh();
    // The transaction's changed pages stay in memory until its commit: a
    // page written to the file before it needs the exclusive lock, and so
    // would wait out the busy time for every program reading the file, page
    // after page, with the windows stalled. Only the commit waits, once.
    impl_->Exec(QStringLiteral("PRAGMA cache_spill = OFF"));
    impl_->inTransaction = true;
    try {
        impl_->Exec(QStringLiteral("BEGIN IMMEDIATE"));
        // Under the lock: a commit another program made since the last
        // check must be read now, or the transaction would write over it
        // from the old copies.
        impl_->ReadDataVersion();
    } catch (...) {
        if (!sqlite3_get_autocommit(impl_->db)) sqlite3_exec(impl_->db, "ROLLBACK", nullptr, nullptr, nullptr);
        impl_->EndTransaction(DatabaseImpl::TransactionEnd::Undone);
        throw;
    }
    impl_->lastFreshCheck = coarseNow();
}

void Database::CommitTrans() {
    impl_->ThrowIfClosed();
    if (!impl_->inTransaction) throw DbError(kDbInvalidArgument, QStringLiteral("no transaction"));
    if (sqlite3_get_autocommit(impl_->db)) {
        // A failed write made SQLite undo the transaction: nothing is left
        // to commit, and that failure is the cause.
        const int rc = impl_->lostTransaction.isEmpty() ? SQLITE_ABORT : impl_->lostTransactionCode;
        const QString why = impl_->lostTransaction.isEmpty() ? QStringLiteral("the transaction was undone")
                                                             : impl_->lostTransaction;
        impl_->EndTransaction(DatabaseImpl::TransactionEnd::Undone);
        throwSqliteError(rc, QStringLiteral("commit: ") + why, impl_->path);
    }
    impl_->Exec(QStringLiteral("COMMIT"));  // busy: the transaction stays open for a Rollback
    impl_->EndTransaction(DatabaseImpl::TransactionEnd::Committed);
}

void Database::Rollback() {
    impl_->ThrowIfClosed();
    if (!impl_->inTransaction) return;
    for (sqlite3_stmt* st : std::as_const(impl_->statements)) sqlite3_reset(st);
    // After a full disk (or memory) SQLite may have rolled the transaction
    // back itself: nothing is left to undo, and the failure that did it is
    // the one to tell.
    const int rc =
        sqlite3_get_autocommit(impl_->db) ? SQLITE_OK : sqlite3_exec(impl_->db, "ROLLBACK", nullptr, nullptr, nullptr);
    impl_->EndTransaction(DatabaseImpl::TransactionEnd::Undone);
    if (rc != SQLITE_OK) impl_->Fail(rc, QStringLiteral("rollback"));
}

// The one way out of a transaction, however it ended: cache spilling on
// again, and copies that may hold what the file does not (an undone
// transaction's writes) read again at their next use.
void DatabaseImpl::EndTransaction(TransactionEnd how) {
    inTransaction = false;
    lostTransaction.clear();
    lostTransactionCode = 0;
    // Fails only without memory; spilling then stays off, which costs
    // memory, never data.
    sqlite3_exec(db, "PRAGMA cache_spill = ON", nullptr, nullptr, nullptr);
    if (how == TransactionEnd::Undone) InvalidateCaches();
    // Committed or rolled back, the file is as this connection left it.
    NoteWrite();
}

// --- Transaction ------------------------------------------------------------

Transaction::Transaction(Database& db) : db_(db) {
    db_.BeginTrans();  // throws: nothing to end
    open_ = true;
}

Transaction::~Transaction() {
    if (!open_) return;
    try {
        db_.Rollback();
    } catch (...) {
        // The rollback's own failure (the disk gone) leaves the journal,
        // which the next open rolls back; a destructor has no one to tell.
    }
}

void Transaction::Commit() {
    if (!open_) throw DbError(kDbInvalidArgument, QStringLiteral("no transaction"));
    // A commit another program's lock refuses leaves it open: the guard
    // then rolls it back, unless the caller tries again.
    db_.CommitTrans();
    open_ = false;
}

void Transaction::Rollback() {
    if (!open_) return;
    open_ = false;
    db_.Rollback();
}

QByteArray Database::FileIdentity(const QString& path) { return fileIdentityOf(path); }

QByteArray Database::ContentMark(const QString& path) {
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &st) != 0) return {};
    QByteArray counter = "-";
    if (S_ISREG(st.st_mode)) {
        QFile f;
        if (OpenRegularFile(path, f, std::numeric_limits<qint64>::max()) == FileRead::Ok) {
            const QByteArray head = f.read(28);
            if (head.size() == 28 && head.startsWith("SQLite format 3")) counter = head.mid(24, 4).toHex();
        }
    }
    return identityText(st) + '/' + QByteArray::number(qlonglong(st.st_size)) + '/' + QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qlonglong(st.st_mtim.tv_nsec)) + '/' + counter;
}

bool Database::SameChangeCount(const QByteArray& a, const QByteArray& b) {
    const qsizetype i = a.lastIndexOf('/'), j = b.lastIndexOf('/');
    return i >= 0 && j >= 0 && a.mid(i) == b.mid(j) && !a.endsWith("/-");
}

bool Database::FileReplaced() const {
    return impl_ && impl_->open && !impl_->fileIdentity.isEmpty() && fileIdentityOf(impl_->path) != impl_->fileIdentity;
}

bool Database::InTransaction() const { return impl_ && impl_->inTransaction; }

void Database::ReadTables(const QStringList& tables) {
    impl_->ThrowIfClosed();
    for (const QString& t : tables) impl_->Load(*impl_->Table(t));
}

void Database::HoldCopies(bool hold, const QString& because) {
    impl_->ThrowIfClosed();
    impl_->copiesHeld = hold;
    impl_->heldBecause = hold ? because : QString();
}

bool Database::CopiesHeld() const { return impl_ && impl_->copiesHeld; }

void Database::FollowOnlyWhole(bool on) {
    impl_->ThrowIfClosed();
    impl_->followWhole = on;
}

QString Database::HeldBecause() const { return impl_ ? impl_->heldBecause : QString(); }

QByteArray Database::OwnWriteMark() const { return impl_ ? impl_->ownWriteMark : QByteArray(); }

bool Database::ReadFileAgain() {
    DatabaseImpl& m = *impl_;
    m.ThrowIfClosed();
    if (m.inTransaction || m.mode != Mode::Shared)
        throw DbError(kDbInvalidArgument, QStringLiteral("read again inside a transaction or not shared: ") + m.path);
    if (const QString problem = FilesProblem(m.path); !problem.isEmpty()) throw DbNotAFile(problem);
    // The new handle first: failing, the connection stays as it was.
    sqlite3* fresh = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(m.path).constData(), &fresh,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, guardedVfs());
    if (rc != SQLITE_OK) {
        const QString why = QString::fromUtf8(fresh ? sqlite3_errmsg(fresh) : sqlite3_errstr(rc));
        sqlite3_close_v2(fresh);
        throwSqliteError(rc, m.path + QStringLiteral(": ") + why, m.path);
    }
    for (sqlite3_stmt* st : std::as_const(m.statements)) sqlite3_finalize(st);
    m.statements.clear();
    sqlite3_close_v2(m.db);
    m.db = fresh;
    m.SetUpHandle();
    m.fileIdentity = fileIdentityOf(m.path);
    // Every copy read again from the file as it is, whole, or held as it was.
    m.copiesHeld = false;
    m.heldBecause.clear();
    if (!m.FollowChange()) {
        if (!m.copiesHeld) throw DbError(kDbTableLocked, m.path);  // a lock or a failed read: not read yet
        return false;
    }
    m.dataVersion = -1;
    m.lastFreshCheck = std::chrono::steady_clock::time_point{};
    m.EnsureFresh();
    return true;
}

bool Database::FollowChangesNow() {
    impl_->ThrowIfClosed();
    if (!impl_->inTransaction) impl_->ReadDataVersion();
    return !impl_->copiesHeld;
}

QString Database::QuickCheck() {
    impl_->ThrowIfClosed();
    sqlite3_stmt* st = impl_->Prepare(QStringLiteral("PRAGMA quick_check(1)"));
    const int rc = sqlite3_step(st);
    QString finding;
    if (rc == SQLITE_ROW) {
        finding = ColumnValue(st, 0).toString();
        if (finding == u"ok") finding.clear();
        // A page the check could not read is a read that failed, not damage.
        static const QRegularExpression unread(QStringLiteral("unable to get the page\\. error code=(\\d+)"));
        if (const QRegularExpressionMatch m = unread.match(finding); m.hasMatch()) {
            const int code = m.captured(1).toInt();
            if ((code & 0xff) != SQLITE_CORRUPT) {
                sqlite3_reset(st);
                throw DbError(DbErrorFromSqlite(code), QStringLiteral("quick_check: ") +
                                                           QString::fromUtf8(sqlite3_errstr(code)));
            }
        }
    } else if ((rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB) {
        finding = QString::fromUtf8(sqlite3_errmsg(impl_->db));  // too damaged to be walked at all
    } else {
        // Another program's lock, or a read that failed: nothing is known of the pages.
        sqlite3_reset(st);
        impl_->Fail(rc, QStringLiteral("quick_check"));
    }
    sqlite3_reset(st);
    return finding;
}

void Database::CompactInto(const QString& destination) {
    impl_->ThrowIfClosed();
    if (QFileInfo::exists(destination)) throw DbError(kDbInvalidArgument, QStringLiteral("exists: ") + destination);
    sqlite3_stmt* st = impl_->Prepare(QStringLiteral("VACUUM INTO ?1"));
    const QByteArray d = QFile::encodeName(destination);
    sqlite3_bind_text(st, 1, d.constData(), int(d.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    // The destination was absent above: a copy SQLite then finds "already
    // there" is the one it has just made and could not read the size of, a
    // failure of the disk, not of the name.
    if (rc == SQLITE_ERROR &&
        QString::fromUtf8(sqlite3_errmsg(impl_->db)).contains(QLatin1String("output file already exists")))
        throw DbError(kDbDiskIO, QStringLiteral("compact: disk I/O error (the size of ") + destination +
                                     QStringLiteral(" could not be read)"));
    if (rc != SQLITE_DONE) impl_->Fail(rc, QStringLiteral("compact"));
}

void Database::Compact() {
    impl_->ThrowIfClosed();
    impl_->ThrowIfHeld();
    if (impl_->inTransaction) throw DbError(kDbInvalidArgument, QStringLiteral("compact inside a transaction"));
    // VACUUM refuses to run beside statements of this connection still stepping.
    for (sqlite3_stmt* st : std::as_const(impl_->statements)) sqlite3_reset(st);
    // With the connection's small page cache VACUUM reads the file's pages
    // many times over: 180 ms for the bundled 1.7 MB DXCC.mdb against 50 ms
    // with its pages held, all the while the file locked and the windows
    // still. The cache covers the file (up to 64 MiB) for the compaction only.
    const QFileInfo file(impl_->path);
    const qint64 kib = std::clamp<qint64>(file.size() / 1024 + 256, 2048, 64 * 1024);
    impl_->Exec(QStringLiteral("PRAGMA cache_size = -%1").arg(kib));
    const int rc = sqlite3_exec(impl_->db, "VACUUM", nullptr, nullptr, nullptr);
    sqlite3_exec(impl_->db, kSmallPageCache, nullptr, nullptr, nullptr);
    impl_->InvalidateCaches();
    impl_->NoteWrite();
    if (rc != SQLITE_OK) impl_->Fail(rc, QStringLiteral("compact"));
}

void Database::FailFileCallAfter(int n, bool persistent, bool diskFull, unsigned calls) {
    FileFaults& f = fileFaults();
    f.persistent = persistent;
    f.diskFull = diskFull;
    f.calls = calls;
    f.fired.store(false, std::memory_order_relaxed);
    f.countdown.store(std::max(n, 0), std::memory_order_relaxed);
}

bool Database::FileCallFailed() { return fileFaults().fired.load(std::memory_order_relaxed); }

}  // namespace Platform
