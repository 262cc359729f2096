/*
 * Presents a recordset to a Qt view from an in-memory copy and carries edits and deletions of
 * single rows back to the file. Binding fills three vectors that run in parallel by row index:
 * values, bookmarks and order numbers. The view reads only the copy, while writing, reloading and
 * deleting first have Locate stand table_ on the matching row of the file and then act on that
 * current row. The copied values double as the baseline against which changes made elsewhere are
 * detected, so a write ends by reading its row again.
 */
#include "reference/MasterTableModel.h"

#include "platform/Recordset.h"

#include <algorithm>

MasterTableModel::MasterTableModel(QObject* parent) : QAbstractTableModel(parent) {}
MasterTableModel::~MasterTableModel() = default;

void MasterTableModel::SetCaptions(const QStringList& captions) {
    captions_ = captions;
    // With no fields the last section would be -1, which is no valid range to announce.
    if (!fields_.isEmpty()) Q_EMIT headerDataChanged(Qt::Horizontal, 0, int(fields_.size()) - 1);
}

// Reads whatever row table_ stands on, so the caller must position it first. Fields are fetched by
// position, which relies on table_ having its columns in the order of fields_.
std::vector<QVariant> MasterTableModel::readCurrent() const {
    std::vector<QVariant> values;
    values.reserve(size_t(fields_.size()));
    for (int c = 0; c < fields_.size(); ++c) values.push_back(table_->Field(c));
    return values;
}

void MasterTableModel::Bind(Platform::Recordset* master) {
    beginResetModel();
    master_ = master;
    table_.reset();
    fields_.clear();
    widths_.clear();
    bookmarks_.clear();
    numbers_.clear();
    rows_.clear();
    if (master_) {
        fields_ = master_->FieldNames();
        table_ = master_->TableView();
        for (const QString& f : std::as_const(fields_)) widths_.push_back(master_->FieldSize(f));
        auto walk = master_->Clone();
        // An empty recordset has no current row and is at its end, so MoveFirst is not tried on
        // it.
        if (walk->HasCurrent() || !walk->Eof()) {
            walk->MoveFirst();
            for (; !walk->Eof(); walk->MoveNext()) {
                bookmarks_.push_back(walk->Bookmark());
                // The size is taken before the push, so the first row gets 1 and the third gets 3.
                numbers_.push_back(int(numbers_.size()) + 1);
                std::vector<QVariant> values;
                for (int c = 0; c < fields_.size(); ++c) values.push_back(walk->Field(c));
                rows_.push_back(std::move(values));
            }
        }
    }
    endResetModel();
}


int MasterTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }
int MasterTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(fields_.size()); }

QVariant MasterTableModel::Value(int row, int column) const {
    if (row < 0 || row >= int(rows_.size()) || column < 0 || column >= fields_.size()) return {};
    return rows_[size_t(row)][size_t(column)];
}

qint64 MasterTableModel::Bookmark(int row) const {
    return row >= 0 && row < int(bookmarks_.size()) ? bookmarks_[size_t(row)] : 0;
}

int MasterTableModel::RowOf(qint64 bookmark) const {
    for (size_t i = 0; i < bookmarks_.size(); ++i)
        if (bookmarks_[i] == bookmark) return int(i);
    return -1;
}

int MasterTableModel::FieldWidth(int column) const {
    return column >= 0 && column < int(widths_.size()) ? widths_[size_t(column)] : 0;
}
// A column out of range counts as text, because IsNumericField answers false for it.
bool MasterTableModel::IsTextField(int column) const { return !IsNumericField(column); }
bool MasterTableModel::IsNumericField(int column) const {
    static const QStringList numeric = {"DXCCSort", "CountryCode", "CQZone", "ITUZone", "TimeZone", "Latitude",
                                        "Longitude"};
    return column >= 0 && column < fields_.size() && numeric.contains(fields_[column], Qt::CaseInsensitive);
}

QVariant MasterTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    const QVariant v = Value(index.row(), index.column());
    return v.isNull() ? QVariant(QString()) : QVariant(v.toString());
}

// Row headings follow the present position, not numbers_: once the first row is forgotten, the row
// numbered 2 is headed 1. A column beyond the captions falls back to its field name.
QVariant MasterTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    if (section >= 0 && section < captions_.size()) return captions_[section];
    return section >= 0 && section < fields_.size() ? QVariant(fields_[section]) : QVariant();
}

Qt::ItemFlags MasterTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

// Neither the copy nor the view is updated here; the editor's answer goes straight back to the
// view.
bool MasterTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || !master_ || !cellEditor_) return false;
    if (index.row() >= int(rows_.size()) || index.column() >= fields_.size()) return false;
    return cellEditor_(index.row(), index.column(), value.toString());
}

namespace {
bool sameValue(const QVariant& a, const QVariant& b) {
    const bool nullA = a.isNull() || !a.isValid();
    const bool nullB = b.isNull() || !b.isValid();
    return nullA || nullB ? nullA == nullB : a == b;
}
// Names and prefixes compare without regard to case, as the tables' keys do.
bool sameName(const QVariant& a, const QVariant& b) {
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return a.toString().compare(b.toString(), Qt::CaseInsensitive) == 0;
    return sameValue(a, b);
}
// A blank name identifies no row, so lookups by name are skipped for it.
bool named(const QVariant& v) { return v.isValid() && !v.isNull() && !v.toString().trimmed().isEmpty(); }
}  // namespace

// Only the columns both sides have are compared, and a row out of range counts as not different.
bool MasterTableModel::Differs(int row, const std::vector<QVariant>& values) const {
    if (row < 0 || row >= int(rows_.size())) return false;
    for (size_t c = 0; c < values.size() && c < rows_[size_t(row)].size(); ++c)
        if (!sameValue(values[c], rows_[size_t(row)][c])) return true;
    return false;
}

// Compares three values per field: as read, wanted, and now in the file. With 14 read and 15
// wanted, a file still holding 14 or already holding 15 takes the 15, but one holding 16 is a
// conflict. The values must cover every field, since they are indexed unchecked.
std::vector<int> MasterTableModel::WriteRow(int row, const std::vector<QVariant>& values) {
    if (!master_ || row < 0 || row >= int(rows_.size())) return {};
    const std::vector<QVariant>& read = rows_[size_t(row)];
    locateOrThrow(row);
    table_->Edit();
    std::vector<int> changedUnder;
    try {
        for (int c = 0; c < fields_.size(); ++c) {
            if (sameValue(values[size_t(c)], read[size_t(c)])) continue;
            const QVariant now = table_->Field(c);
            if (!sameValue(now, read[size_t(c)]) && !sameValue(now, values[size_t(c)])) changedUnder.push_back(c);
            else table_->SetField(fields_[c], values[size_t(c)]);
        }
        // One conflict drops the whole edit, including fields already set without one.
        if (changedUnder.empty()) table_->Update();
        else table_->CancelUpdate();
    } catch (...) {
        // The copy has not been touched yet, so after the rethrow the grid still holds the row as
        // read.
        if (table_->EditInProgress()) table_->CancelUpdate();
        throw;
    }
    // This also runs after a conflict, making the other writer's value the new baseline: a second
    // call with the same values would then overwrite it.
    rows_[size_t(row)] = readCurrent();
    Q_EMIT dataChanged(index(row, 0), index(row, int(fields_.size()) - 1));
    return changedUnder;
}

void MasterTableModel::ReloadRow(int row) {
    if (!master_ || row < 0 || row >= int(rows_.size())) return;
    locateOrThrow(row);
    rows_[size_t(row)] = readCurrent();
    Q_EMIT dataChanged(index(row, 0), index(row, int(fields_.size()) - 1));
}

std::vector<QVariant> MasterTableModel::RowValues(int row) const {
    return row >= 0 && row < int(rows_.size()) ? rows_[size_t(row)] : std::vector<QVariant>{};
}

// The size check keeps each row as wide as the model's columns, which the unchecked indexing
// elsewhere needs.
void MasterTableModel::RestoreRow(int row, std::vector<QVariant> values) {
    if (row < 0 || row >= int(rows_.size()) || values.size() != rows_[size_t(row)].size()) return;
    rows_[size_t(row)] = std::move(values);
    Q_EMIT dataChanged(index(row, 0), index(row, int(fields_.size()) - 1));
}

// The copy keeps the row, so row indexes stay valid until ForgetRow is called.
void MasterTableModel::DeleteRow(int row) {
    if (!master_ || row < 0 || row >= int(rows_.size())) return;
    locateOrThrow(row);
    table_->Delete();
}

// The three parallel vectors must lose the same index. The numbers left are not closed up: 1, 2, 3
// without the middle row becomes 1, 3, which RowOfLookup depends on.
void MasterTableModel::ForgetRow(int row) {
    if (row < 0 || row >= int(rows_.size())) return;
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    bookmarks_.erase(bookmarks_.begin() + row);
    numbers_.erase(numbers_.begin() + row);
    endRemoveRows();
}

qint64 MasterTableModel::Locate(int row) {
    if (!table_ || row < 0 || row >= int(rows_.size())) return 0;
    const int location = int(fields_.indexOf(QStringLiteral("Location")));
    const int prefix = int(fields_.indexOf(QStringLiteral("DXCCPrefix")));
    const int sort = int(fields_.indexOf(QStringLiteral("DXCCSort")));
    const std::vector<QVariant>& read = rows_[size_t(row)];
    // Held by reference, so standing on a row found by name also replaces a stale stored bookmark.
    qint64& bookmark = bookmarks_[size_t(row)];
    const auto standOn = [&](qint64 at) {
        bookmark = at;
        table_->SetBookmark(at);
        return at;
    };
    if (location >= 0 && named(read[size_t(location)])) {
        std::vector<qint64> rows, whole;
        const QVariant key = read[size_t(location)];
        // The search moves table_ past the last match, which is why a result is returned through
        // standOn.
        for (table_->FindFirst(fields_[location], Platform::CompareOp::Equal, key); !table_->NoMatch();
             table_->FindNext(fields_[location], Platform::CompareOp::Equal, key)) {
            rows.push_back(table_->Bookmark());
            if (!Differs(row, readCurrent())) whole.push_back(table_->Bookmark());
        }
        if (rows.size() == 1) return standOn(rows.front());
        if (rows.size() > 1) {
            if (std::find(rows.begin(), rows.end(), bookmark) != rows.end()) return standOn(bookmark);
            // Several rows equally good, or none, give 0 rather than a guess that could change the
            // wrong row.
            return whole.size() == 1 ? standOn(whole.front()) : 0;
        }
    }
    // No row of that name: renamed by another program, or gone. The row at
    // the bookmark is it while it keeps the prefix and sort read, unless it
    // has the name of another row of the grid: the bookmark then reached
    // that row (a compaction renumbered the table), which now has them.
    try {
        table_->SetBookmark(bookmark);
    } catch (const Platform::DbError& e) {
        // Only a deleted record means "no such row"; any other database error goes on to the
        // caller.
        if (e.number != Platform::kDbRecordDeleted) throw;
        return 0;
    }
    const std::vector<QVariant> now = readCurrent();
    // Without both columns the row at the bookmark cannot be checked, so it is refused.
    if (prefix < 0 || sort < 0 || !sameName(now[size_t(prefix)], read[size_t(prefix)]) ||
        !sameValue(now[size_t(sort)], read[size_t(sort)]))
        return 0;
    if (location >= 0)
        for (size_t r = 0; r < rows_.size(); ++r)
            if (int(r) != row && named(now[size_t(location)]) &&
                sameName(rows_[r][size_t(location)], now[size_t(location)]))
                return 0;
    // table_ already stands here from the SetBookmark above.
    return bookmark;
}

int MasterTableModel::RowOfLookup(int masterRecord, const QString& dxccPrefix, const QString& location) const {
    const int locationColumn = int(fields_.indexOf(QStringLiteral("Location")));
    const int prefixColumn = int(fields_.indexOf(QStringLiteral("DXCCPrefix")));
    // The number is searched for, not used as an index: after the first row is forgotten, record 3
    // is at index 1.
    const auto numbered = std::find(numbers_.begin(), numbers_.end(), masterRecord);
    const int byNumber = numbered == numbers_.end() ? -1 : int(numbered - numbers_.begin());
    if (locationColumn >= 0 && named(location)) {
        int first = -1;
        for (size_t r = 0; r < rows_.size(); ++r) {
            if (!sameName(rows_[r][size_t(locationColumn)], location)) continue;
            // Among rows sharing the name, the one that also has the number wins; otherwise the
            // first is taken.
            if (int(r) == byNumber) return byNumber;
            if (first < 0) first = int(r);
        }
        if (first >= 0) return first;
    }
    // The number alone is not enough, since it may now belong to another entity's row.
    if (byNumber >= 0 && prefixColumn >= 0 && sameName(rows_[size_t(byNumber)][size_t(prefixColumn)], dxccPrefix))
        return byNumber;
    return -1;
}

// On return table_ stands on the row, which the callers' Edit, Delete and readCurrent rely on.
void MasterTableModel::locateOrThrow(int row) {
    if (Locate(row) == 0) throw Platform::DbError(Platform::kDbRecordDeleted, QStringLiteral("Master"));
}
