#include "reference/DXCCdata.h"

#include "core/Common.h"
#include "core/CommonWindows.h"
#include "core/GeodesyState.h"
#include "core/SettingsLayout.h"
#include "platform/Error.h"
#include "platform/LoadTime.h"
#include "platform/MessageSink.h"
#include "platform/Recordset.h"
#include "platform/ShutdownHold.h"
#include "platform/TextFit.h"
#include "platform/Twips.h"
#include "platform/Vb.h"
#include "platform/WindowSlot.h"
#include "reference/DXCCdataModule.h"
#include "reference/DXIOTAModule.h"
#include "reference/MasterTableModel.h"
#include "reference/ReferenceHooks.h"

#include <QFontMetrics>
#include <algorithm>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <exception>
#include <functional>
#include <optional>

namespace {

const QString kApp = QStringLiteral("Tarvel");

struct FieldSpec {
    const char* caption;
    const char* field;
    char altKey;
    const char* toolTip;
};

// Box i is bound to Master field i, which is also grid column i.
constexpr std::array<FieldSpec, DXCCdata::kFieldCount> kFields = {{
    {"Entity Prefix", "DXCCPrefix", 'P', "the prefix used within Corvath to represent this DXCC Entity"},
    {"Callbook Prefix", "DXCCSearch", 'J', "the prefix to be used by Tessaly for QSL route searches"},
    {"Map Prefix", "DXCCMap", 'M',
     "the prefix whose country map is displayed when the user clicks the Country Map button"},
    {"Sort", "DXCCSort", 'K',
     "integer that specifies the position of this Location's database entry among the Entity's other Locations"},
    {"Country Code", "CountryCode", 'C', "the DXCC Entity's country code, as assigned by the ARRL DXCC desk"},
    {"Prefix List", "PrefixList", 'L',
     "a comma-separated list of prefixes from this Location to be mapped to this Entity Name and Country Code"},
    {"Entity Name", "DXCCName", 'A', "the DXCC Entity's official full name"},
    {"Location", "Location", 'O', "a geographic region associated with prefixes in the Prefix List"},
    {"Continent", "Continent", 'F', "Continent for this location"},
    {"CQ Zone", "CQZone", 'Q', "CQ Zone for this Location"},
    {"ITU Zone", "ITUZone", 'U', "ITU zone for this Location"},
    {"IOTA", "Iota", 'I', "IOTA tag for this Location"},
    {"Time Zone", "TimeZone", 'H',
     "UTC offset for this Location, in hours (positive for west of Greenwich England, negative for east of "
     "Greenwich England)"},
    {"Latitude", "Latitude", 'T',
     "Latitude of this Location (degrees, positive for north latitude, negative for south latitude)"},
    {"Longitude", "Longitude", 'N',
     "Longitude of this Location (degrees, positive for east longitude, negative for west longitude)"},
    {"Start Date", "StartDate", 'B',
     "the date on which QSOs with this DXCC Entity became valid, in DD-MMM-YYYY format"},
    {"End Date", "EndDate", 'E',
     "the date on which QSOs with this DXCC Entity became invalid, in DD-MMM-YYYY format"},
}};


template <class W>
W* named(QWidget* parent, const QString& name) {
    auto* w = new W(parent);
    w->setObjectName(name);
    return w;
}

QPushButton* boldButton(QWidget* parent, const char* name, const char* text, const char* tip) {
    auto* b = named<QPushButton>(parent, QString::fromLatin1(name));
    b->setText(QString::fromLatin1(text));
    b->setToolTip(QString::fromLatin1(tip));
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    return b;
}

QString shown(const QVariant& v) { return v.isNull() || !v.isValid() ? QString() : v.toString(); }

QString caption(int i) { return QString::fromLatin1(kFields[size_t(i)].caption); }

// The refusal of a number a box cannot be stored as, with the reader's reason.
QString notANumber(const QString& caption, const QString& why) {
    return QStringLiteral("The ") + caption + QStringLiteral(" field needs a number (") + why +
           QStringLiteral("); the record was not saved");
}

// The operator's words for a write the database refused ("saved", "deleted").
QString refusalText(const std::exception_ptr& failure, const QString& done) {
    const Platform::ErrorReading e = Platform::ReadError(failure);
    if (e.kind == Platform::ErrorKind::DatabaseLocked)
        return QStringLiteral("The DXCC database is in use by another application; the record was not ") + done;
    if (e.message.isEmpty()) return QStringLiteral("The record was not ") + done;
    return QStringLiteral("The record was not ") + done + QStringLiteral(": ") + e.message;
}

}  // namespace

DXCCdata::Links& DXCCdata::GetLinks() {
    return Platform::MadeAtLoad<Links>::Get();
}


DXCCdata::DXCCdata(QWidget* parent) : QWidget(parent), model_(new MasterTableModel(this)) {
    setObjectName(QStringLiteral("DXCCdata"));
    setWindowTitle(QStringLiteral("DXCC Database"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(Platform::Twips::ToPixels(11535), Platform::Twips::ToPixels(8175));
    Common::CloseOnEscape(this);
    auto* outer = new QVBoxLayout(this);
    tab_ = named<QTabWidget>(this, QStringLiteral("DXCCTab"));
    outer->addWidget(tab_);
    masterPage_ = new QWidget(tab_);
    statisticsPage_ = new QWidget(tab_);
    tab_->addTab(masterPage_, QStringLiteral("Master Table"));
    tab_->addTab(statisticsPage_, QStringLiteral("Statistics"));

    errorTimer_ = named<QTimer>(this, QStringLiteral("ErrorTimer"));
    errorTimer_->setInterval(250);
    connect(errorTimer_, &QTimer::timeout, this, &DXCCdata::ErrorTimer_Timer);
    hide();
}

void DXCCdata::buildMasterTab(QWidget* tab) {
    auto* v = new QVBoxLayout(tab);
    const auto cell = [this, tab](int i) {
        auto* column = new QVBoxLayout;
        column->setSpacing(1);
        box_[size_t(i)] = named<QLineEdit>(tab, QStringLiteral("FieldBox(%1)").arg(i));
        box_[size_t(i)]->setToolTip(QString::fromLatin1(kFields[size_t(i)].toolTip));
        box_[size_t(i)]->installEventFilter(this);
        label_[size_t(i)] = named<QLabel>(tab, QStringLiteral("FieldLabel(%1)").arg(i));
        label_[size_t(i)]->setText(QString::fromLatin1(kFields[size_t(i)].caption));
        column->addWidget(box_[size_t(i)]);
        column->addWidget(label_[size_t(i)]);
        connect(box_[size_t(i)], &QLineEdit::textEdited, this, &DXCCdata::boxesEdited);
        return column;
    };
    const auto row = [&](std::initializer_list<std::pair<int, int>> fields) {
        auto* h = new QHBoxLayout;
        for (auto [i, stretch] : fields) h->addLayout(cell(i), stretch);
        v->addLayout(h);
    };
    row({{6, 6}, {4, 2}, {0, 2}, {1, 2}, {2, 2}, {15, 3}, {16, 3}});
    row({{7, 6}, {3, 1}, {12, 1}, {9, 1}, {10, 1}, {11, 1}, {8, 1}, {13, 2}, {14, 2}});
    row({{5, 1}});

    auto* buttons = new QHBoxLayout;
    saveCmd_ = boldButton(tab, "SaveCmd", "Save", "Save the modifications to the current record");
    revertCmd_ = boldButton(tab, "RevertCmd", "Undo", "Undo the modifications to the current record");
    deleteCmd_ = boldButton(tab, "DeleteCmd", "Delete", "delete the current record");
    regenerateCmd_ = boldButton(tab, "RegenerateCmd", "reTable",
                                "update tables after one or more records have been changed");
    for (QPushButton* b : {saveCmd_, revertCmd_, deleteCmd_, regenerateCmd_}) {
        b->setFixedWidth(Platform::Twips::ToPixels(900));
        buttons->addWidget(b);
    }

    auto* version = named<QGroupBox>(tab, QStringLiteral("VersionFrame"));
    version->setTitle(QStringLiteral("Database Version"));
    QFont bold = version->font();
    bold.setBold(true);
    version->setFont(bold);
    auto* vg = new QGridLayout(version);
    vg->setContentsMargins(6, 2, 6, 2);
    vg->setVerticalSpacing(2);
    QFont plain = version->font();
    plain.setBold(false);
    const auto caption = [version, &plain](const char* text) {
        auto* l = new QLabel(QString::fromLatin1(text), version);
        l->setFont(plain);
        return l;
    };
    currentVersion_ = named<QLineEdit>(version, QStringLiteral("CurrentVersion"));
    currentVersion_->setReadOnly(true);
    currentVersion_->setToolTip(QStringLiteral("version identifier for the DXCC database being viewed"));
    newVersion_ = named<QLineEdit>(version, QStringLiteral("NewVersion"));
    newVersion_->setToolTip(
        QStringLiteral("version identifier to be saved with the DXCC database by the next reTable operation"));
    versionModifiedCheck_ = named<QCheckBox>(version, QStringLiteral("VersionModifiedCheck"));
    versionModifiedCheck_->setText(QStringLiteral("Flag new as modified"));
    versionModifiedCheck_->setLayoutDirection(Qt::RightToLeft);  // box to the right of its text
    versionModifiedCheck_->setToolTip(
        QStringLiteral("when checked, the DXCC database will be flagged as 'modified' in the next reTable operation"));
    for (QWidget* w : {static_cast<QWidget*>(currentVersion_), static_cast<QWidget*>(newVersion_),
                       static_cast<QWidget*>(versionModifiedCheck_)})
        w->setFont(plain);
    // Wide enough for the whole identifier at any font and scale.
    for (QLineEdit* box : {currentVersion_, newVersion_}) {
        const auto fit = [box] {
            box->setMinimumWidth(std::max(Platform::Twips::ToPixels(1200),
                                          Platform::TextFit::LineEditWidth(*box, {box->text()}) + 1));
        };
        connect(box, &QLineEdit::textChanged, box, fit);
        fit();
    }
    // The boxes under each other: side by side, two whole identifiers and
    // their captions do not fit beside the buttons at a large font or scale.
    vg->setHorizontalSpacing(QFontMetrics(plain).horizontalAdvance(QLatin1Char('x')));
    vg->addWidget(caption("Current"), 0, 0);
    vg->addWidget(currentVersion_, 0, 1);
    vg->addWidget(caption("New"), 1, 0);
    vg->addWidget(newVersion_, 1, 1);
    vg->addWidget(versionModifiedCheck_, 2, 0, 1, 2, Qt::AlignRight);
    buttons->addWidget(version, 1);

    const auto arrow = [tab](const char* name, Qt::ArrowType type, const char* tip) {
        auto* b = named<QToolButton>(tab, QString::fromLatin1(name));
        b->setArrowType(type);
        b->setToolTip(QString::fromLatin1(tip));
        return b;
    };
    firstCmd_ = arrow("FirstCmd", Qt::UpArrow, "first record");
    prevCmd_ = arrow("PrevCmd", Qt::LeftArrow, "previous record");
    nextCmd_ = arrow("NextCmd", Qt::RightArrow, "next record");
    lastCmd_ = arrow("LastCmd", Qt::DownArrow, "last record");
    for (QToolButton* b : {firstCmd_, prevCmd_, nextCmd_, lastCmd_}) buttons->addWidget(b);
    helpCmd_ = boldButton(tab, "HelpCmd", "Help", "Display online help");
    helpCmd_->setFixedWidth(Platform::Twips::ToPixels(900));
    buttons->addWidget(helpCmd_);
    v->addLayout(buttons);

    grid_ = named<QTableView>(tab, QStringLiteral("DXCCDBGrid"));
    grid_->setModel(model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 4);
    grid_->installEventFilter(this);
    v->addWidget(grid_, 1);

    connect(saveCmd_, &QPushButton::clicked, this, &DXCCdata::SaveCmd_Click);
    connect(revertCmd_, &QPushButton::clicked, this, &DXCCdata::RevertCmd_click);
    connect(deleteCmd_, &QPushButton::clicked, this, &DXCCdata::DeleteCmd_click);
    connect(regenerateCmd_, &QPushButton::clicked, this, &DXCCdata::RegenerateCmd_Click);
    connect(helpCmd_, &QPushButton::clicked, this, [] {
        Common::GuardVoid(QStringLiteral("DXCCdata.HelpCmd_Click"), [] { Common::InvokeHelp(QStringLiteral("DXCC.htm")); });
    });
    const auto move = [this](const char* name, auto target) {
        return [this, name, target] {
            Common::GuardVoid(QStringLiteral("DXCCdata.") + QString::fromLatin1(name), [&] {
                if (busy_ || model_->rowCount() == 0) return;
                selectRow(std::clamp(target(CurrentRow()), 0, model_->rowCount() - 1), true);
            });
        };
    };
    connect(firstCmd_, &QToolButton::clicked, this, move("FirstCmd_Click", [](int) { return 0; }));
    connect(prevCmd_, &QToolButton::clicked, this, move("PrevCmd_Click", [](int r) { return r - 1; }));
    connect(nextCmd_, &QToolButton::clicked, this, move("NextCmd_Click", [](int r) { return r + 1; }));
    connect(lastCmd_, &QToolButton::clicked, this, move("LastCmd_Click", [this](int) { return model_->rowCount() - 1; }));
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now, const QModelIndex& before) { currentRowChanged(now.row(), before.row()); });
    connect(grid_->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        if (!formatting_) SaveColumnWidths();
    });
    model_->SetCellEditor([this](int row, int column, const QString& text) { return editCell(row, column, text); });
}

void DXCCdata::buildStatisticsTab(QWidget* tab) {
    auto* form = new QFormLayout(tab);
    const auto count = [tab, form](const char* name, const char* caption, const char* tip) {
        auto* value = named<QLabel>(tab, QString::fromLatin1(name));
        value->setText(QStringLiteral("0"));
        value->setToolTip(QString::fromLatin1(tip));
        value->setTextFormat(Qt::PlainText);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* text = new QLabel(QString::fromLatin1(caption), tab);
        QFont f = value->font();
        f.setBold(true);
        value->setFont(f);
        text->setFont(f);
        form->addRow(text, value);
        return value;
    };
    masterCount_ = count("MasterCount", "Master table entries", "number of records in database");
    dxccCount_ = count("DXCCCount", "DXCC table entries", "number of entries in the DXCC table");
    locationCount_ = count("LocationCount", "Location table entries", "number of entries in the Locations table");
    prefixCount_ = count("PrefixCount", "Prefix table entries", "number of entries in the Prefixes table");
    settingsCount_ = count("SettingsCount", "Settings table entries", "number of entries in the Settings table");
}

DXCCdata::~DXCCdata() {
    slot().Release(this);
}

// The tabs' controls, built at the first use of the window (its show, a
// lookup's row, an editing command): most runs never open the editor, and
// building them was nearly a tenth of the load's steps before the first paint.
void DXCCdata::ensureBuilt() {
    if (built_) return;
    built_ = true;
    buildMasterTab(masterPage_);
    buildStatisticsTab(statisticsPage_);
    showCommandStates();
    RefreshLabels();
}

// Save and Undo offer themselves for an unsaved edit, reTable for tables the
// Master table's edits have left stale.
void DXCCdata::showCommandStates() {
    if (!built_) return;  // the build shows them
    saveCmd_->setEnabled(recordModified_);
    revertCmd_->setEnabled(recordModified_);
    regenerateCmd_->setEnabled(tablesStale_);
}

void DXCCdata::StateChanged() {
    if (DXCCdata* w = Find()) w->RefreshLabels();
}

DXCCdata::LoadResult DXCCdata::Load(Binding binding) {
    Reference::Hooks& hooks = Reference::GetHooks();
    slot().Hold(this);
    loaded_ = true;
    tab_->setCurrentIndex(0);
    Common::RestoreWindowPosition(this);
    if (!DXCCdataModule::Initialize()) {
        if (DXCCdataModule::GetState().lockedOut) return LoadResult::Locked;  // shutdown already run
        Platform::MessageSink::Show(QStringLiteral("Tarvel is terminating"), kApp);
        hooks.endProgram(1);
        return LoadResult::Missing;
    }
    DXIOTAModule::Initialize();  // opened after LotW, closed before it
    fieldError_.fill(false);
    if (binding == Binding::Now) Rebind();
    else bindPending_ = true;
    SetModified(false);
    baseCaption_ = kApp + QStringLiteral(" DXCC Database ");
    // Tables left stale by an earlier run (a save not rebuilt from, a
    // rebuild that failed or was cut short) are offered for a rebuild.
    showTheFilesMark();
    errorTimer_->start();
    RefreshLabels();
    return LoadResult::Ok;
}

void DXCCdata::Unload() {
    if (!loaded_) return;
    unloading_ = true;
    if (recordModified_) {
        showRow(shownRow_);  // update-controls: the unsaved edit is lost
        SetModified(false);
    }
    errorTimer_->stop();
    Common::SaveWindowPosition(this);
    DXIOTAModule::Terminate();
    model_->Bind(nullptr);
    DXCCdataModule::Terminate();
    loaded_ = false;
    slot().Release(this);
}

void DXCCdata::closeEvent(QCloseEvent* event) {
    if (unloading_ || !loaded_) {
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();  // the operator's close only hides the window
    hide();
}

void DXCCdata::RefreshLabels() {
    if (!built_) return;  // the build shows them
    const DXCCdataModule::EditorState& e = DXCCdataModule::GetState().editor;
    masterCount_->setText(QString::number(e.masterCount));
    dxccCount_->setText(QString::number(e.dxccCount));
    prefixCount_->setText(QString::number(e.prefixCount));
    locationCount_->setText(QString::number(e.locationCount));
    settingsCount_->setText(QString::number(e.settingsCount));
    currentVersion_->setText(e.currentVersion);
    currentVersion_->setCursorPosition(0);
    if (newVersion_->text().trimmed().isEmpty()) {
        newVersion_->setText(e.newVersion);
        newVersion_->setCursorPosition(0);
    }
    versionModifiedCheck_->setChecked(e.versionModified);
}

void DXCCdata::EnsureBound() {
    ensureBuilt();
    if (bindPending_ && loaded_) Rebind();
}

void DXCCdata::showEvent(QShowEvent* event) {
    EnsureBound();
    QWidget::showEvent(event);
}

void DXCCdata::Rebind() {
    ensureBuilt();
    bindPending_ = true;
    Common::GuardVoid(QStringLiteral("DXCCdataModule.FormatGrid"), [this] {
        // The sorted copy is made here; one that meets a lock is tried
        // again at the grid's next use.
        Platform::Recordset* master = DXCCdataModule::MasterRecordset();
        bindPending_ = false;
        model_->Bind(master);
        QStringList captions;
        for (const FieldSpec& f : kFields) captions << QString::fromLatin1(f.caption);
        model_->SetCaptions(captions);
        FormatGrid();
        shownRow_ = -1;
        if (model_->rowCount() > 0) selectRow(0, false);
        else showRow(-1);
    });
}

void DXCCdata::FileReadAgain() {
    Rebind();
    SetModified(false);
    tablesStale_ = DXCCdataModule::TablesMarkedStale();
    setWindowTitle(tablesStale_ ? baseCaption_ + QStringLiteral(" (tables not updated)") : baseCaption_);
    showCommandStates();
    RefreshLabels();
}

void DXCCdata::SetBusy(bool busy) {
    busy_ = busy;
    setEnabled(!busy);
    if (busy) setCursor(Qt::WaitCursor);
    else unsetCursor();
}

int DXCCdata::CurrentRow() const { return grid_ ? grid_->selectionModel()->currentIndex().row() : -1; }

void DXCCdata::ShowMasterRow(int masterRecord, const QString& dxccPrefix, const QString& location) {
    EnsureBound();
    // A lookup never moves the grid away from an edit the operator has not saved.
    if (recordModified_ || busy_) return;
    // The number alone would be a later row once a row before it was deleted.
    const int row = model_->RowOfLookup(masterRecord, dxccPrefix, location);
    if (row >= 0) selectRow(row, false);
}

void DXCCdata::ShowForEditing() {
    EnsureBound();  // built before the show, so the boxes are shown with it and can take the focus
    setWindowState(Qt::WindowNoState);
    show();
    raise();
    activateWindow();
    focusBox(6);  // Entity Name
}

void DXCCdata::selectRow(int row, bool operatorMove) {
    movingByCode_ = !operatorMove;
    const QModelIndex at = model_->index(row, std::max(0, grid_->currentIndex().column()));
    grid_->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grid_->scrollTo(at);
    movingByCode_ = false;
}

void DXCCdata::currentRowChanged(int row, int previous) {
    if (row == shownRow_) return;
    if (recordModified_ && previous >= 0 && previous == shownRow_) {
        // Leaving an edited row writes it, as a bound data control does; a
        // refused write keeps the operator on the row with the edit.
        switch (writeBoxes()) {
            case Saved::Written: break;
            case Saved::Refused:
                QTimer::singleShot(0, this, [this, previous] { selectRow(previous, true); });
                return;
            case Saved::Gone: {
                // The row the operator moved to moved up with the gone row's removal.
                const int target = row > previous ? row - 1 : row;
                QTimer::singleShot(0, this, [this, target] {
                    if (target >= 0 && target < model_->rowCount()) selectRow(target, true);
                });
                return;
            }
        }
    }
    showRow(row);
    if (movingByCode_ || row < 0) return;
    // The operator moved to another row: the main window shows it.
    try {
        const auto text = [this, row](const char* field) {
            return shown(model_->Value(row, int(model_->FieldNames().indexOf(QString::fromLatin1(field)))));
        };
        const auto number = [&](const char* field) {
            bool ok = false;
            const double d = text(field).toDouble(&ok);
            return ok && std::isfinite(d) ? d : 0.0;
        };
        GetLinks().displayInfo(text("DXCCPrefix"), text("DXCCName"), text("Location"), number("Latitude"),
                               number("Longitude"));
    } catch (...) {
        // Values that cannot be read are passed as "" or 0 above, so nothing
        // here is expected to fail: a failure is reported; the editor stays as it is.
        Common::ReportCurrentException(QStringLiteral("DXCCdata.currentRowChanged"));
    }
}

void DXCCdata::showRow(int row) {
    shownRow_ = row;
    for (int i = 0; i < kFieldCount; ++i) {
        box_[size_t(i)]->setText(row < 0 ? QString() : shown(model_->Value(row, i)));
        box_[size_t(i)]->setCursorPosition(0);
        fieldError_[size_t(i)] = false;
        label_[size_t(i)]->setVisible(true);
    }
}

int DXCCdata::FieldWidth(int i) const { return model_->FieldWidth(i); }

bool DXCCdata::validateBox(int i) {
    const bool tooLong =
        model_->IsTextField(i) && FieldWidth(i) > 0 && box_[size_t(i)]->text().size() > FieldWidth(i);
    fieldError_[size_t(i)] = tooLong;
    if (!tooLong) label_[size_t(i)]->setVisible(true);
    return !tooLong;
}

bool DXCCdata::FieldErrors() const {
    for (bool e : fieldError_)
        if (e) return true;
    return false;
}

void DXCCdata::SetModified(bool modified) {
    if (modified && !recordModified_) captionBeforeEdit_ = windowTitle();
    recordModified_ = modified;
    if (modified) tablesStale_ = true;
    showCommandStates();
    if (!modified) return;
    setWindowTitle(baseCaption_ + QStringLiteral(" (tables not updated)"));
}

// The boxes compared with the row as read: a text typed and taken back
// (a letter typed and deleted) is no edit.
void DXCCdata::boxesEdited() {
    bool differs = false;
    for (int i = 0; i < kFieldCount && !differs; ++i)
        differs = box_[size_t(i)]->text() != shown(model_->Value(shownRow_, i));
    if (differs && !recordModified_) SetModified(true);
    else if (!differs) takeBackEdit();
}

// Save, Undo, reTable and the caption as they were before the edit, or as
// the file's mark has become since.
void DXCCdata::takeBackEdit() {
    if (!recordModified_) return;
    SetModified(false);
    setWindowTitle(captionBeforeEdit_);
    showTheFilesMark();
}

// Without an edit of this window's, reTable and the caption follow the
// file's own mark, which another copy's save or rebuild may change.
void DXCCdata::showTheFilesMark() {
    if (recordModified_ || !loaded_) return;
    const std::optional<bool> mark = DXCCdataModule::ReadTablesMark();
    if (!mark) return;
    tablesStale_ = *mark;
    const QString staleTitle = baseCaption_ + QStringLiteral(" (tables not updated)");
    if (tablesStale_ && windowTitle() != staleTitle) setWindowTitle(staleTitle);
    else if (!tablesStale_ && windowTitle() == staleTitle) setWindowTitle(baseCaption_);
    showCommandStates();
}

// The row was read again while the boxes keep an edit: a box the operator
// left as the row was (before: its texts then) shows the row as it is now,
// so the next save writes only what was typed.
void DXCCdata::rowReadAgain(const std::vector<QString>& before) {
    for (int i = 0; i < kFieldCount; ++i)
        if (box_[size_t(i)]->text() == before[size_t(i)]) {
            box_[size_t(i)]->setText(shown(model_->Value(shownRow_, i)));
            box_[size_t(i)]->setCursorPosition(0);
        }
}

// A cell typed in the grid is an edit of the row's box: the same marks,
// the same checks and the same write as the boxes, except that the grid's
// own write leaves the setting "Modified" alone (DXCCDBGrid_AfterUpdate).
// A refused cell stays in its box, unsaved, for the operator to mend or undo.
bool DXCCdata::editCell(int row, int column, const QString& text) {
    if (busy_ || column < 0 || column >= kFieldCount || row < 0 || row >= model_->rowCount()) return false;
    return Common::Guard(QStringLiteral("DXCCdata.DXCCDBGrid_AfterUpdate"), [&] {
        if (row != shownRow_) {
            if (recordModified_ && writeBoxes() != Saved::Written) return false;
            showRow(row);
        }
        // An edit of the boxes waiting on this row is written with the
        // cell, and is the operator's edit of the boxes: "Modified" as for Save.
        const bool boxesPending = recordModified_;
        if (box_[size_t(column)]->text() == text) return false;
        box_[size_t(column)]->setText(text);
        box_[size_t(column)]->setCursorPosition(0);
        boxesEdited();
        if (!recordModified_) return false;  // the row as read: nothing to write
        if (!validateBox(column)) {
            focusBox(column);
            return false;
        }
        return writeBoxes(boxesPending ? Write::FromBoxes : Write::FromGrid) == Saved::Written;
    }, false);
}

DXCCdata::BoxEdit DXCCdata::readBoxes() const {
    BoxEdit edit;
    for (int i = 0; i < kFieldCount; ++i) {
        const QVariant stored = model_->Value(shownRow_, i);
        const QString text = box_[size_t(i)]->text();
        edit.before.push_back(shown(stored));
        if (shown(stored) == text) {
            edit.values.push_back(stored);
            continue;
        }
        if (!model_->IsNumericField(i)) {
            edit.values.push_back(text);
            continue;
        }
        const QString t = text.trimmed();
        if (t.isEmpty()) {
            edit.values.push_back(QVariant());
            continue;
        }
        // Every numeric box reads alike, and a text that may mean two
        // numbers is refused, never stored as one of them.
        const Platform::Vb::NumberReading r = Platform::Vb::ReadNumber(t, Platform::Vb::StoredNumberSyntax());
        if (!r.value || !std::isfinite(*r.value)) {
            edit.refusal = {i, notANumber(caption(i), r.value ? QStringLiteral("it has too many digits") : r.why)};
            return edit;
        }
        const double d = *r.value;
        edit.values.push_back(std::floor(d) == d && std::fabs(d) < 1e15 ? QVariant(qlonglong(d)) : QVariant(d));
    }
    return edit;
}

DXCCdata::Refusal DXCCdata::refusalOf(const std::vector<QVariant>& values) const {
    const QStringList names = model_->FieldNames();
    const auto valueOf = [&](const QString& f) {
        const qsizetype i = names.indexOf(f);
        return i >= 0 && i < qsizetype(values.size()) ? values[size_t(i)] : QVariant();
    };
    const auto column = [&](const QString& f) { return int(names.indexOf(f)); };
    // The entity lists name every entity.
    if (valueOf(QStringLiteral("DXCCName")).toString().trimmed().isEmpty())
        return {column(QStringLiteral("DXCCName")),
                QStringLiteral("The Entity Name field is empty; the record was not saved")};
    // A row the regeneration would skip or stop at is not saved: its entity
    // would vanish from the tables, or no table could be rebuilt.
    const DXCCdataModule::MasterFault fault = DXCCdataModule::MasterRowFault(
        valueOf, [&](const QString& f) { return model_->FieldWidth(column(f)); });
    if (fault.reason.isEmpty()) return {};
    const int i = column(fault.field);
    return {i, QStringLiteral("The ") + (i >= 0 && i < kFieldCount ? caption(i) : fault.field) +
                   QStringLiteral(" field holds a value the tables cannot be rebuilt from (") + fault.reason +
                   QStringLiteral("); the record was not saved")};
}

DXCCdata::Saved DXCCdata::refuse(const Refusal& refusal) {
    Platform::MessageSink::Show(refusal.message, baseCaption_);
    if (refusal.column >= 0 && refusal.column < kFieldCount) focusBox(refusal.column);
    return Saved::Refused;
}

DXCCdata::Saved DXCCdata::writeBoxes(Write how) {
    if (shownRow_ < 0 || !model_->Recordset()) return Saved::Refused;
    for (int i = 0; i < kFieldCount; ++i) validateBox(i);
    if (FieldErrors()) return Saved::Refused;
    const BoxEdit edit = readBoxes();
    const Refusal refusal = edit.refusal.message.isEmpty() ? refusalOf(edit.values) : edit.refusal;
    if (!refusal.message.isEmpty()) return refuse(refusal);
    // Nothing differs from the row as read: nothing is written, nor marked.
    if (!model_->Differs(shownRow_, edit.values)) {
        showRow(shownRow_);
        takeBackEdit();
        return Saved::Written;
    }
    return writeRow(edit, how);
}

DXCCdata::Saved DXCCdata::writeRow(const BoxEdit& edit, Write how) {
    const std::vector<QVariant>& values = edit.values;
    const QStringList names = model_->FieldNames();
    const auto valueOf = [&](const QString& f) {
        const qsizetype i = names.indexOf(f);
        return i >= 0 && i < qsizetype(values.size()) ? values[size_t(i)] : QVariant();
    };
    const int codeColumn = int(names.indexOf(QStringLiteral("CountryCode")));
    const int prefixColumn = int(names.indexOf(QStringLiteral("DXCCPrefix")));
    const bool entityChanged =
        codeColumn >= 0 && prefixColumn >= 0 &&
        (shown(values[size_t(codeColumn)]) != edit.before[size_t(codeColumn)] ||
         shown(values[size_t(prefixColumn)]).compare(edit.before[size_t(prefixColumn)], Qt::CaseInsensitive) != 0);
    // The row is written in a transaction, against the file's rows as they
    // are under its lock, and marks the tables stale in the same transaction
    // (one from the boxes sets "Modified" too): the file never holds the new
    // row without the marks, nor the marks alone.
    DXCCdataModule::State& state = DXCCdataModule::GetState();
    const std::vector<QVariant> asRead = model_->RowValues(shownRow_);
    DXCCdataModule::CodeHolder holder;
    std::vector<int> changedUnder;
    bool begun = false;
    bool gone = false;
    try {
        std::optional<Platform::Transaction> transaction;
        if (state.database) transaction.emplace(*state.database);
        begun = true;
        const qint64 bookmark = model_->Locate(shownRow_);
        gone = bookmark == 0;
        if (!gone && entityChanged && state.database)
            holder = DXCCdataModule::OtherEntityWithCode(*state.database, valueOf(QStringLiteral("CountryCode")),
                                                         valueOf(QStringLiteral("DXCCPrefix")).toString(), bookmark);
        if (!gone && !holder.found) changedUnder = model_->WriteRow(shownRow_, values);
        if (!gone && !holder.found && changedUnder.empty() && transaction) {
            if (how == Write::FromBoxes)
                DXCCdataModule::WriteDXCCDatabaseSetting(state.settingsRecordset.get(), QStringLiteral("Modified"),
                                                         QStringLiteral("Y"));
            DXCCdataModule::MarkTablesStale(*state.database, true);
            transaction->Commit();
        }
        // Refused: the guard rolls the transaction back.
    } catch (...) {
        // The transaction is rolled back by now.
        const std::exception_ptr failure = std::current_exception();
        Common::ReportCurrentException(QStringLiteral("DXCCdata.SaveCmd_Click"));
        if (begun) {
            // The row as the file holds it; the boxes keep the edit. A file
            // that cannot even be read now (a full disk keeps its journal
            // from being rolled back) still has the refusal told.
            bool reread = false;
            Common::BestEffort(QStringLiteral("DXCCdata.SaveCmd_Click, reload"), [&] {
                model_->ReloadRow(shownRow_);
                reread = true;
            });
            // Unread, the row is as it was before the write; the edit stays as typed.
            if (reread) rowReadAgain(edit.before);
            else model_->RestoreRow(shownRow_, asRead);
        }
        Platform::MessageSink::Show(refusalText(failure, QStringLiteral("saved")), baseCaption_);
        return Saved::Refused;
    }
    if (gone) {
        rowGone(QStringLiteral("DXCCdata.SaveCmd_Click"));
        return Saved::Gone;
    }
    if (holder.found)
        return refuse({codeColumn, QStringLiteral("Country Code ") + shown(values[size_t(codeColumn)]) +
                                       QStringLiteral(" is the entity number of ") + holder.dxccName +
                                       QStringLiteral(" (") + holder.dxccPrefix +
                                       QStringLiteral("); the record was not saved")});
    if (!changedUnder.empty()) {
        rowReadAgain(edit.before);
        QStringList fields;
        for (int c : changedUnder) fields << (c < kFieldCount ? caption(c) : names.value(c));
        return refuse({changedUnder.front(),
                       QStringLiteral("Another program changed this record's ") + fields.join(QStringLiteral(", ")) +
                           QStringLiteral(" while it was being edited; the record was not saved. Save again to keep "
                                          "what you typed there, or Undo to take the other program's")});
    }
    showRow(shownRow_);
    if (how == Write::FromBoxes) TarvelModule::GetGeodesyHooks().updateCaption();
    SetModified(false);
    return Saved::Written;
}

// The shown row is no longer in the file as it was read: the operator is
// told, its edit goes, and the editor goes on from the row after it.
void DXCCdata::rowGone(const QString& location) {
    const int row = shownRow_;
    const QString what = shown(model_->Value(row, 0)) + QStringLiteral(", ") + shown(model_->Value(row, 7));
    const bool edited = recordModified_;
    Common::ErrorLog(location + QStringLiteral(": the record ") + what +
                     QStringLiteral(" is no longer in the DXCC database (another application deleted it or changed "
                                    "its Location)") +
                     (edited ? QStringLiteral("; its unsaved edit was dropped") : QString()));
    leaveRemovedRow([this, row] { model_->ForgetRow(row); });
    Platform::MessageSink::Show(QStringLiteral("Another application deleted this record (") + what +
                                    QStringLiteral(") from the DXCC database, or changed its Location") +
                                    (edited ? QStringLiteral("; your edit of it was dropped") : QString()),
                                baseCaption_);
}

// The shown row leaves the grid (deleted, or gone from the file) with its
// edit, and the row that takes its place is shown: the selection may move
// during the removal or stay where it is, so the boxes are shown here.
void DXCCdata::leaveRemovedRow(const std::function<void()>& remove) {
    const int row = shownRow_;
    takeBackEdit();
    shownRow_ = -1;
    movingByCode_ = true;
    remove();
    movingByCode_ = false;
    DXCCdataModule::GetState().editor.masterCount = model_->rowCount();
    masterCount_->setText(QString::number(model_->rowCount()));
    if (model_->rowCount() == 0) {
        showRow(-1);
        return;
    }
    const int next = std::min(row, model_->rowCount() - 1);
    selectRow(next, false);
    if (shownRow_ != next) showRow(next);
}

// A write to a file replaced under the program would go nowhere, and copies
// held since a rebuild refuse it: the program reads the file anew first, and
// the command, made on what the file no longer holds, is not carried out.
bool DXCCdata::onTheFile(const QString& notDone) {
    const DXCCdataModule::OffTheFile off = DXCCdataModule::FollowTheFile(true);
    if (off.cause.isEmpty()) return true;
    Platform::MessageSink::Show(off.cause +
                                    (off.cameBack ? QStringLiteral("; Tarvel reads it again now")
                                                  : QStringLiteral("; Tarvel answers from the tables as they were "
                                                                   "until it can read the file (") +
                                                        off.reason + QStringLiteral(")")) +
                                    notDone,
                                baseCaption_);
    return false;
}

void DXCCdata::SaveCmd_Click() {
    EnsureBound();
    if (busy_ || FieldErrors()) return;
    Common::GuardVoid(QStringLiteral("DXCCdata.SaveCmd_Click"), [this] {
        if (onTheFile(QStringLiteral(", and the record was not saved"))) (void)writeBoxes();
    });
}

void DXCCdata::RevertCmd_click() {
    EnsureBound();
    if (busy_) return;
    Common::GuardVoid(QStringLiteral("DXCCdata.RevertCmd_click"), [this] {
        try {
            model_->ReloadRow(shownRow_);
        } catch (const Platform::DbError& e) {
            if (e.number != Platform::kDbRecordDeleted) throw;
            rowGone(QStringLiteral("DXCCdata.RevertCmd_click"));
            return;
        }
        showRow(shownRow_);
        takeBackEdit();
    });
}

void DXCCdata::DeleteCmd_click() {
    EnsureBound();
    if (busy_) return;
    Common::GuardVoid(QStringLiteral("DXCCdata.DeleteCmd_click"), [this] {
        if (shownRow_ < 0 || !onTheFile(QStringLiteral(", and the record was not deleted"))) return;
        if (Platform::MessageSink::Show(QStringLiteral("Delete current DXCC record?"), baseCaption_,
                                        Platform::MessageSink::Buttons::YesNo, Platform::MessageSink::Icon::Question,
                                        Platform::MessageSink::Answer::Yes) != Platform::MessageSink::Answer::Yes)
            return;
        const int row = shownRow_;
        // The editor changes only once the row is gone: a refused delete
        // leaves the row, its unsaved edit and Save as they were.
        DXCCdataModule::State& state = DXCCdataModule::GetState();
        try {
            std::optional<Platform::Transaction> transaction;
            if (state.database) transaction.emplace(*state.database);
            model_->DeleteRow(row);
            if (transaction) transaction->Commit();
        } catch (...) {
            if (Platform::ReadError().number == Platform::kDbRecordDeleted) {
                rowGone(QStringLiteral("DXCCdata.DeleteCmd_click"));
                return;
            }
            Common::ReportCurrentException(QStringLiteral("DXCCdata.DeleteCmd_click"));
            Platform::MessageSink::Show(refusalText(std::current_exception(), QStringLiteral("deleted")),
                                        baseCaption_);
            return;
        }
        leaveRemovedRow([this, row] { model_->ForgetRow(row); });
    });
}

void DXCCdata::RegenerateCmd_Click() {
    EnsureBound();
    if (busy_) return;
    // A shutdown asked for during the run waits for this window's work after it too.
    const Platform::ShutdownHold hold;
    Common::GuardVoid(QStringLiteral("DXCCdata.RegenerateCmd_Click"), [this] {
        if (recordModified_) {
            Platform::MessageSink::Show(
                QStringLiteral("save or undo changes to current DXCC record before updating tables"), baseCaption_);
            return;
        }
        const QString version = newVersion_->text().trimmed();
        if (version.isEmpty()) {
            Platform::MessageSink::Show(QStringLiteral("can't reTable until you specify a new database version"),
                                        baseCaption_);
            return;
        }
        if (!onTheFile(QStringLiteral(", and the tables were not rebuilt"))) return;
        // The version and flag are stamped by the run itself, in its own
        // transaction, so a refused or stopped run changes neither.
        DXCCdataModule::GetState().editor.newVersion = version;
        const DXCCdataModule::RebuildResult result =
            DXCCdataModule::RebuildTables(version, versionModifiedCheck_->isChecked());
        newVersion_->clear();
        Rebind();
        RefreshLabels();
        // Failed or refused, the tables are still stale and the command
        // stays offered; the run said why.
        if (!result.completed) return;
        tablesStale_ = false;
        showCommandStates();
        setWindowTitle(baseCaption_);
    });
}

void DXCCdata::focusBox(int i) {
    QLineEdit* b = box_[size_t(i)];
    if (!b->isVisible() || !b->isEnabled()) return;
    b->setFocus();
    b->setCursorPosition(int(b->text().size()));
}

bool DXCCdata::AltNavigate(int keyCode) {
    if (keyCode == Qt::Key_Alt) return false;
    EnsureBound();
    if (keyCode < Qt::Key_A || keyCode > Qt::Key_Z) return false;
    const char letter = char('A' + (keyCode - Qt::Key_A));
    for (int i = 0; i < kFieldCount; ++i)
        if (kFields[size_t(i)].altKey == letter) {
            focusBox(i);
            return true;
        }
    switch (letter) {
        case 'D':
            if (Platform::MessageSink::Show(QStringLiteral("delete selected DXCC Database Entry?"), kApp,
                                            Platform::MessageSink::Buttons::YesNo,
                                            Platform::MessageSink::Icon::Question,
                                            Platform::MessageSink::Answer::Yes) == Platform::MessageSink::Answer::Yes)
                DeleteCmd_click();
            return true;
        case 'G': grid_->setFocus(); return true;
        case 'R': RegenerateCmd_Click(); return true;
        case 'S': SaveCmd_Click(); return true;
        case 'Z': RevertCmd_click(); return true;
        default: return false;  // V, W, X, Y
    }
}

bool DXCCdata::eventFilter(QObject* watched, QEvent* event) {
    int index = -1;
    for (int i = 0; i < kFieldCount; ++i)
        if (watched == box_[size_t(i)]) index = i;
    const bool inGrid = watched == grid_;
    if (index < 0 && !inGrid) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut && index >= 0 && loaded_) {
        // FieldBox_Validate: too long a text keeps the focus in its box.
        if (!validateBox(index)) QTimer::singleShot(0, this, [this, index] { focusBox(index); });
        return false;
    }
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (mods == Qt::AltModifier) {
        AltNavigate(k->key());
        return true;  // Alt combinations type nothing
    }
    // A key that changes no text (Escape, Tab, a move) edits nothing: a box
    // marks the record when its text is edited (textEdited), the grid when a
    // cell is written.
    return false;
}

void DXCCdata::ErrorTimer_Timer() {
    if (!built_) return;
    if (!busy_) showTheFilesMark();
    for (int i = 0; i < kFieldCount; ++i)
        if (fieldError_[size_t(i)]) label_[size_t(i)]->setVisible(blinkPhase_);
    blinkPhase_ = !blinkPhase_;
}

void DXCCdata::FormatGrid() {
    formatting_ = true;
    try {
        const int aTwips = Platform::Twips::FromPixels(fontMetrics().horizontalAdvance(QLatin1Char('A')));
        for (int i = 0; i < model_->columnCount(); ++i) {
            const QString caption = i < kFieldCount ? QString::fromLatin1(kFields[size_t(i)].caption) : QString();
            const int fallback = int(std::lround(double(aTwips) * double(caption.size() + 1)));
            const int twips = SettingsLayout::ToNumber(
                SettingsLayout::Read(SettingsLayout::ColumnWidthKey(i).With(QString::number(fallback))));
            grid_->setColumnWidth(i, Platform::Twips::ToPixels(twips > 0 ? twips : fallback));
        }
    } catch (...) {
        Common::ReportCurrentException(QStringLiteral("DXCCdataModule.FormatGrid"));
    }
    formatting_ = false;
}

void DXCCdata::SaveColumnWidths() {
    try {
        QList<QPair<SettingsLayout::Key, QString>> widths;
        for (int i = 0; i < model_->columnCount(); ++i)
            widths.append({SettingsLayout::ColumnWidthKey(i),
                           QString::number(Platform::Twips::FromPixels(grid_->columnWidth(i)))});
        SettingsLayout::WriteAll(widths);
    } catch (...) {
        // The widths are a convenience; a failed save is not worth a report.
        Common::TraceIgnoredException(QStringLiteral("DXCCdata.SaveColumnWidths"));
    }
}
