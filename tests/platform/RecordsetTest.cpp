#include "platform/Recordset.h"

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace Platform;

namespace {

int errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const DbError& e) {
        return e.number;
    }
    return 0;
}

class RecordsetTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.path() + "/T.mdb";
        db = Database::Create(path);
        db->ExecuteScript(
            "CREATE TABLE Prefix (Prefix TEXT(6) COLLATE NOCASE PRIMARY KEY, DXCCPrefix TEXT(10), N INTEGER);"
            "CREATE TABLE Master (Name TEXT(20), Sort INTEGER);");
        auto t = db->OpenTable("Prefix");
        for (const char* k : {"KH6", "A", "K", "B", "AB"}) add(*t, k, QString(k).toLower(), int(strlen(k)));
        auto m = db->OpenTable("Master");
        for (auto [name, sort] : {std::pair{"b", 2}, {"B", 1}, {"a", 3}, {"O'Brien", 1}}) {
            m->AddNew();
            m->SetField("Name", name);
            m->SetField("Sort", sort);
            m->Update();
        }
    }
    static void add(Recordset& t, const QString& key, const QVariant& prefix, int n) {
        t.AddNew();
        t.SetField("Prefix", key);
        t.SetField("DXCCPrefix", prefix);
        t.SetField("N", n);
        t.Update();
    }
    std::unique_ptr<Recordset> table() {
        auto t = db->OpenTable("Prefix");
        t->SetIndex("PrimaryKey");
        return t;
    }
    QTemporaryDir dir;
    QString path;
    std::shared_ptr<Database> db;
};

TEST_F(RecordsetTest, SeekComparisonsFollowTheCaselessKeyOrder) {
    struct Case {
        const char* op;
        const char* key;
        const char* found;  // nullptr: NoMatch
    } cases[] = {
        {"=", "ab", "AB"},   {"=", "kh6", "KH6"}, {"=", "C", nullptr},   {">=", "C", "K"},  {">=", "k", "K"},
        {">", "K", "KH6"},   {">", "KH6", nullptr}, {"<=", "C", "B"},   {"<=", "b", "B"},  {"<", "b", "AB"},
        {"<", "A", nullptr}, {"=", "", nullptr},
    };
    auto t = table();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " " + c.key);
        t->Seek(c.op, QString(c.key));
        if (!c.found) {
            EXPECT_TRUE(t->NoMatch());
            EXPECT_FALSE(t->HasCurrent());
            EXPECT_EQ(errorOf([&] { t->Field("Prefix"); }), kDbNoCurrentRecord);
        } else {
            ASSERT_FALSE(t->NoMatch());
            EXPECT_EQ(t->Text("Prefix"), c.found);
        }
    }
}

TEST_F(RecordsetTest, MovesWalkTheIndexAndStopAtBofAndEof) {
    auto t = table();
    QStringList seen;
    for (t->MoveFirst(); !t->Eof(); t->MoveNext()) seen << t->Text("Prefix");
    EXPECT_EQ(seen, (QStringList{"A", "AB", "B", "K", "KH6"}));
    EXPECT_EQ(errorOf([&] { t->MoveNext(); }), kDbNoCurrentRecord);
    t->MoveLast();
    t->MovePrevious();
    EXPECT_EQ(t->Text("Prefix"), "K");
    t->MoveFirst();
    t->MovePrevious();
    EXPECT_TRUE(t->Bof());
    EXPECT_EQ(t->RecordCount(), 5);
}

TEST_F(RecordsetTest, DeleteLeavesNoCurrentRowAndMoveNextGoesToTheFollowingRow) {
    auto t = table();
    t->Seek("=", "AB");
    t->Delete();
    EXPECT_FALSE(t->HasCurrent());
    t->MoveNext();
    EXPECT_EQ(t->Text("Prefix"), "B");
    // Emptying a table row by row, as a regeneration does.
    t->MoveFirst();
    while (!t->Eof()) {
        t->Delete();
        t->MoveNext();
    }
    EXPECT_EQ(t->RecordCount(), 0);
    EXPECT_EQ(db->OpenTable("Prefix")->RecordCount(), 0);
}

TEST_F(RecordsetTest, ClonesKeepTheirOwnRowAndSeeEachOthersWrites) {
    auto t = table();
    auto c = t->Clone();
    c->SetIndex("PrimaryKey");
    t->Seek("=", "K");
    c->Seek("=", "B");
    EXPECT_EQ(t->Text("Prefix"), "K");
    EXPECT_EQ(c->Text("Prefix"), "B");
    add(*t, "VP8", "VP8", 3);
    c->Seek("=", "vp8");
    ASSERT_FALSE(c->NoMatch());
    EXPECT_EQ(t->Text("Prefix"), "K");  // t stays on its row
    c->Edit();
    c->SetField("DXCCPrefix", QVariant());
    c->Update();
    t->Seek("=", "VP8");
    EXPECT_TRUE(t->Field("DXCCPrefix").isNull());
    EXPECT_EQ(t->Text("DXCCPrefix"), "");
}

TEST_F(RecordsetTest, WritesAreCheckedAndCancellable) {
    auto t = table();
    EXPECT_EQ(errorOf([&] { add(*t, "kh6", "x", 1); }), kDbDuplicateKey);
    t->CancelUpdate();
    t->AddNew();
    EXPECT_EQ(errorOf([&] { t->SetField("Prefix", "TOOLONG"); }), kDbFieldTooSmall);
    EXPECT_EQ(errorOf([&] { t->SetField("Nope", 1); }), kDbItemNotFound);
    t->CancelUpdate();
    EXPECT_EQ(errorOf([&] { t->Update(); }), kDbUpdateWithoutEdit);
    EXPECT_EQ(t->RecordCount(), 5);
    EXPECT_EQ(errorOf([&] { t->SetIndex("ByName"); }), kDbNotAnIndex);
}

TEST_F(RecordsetTest, DynasetSortsAndFindsWithBoundCriteria) {
    auto m = db->OpenDynaset("Master", "Name DESC, Sort");
    QStringList order;
    for (; !m->Eof(); m->MoveNext()) order << m->Text("Name") + m->Text("Sort");
    EXPECT_EQ(order, (QStringList{"O'Brien1", "B1", "b2", "a3"}));
    m->FindFirst("Name", CompareOp::Equal, "o'brien");
    ASSERT_FALSE(m->NoMatch());
    EXPECT_EQ(m->Text("Name"), "O'Brien");
    m->FindFirst("Name", CompareOp::Equal, "b");
    EXPECT_EQ(m->Text("Sort"), "1");
    m->FindNext("Name", CompareOp::Equal, "b");
    EXPECT_EQ(m->Text("Sort"), "2");
    m->FindNext("Name", CompareOp::Equal, "b");
    EXPECT_TRUE(m->NoMatch());
    EXPECT_EQ(m->Text("Sort"), "2");  // a failed find leaves the row
    m->FindFirst("Name", CompareOp::Equal, "x' OR '1'='1");
    EXPECT_TRUE(m->NoMatch());
}

TEST_F(RecordsetTest, NamesFromOutsideCannotChangeAStatement) {
    EXPECT_EQ(errorOf([&] { db->OpenTable("Prefix; DROP TABLE Prefix"); }), kDbTableNotFound);
    EXPECT_EQ(errorOf([&] { db->OpenTable("Nothing"); }), kDbTableNotFound);
    EXPECT_EQ(errorOf([&] { db->OpenDynaset("Master", "Name; DROP TABLE Master"); }), kDbInvalidArgument);
    EXPECT_EQ(errorOf([&] { db->OpenDynaset("Master", "\"Name\""); }), kDbItemNotFound);
    EXPECT_EQ(errorOf([&] { db->OpenDynaset("Master", "Name SIDEWAYS"); }), kDbInvalidArgument);
    EXPECT_EQ(db->OpenTable("master")->RecordCount(), 4);
    EXPECT_EQ(db->FieldSize("Prefix", "Prefix"), 6);
}

TEST_F(RecordsetTest, RollbackRestoresTheRowsTheCursorsRead) {
    auto t = table();
    db->BeginTrans();
    t->Seek("=", "K");
    t->Delete();
    add(*t, "ZZ", "ZZ", 2);
    EXPECT_EQ(t->RecordCount(), 5);
    db->Rollback();
    t->Seek("=", "K");
    EXPECT_FALSE(t->NoMatch());
    t->Seek("=", "ZZ");
    EXPECT_TRUE(t->NoMatch());
}

TEST_F(RecordsetTest, InjectedWriteFailureReportsAndWritesNothing) {
    auto t = table();
    db->FailWriteAfter(2);
    add(*t, "C1", "c", 1);
    EXPECT_EQ(errorOf([&] { add(*t, "C2", "c", 1); }), kDbDiskIO);
    t->CancelUpdate();
    add(*t, "C3", "c", 1);  // once: the next write goes through
    t->Seek("=", "C2");
    EXPECT_TRUE(t->NoMatch());
    EXPECT_EQ(t->RecordCount(), 7);
}

TEST_F(RecordsetTest, ClosingTheDatabaseClosesItsRecordsets) {
    auto t = table();
    db->Close();
    EXPECT_FALSE(t->IsOpen());
    EXPECT_EQ(errorOf([&] { t->Seek("=", "K"); }), kDbObjectClosed);
}

TEST_F(RecordsetTest, CompactionWritesACopyWithTheSameRows) {
    const QString copy = dir.path() + "/Compact.mdb";
    db->CompactInto(copy);
    auto other = Database::Open(copy, Database::Mode::ReadOnly);
    auto t = other->OpenTable("Prefix");
    t->SetIndex("PrimaryKey");
    t->Seek("=", "kh6");
    EXPECT_EQ(t->Text("DXCCPrefix"), "kh6");
    EXPECT_EQ(errorOf([&] { t->Edit(); }), kDbCannotUpdate);
    EXPECT_EQ(errorOf([&] { db->CompactInto(copy); }), kDbInvalidArgument);
}

TEST_F(RecordsetTest, ChangesOfAnotherConnectionAreNoticed) {
    auto t = table();
    t->Seek("=", "K");
    {
        auto other = Database::Open(path);
        auto o = other->OpenTable("Prefix");
        o->SetIndex("PrimaryKey");
        add(*o, "NEW", "new", 3);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(Database::kFreshnessCheckMs + 20));
    t->Seek("=", "NEW");
    EXPECT_FALSE(t->NoMatch());
}

TEST(DatabaseOpenTest, MissingFileIsAnErrorAndIsNotCreated) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/Missing.mdb";
    EXPECT_EQ(errorOf([&] { Database::Open(path); }), kDbFileNotFound);
    EXPECT_FALSE(QFile::exists(path));
}

TEST(DatabaseOpenTest, NotADatabaseIsReported) {
    QTemporaryDir dir;
    QFile f(dir.path() + "/Text.mdb");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    EXPECT_EQ(errorOf([&] { Database::Open(f.fileName()); }), kDbNotADatabase);
}

TEST(DatabaseOpenTest, ExclusiveHolderMakesOthersFailQuicklyWithTableLocked) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/X.mdb";
    Database::Create(path)->ExecuteScript("CREATE TABLE T (K TEXT PRIMARY KEY)");
    auto holder = Database::Open(path, Database::Mode::Exclusive);
    EXPECT_EQ(errorOf([&] { Database::Open(path); }), kDbTableLocked);  // after a bounded wait
    holder->Close();
    EXPECT_NO_THROW(Database::Open(path));
}

}  // namespace
