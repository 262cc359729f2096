#include "ReferenceFixture.h"

#include "FaultSweep.h"
#include "WaitFor.h"

#include "platform/Locale.h"
#include "platform/SettingsStore.h"
#include "reference/CallsignResolution.h"
#include "reference/DXCCdata.h"
#include "reference/MasterTableModel.h"

#include <QApplication>
#include <sqlite3.h>
#include <chrono>
#include <functional>
#include <cstdio>
#include <thread>
#include <QAbstractButton>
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
        makeMaster();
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
    virtual void makeMaster() {
        makeDatabase({
            {"DL", 1, 230, "DA,DL", "Germany", "Germany", "EU", 14, 28, 51, 10},
            {"F", 1, 227, "F,TM", "France", "France", "EU", 14, 27, 46, 2},
            {"Z8", 1, 521, "Z8", "South Sudan", "South Sudan", "AF", 34, 48, 5, 31},
        });
    }
    // The file as another reader finds it once the program's connection has
    // read it again: a lock whose release the system refused stays with the
    // connection until its next read gives it up.
    std::string fileAfterALook() {
        GetState().database->ReadLastRow(QStringLiteral("Settings"));
        return DatabaseDump(dxccPath());
    }
    void TearDown() override {
        window.Unload();
        Platform::Seams::ClearAll("DXCCdata.");
        ReferenceTest::TearDown();
    }
    // The operator clicks the first row in the grid whose column holds the value.
    void pickRowWhere(int column, const QString& value) {
        for (int r = 0; r < window.model()->rowCount(); ++r)
            if (window.model()->Value(r, column).toString() == value) {
                grid()->selectionModel()->setCurrentIndex(window.model()->index(r, 0),
                                                          QItemSelectionModel::ClearAndSelect |
                                                              QItemSelectionModel::Rows);
                return;
            }
        FAIL() << "no row " << value.toStdString();
    }
    void pickRow(const QString& prefix) { pickRowWhere(kEntityPrefix, prefix); }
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
    // Another program changes the file.
    void otherProgram(const char* sql) {
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(dxccPath()).constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(other);
        sqlite3_close_v2(other);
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
    window.ShowMasterRow(2, "F", "France");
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
    // Nothing was written: the caption and reTable follow the file's mark.
    EXPECT_FALSE(window.windowTitle().endsWith(" (tables not updated)"));
    EXPECT_FALSE(control<QPushButton>("RegenerateCmd")->isEnabled());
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
    ASSERT_EQ(messages, QStringList{"The CQ Zone field needs a number (\"f\" is no digit); the record was not saved"});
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

// The row shown after a delete (the next one, or the one before the last)
// is the row the boxes edit: its edit is saved, to that row. A deleted row's
// unsaved edit goes with it.
TEST_F(EditorTest, TheRowShownAfterADeleteIsTheOneAnEditSavesTo) {
    struct Step {
        const char* deleted;
        bool editedFirst;
        const char* shownAfter;
        const char* cq;  // typed into the row shown after
    } steps[] = {{"F", true, "Z8", "35"}, {"Z8", false, "DL", "15"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.deleted);
        pickRow(step.deleted);
        if (step.editedFirst) type(box(kLocation), " Metro");
        messages.clear();
        window.DeleteCmd_click();
        ASSERT_EQ(messages, QStringList{"Delete current DXCC record?"});
        ASSERT_EQ(box(kEntityPrefix)->text(), step.shownAfter);
        EXPECT_FALSE(window.RecordModified());
        messages.clear();
        box(kCQZone)->setText(step.cq);
        window.SetModified(true);
        window.SaveCmd_Click();
        EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
        EXPECT_EQ(masterValue(step.shownAfter, "CQZone"), step.cq);
        EXPECT_FALSE(window.RecordModified());
        EXPECT_FALSE(control<QPushButton>("SaveCmd")->isEnabled());
    }
    EXPECT_EQ(masterValue("F", "Location"), "<none>");
}

// Another program's write lock refuses the delete: the row, its unsaved
// edit and Save stay, and the operator is told; the edit saves once the
// lock has gone.
TEST_F(EditorTest, ADeleteRefusedByALockLeavesTheRowAndItsEdit) {
    pickRow("F");
    type(box(kLocation), " Metro");
    {
        auto sibling = Platform::Database::Open(dxccPath());
        const Platform::Transaction writing(*sibling);
        window.DeleteCmd_click();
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
        const Platform::Transaction writing(*sibling);
        window.SaveCmd_Click();
    }
    ASSERT_EQ(messages,
              QStringList{"The DXCC database is in use by another application; the record was not saved"});
    EXPECT_TRUE(window.RecordModified());
    EXPECT_EQ(box(kLocation)->text(), "France Metro");
    EXPECT_EQ(masterValue("F", "Location"), "France");
    window.SaveCmd_Click();
    EXPECT_EQ(masterValue("F", "Location"), "France Metro");
}

// Every file call of a save and of a delete failing in turn, each kind,
// once and from then on, each run from the same file: a refused operation
// leaves the file exactly as it was, the editor the row and its edit, and
// tells why; one that gets through leaves the file exactly as one without a
// fault does.
TEST_F(EditorTest, AFileCallFailingAnywhereInASaveOrDeleteLeavesTheFileAsItWasOrAsDone) {
    const QString prefix = "F";
    const QString before = masterValue(qPrintable(prefix), "Location");
    // The file as a save without a fault leaves it; then back as it was
    // (but for the tables' stale mark, which the first save sets).
    pickRow(prefix);
    type(box(kLocation), " N");
    window.SaveCmd_Click();
    const std::string saved = DatabaseDump(dxccPath());
    const FileSnapshot savedFiles({dxccPath(), dxccPath() + "-journal"});
    box(kLocation)->end(false);
    for (int i = 0; i < 2; ++i) {
        QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(box(kLocation), &erase);
    }
    window.SaveCmd_Click();
    ASSERT_TRUE(UpdateDXCCDatabaseSetting("Modified", "N"));
    const std::string old = DatabaseDump(dxccPath());
    const FileSnapshot oldFiles({dxccPath(), dxccPath() + "-journal"});
    ASSERT_EQ(masterValue(qPrintable(prefix), "Location"), before);
    // The editor loaded again over the file as it was put back.
    const auto reload = [&](const FileSnapshot& files) {
        window.Unload();
        files.Restore();
        ASSERT_EQ(window.Load(), DXCCdata::LoadResult::Ok);
        window.show();
        pickRow(prefix);
        messages.clear();
    };

    const auto checkSave = [&](bool) {
        if (!window.RecordModified()) {
            EXPECT_EQ(fileAfterALook(), saved);
            EXPECT_EQ(masterValue(qPrintable(prefix), "Location"), before + " N");
            EXPECT_EQ(GetDXCCDatabaseSetting("Modified"), "Y") << "the tables are marked stale";
            return;
        }
        EXPECT_EQ(fileAfterALook(), old);
        EXPECT_EQ(masterValue(qPrintable(prefix), "Location"), before);
        EXPECT_EQ(GetDXCCDatabaseSetting("Modified"), "N");
        EXPECT_EQ(box(kLocation)->text(), before + " N");
        EXPECT_TRUE(control<QPushButton>("SaveCmd")->isEnabled());
        ASSERT_EQ(messages.size(), 1) << qPrintable(errorLog());
        EXPECT_TRUE(messages[0].startsWith("The record was not saved: ") && NamesFileFault(messages[0]))
            << qPrintable(messages[0]);
        if (messages[0].contains("database or disk is full")) {
            EXPECT_TRUE(messages[0].contains("The disk is full: no room left to write " + dxccPath()))
                << qPrintable(messages[0]);
        }
    };
    EXPECT_GT(SweepEveryFileFault(
                  EveryFileFault(),
                  [&] {
                      reload(oldFiles);
                      type(box(kLocation), " N");
                  },
                  [&] { window.SaveCmd_Click(); }, checkSave),
              0);

    // Deleted, the file is as saved without the row.
    QStringList lines = QString::fromStdString(saved).split('\n');
    lines.removeIf([&](const QString& l) { return l.startsWith("Master: ") && l.contains("'" + before + " N'"); });
    const std::string deleted = lines.join('\n').toStdString();
    int rows = 0;
    const auto checkDelete = [&](bool) {
        if (window.model()->rowCount() != rows) {
            EXPECT_EQ(fileAfterALook(), deleted);
            EXPECT_EQ(window.model()->rowCount(), rows - 1);
            EXPECT_EQ(masterValue(qPrintable(prefix), "Location"), "<none>");
            return;
        }
        EXPECT_EQ(fileAfterALook(), saved);
        EXPECT_EQ(masterValue(qPrintable(prefix), "Location"), before + " N");
        EXPECT_EQ(box(kEntityPrefix)->text(), prefix);
        ASSERT_EQ(messages.size(), 2);
        EXPECT_TRUE(messages[1].startsWith("The record was not deleted: ") && NamesFileFault(messages[1]))
            << qPrintable(messages[1]);
    };
    EXPECT_GT(SweepEveryFileFault(
                  EveryFileFault(),
                  [&] {
                      reload(savedFiles);
                      rows = window.model()->rowCount();
                  },
                  [&] { window.DeleteCmd_click(); }, checkDelete),
              0);
}

// The first save of a run makes the tables' mark's row, in the transaction
// of the row. Whatever file call fails on the way, once or from then on: the
// file holds the edit and the mark, or neither (the row and the marks as
// before); a refusal is told and leaves the edit to be saved again, and that
// save, the disk well, lands it once.
TEST_F(EditorTest, TheFirstSaveMakesTheMarksRowWithTheEditOrNeitherUnderEveryFault) {
    window.Unload();
    otherProgram("DELETE FROM Settings WHERE Name = 'TablesStale'");
    const std::string old = DatabaseDump(dxccPath());
    ASSERT_EQ(QString::fromStdString(old).count("Settings: 'TablesStale'"), 0);
    const FileSnapshot start({dxccPath(), dxccPath() + "-journal"});
    const auto load = [&] {
        ASSERT_EQ(window.Load(), DXCCdata::LoadResult::Ok);
        window.show();
        pickRow("F");
        type(box(kLocation), " Metro");
        messages.clear();
    };
    // The file as a save without a fault leaves it.
    load();
    window.SaveCmd_Click();
    ASSERT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    const std::string saved = DatabaseDump(dxccPath());
    ASSERT_EQ(QString::fromStdString(saved).count("Settings: 'TablesStale'|'Y'"), 1) << saved;
    ASSERT_EQ(masterValue("F", "Location"), "France Metro");

    const int fired = SweepEveryFileFault(
        EveryFileFault(),
        [&] {
            window.Unload();
            start.Restore();
            load();
        },
        [&] { window.SaveCmd_Click(); },
        [&](bool) {
            if (!window.RecordModified()) {
                EXPECT_EQ(fileAfterALook(), saved);
                EXPECT_TRUE(messages.isEmpty()) << "a save that landed is not told as refused";
                return;
            }
            EXPECT_EQ(fileAfterALook(), old) << "the edit and the mark, or neither";
            ASSERT_EQ(messages.size(), 1) << qPrintable(errorLog());
            EXPECT_TRUE(messages[0].startsWith("The record was not saved: ") && NamesFileFault(messages[0]))
                << qPrintable(messages[0]);
            EXPECT_EQ(box(kLocation)->text(), "France Metro");
            EXPECT_TRUE(control<QPushButton>("SaveCmd")->isEnabled());
            messages.clear();
            window.SaveCmd_Click();
            EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
            EXPECT_FALSE(window.RecordModified());
            EXPECT_EQ(fileAfterALook(), saved) << "saved again, it lands once";
        });
    EXPECT_GT(fired, 0);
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
        {kCQZone, "abc", "The CQ Zone field needs a number (\"a\" is no digit); the record was not saved", "CQZone", "14"},
        {kCountryCode, "2x7", "The Country Code field needs a number (\"x\" is no digit); the record was not saved",
         "CountryCode", "227"},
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
        // Each value the regeneration stops at.
        {kPrefixList, "F,AB'C",
         "The Prefix List field holds a value the tables cannot be rebuilt from (invalid prefix AB'C); the record "
         "was not saved",
         "PrefixList", "F,TM"},
        {kLocation, "Fr'ance",
         "The Location field holds a value the tables cannot be rebuilt from (invalid Location Fr'ance); the record "
         "was not saved",
         "Location", "France"},
        {kEntityPrefix, "F'",
         "The Entity Prefix field holds a value the tables cannot be rebuilt from (invalid DXCC prefix F'); the "
         "record was not saved",
         "DXCCPrefix", "F"},
        {kEntityName, "", "The Entity Name field is empty; the record was not saved", "DXCCName", "France"},
        {kEntityName, "  ", "The Entity Name field is empty; the record was not saved", "DXCCName", "France"},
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
    window.ShowMasterRow(2, "F", "France");
    EXPECT_EQ(box(kEntityPrefix)->text(), "F");
    EXPECT_EQ(shown.size(), 1);
    // An unsaved edit stays where it is.
    type(box(kEntityName), "x");
    window.ShowMasterRow(1, "DL", "Germany");
    EXPECT_EQ(box(kEntityPrefix)->text(), "F");
}

// Every value is read as "" or 0 when it cannot be, so a failure to show the
// row in the main window is not foreseen: it is reported; the editor shows the row.
TEST_F(EditorTest, AFailureShowingTheOperatorsRowInTheMainWindowIsReported) {
    DXCCdata::GetLinks().displayInfo = [](const QString&, const QString&, const QString&, double, double) {
        throw std::logic_error("the main window is gone");
    };
    pickRow("Z8");
    EXPECT_TRUE(errorLog().contains("program error 5 in module DXCCdata.currentRowChanged: Invalid procedure call or "
                                    "argument - the main window is gone"))
        << qPrintable(errorLog());
    EXPECT_EQ(box(kEntityPrefix)->text(), "Z8");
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

// A reTable that fails for a cause of its own (the file may grow no more:
// SQLite's page limit stands for a full disk) says why and leaves the tables
// marked stale, in this run and at the next start; one that goes through
// clears the mark for both.
TEST_F(EditorTest, AFailedRegenerationSaysWhyAndLeavesTheTablesStaleForTheNextStart) {
    const auto restart = [&] {
        window.Unload();
        ResetForTests();
        ASSERT_EQ(window.Load(Binding()), DXCCdata::LoadResult::Ok);
        messages.clear();
        for (DXCCRecordsets* g : {&TarvelModule::LookupRecordsets(), &TarvelModule::SpareRecordsets(),
                                  &ADIF::DDERecordsets(), &ADIF::SpareDDERecordsets()})
            InitializeDXCCRecordsets(*g);
    };
    const auto staleShown = [&] {
        return window.TablesStale() && control<QPushButton>("RegenerateCmd")->isEnabled() &&
               window.windowTitle() == "Tarvel DXCC Database  (tables not updated)";
    };
    pickRow("F");
    // 260 prefixes more, more than the file has room for.
    type(box(kPrefixList), ",TX?,TY?,TZ?,T2?,T3?,T4?,T5?,T6?,T7?,T8?");
    window.SaveCmd_Click();
    ASSERT_FALSE(window.RecordModified());
    Reference::TestSeams().openRegeneration = [](const QString& path) {
        auto db = Platform::Database::Open(path);
        db->ExecuteScript("PRAGMA max_page_count = 1");  // no page beyond those it has
        return db;
    };
    control<QLineEdit>("NewVersion")->setText("2.0");
    window.RegenerateCmd_Click();
    Reference::TestSeams().openRegeneration = nullptr;
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("The DXCC tables were not rebuilt (") &&
                messages[0].contains("database or disk is full") && messages[0].contains("The disk is full: no room left to write "))
        << messages[0].toStdString();
    EXPECT_TRUE(staleShown());
    EXPECT_EQ(GetDXCCDatabaseSetting("version"), "1.0");
    EXPECT_EQ(TarvelModule::GetCallInfo("TXAB", TarvelModule::LookupRecordsets(), false), "");

    restart();
    EXPECT_TRUE(staleShown()) << "at the next start";
    control<QLineEdit>("NewVersion")->setText("2.0");
    window.RegenerateCmd_Click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    EXPECT_EQ(TarvelModule::GetCallInfo("TXAB", TarvelModule::LookupRecordsets(), false), "F");
    EXPECT_FALSE(window.TablesStale());
    restart();
    EXPECT_FALSE(window.TablesStale());
    EXPECT_FALSE(control<QPushButton>("RegenerateCmd")->isEnabled());
    EXPECT_FALSE(window.windowTitle().endsWith(" (tables not updated)"));
}

// A save on a DXCC.mdb replaced meanwhile (a new database moved over it)
// would go nowhere: the operator is told, the editor moves to the new file,
// and the next save lands there.
TEST_F(EditorTest, ASaveAfterTheFileWasReplacedSaysSoAndTheNextOneLandsInTheNewFile) {
    const QString copy = dxccPath() + ".new";
    ASSERT_TRUE(QFile::copy(dxccPath(), copy));
    ASSERT_EQ(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(dxccPath()).constData()), 0);
    pickRow("F");
    type(box(kEntityName), "x");
    window.SaveCmd_Click();
    EXPECT_EQ(messages, QStringList{"DXCC.mdb was replaced while Tarvel ran; Tarvel reads it again now, and the "
                                    "record was not saved"});
    EXPECT_FALSE(window.RecordModified());
    messages.clear();
    pickRow("F");
    type(box(kEntityName), "y");
    window.SaveCmd_Click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    auto file = Platform::Database::Open(dxccPath());
    EXPECT_EQ(file->ReadRow("Master", "DXCCPrefix", "F").Text("DXCCName"), "Francey");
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

// Another program's change of the row being edited stays: a save writes
// only the fields typed. One of those fields changed by it as well is not
// written over: the save is refused with a message, the other boxes show the
// row as it is now, and a second save writes what was typed.
TEST_F(EditorTest, ASaveKeepsAnotherProgramsChangeOfTheRow) {
    pickRow("F");
    otherProgram("UPDATE Master SET Longitude = 2.5, DXCCName = 'France (other)' WHERE Location = 'France'");
    box(kCQZone)->setText("15");
    window.SetModified(true);
    window.SaveCmd_Click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    EXPECT_EQ(masterValue("F", "CQZone"), "15");
    EXPECT_EQ(masterValue("F", "Longitude"), "2.5");
    EXPECT_EQ(masterValue("F", "DXCCName"), "France (other)");
    EXPECT_EQ(box(kEntityName)->text(), "France (other)");

    otherProgram("UPDATE Master SET Location = 'Gaul', Latitude = 47 WHERE DXCCPrefix = 'F'");
    type(box(kLocation), " Metro");
    box(kCQZone)->setText("16");
    window.SaveCmd_Click();
    ASSERT_EQ(messages, QStringList{"Another program changed this record's Location while it was being edited; the "
                                    "record was not saved. Save again to keep what you typed there, or Undo to take "
                                    "the other program's"});
    EXPECT_EQ(masterValue("F", "Location"), "Gaul");
    EXPECT_EQ(masterValue("F", "CQZone"), "15");
    EXPECT_TRUE(window.RecordModified());
    EXPECT_EQ(box(kLocation)->text(), "France Metro");
    EXPECT_EQ(box(kCQZone)->text(), "16");
    EXPECT_EQ(box(kLatitude)->text(), "47");
    messages.clear();
    window.SaveCmd_Click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    EXPECT_EQ(masterValue("F", "Location"), "France Metro");
    EXPECT_EQ(masterValue("F", "CQZone"), "16");
    EXPECT_EQ(masterValue("F", "Latitude"), "47");
    EXPECT_FALSE(window.RecordModified());
}

// An entity number is one entity's: a row that would give another entity's
// number (a changed number, or a row moved to another entity) is refused;
// the rows of one entity (one DXCCPrefix) share theirs.
TEST_F(EditorGridTest, AnEntityNumberOfAnotherEntityIsRefused) {
    otherProgram("INSERT INTO Master (DXCCPrefix, DXCCSort, CountryCode, PrefixList, DXCCName, Location, Continent, "
                 "CQZone, ITUZone) VALUES ('F', 2, 227, 'TK', 'France', 'Corsica', 'EU', 15, 28)");
    control<QLineEdit>("NewVersion")->setText("1.1");
    window.RegenerateCmd_Click();  // the grid is bound again, with the new row
    ASSERT_EQ(window.model()->rowCount(), 4);
    const auto pickLocation = [this](const QString& location) {
        for (int r = 0; r < window.model()->rowCount(); ++r)
            if (window.model()->Value(r, kLocation).toString() == location)
                grid()->selectionModel()->setCurrentIndex(window.model()->index(r, 0),
                                                          QItemSelectionModel::ClearAndSelect |
                                                              QItemSelectionModel::Rows);
    };
    const struct {
        const char* location;
        int column;
        const char* typed;
        const char* message;  // nullptr: saved
    } cases[] = {
        {"France", kCountryCode, "230", "Country Code 230 is the entity number of Germany (DL); the record was not saved"},
        {"Corsica", kEntityPrefix, "TK", "Country Code 227 is the entity number of France (F); the record was not saved"},
        {"Corsica", kEntityPrefix, "f", nullptr},
        {"Corsica", kCountryCode, "228", nullptr},
        {"Corsica", kCountryCode, "227", nullptr},  // France's own other row holds it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        messages.clear();
        pickLocation(c.location);
        const bool saved = window.model()->setData(window.model()->index(grid()->currentIndex().row(), c.column),
                                                   QString(c.typed));
        EXPECT_EQ(saved, c.message == nullptr);
        EXPECT_EQ(messages, c.message ? QStringList{c.message} : QStringList{});
        if (!saved) window.RevertCmd_click();
    }
    control<QLineEdit>("NewVersion")->setText("2.0");
    window.RegenerateCmd_Click();
    EXPECT_EQ(GetCountryCodePrefix("227"), "F");
    EXPECT_EQ(GetCountryCodePrefix("230"), "DL");
}

// Every numeric box reads a number alike: "." is a decimal point in every
// locale and so is the locale's own decimal symbol and the Arabic one; digits
// of every script read as the digits they are; a grouping symbol is never
// skipped ("0,120" is not 120 degrees). A refusal names its reason.
TEST_F(EditorTest, ANumberWithACommaIsReadAsTheLocaleWritesIt) {
    Platform::Locale::Facts english = Platform::Locale::FromQLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    Platform::Locale::Facts german = Platform::Locale::FromQLocale(QLocale(QLocale::German, QLocale::Germany));
    Platform::Locale::Facts arabic = Platform::Locale::FromQLocale(QLocale(QLocale::Arabic, QLocale::Egypt));
    Platform::Locale::Facts french = Platform::Locale::FromQLocale(QLocale(QLocale::French, QLocale::France));
    const char* commaRefused = "The %1 field needs a number (the grouping symbol \",\" is not read here; the decimal "
                               "symbol is \".\"); the record was not saved";
    const struct {
        const Platform::Locale::Facts* locale;
        int column;
        const char* field;
        const char* typed;
        const char* stored;    // as the file holds it
        const char* message;   // %1: the caption
    } cases[] = {
        {&english, kLongitude, "Longitude", "0,120", "2", commaRefused},
        {&english, kLatitude, "Latitude", "1,000", "46", commaRefused},
        {&english, kTimeZone, "TimeZone", "-1,5", "-1", commaRefused},
        {&english, kCQZone, "CQZone", "15,0", "14", commaRefused},
        {&english, kLongitude, "Longitude", "2.25", "2.25", nullptr},
        {&german, kLongitude, "Longitude", "0,120", "0.12", nullptr},
        {&german, kLatitude, "Latitude", "1,000", "1", nullptr},
        {&german, kTimeZone, "TimeZone", "-1,5", "-1.5", nullptr},
        {&german, kCQZone, "CQZone", "15,0", "15", nullptr},
        {&german, kLatitude, "Latitude", "46.5", "46.5", nullptr},
        {&german, kLatitude, "Latitude", "1.000,5", "46.5",
         "The %1 field needs a number (it has a second decimal symbol or a grouping symbol among its decimals); the "
         "record was not saved"},
        // Digits of another script, and its decimal symbol (once refused
        // with no reason).
        {&arabic, kLatitude, "Latitude", "٤٧٫٥", "47.5", nullptr},
        {&arabic, kCQZone, "CQZone", "١٦", "16", nullptr},
        {&english, kLatitude, "Latitude", "٤٥٫٢٥", "45.25", nullptr},
        {&arabic, kLatitude, "Latitude", "٤٦٬٥٠٠", "45.25",
         "The %1 field needs a number (the grouping symbol \"٬\" is not read here; the decimal symbol is \"٫\"); the "
         "record was not saved"},
        {&arabic, kLatitude, "Latitude", "4٦", "45.25",
         "The %1 field needs a number (it mixes the digits of two scripts); the record was not saved"},
        {&french, kLatitude, "Latitude", "44,5", "44.5", nullptr},
        {&french, kLatitude, "Latitude", "1\u202F000", "44.5",
         "The %1 field needs a number (the grouping symbol \"\u202F\" is not read here; the decimal symbol is \",\"); "
         "the record was not saved"},
        // Each cause named.
        {&english, kLatitude, "Latitude", "4.65e1", "44.5",
         "The %1 field needs a number (an exponent is not read here); the record was not saved"},
        {&english, kLatitude, "Latitude", "46 5", "44.5",
         "The %1 field needs a number (it has a blank inside); the record was not saved"},
        {&english, kLatitude, "Latitude", "46°", "44.5",
         "The %1 field needs a number (\"°\" is no digit); the record was not saved"},
    };
    const QString captions[] = {"", "", "", "", "", "", "", "", "", "CQ Zone", "", "", "Time Zone", "Latitude",
                                "Longitude"};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.locale->language.toStdString() << " " << c.typed);
        Platform::Locale::SetForTests(*c.locale);
        messages.clear();
        pickRow("F");
        box(c.column)->setText(c.typed);
        window.SetModified(true);
        window.SaveCmd_Click();
        Platform::Locale::SetForTests(std::nullopt);
        EXPECT_EQ(masterValue("F", c.field), c.stored);
        EXPECT_EQ(messages, c.message ? QStringList{QString::fromUtf8(c.message).arg(captions[c.column])} : QStringList{});
        window.RevertCmd_click();
    }
}

// A text typed and taken back is no edit: Save, Undo, reTable and the
// caption stay as they were, and a save then marks nothing.
TEST_F(EditorTest, ATextTypedAndTakenBackIsNoEdit) {
    int captionUpdates = 0;
    TarvelModule::GetGeodesyHooks().updateCaption = [&] { ++captionUpdates; };
    pickRow("F");
    const QString title = window.windowTitle();
    const auto backspace = [this](QLineEdit* target) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, "\b");
        QApplication::sendEvent(target, &press);
    };
    type(box(kEntityName), "x");
    EXPECT_TRUE(window.RecordModified());
    backspace(box(kEntityName));
    EXPECT_FALSE(window.RecordModified());
    EXPECT_FALSE(control<QPushButton>("SaveCmd")->isEnabled());
    EXPECT_FALSE(control<QPushButton>("RegenerateCmd")->isEnabled());
    EXPECT_EQ(window.windowTitle(), title);
    window.SaveCmd_Click();  // Alt+S runs it whatever its button shows
    // The same value written otherwise ("46.0" for 46) is no change either.
    type(box(kLatitude), ".0");
    EXPECT_TRUE(window.RecordModified());
    window.SaveCmd_Click();
    EXPECT_FALSE(window.RecordModified());
    EXPECT_EQ(box(kLatitude)->text(), "46");
    EXPECT_FALSE(window.TablesStale());
    EXPECT_EQ(window.windowTitle(), title);
    EXPECT_EQ(GetDXCCDatabaseSetting("Modified"), "N");
    EXPECT_EQ(captionUpdates, 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();

    // After a saved edit the tables stay marked through one taken back.
    type(box(kLocation), "s");
    window.SaveCmd_Click();
    const QString stale = window.windowTitle();
    ASSERT_TRUE(stale.endsWith(" (tables not updated)"));
    type(box(kLocation), "x");
    backspace(box(kLocation));
    EXPECT_FALSE(window.RecordModified());
    EXPECT_TRUE(window.TablesStale());
    EXPECT_TRUE(control<QPushButton>("RegenerateCmd")->isEnabled());
    EXPECT_EQ(window.windowTitle(), stale);
}

}  // namespace

// A record another program deleted while the operator edited it: whichever
// command meets it says so, drops the edit and shows the next row, whose
// edit then saves; the log says what happened, not "program error".
TEST_F(EditorGridTest, ARecordAnotherProgramDeletedIsToldAndTheEditorGoesOn) {
    struct Case {
        const char* command;
        std::function<void()> run;
    } cases[] = {
        {"Save", [&] { window.SaveCmd_Click(); }},
        {"Undo", [&] { window.RevertCmd_click(); }},
        {"Next", [&] { control<QAbstractButton>("NextCmd")->click(); }},
        {"Delete", [&] { window.DeleteCmd_click(); }},
        {"a grid cell", [&] { typeCell("F", kCQZone, "16"); }},
    };
    int cq = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        window.Unload();  // loaded again with F back in the grid
        ASSERT_EQ(window.Load(), DXCCdata::LoadResult::Ok);
        window.show();
        pickRow("F");
        type(box(kLocation), " Metro");
        otherProgram("DELETE FROM Master WHERE DXCCPrefix = 'F'");
        // Until this program's connection has seen the delete; a read that
        // meets it half way throws.
        ASSERT_TRUE(WaitFor([&] {
            try {
                return masterValue("F", "DXCCName") == "<none>";
            } catch (const Platform::DbError&) {
                return false;
            }
        }));
        messages.clear();
        c.run();
        WaitFor([&] { return !messages.isEmpty() && messages.back().startsWith("Another application"); }, 2000);
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_EQ(messages.back(), "Another application deleted this record (F, France) from the DXCC database, or "
                                   "changed its Location; your edit of it was dropped");
        EXPECT_EQ(window.model()->rowCount(), 2);
        EXPECT_EQ(box(kEntityPrefix)->text(), "Z8");
        EXPECT_FALSE(window.RecordModified());
        EXPECT_FALSE(control<QPushButton>("SaveCmd")->isEnabled());
        const QString log = errorLog();
        EXPECT_TRUE(log.contains("the record F, France is no longer in the DXCC database")) << qPrintable(log);
        EXPECT_FALSE(log.contains("program error")) << qPrintable(log);

        messages.clear();
        box(kCQZone)->setText(QString::number(++cq));
        window.SetModified(true);
        window.SaveCmd_Click();
        EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
        EXPECT_EQ(masterValue("Z8", "CQZone"), QString::number(cq));
        otherProgram("INSERT INTO Master (DXCCPrefix, DXCCSort, CountryCode, PrefixList, DXCCName, Location, "
                     "Continent, CQZone, ITUZone) VALUES ('F', 1, 227, 'F,TM', 'France', 'France', 'EU', 14, 27)");
    }
}

// Another program's compaction renumbers Master: a save finds the operator's
// row by its location, and one whose row went with the compaction is
// refused with a word.
TEST_F(EditorTest, ASaveAfterAnotherProgramsCompactionLandsOnTheOperatorsRow) {
    pickRow("F");
    const qint64 bookmark = window.model()->Bookmark(grid()->currentIndex().row());
    otherProgram("DELETE FROM Master WHERE DXCCPrefix = 'DL'; VACUUM");
    {
        auto db = Platform::Database::Open(dxccPath());
        auto m = db->OpenTable("Master");
        m->SetBookmark(bookmark);
        ASSERT_EQ(m->Text("DXCCPrefix"), "Z8") << "the compaction gave F's row number to Z8";
    }
    box(kCQZone)->setText("15");
    window.SetModified(true);
    window.SaveCmd_Click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    EXPECT_EQ(masterValue("F", "CQZone"), "15");
    EXPECT_EQ(masterValue("Z8", "CQZone"), "34");
    QStringList shownPrefixes;
    for (int r = 0; r < window.model()->rowCount(); ++r) shownPrefixes << window.model()->Value(r, kEntityPrefix).toString();
    EXPECT_EQ(shownPrefixes, (QStringList{"DL", "F", "Z8"}));

    pickRow("Z8");
    otherProgram("DELETE FROM Master WHERE DXCCPrefix = 'Z8'; VACUUM");
    box(kCQZone)->setText("35");
    window.SetModified(true);
    messages.clear();
    window.SaveCmd_Click();
    EXPECT_EQ(messages, QStringList{"Another application deleted this record (Z8, South Sudan) from the DXCC "
                                    "database, or changed its Location; your edit of it was dropped"});
    EXPECT_EQ(masterValue("F", "CQZone"), "15");
}

// The mark's row made by another writer after this program read the
// Settings table (a second copy's first save): every save still marks the
// tables, also after the editor is loaded again.
TEST_F(EditorTest, ASaveMarksTheTablesWhicheverWriterMadeTheMarksRow) {
    const auto markInFile = [&] {
        auto db = Platform::Database::Open(dxccPath());
        return db->ReadRow("Settings", "Name", "TablesStale", Platform::Database::TextMatch::IgnoreCase).Text("Value");
    };
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        window.Unload();
        otherProgram("DELETE FROM Settings WHERE Name = 'TablesStale'");
        ASSERT_EQ(window.Load(), DXCCdata::LoadResult::Ok);
        window.show();
        otherProgram("INSERT INTO Settings VALUES ('TablesStale', 'N')");
        for (int save = 0; save < 2; ++save) {
            const QString cq = QString::number(15 + 2 * load + save);
            messages.clear();
            pickRow("F");
            box(kCQZone)->setText(cq);
            window.SetModified(true);
            window.SaveCmd_Click();
            EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
            EXPECT_EQ(masterValue("F", "CQZone"), cq);
            EXPECT_EQ(markInFile(), "Y");
        }
    }
}

// A Settings table that could not be read at the start (a read fault then:
// no columns known, no recordset) still gets the mark at the next save.
TEST_F(EditorTest, ASaveMarksTheTablesWhenTheSettingsCouldNotBeReadAtTheStart) {
    otherProgram("DELETE FROM Settings WHERE Name = 'TablesStale'");
    DXCCdataModule::State& s = DXCCdataModule::GetState();
    s.settingsRecordset.reset();
    s.settingsColumnNames.clear();
    s.settingsPresent = true;
    pickRow("F");
    box(kCQZone)->setText("15");
    window.SetModified(true);
    window.SaveCmd_Click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    EXPECT_EQ(masterValue("F", "CQZone"), "15");
    auto db = Platform::Database::Open(dxccPath());
    EXPECT_EQ(db->ReadRow("Settings", "Name", "TablesStale", Platform::Database::TextMatch::IgnoreCase).Text("Value"),
              "Y");
}

// A file with no place to read the mark back from (no Settings table, or
// one the start could not read): a save's mark stays in the caption and
// reTable through every look at the file, until a rebuild completes.
TEST_F(EditorTest, ASavesMarkStaysWhereTheFileCannotHoldIt) {
    const auto stale = [&] {
        return window.windowTitle().endsWith(" (tables not updated)") &&
               control<QPushButton>("RegenerateCmd")->isEnabled() && window.TablesStale();
    };
    const struct {
        const char* note;
        std::function<void()> make;
    } rows[] = {
        {"a Settings table the start could not read",
         [&] {
             DXCCdataModule::State& s = DXCCdataModule::GetState();
             s.settingsRecordset.reset();
             s.settingsColumnNames.clear();
             s.settingsPresent = true;
         }},
        {"no Settings table",
         [&] {
             window.Unload();
             otherProgram("DROP TABLE Settings");
             ASSERT_EQ(window.Load(), DXCCdata::LoadResult::Ok);
             window.show();
         }},
    };
    int cq = 15;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.note);
        r.make();
        messages.clear();
        ASSERT_FALSE(window.windowTitle().endsWith(" (tables not updated)"));
        pickRow("F");
        box(kCQZone)->setText(QString::number(++cq));
        window.SetModified(true);
        window.SaveCmd_Click();
        EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
        ASSERT_EQ(masterValue("F", "CQZone"), QString::number(cq));
        for (int tick = 0; tick < 3; ++tick) window.ErrorTimer_Timer();
        EXPECT_TRUE(stale());
        control<QLineEdit>("NewVersion")->setText("2." + QString::number(cq));
        window.RegenerateCmd_Click();
        window.ErrorTimer_Timer();
        EXPECT_FALSE(window.windowTitle().endsWith(" (tables not updated)"));
        EXPECT_FALSE(control<QPushButton>("RegenerateCmd")->isEnabled());
        messages.clear();
    }
}

// Without an edit of its own, the editor's caption and reTable follow the
// file's mark, which another copy's save sets and its rebuild clears.
TEST_F(EditorTest, TheCaptionFollowsTheFilesMark) {
    const auto stale = [&] { return window.windowTitle().endsWith(" (tables not updated)"); };
    ASSERT_FALSE(stale());
    otherProgram("INSERT OR REPLACE INTO Settings VALUES ('TablesStale', 'Y')");
    ASSERT_TRUE(WaitFor(stale));
    EXPECT_TRUE(control<QPushButton>("RegenerateCmd")->isEnabled());
    otherProgram("INSERT OR REPLACE INTO Settings VALUES ('TablesStale', 'N')");
    ASSERT_TRUE(WaitFor([&] { return !stale(); }));
    EXPECT_FALSE(control<QPushButton>("RegenerateCmd")->isEnabled());
}

// A cell written while the boxes hold an edit of the same row writes that
// edit too, and so sets "Modified" as a save of the boxes does.
TEST_F(EditorGridTest, ACellWrittenWithTheBoxesEditSetsModified) {
    pickRow("F");
    type(box(kLocation), " Metro");
    EXPECT_TRUE(typeCell("F", kCQZone, "15"));
    EXPECT_EQ(masterValue("F", "Location"), "France Metro");
    EXPECT_EQ(masterValue("F", "CQZone"), "15");
    EXPECT_EQ(GetDXCCDatabaseSetting("Modified"), "Y");
    EXPECT_FALSE(window.RecordModified());
}

// A cell the grid writes, whatever file call fails on the way, once or from
// then on: the file holds the row as it was or as edited, never part of it;
// the grid shows what the file holds; a refusal is told.
TEST_F(EditorGridTest, ACellWrittenUnderEveryFaultLeavesTheRowAsItWasOrAsEdited) {
    const std::string old = DatabaseDump(dxccPath());
    const FileSnapshot start({dxccPath(), dxccPath() + "-journal"});
    window.Unload();
    // What the grid shows of F's row, each cell, beside the file's own values.
    const auto shownRow = [&] {
        QStringList cells;
        for (int r = 0; r < window.model()->rowCount(); ++r)
            if (window.model()->Value(r, kEntityPrefix).toString() == "F")
                for (int c = 0; c < window.model()->columnCount(); ++c)
                    cells << window.model()->data(window.model()->index(r, c)).toString();
        return cells;
    };
    const auto load = [&] {
        ASSERT_EQ(window.Load(), DXCCdata::LoadResult::Ok);
        window.show();
        messages.clear();
    };
    load();
    const QStringList oldRow = shownRow();
    bool written = false;
    written = typeCell("F", kCQZone, "15");
    ASSERT_TRUE(written);
    ASSERT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    const std::string edited = DatabaseDump(dxccPath());
    const QStringList editedRow = shownRow();
    ASSERT_NE(edited, old);
    ASSERT_NE(editedRow, oldRow);

    const int fired = SweepEveryFileFault(
        EveryFileFault(),
        [&] {
            window.Unload();
            start.Restore();
            load();
            pickRow("F");
        },
        [&] { written = typeCell("F", kCQZone, "15"); },
        [&](bool) {
            const std::string now = fileAfterALook();
            if (written) {
                EXPECT_EQ(now, edited);
                EXPECT_EQ(shownRow(), editedRow);
                EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
                return;
            }
            EXPECT_EQ(now, old) << "the row as it was, or as edited";
            EXPECT_EQ(shownRow(), oldRow) << "the grid shows what the file holds";
            ASSERT_EQ(messages.size(), 1) << qPrintable(errorLog());
            EXPECT_TRUE(messages[0].startsWith("The record was not saved: ") && NamesFileFault(messages[0]))
                << qPrintable(messages[0]);
        });
    EXPECT_GT(fired, 0);
}

// An entity with several locations: Kyrgyzstan's two, sorts 1 and 2 of EX.
class EditorLocationsTest : public EditorGridTest {
protected:
    void makeMaster() override {
        makeDatabase({
            {"DL", 1, 230, "DA,DL", "Germany", "Germany", "EU", 14, 28, 51, 10},
            {"EX", 1, 135, "EX", "Kyrgyzstan", "Kyrgyzstan", "AS", 17, 31, 41, 75},
            {"EX", 2, 135, "EX0P,EX2P", "Kyrgyzstan", "Kyrgyzstan (CQ 17, ITU 31)", "AS", 17, 31, 40, 72},
            {"F", 1, 227, "F,TM", "France", "France", "EU", 14, 27, 46, 2},
            {"FG", 1, 79, "FG", "Guadeloupe", "Guadeloupe", "NA", 8, 11, 16, -61},
            {"Z8", 1, 521, "Z8", "South Sudan", "South Sudan", "AF", 34, 48, 5, 31},
        });
    }
    // A new file, regenerated, and the editor loaded on it as at a start.
    void restart() {
        window.Unload();
        makeMaster();
        ASSERT_TRUE(Initialize());
        ASSERT_TRUE(RebuildTables("1.0").completed);
        ResetForTests();
        load();
    }
    void load() {
        ASSERT_EQ(window.Load(), DXCCdata::LoadResult::Ok);
        for (DXCCRecordsets* g : {&TarvelModule::LookupRecordsets(), &TarvelModule::SpareRecordsets(),
                                  &ADIF::DDERecordsets(), &ADIF::SpareDDERecordsets()})
            InitializeDXCCRecordsets(*g);
        window.show();
        messages.clear();
    }
    void pickLocation(const QString& location) { pickRowWhere(kLocation, location); }
    // "Location/sort/time zone" of every Master row, as this program's
    // connection reads them, or as another connection reads the file.
    QStringList masterRows(bool asTheProgramReads = true) {
        QStringList rows;
        if (asTheProgramReads) {
            auto rs = GetState().database->OpenDynaset("Master", "Location");
            for (; rs->HasCurrent() && !rs->Eof(); rs->MoveNext())
                rows << rs->Text("Location") + "/" + rs->Text("DXCCSort") + "/" + rs->Text("TimeZone");
            return rows;
        }
        auto db = Platform::Database::Open(dxccPath(), Platform::Database::Mode::ReadOnly);
        auto rs = db->OpenDynaset("Master", "Location");
        for (; rs->HasCurrent() && !rs->Eof(); rs->MoveNext())
            rows << rs->Text("Location") + "/" + rs->Text("DXCCSort") + "/" + rs->Text("TimeZone");
        return rows;
    }
};

// Another program renumbers the sorts of an entity's locations (a swap, a
// location put before the others), compacts the file or writes the table
// anew, while the operator edits Kyrgyzstan's first location (EX2ABC's): a
// save, a grid cell, an undo and a delete land on that location, or, when it
// is gone from the file, are refused with a word and touch no other row.
TEST_F(EditorLocationsTest, ACommandLandsOnTheRowTheOperatorEditedWhateverAnotherProgramRenumbered) {
    const char* swap = "UPDATE Master SET DXCCSort = 3 - DXCCSort WHERE DXCCPrefix = 'EX';";
    struct Change {
        const char* what;
        std::string sql;
        const char* lands;  // the Location the command reaches; nullptr: refused
    } changes[] = {
        {"the entity's two sorts swapped", swap, "Kyrgyzstan"},
        {"a location put first",
         "UPDATE Master SET DXCCSort = DXCCSort + 1 WHERE DXCCPrefix = 'EX'; INSERT INTO Master (DXCCPrefix, "
         "DXCCSort, CountryCode, PrefixList, DXCCName, Location, TimeZone) VALUES ('EX', 1, 135, 'EX9', "
         "'Kyrgyzstan', 'Kyrgyzstan (north)', -1)",
         "Kyrgyzstan"},
        {"swapped, and the file compacted after a delete",
         std::string("DELETE FROM Master WHERE DXCCPrefix = 'DL';") + swap + "VACUUM", "Kyrgyzstan"},
        {"swapped, and the table written anew in another order",
         std::string(swap) + "CREATE TEMP TABLE copy AS SELECT * FROM Master; DELETE FROM Master; "
                             "INSERT INTO Master SELECT * FROM copy ORDER BY Location DESC",
         "Kyrgyzstan"},
        {"the location renamed", "UPDATE Master SET Location = 'Kyrgyz Republic' WHERE Location = 'Kyrgyzstan'",
         "Kyrgyz Republic"},
        {"deleted, the other location renumbered",
         "DELETE FROM Master WHERE Location = 'Kyrgyzstan'; UPDATE Master SET DXCCSort = 1 WHERE DXCCPrefix = 'EX'",
         nullptr},
        {"deleted, renumbered and the file compacted",
         "DELETE FROM Master WHERE Location = 'Kyrgyzstan'; UPDATE Master SET DXCCSort = 1 WHERE DXCCPrefix = "
         "'EX'; VACUUM",
         nullptr},
    };
    enum class Command { Save, Cell, Undo, Delete };
    const char* const names[] = {", Save", ", a grid cell", ", Undo", ", Delete"};
    for (const Change& change : changes) {
        for (Command command : {Command::Save, Command::Cell, Command::Undo, Command::Delete}) {
            SCOPED_TRACE(std::string(change.what) + names[int(command)]);
            restart();
            pickLocation("Kyrgyzstan");
            ASSERT_EQ(box(kEntityPrefix)->text(), "EX");
            if (command == Command::Save || command == Command::Undo) {
                box(kTimeZone)->setText("-5");
                window.SetModified(true);
            }
            otherProgram(change.sql.c_str());
            const QStringList changed = masterRows(false);
            // The program has seen the change (a command in a transaction
            // would read it anyway); a walk that meets it half way throws.
            ASSERT_TRUE(WaitFor([&] {
                try {
                    return masterRows() == changed;
                } catch (const Platform::DbError&) {
                    return false;
                }
            }));
            messages.clear();
            switch (command) {
                case Command::Save: window.SaveCmd_Click(); break;
                case Command::Cell:
                    window.model()->setData(window.model()->index(grid()->currentIndex().row(), kTimeZone), "-5");
                    break;
                case Command::Undo: window.RevertCmd_click(); break;
                case Command::Delete: window.DeleteCmd_click(); break;
            }
            QStringList told = messages;
            if (command == Command::Delete) {
                ASSERT_FALSE(told.isEmpty());
                EXPECT_EQ(told.takeFirst(), "Delete current DXCC record?");
            }
            QStringList expected;
            for (const QString& row : changed) {
                if (!change.lands || !row.startsWith(QString(change.lands) + "/") || command == Command::Undo)
                    expected << row;
                else if (command != Command::Delete) expected << row.section('/', 0, 1) + "/-5";
            }
            EXPECT_EQ(masterRows(false), expected);
            if (change.lands) {
                EXPECT_TRUE(told.isEmpty()) << told.join('|').toStdString();
                if (command != Command::Delete) {
                    EXPECT_EQ(box(kLocation)->text(), change.lands);
                }
                if (command == Command::Undo) {
                    EXPECT_EQ(box(kTimeZone)->text(), "-1");
                }
                continue;
            }
            EXPECT_EQ(told, QStringList{QString("Another application deleted this record (EX, Kyrgyzstan) from the "
                                                "DXCC database, or changed its Location") +
                                        (command == Command::Delete ? "" : "; your edit of it was dropped")});
            EXPECT_FALSE(window.RecordModified());
        }
    }
}

// Until the next reTable, a lookup selects the row in the editor that
// defined the prefix it found, also after rows were deleted (in this run or
// an earlier one) or the row's location renamed; a lookup whose row is gone
// leaves the editor where it is.
TEST_F(EditorLocationsTest, ALookupSelectsTheRowThatDefinedItsPrefixAfterADelete) {
    struct Case {
        const char* deleted;  // nullptr: none
        bool restarted;       // deleted in an earlier run
        const char* renamed;  // France's Location saved as this
        const char* call;
        const char* shown;    // the Location the editor shows after the lookup
    } cases[] = {
        {nullptr, false, nullptr, "FG1ABC", "Guadeloupe"},
        {"Germany", false, nullptr, "F1ABC", "France"},
        {"Germany", true, nullptr, "F1ABC", "France"},
        {"France", false, nullptr, "Z81A", "South Sudan"},
        {"Kyrgyzstan", false, nullptr, "EX2PA", "Kyrgyzstan (CQ 17, ITU 31)"},
        {"Kyrgyzstan", false, nullptr, "EX2ABC", "Germany"},  // its row is gone: the editor stays
        {"Germany", false, "France (mainland)", "F1ABC", "France (mainland)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " after " + (c.deleted ? c.deleted : "no delete") +
                     (c.restarted ? " in an earlier run" : "") + (c.renamed ? ", France renamed" : ""));
        restart();
        if (c.deleted) {
            pickLocation(c.deleted);
            window.DeleteCmd_click();
            ASSERT_EQ(messages, QStringList{"Delete current DXCC record?"});
        }
        if (c.restarted) {
            window.Unload();
            ResetForTests();
            load();
        }
        if (c.renamed) {
            pickLocation("France");
            box(kLocation)->setText(c.renamed);
            window.SetModified(true);
            window.SaveCmd_Click();
        }
        // The editor stands on a row that no lookup here selects.
        pickLocation(c.deleted && std::string(c.deleted) == "Germany" ? "South Sudan" : "Germany");
        messages.clear();
        EXPECT_FALSE(TarvelModule::GetCallInfo(c.call, TarvelModule::LookupRecordsets(), true).isEmpty());
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        EXPECT_EQ(box(kLocation)->text(), c.shown);
    }
}
