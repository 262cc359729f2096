#pragma once
// Shared internals of Database and Recordset (not for use outside platform/).
#include "platform/Recordset.h"

#include <QHash>
#include <chrono>
#include <memory>
#include <array>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace Platform {

// One value of an index key in comparison form: Null < numbers < text < blob,
// text folded to lower case as SQLite's NOCASE does.
struct KeyPart {
    enum Type : uint8_t { Null, Number, Text, Blob } type = Null;
    double number = 0;
    std::string bytes;
};
int CompareKeyParts(const KeyPart& a, const KeyPart& b);
KeyPart MakeKeyPart(const QVariant& v, bool numericColumn);
// Criterion comparison of a stored value with a given one (text without case).
int CompareValues(const QVariant& stored, const QVariant& given, bool& comparable);

// Appends a value to an index key in a byte form whose plain byte order is
// the key order: a type byte (Null < numbers < text < blob), then an
// order-preserving 8-byte number, or the folded text with 0x00 escaped as
// 0x00 0xFF and ended by 0x00 0x00. Each part ends itself, so the key of the
// first n columns is a byte prefix of the whole key.
void AppendKeyBytes(std::string& key, const QVariant& v, bool numericColumn);
// The same for text in a text column, without a QVariant or a copy.
void AppendTextKeyBytes(std::string& key, QStringView text);

struct RowKey {
    std::string bytes;
    qint64 rowid = 0;
};
// Probe of a Seek: the key bytes of the first n parts; bias -1 sorts before
// every row that starts with them, +1 after.
struct KeyProbe {
    const std::string* bytes;
    int bias;
};
struct RowKeyLess {
    using is_transparent = void;
    bool operator()(const RowKey& a, const RowKey& b) const;
    bool operator()(const RowKey& a, const KeyProbe& b) const;
    bool operator()(const KeyProbe& a, const RowKey& b) const;
};

struct Row {
    qint64 rowid = 0;
    std::vector<QVariant> values;
};

struct TableInfo {
    QString name;                 // as in the schema
    QStringList columns;
    std::vector<QString> types;   // declared types
    std::vector<bool> numeric;    // numeric affinity
    std::vector<int> sizes;       // declared TEXT(n) widths, 0 when none
    std::vector<int> keyColumns;  // primary key columns in key order
    int ColumnIndex(const QString& name) const;  // -1 when none
    // Names as callers spelt them, with their column: a field read by a
    // literal name then costs one exact compare instead of a caseless scan.
    mutable std::vector<std::pair<QString, int>> spellings;
};

using IndexIterator = std::map<RowKey, struct Row, RowKeyLess>::iterator;

// A contiguous sorted copy of the key order for seeks between changes; the
// map's nodes lie scattered in memory, this array does not.
struct FlatEntry {
    static constexpr size_t kInline = 23;
    char key[kInline];
    uint8_t length;  // > kInline: the key is longer, read it from the node
    IndexIterator it;
};

// A slot of the exact-key table: 0 = empty, else a tag from the key's hash
// and the flat position of the first row with that key.
struct HashSlot {
    uint32_t tag;
    uint32_t flatIndex;
};

// The in-memory copy of one table, ordered on its primary key. It is read
// from the file when a recordset first needs a row of it, not when the
// recordset is opened: start-up opens every table but reads few.
struct TableCache {
    TableInfo info;
    bool loaded = false;
    uint64_t version = 1;  // bumped by every change
    std::map<RowKey, Row, RowKeyLess> index;
    std::unordered_map<qint64, std::map<RowKey, Row, RowKeyLess>::iterator> byRowid;
    // Seeks without a change in between; at kFlatAfterSeeks the flat array is built.
    static constexpr int kFlatAfterSeeks = 32;
    std::vector<FlatEntry> flat;
    // Built with flat: Seek "=" on the whole key is then one hash probe
    // instead of a binary search (the longest-prefix search seeks "=" once
    // per character of a callsign).
    std::vector<HashSlot> exact;  // size a power of two, at most half full
    // One bit per two slots, set for each key's hash: most probes of a
    // longest-prefix search miss, and this small filter answers them
    // without touching the slots.
    std::vector<uint64_t> exactFilter;
    uint64_t flatVersion = 0;
    // LongestTextKey's figures: characters of the longest text key by its
    // first (ASCII, folded) character, and of any key; valid for longestVersion.
    std::array<uint16_t, 128> longestByFirst{};
    uint16_t longestAny = 0;
    uint64_t longestVersion = 0;
    int LongestTextKey(char16_t first);
    int seeksSinceChange = 0;
    uint64_t seekVersion = 0;
    RowKey KeyOf(const Row& row) const;
    // Adds a row (replacing the row of the same rowid) or removes one; both
    // keep byRowid in step with index.
    IndexIterator Insert(Row row);
    void Erase(qint64 rowid);
    // The first entry not less than the probe (bias as in KeyProbe); end() when none.
    IndexIterator FlatLowerBound(const std::string& probe, int bias);
    // The first row whose whole key is the probe; index.end() when none.
    IndexIterator FlatFindExact(const std::string& probe);
    bool UseFlat();

private:
    void buildExact();
};

struct RecordsetImpl;

struct DatabaseImpl {
    sqlite3* db = nullptr;
    QString path;
    Database::Mode mode = Database::Mode::Shared;
    bool open = false;
    bool inTransaction = false;
    // The failure after which SQLite undid the open transaction itself (a
    // full disk, an I/O error), so its commit can name the cause.
    mutable int lostTransactionCode = 0;
    mutable QString lostTransaction;
    bool copiesHeld = false;  // Database::HoldCopies
    QString heldBecause;      // Database::HeldBecause
    bool followWhole = false; // Database::FollowOnlyWhole
    bool following = false;   // inside FollowChange
    QByteArray ownWriteMark;  // Database::OwnWriteMark
    QHash<QString, sqlite3_stmt*> statements;
    QHash<QString, std::shared_ptr<TableCache>> tables;  // by lower-case name
    std::set<RecordsetImpl*> recordsets;
    std::chrono::steady_clock::time_point lastFreshCheck{};
    qint64 dataVersion = -1;
    // Another connection's lock outlasted the busy wait, and no look since
    // found the file free: the busy handler then looks once without waiting.
    // One flag for all of this program's connections to the file, so the
    // lock is waited out once whichever of them meets it.
    std::shared_ptr<bool> lockMet = std::make_shared<bool>(false);
    // The file the connection has open, as its name led to it then.
    QByteArray fileIdentity;

    ~DatabaseImpl();
    void ThrowIfClosed() const;
    [[noreturn]] void Fail(int rc, const QString& what) const;
    sqlite3_stmt* Prepare(const QString& sql);
    void Exec(const QString& sql);
    // Every handle the connection opens, at the open and when it reads the
    // file anew: its wait for a lock, plain result codes, a small page cache.
    void SetUpHandle();
    // A change that failed as rc only in the release of the file's lock
    // after its commit: the change is in the file, so it is no failure.
    bool LandedDespite(int rc) const;
    void EnsureFresh();
    bool ReadDataVersion();  // false: another connection's lock outlasted the busy wait; true while held
    void InvalidateCaches();
    bool FollowChange();  // false: the copies stay as they were (held when the file is unusable)
    // Every end of a transaction (commit, a commit SQLite had undone,
    // rollback, a begin that failed) ends here.
    enum class TransactionEnd { Committed, Undone };
    void EndTransaction(TransactionEnd how);
    std::shared_ptr<TableCache> Table(const QString& name);  // throws 3078
    void Load(TableCache& cache);
    int CountRows(const TableCache& cache);  // without reading the rows
    // Columns, in key order, of the SQLite index of that name on the table; empty when none.
    std::vector<int> IndexColumns(const TableInfo& info, const QString& index);
    void ThrowIfHeld() const;  // kDbCannotUpdate while the copies are held
    void BeforeWrite();
    void NoteWrite();  // after a write of its own has reached the file
    // Steps a prepared write (its values bound) to its end: the file's mark
    // is noted whether it went through or failed, and a failure that did
    // not land throws with what names the write.
    void StepWrite(sqlite3_stmt* st, const QString& what);
    QString RealTableName(const QString& name) const;  // "" when none
};

int DbErrorFromSqlite(int rc);
// A result column as the recordsets hold it (SQL NULL is QVariant()).
QVariant ColumnValue(sqlite3_stmt* st, int column);
// A table or column name in double quotes; names reach SQL only validated.
QString QuotedName(const QString& identifier);

struct RecordsetImpl {
    std::shared_ptr<DatabaseImpl> db;
    std::shared_ptr<TableCache> cache;
    Recordset::Kind kind = Recordset::Kind::Table;
    bool open = true;
    QString indexName;
    // Table cursor: position in the index, re-found by key after a change.
    IndexIterator it;
    RowKey currentKey;
    uint64_t seenVersion = 0;
    bool onRow = false;     // it names the current row
    bool beforeKey = false; // the current row was deleted; it is its successor
    bool bof = true;
    bool eof = true;
    bool noMatch = false;
    // Opened before its table was read: on the first row once it is.
    bool firstOnLoad = false;
    std::string probe;  // key bytes of the last Seek, kept to reuse its buffer
    // Dynaset: snapshot of rowids in sort order and a position in it.
    std::vector<qint64> snapshot;
    long position = -1;  // -1 = BOF, size = EOF
    // Editing.
    enum class EditMode { None, AddNew, Edit } editMode = EditMode::None;
    std::vector<QVariant> buffer;
    qint64 editRowid = 0;
    qint64 lastModified = 0;

    void Check() const;
    void Refresh();  // freshness and re-finding the cursor
    const Row* Current();
    const Row* CurrentOrThrow();
    void SetTablePosition(IndexIterator where);
    void SetNoCurrent(bool atBof, bool atEof);
    int Column(const QString& name) const;  // throws 3265
    // Seek preconditions for a key of count values (throws 3015, 3001).
    void CheckSeek(int count);
    // Positions on the row the probe's key bytes select; wholeKey when the
    // probe has a value for every key column.
    void SeekProbe(SeekOp op, bool wholeKey);
};

}  // namespace Platform
