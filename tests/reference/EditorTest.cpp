#include "ReferenceFixture.h"

#include "FaultSweep.h"

#include "platform/SettingsStore.h"
#include "reference/CallsignResolution.h"
#include "reference/DXCCdata.h"
#include "reference/MasterTableModel.h"

#include <QApplication>
#include <sqlite3.h>
#include <chrono>
#include <thread>
#include <QCheckBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using namespace DXCCdataModule;

namespace {

enum Box {
    kEntityPrefix = 0,
    kCountryCode = 4,
    kPrefixList = 5,
    kEntityName = 6,
    kLocation = 7,
    kCQZone = 9,
    kTimeZone = 12,
    kLatitude = 13,
    kLongitude = 14,
    kEndDate = 16
};

class EditorTest : public ReferenceTest {
protected:
    void SetUp() override {
        ReferenceTest::SetUp();
        makeDatabase({
            {"DL", 1, 230, "DA,DL", "Germany", "Germany", "EU", 14, 28, 51, 10},
            {"F", 1, 227, "F,TM", "France", "France", "EU", 14, 27, 46, 2},
            {"Z8", 1, 521, "Z8", "South Sudan", "South Sudan", "AF", 34, 48, 5, 31},
        });
        ASSERT_TRUE(Initialize());
        ASSERT_TRUE(RebuildTables("1.0").completed);
        ResetForTests();
        ASSERT_EQ(window.Load(Binding()), DXCCdata::LoadResult::Ok);
        // The load's own box: there is no IOTA database here.
        ASSERT_EQ(messages.size(), 1);
        messages.clear();
        for (DXCCRecordsets* g : {&TarvelModule::LookupRecordsets(), &TarvelModule::SpareRecordsets(),
                                  &ADIF::DDERecordsets(), &ADIF::SpareDDERecordsets()})
            InitializeDXCCRecordsets(*g);
        if (Binding() == DXCCdata::Binding::Now) window.show();
    }
    virtual DXCCdata::Binding Binding() const { return DXCCdata::Binding::Now; }
    void TearDown() override {
        window.Unload();
        Platform::Seams::ClearAll("DXCCdata.");
        ReferenceTest::TearDown();
    }
    // The operator clicks the row in the grid.
    void pickRow(const QString& prefix) {
        for (int r = 0; r < window.model()->rowCount(); ++r)
            if (window.model()->Value(r, kEntityPrefix).toString() == prefix) {
                grid()->selectionModel()->setCurrentIndex(window.model()->index(r, 0),
                                                          QItemSelectionModel::ClearAndSelect |
                                                              QItemSelectionModel::Rows);
                return;
            }
        FAIL() << "no row " << prefix.toStdString();
    }
    // Typed at the end of the box's text.
    void type(QLineEdit* target, const QString& text) {
        target->end(false);
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &press);
        }
    }
    void altKey(QLineEdit* target, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::AltModifier);
        QApplication::sendEvent(target, &press);
    }
    void leave(QWidget* target) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(target, &out);
    }
    QLineEdit* box(int i) { return window.fieldBox(i); }
    QTableView* grid() { return window.findChild<QTableView*>("DXCCDBGrid"); }
    template <class W = QWidget>
    W* control(const char* name) { return window.findChild<W*>(name); }
    QString masterValue(const char* dxccPrefix, const char* field) {
        auto rs = GetState().database->OpenDynaset("Master");
        rs->FindFirst("DXCCPrefix", Platform::CompareOp::Equal, QString(dxccPrefix));
        return rs->NoMatch() ? QString("<none>") : rs->Text(field);
    }
    DXCCdata window;
};

// Loaded as the program's start loads it: the grid is bound at its first use.
class EditorBoundOnDemandTest : public EditorTest {
protected:
    DXCCdata::Binding Binding() const override { return DXCCdata::Binding::OnDemand; }
    int gridRows() { return grid()->model()->rowCount(); }
};

// The controls themselves wait for the first use; the load's counts and
// version reach them when they are built.
TEST_F(EditorBoundOnDemandTest, TheControlsAreBuiltAtTheFirstUseWithTheLoadsState) {
    EXPECT_EQ(grid(), nullptr);
    EXPECT_EQ(control("MasterCount"), nullptr);
    window.EnsureBound();
    ASSERT_NE(control<QLabel>("MasterCount"), nullptr);
    EXPECT_EQ(control<QLabel>("MasterCount")->text(), "3");
    EXPECT_EQ(control<QLineEdit>("CurrentVersion")->text(), GetState().editor.currentVersion);
    EXPECT_FALSE(control<QPushButton>("SaveCmd")->isEnabled());
    EXPECT_FALSE(control<QPushButton>("RegenerateCmd")->isEnabled());
}

// The grid's sorted copy is made at its first binding; one that meets
// another program's lock is made at the grid's next use instead.
TEST_F(EditorBoundOnDemandTest, ABindingThatMeetsALockIsTriedAgain) {
    {
        auto holder = Platform::Database::Open(dxccPath(), Platform::Database::Mode::Exclusive);
        std::this_thread::sleep_for(std::chrono::milliseconds(2 * Platform::Database::kFreshnessCheckMs));
        window.EnsureBound();
        EXPECT_TRUE(window.BindingPending());
        EXPECT_EQ(gridRows(), 0);
        EXPECT_TRUE(errorLog().contains("3261")) << qPrintable(errorLog());
        holder->Close();
    }
    window.EnsureBound();
    EXPECT_FALSE(window.BindingPending());
    EXPECT_EQ(gridRows(), 3);
}

TEST_F(EditorBoundOnDemandTest, ALookupsRowBindsTheGrid) {
    EXPECT_TRUE(window.BindingPending());
    window.ShowMasterRow(2);
    EXPECT_FALSE(window.BindingPending());
    EXPECT_EQ(gridRows(), 3);
    EXPECT_EQ(box(kEntityPrefix)->text(), "F");
}

TEST_F(EditorBoundOnDemandTest, TheFirstShowBindsTheGrid) {
    EXPECT_TRUE(window.BindingPending());
    window.show();
    EXPECT_EQ(gridRows(), 3);
    EXPECT_EQ(box(kEntityPrefix)->text(), "DL");
    window.EnsureBound();  // once: the operator's row stays
    pickRow("Z8");
    window.EnsureBound();
    EXPECT_EQ(box(kEntityPrefix)->text(), "Z8");
}

TEST_F(EditorTest, EditSaveRegenerateAndTheLookupSeesTheChange) {
    EXPECT_EQ(window.model()->rowCount(), 3);
    EXPECT_EQ(TarvelModule::GetCallInfo("TX9ABC", TarvelModule::LookupRecordsets(), false), "");
    pickRow("F");
    EXPECT_EQ(box(kEntityName)->text(), "France");
    type(box(kPrefixList), ",TX9");
    EXPECT_EQ(box(kPrefixList)->text(), "F,TM,TX9");
    EXPECT_TRUE(window.RecordModified());
    EXPECT_TRUE(control<QPushButton>("SaveCmd")->isEnabled());
    EXPECT_TRUE(window.windowTitle().endsWith(" (tables not updated)"));

    int captionUpdates = 0;
    TarvelModule::GetGeodesyHooks().updateCaption = [&] { ++captionUpdates; };
    window.SaveCmd_Click();
    EXPECT_FALSE(window.RecordModified());
    EXPECT_FALSE(control<QPushButton>("SaveCmd")->isEnabled());
    EXPECT_EQ(masterValue("F", "PrefixList"), "F,TM,TX9");
    EXPECT_EQ(GetDXCCDatabaseSetting("Modified"), "Y");
    EXPECT_EQ(captionUpdates, 1);
    // Saved but not regenerated: the lookup tables do not know it yet.
    EXPECT_EQ(TarvelModule::GetCallInfo("TX9ABC", TarvelModule::LookupRecordsets(), false), "");

    control<QLineEdit>("NewVersion")->setText(" 2.0 ");
    control<QCheckBox>("VersionModifiedCheck")->setChecked(true);
    window.RegenerateCmd_Click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    EXPECT_EQ(TarvelModule::GetCallInfo("TX9ABC", TarvelModule::LookupRecordsets(), false), "F");
    EXPECT_EQ(GetDXCCDatabaseSetting("version"), "2.0");
    EXPECT_EQ(GetDXCCDatabaseSetting("modified"), "Y");
    EXPECT_EQ(control<QLineEdit>("CurrentVersion")->text(), "2.0");
    EXPECT_EQ(window.windowTitle(), "Tarvel DXCC Database ");
    EXPECT_FALSE(control<QPushButton>("RegenerateCmd")->isEnabled());
    EXPECT_FALSE(window.TablesStale());
    EXPECT_EQ(window.model()->rowCount(), 3);  // the grid is bound to the reopened database
    EXPECT_EQ(box(kEntityPrefix)->text(), "DL");
}

TEST_F(EditorTest, RegenerationIsRefusedWithAnEditPendingOrNoNewVersion) {
    pickRow("DL");
    type(box(kEntityName), "y");
    window.RegenerateCmd_Click();
    ASSERT_EQ(messages, QStringList{"save or undo changes to current DXCC record before updating tables"});

    window.RevertCmd_click();
    EXPECT_EQ(box(kEntityName)->text(), "Germany");
    EXPECT_FALSE(control<QPushButton>("SaveCmd")->isEnabled());
    EXPECT_FALSE(control<QPushButton>("RevertCmd")->isEnabled());
    EXPECT_TRUE(window.windowTitle().endsWith(" (tables not updated)"));
    EXPECT_EQ(masterValue("DL", "DXCCName"), "Germany");

    messages.clear();
    control<QLineEdit>("NewVersion")->setText("   ");
    window.RegenerateCmd_Click();
    ASSERT_EQ(messages, QStringList{"can't reTable until you specify a new database version"});
    EXPECT_EQ(GetDXCCDatabaseSetting("version"), "1.0");
}

TEST_F(EditorTest, ATextLongerThanItsFieldKeepsTheFocusBlinksAndCannotBeSaved) {
    pickRow("Z8");
    EXPECT_EQ(window.FieldWidth(kEntityPrefix), 10);
    box(kEntityPrefix)->setText("Z8");
    type(box(kEntityPrefix), "123456789");  // 11 characters
    leave(box(kEntityPrefix));
    EXPECT_TRUE(window.FieldError(kEntityPrefix));
    EXPECT_TRUE(window.FieldErrors());
    QLabel* label = control<QLabel>("FieldLabel(0)");
    window.ErrorTimer_Timer();
    const bool first = label->isHidden();
    window.ErrorTimer_Timer();
    EXPECT_NE(label->isHidden(), first);  // blinking

    window.SaveCmd_Click();
    EXPECT_EQ(masterValue("Z8", "DXCCPrefix"), "Z8");
    EXPECT_TRUE(window.RecordModified());

    // A numeric field takes any length; leaving it clears its flag.
    box(kCQZone)->clear();
    type(box(kCQZone), "0000000000000034");
    leave(box(kCQZone));
    EXPECT_FALSE(window.FieldError(kCQZone));

    box(kEntityPrefix)->setText("Z8");
    leave(box(kEntityPrefix));
    EXPECT_FALSE(window.FieldErrors());
    EXPECT_FALSE(label->isHidden());
    window.SaveCmd_Click();
    EXPECT_FALSE(window.RecordModified());
    EXPECT_EQ(masterValue("Z8", "CQZone"), "34");
}

TEST_F(EditorTest, ANonNumberInANumericFieldIsRefusedWithAMessage) {
    pickRow("F");
    box(kCQZone)->setText("fourteen");
    window.SetModified(true);
    window.SaveCmd_Click();
    ASSERT_EQ(messages, QStringList{"The CQ Zone field needs a number; the record was not saved"});
    EXPECT_TRUE(window.RecordModified());
    EXPECT_EQ(masterValue("F", "CQZone"), "14");
}

TEST_F(EditorTest, DeleteRemovesTheRowButLeavesTheTablesMark) {
    pickRow("F");
    const QString title = window.windowTitle();
    window.DeleteCmd_click();
    ASSERT_EQ(messages, QStringList{"Delete current DXCC record?"});
    EXPECT_EQ(window.model()->rowCount(), 2);
    EXPECT_EQ(masterValue("F", "DXCCName"), "<none>");
    EXPECT_EQ(window.windowTitle(), title);
    EXPECT_FALSE(control<QPushButton>("RegenerateCmd")->isEnabled());
    EXPECT_EQ(box(kEntityPrefix)->text(), "Z8");  // the next row is shown
}

// Another program's write lock refuses the delete: the row, its unsaved
// edit and Save stay, and the operator is told; the edit saves once the
// lock has gone.
TEST_F(EditorTest, ADeleteRefusedByALockLeavesTheRowAndItsEdit) {
    pickRow("F");
    type(box(kLocation), " Metro");
    {
        auto sibling = Platform::Database::Open(dxccPath());
        sibling->BeginTrans();
        window.DeleteCmd_click();
        sibling->Rollback();
    }
    ASSERT_EQ(messages, (QStringList{"Delete current DXCC record?",
                                     "The DXCC database is in use by another application; the record was not deleted"}));
    EXPECT_EQ(window.model()->rowCount(), 3);
    EXPECT_EQ(masterValue("F", "DXCCName"), "France");
    EXPECT_EQ(box(kEntityPrefix)->text(), "F");
    EXPECT_EQ(box(kLocation)->text(), "France Metro");
    EXPECT_TRUE(window.RecordModified());
    EXPECT_TRUE(control<QPushButton>("SaveCmd")->isEnabled());
    EXPECT_TRUE(control<QPushButton>("RevertCmd")->isEnabled());
    EXPECT_TRUE(errorLog().contains("DXCCdata.DeleteCmd_click")) << qPrintable(errorLog());

    window.SaveCmd_Click();
    EXPECT_FALSE(window.RecordModified());
    EXPECT_EQ(masterValue("F", "Location"), "France Metro");
}

// A save refused by the lock says so, and the edit stays to be saved again.
TEST_F(EditorTest, ASaveRefusedByALockSaysSoAndKeepsTheEdit) {
    pickRow("F");
    type(box(kLocation), " Metro");
    messages.clear();
    {
        auto sibling = Platform::Database::Open(dxccPath());
        sibling->BeginTrans();
        window.SaveCmd_Click();
        sibling->Rollback();
    }
    ASSERT_EQ(messages,
              QStringList{"The DXCC database is in use by another application; the record was not saved"});
    EXPECT_TRUE(window.RecordModified());
    EXPECT_EQ(box(kLocation)->text(), "France Metro");
    EXPECT_EQ(masterValue("F", "Location"), "France");
    window.SaveCmd_Click();
    EXPECT_EQ(masterValue("F", "Location"), "France Metro");
}

// Every write, sync and truncation of a save and of a delete failing in
// turn, once and from then on: a refused operation leaves the file exactly
// as it was, the editor the row and its edit, and tells why; one that gets
// through leaves the file exactly as one without a fault does.
TEST_F(EditorTest, AFileCallFailingAnywhereInASaveOrDeleteLeavesTheFileAsItWasOrAsDone) {
    for (const bool persistent : {false, true}) {
        SCOPED_TRACE(persistent ? "from then on" : "once");
        const QString prefix = persistent ? "DL" : "F";
        const QString before = masterValue(qPrintable(prefix), "Location");
        ASSERT_TRUE(UpdateDXCCDatabaseSetting("Modified", "N"));
        const std::string old = DatabaseDump(dxccPath());
        // The file as a save without a fault leaves it; then back as it was.
        pickRow(prefix);
        type(box(kLocation), " N");
        window.SaveCmd_Click();
        const std::string saved = DatabaseDump(dxccPath());
        box(kLocation)->end(false);
        for (int i = 0; i < 2; ++i) {
            QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
            QApplication::sendEvent(box(kLocation), &erase);
        }
        window.SaveCmd_Click();
        ASSERT_TRUE(UpdateDXCCDatabaseSetting("Modified", "N"));
        ASSERT_EQ(DatabaseDump(dxccPath()), old);

        type(box(kLocation), " N");
        const auto save = [&] {
            messages.clear();
            window.SaveCmd_Click();
        };
        const auto checkSave = [&](bool) {
            if (!window.RecordModified()) {
                EXPECT_EQ(DatabaseDump(dxccPath()), saved);
                EXPECT_EQ(masterValue(qPrintable(prefix), "Location"), before + " N");
                EXPECT_EQ(GetDXCCDatabaseSetting("Modified"), "Y") << "the tables are marked stale";
                return;
            }
            EXPECT_EQ(DatabaseDump(dxccPath()), old);
            EXPECT_EQ(masterValue(qPrintable(prefix), "Location"), before);
            EXPECT_EQ(GetDXCCDatabaseSetting("Modified"), "N");
            EXPECT_EQ(box(kLocation)->text(), before + " N");
            EXPECT_TRUE(control<QPushButton>("SaveCmd")->isEnabled());
            ASSERT_EQ(messages.size(), 1) << qPrintable(errorLog());
            EXPECT_TRUE(messages[0].startsWith("The record was not saved: ") && NamesFileFault(messages[0]))
                << qPrintable(messages[0]);
        };
        EXPECT_GT(SweepFaults(DatabaseFileFaults(), persistent, save, checkSave), 0);

        // Deleted, the file is as saved without the row.
        QStringList lines = QString::fromStdString(saved).split('\n');
        lines.removeIf([&](const QString& l) { return l.startsWith("Master: ") && l.contains("'" + before + " N'"); });
        const std::string deleted = lines.join('\n').toStdString();
        const int rows = window.model()->rowCount();
        const auto remove = [&] {
            pickRow(prefix);
            messages.clear();
            window.DeleteCmd_click();
        };
        const auto checkDelete = [&](bool) {
            if (window.model()->rowCount() != rows) {
                EXPECT_EQ(DatabaseDump(dxccPath()), deleted);
                EXPECT_EQ(window.model()->rowCount(), rows - 1);
                EXPECT_EQ(masterValue(qPrintable(prefix), "Location"), "<none>");
                return;
            }
            EXPECT_EQ(DatabaseDump(dxccPath()), saved);
            EXPECT_EQ(masterValue(qPrintable(prefix), "Location"), before + " N");
            EXPECT_EQ(box(kEntityPrefix)->text(), prefix);
            ASSERT_EQ(messages.size(), 2);
            EXPECT_TRUE(messages[1].startsWith("The record was not deleted: ") && NamesFileFault(messages[1]))
                << qPrintable(messages[1]);
        };
        EXPECT_GT(SweepFaults(DatabaseFileFaults(), persistent, remove, checkDelete), 0);
    }
}

// A cell typed in the grid, as the grid's editor commits it.
class EditorGridTest : public EditorTest {
protected:
    bool typeCell(const QString& prefix, int column, const QString& text) {
        pickRow(prefix);
        return window.model()->setData(window.model()->index(grid()->currentIndex().row(), column), text);
    }
};

// The grid's cells take the boxes' checks: a non-number in a numeric cell,
// a text longer than its field and a value that would make the regeneration
// skip the row (and the entity vanish) are refused and stay unsaved in the box.
TEST_F(EditorGridTest, ACellIsCheckedAsItsBoxIs) {
    struct Case {
        int column;
        const char* typed;
        const char* message;  // nullptr: no message (a too-long text blinks)
        const char* field;
        const char* stored;
    } cases[] = {
        {kCQZone, "abc", "The CQ Zone field needs a number; the record was not saved", "CQZone", "14"},
        {kCountryCode, "2x7", "The Country Code field needs a number; the record was not saved", "CountryCode", "227"},
        {kEntityPrefix, "F123456789A", nullptr, "DXCCPrefix", "F"},
        {kCQZone, "99",
         "The CQ Zone field holds a value the tables cannot be rebuilt from (CQ zone out of range); the record was "
         "not saved",
         "CQZone", "14"},
        {kTimeZone, "15",
         "The Time Zone field holds a value the tables cannot be rebuilt from (UTC offset out of range); the record "
         "was not saved",
         "TimeZone", "-1"},
        {kLatitude, "91",
         "The Latitude field holds a value the tables cannot be rebuilt from (latitude out of range); the record was "
         "not saved",
         "Latitude", "46"},
        {kLongitude, "-180.5",
         "The Longitude field holds a value the tables cannot be rebuilt from (longitude out of range); the record "
         "was not saved",
         "Longitude", "2"},
        // A zone counts; a fraction of one was saved and shown.
        {kCQZone, "5.5",
         "The CQ Zone field holds a value the tables cannot be rebuilt from (CQ zone not a whole number); the record "
         "was not saved",
         "CQZone", "14"},
        // Any text in End Date listed the entity as deleted.
        {kEndDate, "abc",
         "The End Date field holds a value the tables cannot be rebuilt from (EndDate \"abc\" not a date "
         "DD-MMM-YYYY); the record was not saved",
         "EndDate", ""},
        {kEndDate, "31-Feb-2001",
         "The End Date field holds a value the tables cannot be rebuilt from (EndDate \"31-Feb-2001\" not a date "
         "DD-MMM-YYYY); the record was not saved",
         "EndDate", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        messages.clear();
        EXPECT_FALSE(typeCell("F", c.column, c.typed));
        EXPECT_EQ(messages, c.message ? QStringList{c.message} : QStringList{});
        EXPECT_EQ(masterValue("F", c.field), c.stored);
        EXPECT_EQ(box(c.column)->text(), c.typed);
        EXPECT_TRUE(window.RecordModified());
        EXPECT_EQ(window.FieldError(c.column), c.message == nullptr);
        window.RevertCmd_click();
        EXPECT_EQ(box(c.column)->text(), c.stored);
        EXPECT_FALSE(window.RecordModified());
    }
    // The entity is still there for the next regeneration to find.
    control<QLineEdit>("NewVersion")->setText("2.0");
    window.RegenerateCmd_Click();
    EXPECT_EQ(TarvelModule::GetCallInfo("TM1A", TarvelModule::LookupRecordsets(), false), "F");
    // Dates as the field's tooltip asks for them are taken, in either case.
    messages.clear();
    EXPECT_TRUE(typeCell("F", kEndDate, "17-SEP-1945"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    EXPECT_EQ(masterValue("F", "EndDate"), "17-SEP-1945");
}

// A cell the grid writes marks the tables stale, as an edit in a box does,
// but leaves the setting "Modified" and Save and Undo alone.
TEST_F(EditorGridTest, AWrittenCellMarksTheTablesStale) {
    int captionUpdates = 0;
    TarvelModule::GetGeodesyHooks().updateCaption = [&] { ++captionUpdates; };
    EXPECT_FALSE(control<QPushButton>("RegenerateCmd")->isEnabled());
    EXPECT_TRUE(typeCell("F", kCQZone, " 15"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    EXPECT_EQ(masterValue("F", "CQZone"), "15");
    EXPECT_EQ(box(kCQZone)->text(), "15");
    EXPECT_EQ(window.model()->data(window.model()->index(grid()->currentIndex().row(), kCQZone)).toString(), "15");
    EXPECT_TRUE(window.TablesStale());
    EXPECT_TRUE(control<QPushButton>("RegenerateCmd")->isEnabled());
    EXPECT_TRUE(window.windowTitle().endsWith(" (tables not updated)"));
    EXPECT_FALSE(window.RecordModified());
    EXPECT_FALSE(control<QPushButton>("SaveCmd")->isEnabled());
    EXPECT_EQ(GetDXCCDatabaseSetting("Modified"), "N");
    EXPECT_EQ(captionUpdates, 0);
    // The same text again is no edit.
    EXPECT_FALSE(typeCell("F", kCQZone, "15"));
}

// Only a key that changes a box's text marks the record: Escape, Tab, moves,
// a copy and an Alt key of no shortcut leave Save, Undo, reTable and the
// caption as they were.
TEST_F(EditorTest, OnlyAKeyThatChangesABoxsTextMarksTheRecord) {
    struct Row {
        const char* note;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        bool marks;
    };
    const Row rows[] = {
        {"Tab", Qt::Key_Tab, Qt::NoModifier, "\t", false},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, "", false},
        {"Left", Qt::Key_Left, Qt::NoModifier, "", false},
        {"End", Qt::Key_End, Qt::NoModifier, "", false},
        {"Shift alone", Qt::Key_Shift, Qt::ShiftModifier, "", false},
        {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, "\x03", false},
        {"Backspace at the start", Qt::Key_Backspace, Qt::NoModifier, "\b", false},
        {"Alt alone", Qt::Key_Alt, Qt::AltModifier, "", false},
        {"Alt and a letter of no shortcut", Qt::Key_V, Qt::AltModifier, "v", false},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, "\x1b", false},
        {"a letter", Qt::Key_X, Qt::NoModifier, "x", true},
        {"Delete at the start", Qt::Key_Delete, Qt::NoModifier, "\x7f", true},
    };
    pickRow("F");
    const QString title = window.windowTitle();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        window.show();
        box(kLocation)->setFocus();
        box(kLocation)->setCursorPosition(0);
        QKeyEvent press(QEvent::KeyPress, r.key, r.modifiers, QString::fromLatin1(r.text));
        QApplication::sendEvent(box(kLocation), &press);
        EXPECT_EQ(window.RecordModified(), r.marks);
        EXPECT_EQ(control<QPushButton>("SaveCmd")->isEnabled(), r.marks);
        EXPECT_EQ(control<QPushButton>("RevertCmd")->isEnabled(), r.marks);
        if (r.marks) {
            EXPECT_NE(box(kLocation)->text(), "France");
            EXPECT_TRUE(window.windowTitle().endsWith(" (tables not updated)"));
            window.RevertCmd_click();
            continue;
        }
        EXPECT_EQ(box(kLocation)->text(), "France");
        EXPECT_FALSE(window.TablesStale());
        EXPECT_FALSE(control<QPushButton>("RegenerateCmd")->isEnabled());
        EXPECT_EQ(window.windowTitle(), title);
    }
}

TEST_F(EditorTest, AltLettersMoveFocusOrAct) {
    window.activateWindow();
    box(kEntityName)->setFocus();
    EXPECT_TRUE(window.AltNavigate(Qt::Key_L));
    EXPECT_TRUE(window.AltNavigate(Qt::Key_G));
    EXPECT_FALSE(window.AltNavigate(Qt::Key_V));
    EXPECT_FALSE(window.AltNavigate(Qt::Key_Alt));
    EXPECT_FALSE(window.RecordModified());
    type(box(kEntityName), "y");
    ASSERT_TRUE(window.RecordModified());
    altKey(box(kEntityName), Qt::Key_Z);  // Undo
    EXPECT_FALSE(window.RecordModified());
    altKey(box(kEntityName), Qt::Key_D);  // two questions, then the row goes
    EXPECT_EQ(messages, (QStringList{"delete selected DXCC Database Entry?", "Delete current DXCC record?"}));
    EXPECT_EQ(window.model()->rowCount(), 2);
}

TEST_F(EditorTest, TheOperatorsRowGoesToTheMainWindowALookupsMoveDoesNot) {
    QStringList shown;
    DXCCdata::GetLinks().displayInfo = [&](const QString& p, const QString& n, const QString& l, double lat,
                                           double lon) {
        shown << QString("%1|%2|%3|%4|%5").arg(p, n, l).arg(lat).arg(lon);
    };
    pickRow("Z8");
    ASSERT_EQ(shown, QStringList{"Z8|South Sudan|South Sudan|5|31"});
    window.ShowMasterRow(2);
    EXPECT_EQ(box(kEntityPrefix)->text(), "F");
    EXPECT_EQ(shown.size(), 1);
    // An unsaved edit stays where it is.
    type(box(kEntityName), "x");
    window.ShowMasterRow(1);
    EXPECT_EQ(box(kEntityPrefix)->text(), "F");
}

TEST_F(EditorTest, LeavingAnEditedRowWritesIt) {
    pickRow("F");
    type(box(kLocation), " Metro");
    pickRow("DL");
    EXPECT_EQ(masterValue("F", "Location"), "France Metro");
    EXPECT_FALSE(window.RecordModified());
}

TEST_F(EditorTest, ColumnWidthsAreSavedForAllColumnsOnAResize) {
    grid()->horizontalHeader()->resizeSection(3, 123);
    for (int i = 0; i < DXCCdata::kFieldCount; ++i)
        EXPECT_NE(Platform::SettingsStore::Get("Tarvel", "DXCCDatabase", "DXCCDatabaseColumnWidth" + QString::number(i),
                                               "none"),
                  "none")
            << i;
    EXPECT_EQ(Platform::SettingsStore::Get("Tarvel", "DXCCDatabase", "DXCCDatabaseColumnWidth3", ""), "1845");
}

// Another program writes the file: with its change still pending (it holds
// the write lock) or already going to the file (it holds the file
// exclusively, and this program cannot even read it). The regeneration is
// refused with its message alone, changes nothing, and the other program's
// write lands whole; afterwards the command goes through with both edits.
TEST_F(EditorTest, ARegenerationWhileAnotherProgramWritesChangesNothing) {
    for (const char* begin : {"BEGIN IMMEDIATE", "BEGIN EXCLUSIVE"}) {
        SCOPED_TRACE(begin);
        TearDown();
        SetUp();
        pickRow("F");
        type(box(kPrefixList), ",TX9");
        window.SaveCmd_Click();
        const int prefixes = GetState().editor.prefixCount;
        const QString logBefore = errorLog();
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(dxccPath()).constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, begin, nullptr, nullptr, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "UPDATE Master SET PrefixList = 'Z8,ZZ8' WHERE DXCCPrefix = 'Z8'", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        control<QLineEdit>("NewVersion")->setText("2.0");
        window.RegenerateCmd_Click();
        EXPECT_EQ(messages, QStringList{"The DXCC database is in use by another application; the tables were not "
                                        "rebuilt, and nothing was changed"});
        EXPECT_FALSE(errorLog().mid(logBefore.size()).contains("program error")) << errorLog().toStdString();
        ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close_v2(other);
        std::this_thread::sleep_for(std::chrono::milliseconds(Platform::Database::kFreshnessCheckMs + 20));

        EXPECT_TRUE(control<QPushButton>("RegenerateCmd")->isEnabled());
        EXPECT_TRUE(window.TablesStale());
        EXPECT_EQ(GetDXCCDatabaseSetting("version"), "1.0");
        EXPECT_EQ(GetState().editor.prefixCount, prefixes);
        EXPECT_EQ(TarvelModule::GetCallInfo("TM1A", TarvelModule::LookupRecordsets(), false), "F");
        EXPECT_EQ(TarvelModule::GetCallInfo("TX9ABC", TarvelModule::LookupRecordsets(), false), "");
        EXPECT_EQ(TarvelModule::GetCallInfo("ZZ8ABC", TarvelModule::LookupRecordsets(), false), "");
        EXPECT_EQ(masterValue("F", "PrefixList"), "F,TM,TX9");  // the saved edit is kept
        EXPECT_EQ(masterValue("Z8", "PrefixList"), "Z8,ZZ8");   // and the other program's

        // Once the other program is done the same command goes through.
        messages.clear();
        control<QLineEdit>("NewVersion")->setText("2.0");
        window.RegenerateCmd_Click();
        EXPECT_TRUE(messages.isEmpty());
        EXPECT_EQ(GetDXCCDatabaseSetting("version"), "2.0");
        EXPECT_EQ(TarvelModule::GetCallInfo("TX9ABC", TarvelModule::LookupRecordsets(), false), "F");
        EXPECT_EQ(TarvelModule::GetCallInfo("ZZ8ABC", TarvelModule::LookupRecordsets(), false), "Z8");
    }
}

TEST_F(EditorTest, ASiblingThatHasTheFileOpenReadsTheRegeneratedTables) {
    // Compaction in place: the file a sibling opened before is the one regenerated.
    auto sibling = Platform::Database::Open(dxccPath());
    auto before = sibling->OpenTable("Prefix");
    before->SetIndex("PrimaryKey");
    before->Seek(Platform::SeekOp::Equal, "TX9");
    ASSERT_TRUE(before->NoMatch());
    pickRow("F");
    type(box(kPrefixList), ",TX9");
    window.SaveCmd_Click();
    control<QLineEdit>("NewVersion")->setText("2.0");
    window.RegenerateCmd_Click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    // A connection looks for other writers' commits at most this often.
    std::this_thread::sleep_for(std::chrono::milliseconds(Platform::Database::kFreshnessCheckMs + 20));
    auto after = sibling->OpenTable("Prefix");
    after->SetIndex("PrimaryKey");
    after->Seek(Platform::SeekOp::Equal, "TX9");
    EXPECT_FALSE(after->NoMatch());
    EXPECT_TRUE(QFile::exists(home.programFolder() + "/Databases/UncompactedDXCC.mdb"));
}

}  // namespace
