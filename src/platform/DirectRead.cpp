// Rows read by a query of their own, beside the tables' in-memory copies.
#include "platform/RecordsetInternal.h"

#include <sqlite3.h>

namespace Platform {

namespace {

// Integers and booleans go in as 64-bit integers, floating types as doubles, and whatever is left
// as UTF-8 text, so true is bound as 1 while the string "12" stays text. Parameter positions count
// from 1, as SQLite numbers them.
void bindValue(sqlite3_stmt* st, int at, const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Bool: sqlite3_bind_int64(st, at, v.toLongLong()); return;
        case QMetaType::Double:
        case QMetaType::Float: sqlite3_bind_double(st, at, v.toDouble()); return;
        default: break;
    }
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(st, at);
        return;
    }
    const QByteArray text = v.toString().toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy: text is destroyed on return, before the
    // caller steps the statement.
    sqlite3_bind_text(st, at, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

// The row the statement stands on; its first result column is the rowid.
DirectRow rowOf(sqlite3_stmt* st, const TableInfo& info) {
    DirectRow row;
    row.found = true;
    row.rowid = sqlite3_column_int64(st, 0);
    row.columns = info.columns;
    row.values.reserve(size_t(info.columns.size()));
    // Column 0 holds the rowid, so each table column sits one place further on: the third one, c =
    // 2, is read from result column 3.
    for (int c = 0; c < info.columns.size(); ++c) row.values.push_back(ColumnValue(st, c + 1));
    return row;
}

// The order here must match rowOf: the rowid first, then the columns as info.columns lists them.
QString selectList(const TableInfo& info) {
    QString list = QStringLiteral("_rowid_");
    for (const QString& c : info.columns) list += QLatin1Char(',') + QuotedName(c);
    return list;
}

// Names reach SQL only as the schema spells them.
QString realColumn(const TableInfo& info, const QString& name) {
    const int i = info.ColumnIndex(name);
    // An unknown column throws before the callers prepare any SQL.
    if (i < 0) throw DbError(kDbItemNotFound, info.name + QLatin1Char('.') + name);
    return info.columns[i];
}

// Steps the statement to its end, keeping every row; resets it whatever happens.
std::vector<DirectRow> readAll(DatabaseImpl& db, sqlite3_stmt* st, const TableInfo& info) {
    std::vector<DirectRow> rows;
    int rc;
    // Building a row can throw halfway through the results; without the reset the statement would
    // stay active and hold its read open.
    try {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) rows.push_back(rowOf(st, info));
    } catch (...) {
        sqlite3_reset(st);
        throw;
    }
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) db.Fail(rc, QStringLiteral("read ") + info.name);
    return rows;
}

}  // namespace

// A row that was not found and a column that does not exist raise different errors, so callers can
// tell them apart.
QVariant DirectRow::Field(const QString& name) const {
    if (!found) throw DbError(kDbNoCurrentRecord, name);
    // Callers mostly spell a name as the schema does: exact compares first.
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i] == name) return values[size_t(i)];
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0) return values[size_t(i)];
    throw DbError(kDbItemNotFound, name);
}

// A null value becomes an empty string, but a missing row or unknown column still throws through
// Field.
QString DirectRow::Text(const QString& name) const {
    const QVariant v = Field(name);
    return v.isNull() || !v.isValid() ? QString() : v.toString();
}

// When several rows match, the one with the lowest rowid wins; when none does, a default DirectRow
// comes back. A null value matches nothing, since SQL's = is not true for NULL.
DirectRow Database::ReadRow(const QString& table, const QString& column, const QVariant& value, TextMatch match) {
    DatabaseImpl& db = *impl_;
    const auto cache = db.Table(table);
    const TableInfo& info = cache->info;
    const QString sql = QStringLiteral("SELECT ") + selectList(info) + QStringLiteral(" FROM ") +
                        QuotedName(info.name) + QStringLiteral(" WHERE ") + QuotedName(realColumn(info, column)) +
                        (match == TextMatch::IgnoreCase ? QStringLiteral(" = ?1 COLLATE NOCASE") : QStringLiteral(" = ?1")) +
                        QStringLiteral(" ORDER BY _rowid_ LIMIT 1");
    sqlite3_stmt* st = db.Prepare(sql);
    bindValue(st, 1, value);
    std::vector<DirectRow> rows = readAll(db, st, info);
    return rows.empty() ? DirectRow{} : std::move(rows.front());
}

// Last means the highest rowid, whatever the other columns hold.
DirectRow Database::ReadLastRow(const QString& table) {
    DatabaseImpl& db = *impl_;
    const auto cache = db.Table(table);
    const TableInfo& info = cache->info;
    sqlite3_stmt* st = db.Prepare(QStringLiteral("SELECT ") + selectList(info) + QStringLiteral(" FROM ") +
                                  QuotedName(info.name) + QStringLiteral(" ORDER BY _rowid_ DESC LIMIT 1"));
    std::vector<DirectRow> rows = readAll(db, st, info);
    return rows.empty() ? DirectRow{} : std::move(rows.front());
}

// Reads a table page by page in key order. The caller passes the key and rowid of the last row it
// received; the rowid separates equal keys, so after (5, 12) come (5, 13) and then (6, 2), with
// nothing skipped or repeated.
std::vector<DirectRow> Database::ReadRowsAfter(const QString& table, const QString& keyColumn, const QVariant& after,
                                               qint64 afterRowid, int limit) {
    DatabaseImpl& db = *impl_;
    const auto cache = db.Table(table);
    const TableInfo& info = cache->info;
    const QString key = QuotedName(realColumn(info, keyColumn));
    // Without a starting key the first page is read. Rows with a null key are left out there
    // explicitly, and on later pages because comparing them gives NULL.
    const bool fromFirst = !after.isValid() || after.isNull();
    const QString where = fromFirst ? key + QStringLiteral(" IS NOT NULL")
                                    : QStringLiteral("(") + key + QStringLiteral(", _rowid_) > (?1, ?2)");
    sqlite3_stmt* st = db.Prepare(QStringLiteral("SELECT ") + selectList(info) + QStringLiteral(" FROM ") +
                                  QuotedName(info.name) + QStringLiteral(" WHERE ") + where + QStringLiteral(" ORDER BY ") +
                                  key + QStringLiteral(", _rowid_ LIMIT ?3"));
    // The first page's SQL contains neither ?1 nor ?2; the limit keeps number 3 in both forms.
    if (!fromFirst) {
        bindValue(st, 1, after);
        sqlite3_bind_int64(st, 2, afterRowid);
    }
    // SQLite takes a negative LIMIT as no limit, so anything below 1 is raised to 1.
    sqlite3_bind_int(st, 3, std::max(limit, 1));
    return readAll(db, st, info);
}

// The number changes when another connection commits to the database, not through this
// connection's own writes. Only a difference between two readings on the same connection means
// anything.
qint64 Database::DataVersion() {
    DatabaseImpl& db = *impl_;
    sqlite3_stmt* st = db.Prepare(QStringLiteral("PRAGMA data_version"));
    const int rc = sqlite3_step(st);
    // The value must be fetched before the reset, which ends access to the row.
    const qint64 version = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
    sqlite3_reset(st);
    if (rc != SQLITE_ROW) db.Fail(rc, QStringLiteral("data_version"));
    return version;
}

// Inserts the key with its value or, if the key exists, changes that one value column and leaves
// the rest of the row alone. ON CONFLICT needs a unique or primary key constraint on keyColumn;
// SQLite rejects the statement otherwise.
void Database::WriteValue(const QString& table, const QString& keyColumn, const QVariant& key,
                          const QString& valueColumn, const QVariant& value) {
    DatabaseImpl& db = *impl_;
    db.BeforeWrite();
    const auto cache = db.Table(table);
    const TableInfo& info = cache->info;
    const QString k = QuotedName(realColumn(info, keyColumn));
    const QString v = QuotedName(realColumn(info, valueColumn));
    // The name excluded stands for the row that could not be inserted, so the update reuses its
    // value without a third parameter.
    sqlite3_stmt* st = db.Prepare(QStringLiteral("INSERT INTO ") + QuotedName(info.name) + QStringLiteral(" (") + k +
                                  QStringLiteral(", ") + v + QStringLiteral(") VALUES (?1, ?2) ON CONFLICT (") + k +
                                  QStringLiteral(") DO UPDATE SET ") + v + QStringLiteral(" = excluded.") + v);
    bindValue(st, 1, key);
    bindValue(st, 2, value);
    db.StepWrite(st, QStringLiteral("write ") + info.name);
    // The copy is read again at its next use: it may not have held the row.
    cache->loaded = false;
    // Both lookups describe the rows of the old copy, so they are dropped along with it.
    cache->index.clear();
    cache->byRowid.clear();
    ++cache->version;
}

}  // namespace Platform
