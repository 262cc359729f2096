#pragma once
// The editor's grid model: the rows of the Master dynaset in its order, read
// once into a copy and written back one row at a time through Edit/Update
// (so a row's change is stored whole or not at all), each write only the
// fields changed since the row was read.
// A row is found in the file by its location's name, which is the row's own
// (unique in Master, without regard to case), not by its row number alone,
// which another program's compaction or rewrite of Master changes, nor by
// its entity prefix and sort, which another program's renumbering of the
// entity's locations moves to another row.
#include <QAbstractTableModel>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace Platform {
class Recordset;
}

class MasterTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit MasterTableModel(QObject* parent = nullptr);
    ~MasterTableModel() override;

    // Reads every row of master (its current row stays); nullptr empties the
    // model. The recordset must outlive the binding.
    void Bind(Platform::Recordset* master);
    Platform::Recordset* Recordset() const { return master_; }
    void SetCaptions(const QStringList& captions);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A cell edited in the grid goes to the cell editor, which checks and
    // writes it as the window's boxes are checked and written; without one
    // the grid edits nothing.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    using CellEditor = std::function<bool(int row, int column, const QString& text)>;
    void SetCellEditor(CellEditor editor) { cellEditor_ = std::move(editor); }

    QStringList FieldNames() const { return fields_; }
    // The stored value (Null as an invalid QVariant).
    QVariant Value(int row, int column) const;
    qint64 Bookmark(int row) const;
    // The row of the bookmark, -1 when none.
    int RowOf(qint64 bookmark) const;
    // The row of the Master row that a lookup's Prefix row names: its
    // number (its place in the editor's order when the tables were made,
    // which a delete since then shifts), its entity prefix and location.
    // The row of that location; else the row of that number when it still
    // has that prefix (its location renamed since). -1 when none: deleted.
    int RowOfLookup(int masterRecord, const QString& dxccPrefix, const QString& location) const;
    // Declared width of a text column, 0 for other columns and unbounded text.
    int FieldWidth(int column) const;
    bool IsTextField(int column) const;
    bool IsNumericField(int column) const;

    // True when the values differ from the row as read (Null differs from
    // any value, numbers compare by value).
    bool Differs(int row, const std::vector<QVariant>& values) const;
    // Writes through Edit/SetField/Update only the fields whose values differ
    // from the row as read, and takes back what was stored: another writer's
    // change to the other fields stays. A field changed both here and in the
    // file since the row was read is not written over: then nothing is
    // written, the row is read again and those columns come back. Throws the
    // database's error (the row stays as it was).
    std::vector<int> WriteRow(int row, const std::vector<QVariant>& values);
    // Deletes the row from the table (ForgetRow then takes it out of the
    // grid, once the deletion is committed). Throws the database's error.
    void DeleteRow(int row);
    // Reads one row again from the table.
    void ReloadRow(int row);
    // Stands on the row in the file as it is now and returns its bookmark:
    // the one row with the location read (of several, the one at the
    // bookmark, else the one that is the row as read in every field). With
    // none of that name (another program renamed it), the row at the
    // bookmark when it still has the prefix and sort read and no location
    // of another row of the grid. 0 when the file has no such row (another
    // program deleted it, or renamed it and renumbered or compacted the
    // table), or several of which none is the row as read. WriteRow,
    // DeleteRow and ReloadRow find their row so, and throw kDbRecordDeleted
    // for none.
    qint64 Locate(int row);
    // Takes the row out of the grid, not out of the file.
    void ForgetRow(int row);
    // The row as last read, and put back so when a write that changed it was
    // undone and the row cannot be read again.
    std::vector<QVariant> RowValues(int row) const;
    void RestoreRow(int row, std::vector<QVariant> values);

private:
    std::vector<QVariant> readCurrent() const;
    void locateOrThrow(int row);
    Platform::Recordset* master_ = nullptr;
    // The table itself, where the dynaset's snapshot knows only the rows of its open.
    std::unique_ptr<Platform::Recordset> table_;
    QStringList fields_;
    QStringList captions_;
    std::vector<int> widths_;
    std::vector<qint64> bookmarks_;
    std::vector<int> numbers_;  // each row's place in the order, from 1, as bound
    std::vector<std::vector<QVariant>> rows_;
    CellEditor cellEditor_;
};
