#pragma once
// The DXCC database window, loaded hidden at start-up for the whole run: its
// load opens the DXCC, LotW and IOTA databases and fills the entity lists,
// its unload closes them. The operator views and edits the Master table in
// it (a grid and seventeen boxes bound to the grid's current row), deletes
// rows, and regenerates the derived tables under a new version ("reTable").
#include "platform/Seam.h"
#include "platform/WindowSlot.h"

#include <QWidget>
#include <QVariant>
#include <array>
#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTimer;
class QToolButton;
class MasterTableModel;

// Find(): the loaded window, or nullptr; the main window makes it, so there
// is no Load().
class DXCCdata : public QWidget, public Platform::BorrowedWindow<DXCCdata> {
    Q_OBJECT
    friend class Platform::BorrowedWindow<DXCCdata>;
    static constexpr char kSlotName[] = "DXCCdata";

public:
    enum class LoadResult { Ok, Missing, Locked };
    static constexpr int kFieldCount = 17;

    // What the window asks of the main window (filled by the wiring).
    struct Links {
        // TarvelModule.DisplayInfo: select the entity, show the region and
        // designate the position (latitude north+, longitude east+, degrees).
        Platform::Seam<void(const QString& prefix, const QString& name, const QString& location, double latitude,
                            double longitude)>
            displayInfo{"DXCCdata.displayInfo"};
    };
    static Links& GetLinks();

    explicit DXCCdata(QWidget* parent = nullptr);
    ~DXCCdata() override;

    // Form_Load. Missing: the database messages were shown and
    // Reference::Hooks::endProgram called; Locked: shutdownProgram called.
    // OnDemand leaves the grid's binding to the Master table (a copy of
    // every row) until EnsureBound: the start's first paint does not show
    // this window.
    enum class Binding { Now, OnDemand };
    LoadResult Load(Binding binding = Binding::Now);
    // Binds the grid if the load left it for later; every use of the grid
    // (a show, a lookup's row, the editing commands) calls it first.
    void EnsureBound();
    bool BindingPending() const { return bindPending_; }
    // Form_Unload: discards an unsaved edit, closes the IOTA, LotW and DXCC databases.
    void Unload();
    bool IsLoaded() const { return loaded_; }
    // Refills the counts and version boxes from DXCCdataModule's editor state.
    void RefreshLabels();
    // The editor state changed: the loaded window, if any, refills its labels.
    static void StateChanged();
    // Binds the grid to the Master dynaset again (after the database reopened).
    void Rebind();
    // DXCC.mdb was read anew (another file stands at its name, or it could
    // be read again after a rebuild): the grid, an edit made on what the
    // file no longer holds and the tables' stale mark go with it.
    void FileReadAgain();
    // The regeneration's hourglass: the window takes no input meanwhile.
    void SetBusy(bool busy);
    // The grid to the Master row a lookup's Prefix row names: its number
    // (1 = first, the editor's order when the tables were made), entity
    // prefix and location (MasterTableModel::RowOfLookup); nowhere when it
    // is gone. The main window is not told (this is a lookup's move, not
    // the operator's).
    void ShowMasterRow(int masterRecord, const QString& dxccPrefix, const QString& location);
    // The main window's DXCC button: the window comes up with the caret at
    // the end of Entity Name.
    void ShowForEditing();

    void RegenerateCmd_Click();
    bool FieldErrors() const;
    void SetModified(bool modified);
    void SaveCmd_Click();
    void RevertCmd_click();
    void DeleteCmd_click();
    bool AltNavigate(int keyCode);
    void FormatGrid();
    void SaveColumnWidths();
    int FieldWidth(int i) const;
    void ErrorTimer_Timer();

    bool RecordModified() const { return recordModified_; }
    bool TablesStale() const { return tablesStale_; }
    bool FieldError(int i) const { return fieldError_[size_t(i)]; }
    int CurrentRow() const;
    MasterTableModel* model() {
        EnsureBound();
        return model_;
    }
    QLineEdit* fieldBox(int i) {
        ensureBuilt();
        return box_[size_t(i)];
    }
    QString BaseCaption() const { return baseCaption_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ensureBuilt();
    void showCommandStates();
    void buildMasterTab(QWidget* tab);
    void buildStatisticsTab(QWidget* tab);
    void showRow(int row);          // the boxes show the row
    void currentRowChanged(int row, int previous);
    void selectRow(int row, bool operatorMove);
    bool validateBox(int i);        // FieldBox_Validate; false keeps the focus there
    // The update-record, in three steps: the boxes read as values, the
    // checks made before the file is, and the write in a transaction.
    enum class Write { FromBoxes, FromGrid };
    enum class Saved { Written, Refused, Gone };  // Gone: the record was no longer in the file
    struct Refusal {
        int column = -1;  // the box to take the focus
        QString message;  // "" when nothing is refused
    };
    struct BoxEdit {
        std::vector<QVariant> values;  // the row's values as the boxes give them
        std::vector<QString> before;   // the boxes' texts of the row as read
        Refusal refusal;               // a box that gives no value
    };
    [[nodiscard]] Saved writeBoxes(Write how = Write::FromBoxes);
    BoxEdit readBoxes() const;
    Refusal refusalOf(const std::vector<QVariant>& values) const;
    Saved writeRow(const BoxEdit& edit, Write how);
    Saved refuse(const Refusal& refusal);
    void rowGone(const QString& location);
    void leaveRemovedRow(const std::function<void()>& remove);
    void showTheFilesMark();
    void boxesEdited();             // a box's text changed: marks or unmarks the record
    void takeBackEdit();            // the boxes hold the row as read again: no edit
    void rowReadAgain(const std::vector<QString>& before);
    // False, after telling the operator why and that `notDone` (", and the
    // record was not saved"), when the program was off DXCC.mdb.
    bool onTheFile(const QString& notDone);
    bool editCell(int row, int column, const QString& text);  // a cell typed in the grid
    void focusBox(int i);

    bool built_ = false;
    bool loaded_ = false;
    bool bindPending_ = false;
    bool unloading_ = false;
    bool recordModified_ = false;
    bool tablesStale_ = false;
    QString captionBeforeEdit_;  // the caption when the edit began
    bool blinkPhase_ = false;
    bool busy_ = false;
    bool movingByCode_ = false;     // a row change made by code, not the operator
    bool formatting_ = false;       // FormatGrid sets widths: no save
    int shownRow_ = -1;
    QString baseCaption_;
    std::array<bool, kFieldCount> fieldError_{};
    std::array<QLineEdit*, kFieldCount> box_{};
    std::array<QLabel*, kFieldCount> label_{};
    MasterTableModel* model_ = nullptr;
    QTabWidget* tab_ = nullptr;
    QWidget* masterPage_ = nullptr;
    QWidget* statisticsPage_ = nullptr;
    QTableView* grid_ = nullptr;
    QPushButton* saveCmd_ = nullptr;
    QPushButton* revertCmd_ = nullptr;
    QPushButton* deleteCmd_ = nullptr;
    QPushButton* regenerateCmd_ = nullptr;
    QPushButton* helpCmd_ = nullptr;
    QToolButton* firstCmd_ = nullptr;
    QToolButton* prevCmd_ = nullptr;
    QToolButton* nextCmd_ = nullptr;
    QToolButton* lastCmd_ = nullptr;
    QTimer* errorTimer_ = nullptr;
    QLabel* masterCount_ = nullptr;
    QLabel* dxccCount_ = nullptr;
    QLabel* prefixCount_ = nullptr;
    QLabel* locationCount_ = nullptr;
    QLabel* settingsCount_ = nullptr;
    QLineEdit* currentVersion_ = nullptr;
    QLineEdit* newVersion_ = nullptr;
    QCheckBox* versionModifiedCheck_ = nullptr;
};
