#include "platform/Recordset.h"
#include "platform/RecordsetInternal.h"
#include "platform/MessageSink.h"

#include "FaultSweep.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <gtest/gtest.h>
#include <map>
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
    // Another connection sets the DXCCPrefix of the row of key, and closes.
    void changeElsewhere(const QString& key, const QString& prefix) {
        auto other = Database::Open(path);
        auto o = other->OpenTable("Prefix");
        o->SetIndex("PrimaryKey");
        o->Seek("=", key);
        o->Edit();
        o->SetField("DXCCPrefix", prefix);
        o->Update();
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

TEST_F(RecordsetTest, LongestKeyByFirstLetterBoundsEveryKeyAndFollowsChanges) {
    auto t = table();
    EXPECT_EQ(t->LongestKeyStartingWith('K'), 3);  // KH6
    EXPECT_EQ(t->LongestKeyStartingWith('k'), 3);  // without regard to case
    EXPECT_EQ(t->LongestKeyStartingWith('A'), 2);
    EXPECT_EQ(t->LongestKeyStartingWith('Q'), 0);
    add(*t, "=ab1cd", "x", 0);
    add(*t, "q", "x", 0);
    EXPECT_EQ(t->LongestKeyStartingWith('='), 6);
    EXPECT_EQ(t->LongestKeyStartingWith('Q'), 1);
    EXPECT_EQ(t->LongestKeyStartingWith('A'), 2);
    // A key that is not ASCII: any character that is not either gets a bound
    // no key exceeds.
    add(*t, QString::fromUtf8("\xc3\x84rger"), "x", 0);
    EXPECT_GE(t->LongestKeyStartingWith(QChar(0xc4)), 5);
    // And seeks of every length up to the bound still find their key, the
    // hashed probe included (it is used once a table has been sought often).
    for (int i = 0; i < 40; ++i) t->Seek(SeekOp::Equal, QStringLiteral("KH6"));
    for (const char* k : {"KH6", "A", "K", "B", "AB", "=AB1CD", "Q"}) {
        t->Seek(SeekOp::Equal, QString::fromLatin1(k));
        EXPECT_FALSE(t->NoMatch()) << k;
    }
    for (const char* k : {"KH", "KH6X", "AB1CD", "C"}) {
        t->Seek(SeekOp::Equal, QString::fromLatin1(k));
        EXPECT_TRUE(t->NoMatch()) << k;
    }
}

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

// Emptied in one statement, as a regeneration empties its derived tables (on
// a connection that never read them; here also on one that did): the
// recordset and its clone see no row, a row added then is the only one, a
// rollback brings the rows back and a commit is what another connection reads.
TEST_F(RecordsetTest, DeleteAllEmptiesTheTableAndItsCopyInsideTheTransaction) {
    for (const bool commit : {false, true}) {
        auto own = Database::Open(path);
        auto t = own->OpenTable("Prefix");
        t->SetIndex("PrimaryKey");
        auto clone = t->Clone();
        if (commit) clone->MoveLast();  // the copy read first
        Transaction tx(*own);
        t->DeleteAll();
        EXPECT_TRUE(t->Eof()) << commit;
        EXPECT_FALSE(t->HasCurrent()) << commit;
        EXPECT_EQ(t->RecordCount(), 0) << commit;
        EXPECT_EQ(clone->RecordCount(), 0) << commit;
        add(*t, "ZZ", "zz", 2);
        t->MoveFirst();
        EXPECT_EQ(t->Text("Prefix"), "ZZ") << commit;
        EXPECT_EQ(t->RecordCount(), 1) << commit;
        if (commit) tx.Commit();
        else tx.Rollback();
        own->Close();
        auto other = Database::Open(path);
        EXPECT_EQ(other->OpenTable("Prefix")->RecordCount(), commit ? 1 : 5) << commit;
    }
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
    Transaction tx(*db);
    t->Seek("=", "K");
    t->Delete();
    add(*t, "ZZ", "ZZ", 2);
    EXPECT_EQ(t->RecordCount(), 5);
    tx.Rollback();
    t->Seek("=", "K");
    EXPECT_FALSE(t->NoMatch());
    t->Seek("=", "ZZ");
    EXPECT_TRUE(t->NoMatch());
}

// A row written outside a transaction, with any file call of its write
// and commit failing in turn (each kind, once and from then on): refused
// with the file's error, and the file and the table's copy are as they
// were; or written, and the file holds it.
TEST_F(RecordsetTest, ARowWriteFailingAtTheFileReportsAndChangesNothing) {
    auto t = table();
    const std::string before = DatabaseDump(path);
    int error = 0;
    const int fired = SweepEveryFileFault(
        EveryFileFault(),
        [&] {
            t->Seek("=", "C2");
            if (!t->NoMatch()) t->Delete();
            ASSERT_EQ(DatabaseDump(path), before);
        },
        [&] {
            error = errorOf([&] { add(*t, "C2", "c", 1); });
            if (t->EditInProgress()) t->CancelUpdate();
        },
        [&](bool) {
            // A lock whose release the system refused stays until the
            // connection's next read gives it up; the dump reads after that.
            db->ReadLastRow("Prefix");
            t->Seek("=", "C2");
            if (error == 0) {
                EXPECT_FALSE(t->NoMatch());
                EXPECT_NE(DatabaseDump(path).find("Prefix: 'C2'|'c'|1"), std::string::npos);
                return;
            }
            EXPECT_TRUE(error == kDbDiskIO || error == kDbFileNotFound) << error;
            EXPECT_TRUE(t->NoMatch());
            EXPECT_EQ(t->RecordCount(), 5);
            EXPECT_EQ(DatabaseDump(path), before);
        });
    EXPECT_GT(fired, 0);
}

// An open that meets a change cut short rolls it back, and does so whatever
// file call fails on the way (a read of the journal, the file's writes, the
// journal's removal, a lock): the open and the read after it succeed with
// the rows as they were or fail, and the file, as the next reader finds it,
// holds the rows as they were.
TEST_F(RecordsetTest, TheOpenThatRollsBackAChangeCutShortKeepsTheDataWholeUnderEveryFault) {
    db->Close();
    const std::string whole = DatabaseDump(path);
    const FileSnapshot crash = CrashImage(path, "UPDATE Prefix SET DXCCPrefix = 'gone';"
                                                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                                "WHERE i < 3000) INSERT INTO Master SELECT printf('%0100d', i), i FROM n;");
    int error = 0;
    QStringList rows;
    const int fired = SweepEveryFileFault(
        EveryFileFault(), [&] { crash.Restore(); },
        [&] {
            rows.clear();
            error = errorOf([&] {
                auto d = Database::Open(path);
                auto t = d->OpenTable("Prefix");
                for (t->MoveFirst(); t->HasCurrent(); t->MoveNext()) rows << t->Text("DXCCPrefix");
                d->Close();
            });
        },
        [&](bool) {
            rows.sort();
            if (error == 0) {
                EXPECT_EQ(rows.join(','), "a,ab,b,k,kh6");
            }
            EXPECT_EQ(DatabaseDump(path), whole);
        });
    EXPECT_GT(fired, 0);
}

// A journal whose magic is zeroed (its writer killed before the first sync:
// no page of the file was written) is no change to undo, and SQLite leaves
// it for good. The next open that may write removes it; a read-only one
// leaves it, as it may not.
TEST_F(RecordsetTest, AJournalWithItsMagicZeroedGoesAtTheNextOpenThatMayWrite) {
    db->Close();
    const std::string whole = DatabaseDump(path);
    const QString journal = path + "-journal";
    const auto deadJournal = [&] {
        QFile f(journal);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(28, '\0') + QByteArray(1536 * 1024, 'j'));
    };
    struct Row {
        const char* note;
        Database::Mode mode;
        bool stays;
    } const rows[] = {
        {"shared", Database::Mode::Shared, false},
        {"exclusive", Database::Mode::Exclusive, false},
        {"read-only", Database::Mode::ReadOnly, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        deadJournal();
        auto d = Database::Open(path, r.mode);
        EXPECT_EQ(d->OpenTable("Prefix")->RecordCount(), 5);
        d->Close();
        EXPECT_EQ(QFile::exists(journal), r.stays);
        QFile::remove(journal);
        EXPECT_EQ(DatabaseDump(path), whole);
    }
}

// The open that removes a dead journal or rolls a change cut short back
// says so in one log line, naming the file; the next open, with nothing
// left to do, and an open that leaves the journal say nothing.
TEST_F(RecordsetTest, TheOpenThatRemovesOrRollsBackAJournalLogsItOnce) {
    db->Close();
    const QString journal = path + "-journal";
    const FileSnapshot clean({path, journal});
    const FileSnapshot crash = CrashImage(path, "UPDATE Prefix SET DXCCPrefix = 'gone';"
                                                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                                "WHERE i < 3000) INSERT INTO Master SELECT printf('%0100d', i), i FROM n;");
    QStringList logged;
    MessageSink::GetHooks().log = [&](const QString& line) { logged << line; };
    struct Row {
        const char* note;
        std::function<void()> make;
        Database::Mode mode;
        QString line;  // "" for none
    } const rows[] = {
        {"a dead journal",
         [&] {
             clean.Restore();
             QFile f(journal);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(28, '\0') + QByteArray(4096, 'j'));
         },
         Database::Mode::Shared,
         path + ": the journal of a change cut short before it wrote anything (" + journal + ") was removed"},
        {"a change cut short", [&] { crash.Restore(); }, Database::Mode::Shared,
         path + ": a change cut short was rolled back from its journal (" + journal + ")"},
        {"a change cut short, read-only", [&] { crash.Restore(); }, Database::Mode::ReadOnly, ""},
        {"no journal", [&] { clean.Restore(); }, Database::Mode::Shared, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        r.make();
        logged.clear();
        for (int open = 0; open < 2; ++open) {
            try {
                Database::Open(path, r.mode)->Close();
            } catch (const DbError&) {
                // read-only before the roll-back: nothing can be read yet
            }
        }
        EXPECT_EQ(logged.join("|").toStdString(), r.line.toStdString());
    }
    MessageSink::GetHooks().log = nullptr;
    clean.Restore();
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

// Another program makes a table anew with other columns: the copy is never
// read into the old table's columns, whether the new table has rows or none.
TEST_F(RecordsetTest, ATableMadeAnewWithOtherColumnsIsNotReadAsTheOld) {
    for (const bool withRows : {true, false}) {
        SCOPED_TRACE(withRows ? "with rows" : "with none");
        const QString name = withRows ? "Full" : "Bare";
        db->ExecuteScript("CREATE TABLE " + name + " (K TEXT PRIMARY KEY, V TEXT); INSERT INTO " + name +
                          " VALUES ('a', 'b')");
        auto t = db->OpenTable(name);
        t->MoveFirst();
        ASSERT_EQ(t->Text("V"), "b");
        {
            auto other = Database::Open(path);
            other->ExecuteScript("DROP TABLE " + name + "; CREATE TABLE " + name + " (K TEXT PRIMARY KEY, W TEXT, X TEXT)" +
                                 (withRows ? "; INSERT INTO " + name + " VALUES ('c', 'd', 'e')" : QString()));
        }
        db->FollowChangesNow();
        EXPECT_EQ(errorOf([&] { t->MoveFirst(); }), kDbItemNotFound);
    }
}

// A lookup after another connection's commit, with any file call failing in
// turn (the look at the file's version, the table read again), each kind,
// once and from then on: it finds the row as committed or fails with the
// file's error, never the row as it was nor a table short of rows; and the
// next lookup, the disk well, finds it as committed.
TEST_F(RecordsetTest, ALookupAfterAnotherConnectionsCommitUnderEveryFileFault) {
    std::shared_ptr<Database> own;
    std::unique_ptr<Recordset> t;
    QString found;
    int error = 0;
    const auto lookUp = [&] {
        found.clear();
        error = errorOf([&] {
            t->Seek("=", "K");
            found = t->NoMatch() ? QStringLiteral("<none>") : t->Text("DXCCPrefix");
        });
    };
    const int fired = SweepEveryFileFault(
        EveryFileFault(),
        [&] {
            t.reset();
            own.reset();
            changeElsewhere("K", "k");
            own = Database::Open(path);
            t = own->OpenTable("Prefix");
            t->SetIndex("PrimaryKey");
            lookUp();
            ASSERT_EQ(found, "k");
            changeElsewhere("K", "theirs");
            // Past the interval the next lookup asks the file whether it changed.
            std::this_thread::sleep_for(std::chrono::milliseconds(Database::kFreshnessCheckMs + 20));
        },
        lookUp,
        [&](bool) {
            if (error == 0) {
                EXPECT_EQ(found, "theirs");
                EXPECT_EQ(t->RecordCount(), 5);
            } else {
                EXPECT_TRUE(error == kDbDiskIO || error == kDbFileNotFound) << error;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(Database::kFreshnessCheckMs + 20));
            lookUp();
            EXPECT_EQ(error, 0);
            EXPECT_EQ(found, "theirs");
            EXPECT_EQ(t->RecordCount(), 5) << "no row lost";
        });
    EXPECT_GT(fired, 0);
}

// Only the guard begins and ends a transaction: the raw steps cannot be
// called, so no scope leaves one open by a throw.
template <class D>
constexpr bool kRawTransactionStep = requires(D& d) { d.BeginTrans(); } || requires(D& d) { d.CommitTrans(); } ||
                                     requires(D& d) { d.Rollback(); };
static_assert(!kRawTransactionStep<Database>);

// However a transaction's scope ends, the connection is out of it and its
// copy is the file's: a commit keeps the row, any other way out (a throw, a
// rollback, a commit SQLite had undone after a full disk, a begin another
// program's lock refused) leaves the file and the copy without it; the next
// transaction then begins and commits. A guard made inside another is
// refused and leaves the outer one to commit.
TEST_F(RecordsetTest, EveryWayOutOfATransactionLeavesTheConnectionOutOfItAndItsCopyTheFiles) {
    struct Case {
        const char* name;
        std::function<void(Recordset&)> scope;
        bool kept;
    } cases[] = {
        {"commit", [&](Recordset& t) { Transaction tx(*db); add(t, "C1", "c", 1); tx.Commit(); }, true},
        {"a throw", [&](Recordset& t) { Transaction tx(*db); add(t, "C2", "c", 1); throw DbError(kDbInvalidArgument, "x"); }, false},
        {"rollback", [&](Recordset& t) { Transaction tx(*db); add(t, "C3", "c", 1); tx.Rollback(); }, false},
        {"a lost commit", [&](Recordset& t) {
             Transaction tx(*db);
             Database::FailFileCallAfter(1, true, true);
             try {
                 // The write itself may meet the full disk, or the commit.
                 for (int i = 0; i < 200; ++i) add(t, "L" + QString::number(i), QString(2000, u'x'), i);
                 tx.Commit();
             } catch (...) {
                 Database::FailFileCallAfter(0);
                 throw;
             }
         }, false},
        {"a refused begin", [&](Recordset& t) {
             auto other = Database::Open(path);
             Transaction theirs(*other);
             Transaction tx(*db);
             add(t, "C5", "c", 1);
         }, false},
        {"a nested guard", [&](Recordset& t) {
             Transaction tx(*db);
             add(t, "C6", "c", 1);
             EXPECT_EQ(errorOf([&] { Transaction inner(*db); }), kDbInvalidArgument);
             EXPECT_TRUE(tx.Open());
             tx.Commit();
         }, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = table();
        const int before = t->RecordCount();
        try {
            c.scope(*t);
        } catch (const DbError&) {
        }
        Database::FailFileCallAfter(0);
        EXPECT_FALSE(db->InTransaction());
        const int count = Database::Open(path, Database::Mode::ReadOnly)->OpenTable("Prefix")->RecordCount();
        EXPECT_EQ(count, before + (c.kept ? 1 : 0));
        EXPECT_EQ(t->RecordCount(), count) << "the copy is not the file's";
        Transaction next(*db);
        add(*t, "N" + QString::number(++n), "n", 1);
        next.Commit();
        EXPECT_EQ(table()->RecordCount(), count + 1);
    }
}

// A commit of another connection just before a transaction begins (sooner
// than the freshness interval) is read under the transaction's lock: a
// write made from the old copy would undo the other connection's change.
TEST_F(RecordsetTest, ATransactionStartsFromAnotherConnectionsLatestCommit) {
    auto t = table();
    t->Seek("=", "K");
    ASSERT_EQ(t->Text("DXCCPrefix"), "k");
    changeElsewhere("K", "theirs");
    Transaction tx(*db);
    t->Seek("=", "K");
    EXPECT_EQ(t->Text("DXCCPrefix"), "theirs");
    t->Edit();
    t->SetField("N", 99);
    t->Update();
    tx.Commit();
    auto reread = Database::Open(path, Database::Mode::ReadOnly);
    auto r = reread->OpenTable("Prefix");
    r->SetIndex("PrimaryKey");
    r->Seek("=", "K");
    EXPECT_EQ(r->Text("DXCCPrefix"), "theirs");
    EXPECT_EQ(r->Field("N").toInt(), 99);
}

// While its copies are held, a connection neither changes the file nor drops
// what it has read: a write, a transaction (which reads the latest commit)
// and a compaction are each refused, and the row another connection changed
// meanwhile still reads as it was.
TEST_F(RecordsetTest, AHeldConnectionRefusesEveryChangeAndKeepsItsCopies) {
    auto t = table();
    t->Seek("=", "K");
    ASSERT_EQ(t->Text("DXCCPrefix"), "k");
    db->HoldCopies(true);
    changeElsewhere("K", "theirs");
    const struct {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"a write", [&] { t->Delete(); }},
        {"a table emptied", [&] { t->DeleteAll(); }},
        {"a transaction", [&] { Transaction tx(*db); }},
        {"a compaction", [&] { db->Compact(); }},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorOf(c.act), kDbCannotUpdate) << c.what;
        EXPECT_FALSE(db->InTransaction()) << c.what;
        t->Seek("=", "K");
        EXPECT_EQ(t->Text("DXCCPrefix"), "k") << c.what << " dropped the held copies";
    }
    db->HoldCopies(false);
}

TEST_F(RecordsetTest, TableIsReadFromTheFileInKeyOrderWhenFirstNeeded) {
    // Written out of key order, with keys alike in their first characters,
    // a column of few repeated values and one of distinct values.
    db->ExecuteScript("CREATE TABLE Calls (Call TEXT COLLATE NOCASE PRIMARY KEY, Entity TEXT, Note TEXT)");
    const QStringList entities = {"K", "DL", "JA"};
    QStringList expected;
    {
        auto w = db->OpenTable("Calls");
        Transaction tx(*db);
        for (int i = 599; i >= 0; --i) {
            const QString call = (i % 2 ? QStringLiteral("LONGCALL") : QStringLiteral("longcall")) +
                                 QString::number(i).rightJustified(3, u'0');
            w->AddNew();
            w->SetField("Call", call);
            w->SetField("Entity", entities[i % 3]);
            w->SetField("Note", "note " + QString::number(i));
            w->Update();
            expected.prepend(call);
        }
        tx.Commit();
    }
    auto other = Database::Open(path);
    auto t = other->OpenTable("Calls");
    t->SetIndex("PrimaryKey");
    EXPECT_EQ(t->RecordCount(), 600);
    auto early = t->Clone();  // before any row was read
    {
        auto w = db->OpenTable("Calls");
        w->AddNew();
        w->SetField("Call", "ALPHA");
        w->Update();
    }
    expected.prepend("ALPHA");
    EXPECT_FALSE(early->Bof());
    QStringList walked;
    for (; !early->Eof(); early->MoveNext()) {
        walked << early->Text("Call");
        const int i = walked.size() - 2;
        if (i >= 0) {
            ASSERT_EQ(early->Text("Entity"), entities[i % 3]) << i;
            ASSERT_EQ(early->Text("Note"), "note " + QString::number(i));
        }
    }
    EXPECT_EQ(walked, expected);
    EXPECT_EQ(t->Text("Call"), "ALPHA");  // the first row of the table as read
    // A value several rows share is changed in one row only.
    t->Seek("=", "longcall000");
    t->Edit();
    t->SetField("Entity", "VK");
    t->Update();
    for (const char* call : {"LONGCALL003", "longcall006"}) {
        t->Seek("=", QString(call));
        EXPECT_EQ(t->Text("Entity"), "K") << call;
    }
    t->Seek("=", "longcall000");
    EXPECT_EQ(t->Text("Entity"), "VK");
}

TEST_F(RecordsetTest, EmptyTableOpensAtBofAndEof) {
    db->ExecuteScript("CREATE TABLE Empty (K TEXT COLLATE NOCASE PRIMARY KEY)");
    auto other = Database::Open(path, Database::Mode::ReadOnly);
    auto t = other->OpenTable("Empty");
    EXPECT_EQ(t->RecordCount(), 0);
    auto c = t->Clone();
    EXPECT_TRUE(t->Bof());
    EXPECT_TRUE(t->Eof());
    EXPECT_FALSE(c->HasCurrent());
    EXPECT_EQ(errorOf([&] { c->Field("K"); }), kDbNoCurrentRecord);
}

// Repeated seeks switch to the contiguous copy of the index and its exact-key
// table; every round must find what the first one found, through either
// kind of key, and a write must be seen at once.
class RepeatedSeekTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = Database::Create(dir.path() + "/S.mdb");
        db->ExecuteScript(
            "CREATE TABLE Plain (K TEXT PRIMARY KEY, V TEXT);"  // binary key: 'ab' and 'AB' may both exist
            "CREATE TABLE Pair (A TEXT COLLATE NOCASE, B INTEGER, V TEXT, PRIMARY KEY (A, B));"
            "CREATE TABLE Num (N INTEGER PRIMARY KEY, V TEXT);");
        const std::vector<std::tuple<const char*, QVariantList>> rows = {
            {"Plain", {"ab", "first"}},  {"Plain", {"AB", "second"}}, {"Plain", {"b", "b"}},
            {"Plain", {QString::fromUtf8("\xc3\xa9T\xc3\xa9"), "accent"}},
            {"Plain", {QString("a") + QChar(0) + "b", "nul"}}, {"Plain", {"a", "a"}},
            {"Pair", {"K", 2, "k2"}},    {"Pair", {"k", 1, "k1"}},    {"Pair", {"L", 1, "l1"}},
            {"Num", {5, "five"}},        {"Num", {40, "forty"}},
        };
        for (const auto& [table, values] : rows) {
            auto t = db->OpenTable(table);
            t->AddNew();
            for (int i = 0; i < values.size(); ++i) t->SetField(t->FieldName(i), values[i]);
            t->Update();
        }
    }
    std::unique_ptr<Recordset> open(const char* table) {
        auto t = db->OpenTable(table);
        t->SetIndex("PrimaryKey");
        return t;
    }
    static QString seek(Recordset& t, SeekOp op, const QVariantList& key, bool asText) {
        if (asText) t.Seek(op, QStringView(key[0].toString()));
        else if (key.size() == 1) t.Seek(op, key[0]);
        else t.Seek(op, key);
        return t.NoMatch() ? QStringLiteral("-") : t.Text("V");
    }
    QTemporaryDir dir;
    std::shared_ptr<Database> db;
};

TEST_F(RepeatedSeekTest, EveryRoundFindsTheSameRow) {
    struct Case {
        const char* table;
        SeekOp op;
        QVariantList key;
        const char* found;  // "-": NoMatch
    } cases[] = {
        {"Plain", SeekOp::Equal, {"Ab"}, "first"},  // caseless: the first row of the folded key
        {"Plain", SeekOp::Equal, {"aB"}, "first"},
        {"Plain", SeekOp::Greater, {"ab"}, "b"},
        {"Plain", SeekOp::LessEqual, {"AB"}, "second"},
        {"Plain", SeekOp::Equal, {"abc"}, "-"},
        {"Plain", SeekOp::Equal, {""}, "-"},
        {"Plain", SeekOp::Equal, {QString::fromUtf8("\xc3\xa9t\xc3\xa9")}, "accent"},  // ASCII letters fold only
        {"Plain", SeekOp::Equal, {QString::fromUtf8("\xc3\x89T\xc3\xa9")}, "-"},
        {"Plain", SeekOp::Equal, {QString("A") + QChar(0) + "B"}, "nul"},
        {"Plain", SeekOp::Equal, {"A"}, "a"},  // not the rows after it that start with "a"
        {"Pair", SeekOp::Equal, {"k"}, "k1"},   // a missing trailing value matches any
        {"Pair", SeekOp::Equal, {"K", 2}, "k2"},
        {"Pair", SeekOp::Equal, {"K", 3}, "-"},
        {"Pair", SeekOp::Less, {"L"}, "k2"},
        {"Pair", SeekOp::GreaterEqual, {"k", 2}, "k2"},
        {"Num", SeekOp::Equal, {"40"}, "forty"},  // text that reads as a number seeks the number
        {"Num", SeekOp::Equal, {40}, "forty"},
        {"Num", SeekOp::GreaterEqual, {"6"}, "forty"},
        {"Num", SeekOp::Equal, {"4"}, "-"},
    };
    std::map<std::string, std::unique_ptr<Recordset>> tables;
    for (const char* name : {"Plain", "Pair", "Num"}) tables[name] = open(name);
    const int rounds = TableCache::kFlatAfterSeeks + 2;
    for (int round = 0; round < rounds; ++round)
        for (const Case& c : cases)
            for (bool asText : {false, true}) {
                if (asText && (c.key.size() != 1 || c.key[0].typeId() != QMetaType::QString)) continue;
                SCOPED_TRACE(std::string(c.table) + " op " + std::to_string(int(c.op)) + " " +
                             c.key[0].toString().toStdString() + " round " + std::to_string(round) +
                             (asText ? " as text" : ""));
                ASSERT_EQ(seek(*tables[c.table], c.op, c.key, asText).toStdString(), c.found);
            }
}

TEST_F(RepeatedSeekTest, WritesAreFoundAtOnceAndAfterMoreSeeks) {
    auto t = open("Plain");
    auto warm = [&] {
        for (int i = 0; i <= TableCache::kFlatAfterSeeks; ++i) t->Seek(SeekOp::Equal, "b");
    };
    warm();
    auto w = t->Clone();
    w->AddNew();
    w->SetField("K", "NEW");
    w->SetField("V", "new");
    w->Update();
    for (int round = 0; round < 2; ++round, warm()) {
        t->Seek(SeekOp::Equal, "new");
        ASSERT_FALSE(t->NoMatch());
        EXPECT_EQ(t->Text("V"), "new");
    }
    t->Seek(SeekOp::Equal, "NEW");
    t->Delete();
    for (int round = 0; round < 2; ++round, warm()) {
        t->Seek(SeekOp::Equal, "NEW");
        EXPECT_TRUE(t->NoMatch());
        t->Seek(SeekOp::Equal, "b");
        EXPECT_EQ(t->Text("v"), "b");  // field names without case, as always
    }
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

namespace {

// Rows read by a query of their own: the row a lookup needs, the last row,
// and a walk in pages in key order, with names checked against the schema.
TEST_F(RecordsetTest, DirectReadsFindWhatTheCursorsFind) {
    const DirectRow ab = db->ReadRow("Prefix", "prefix", "AB");
    ASSERT_TRUE(ab.found);
    EXPECT_EQ(ab.Text("DXCCPrefix"), "ab");
    EXPECT_EQ(ab.Field("N").toInt(), 2);
    EXPECT_EQ(errorOf([&] { ab.Field("Nothing"); }), kDbItemNotFound);
    EXPECT_FALSE(db->ReadRow("Master", "Name", "o'brien").found);
    const DirectRow obrien = db->ReadRow("Master", "Name", "o'brien", Database::TextMatch::IgnoreCase);
    ASSERT_TRUE(obrien.found);
    EXPECT_EQ(obrien.Text("Name"), "O'Brien");
    // The first in rowid order of the rows that match.
    EXPECT_EQ(db->ReadRow("Master", "Name", "B", Database::TextMatch::IgnoreCase).Field("Sort").toInt(), 2);
    EXPECT_EQ(db->ReadRow("Master", "Sort", 1).Text("Name"), "B");
    const DirectRow none = db->ReadRow("Master", "Name", "' OR 1=1 --", Database::TextMatch::IgnoreCase);
    EXPECT_FALSE(none.found);
    EXPECT_EQ(errorOf([&] { none.Field("Name"); }), kDbNoCurrentRecord);
    EXPECT_EQ(db->ReadLastRow("Master").Text("Name"), "O'Brien");
    EXPECT_EQ(errorOf([&] { db->ReadRow("Master", "Name = Name OR Name", "x"); }), kDbItemNotFound);
    EXPECT_EQ(errorOf([&] { db->ReadLastRow("Nothing"); }), kDbTableNotFound);

    db->ExecuteScript("CREATE TABLE Empty (A TEXT);");
    EXPECT_FALSE(db->ReadLastRow("Empty").found);

    // Pages of two, each after the last key and rowid of the one before.
    QStringList walked;
    QVariant after;
    qint64 rowid = 0;
    for (;;) {
        const std::vector<DirectRow> page = db->ReadRowsAfter("Prefix", "Prefix", after, rowid, 2);
        if (page.empty()) break;
        EXPECT_LE(page.size(), 2u);
        for (const DirectRow& r : page) walked << r.Text("Prefix");
        after = page.back().Field("Prefix");
        rowid = page.back().rowid;
    }
    EXPECT_EQ(walked, (QStringList{"A", "AB", "B", "K", "KH6"}));
    // Equal keys of a column that is no primary key are all walked.
    walked.clear();
    after = QVariant();
    rowid = 0;
    for (;;) {
        const std::vector<DirectRow> page = db->ReadRowsAfter("Master", "Sort", after, rowid, 1);
        if (page.empty()) break;
        walked << page.front().Text("Name");
        after = page.front().Field("Sort");
        rowid = page.front().rowid;
    }
    EXPECT_EQ(walked, (QStringList{"B", "O'Brien", "b", "a"}));
}

// What stands where the database or a file SQLite keeps beside it belongs,
// and is no file of its own, is named and never handed to SQLite: its look
// for an unfinished change opens the journal read-only, which on a FIFO
// waits for a writer for ever; through a link it would write wherever the
// link points. Each open mode, by the path and through a link to the file;
// what stood there is left as it was. SIGALRM ends a test that hangs.
TEST(DatabaseOpenTest, WhatIsNoFileAtTheDatabaseOrBesideItIsNamedAndNeverWaitedOn) {
    struct Case {
        const char* name;
        const char* at;  // the suffix of the file made, "" for the database itself
        std::function<void(const QByteArray& path, const QString& dir)> make;
        const char* said;
    } cases[] = {
        {"a FIFO at the database", "", [](const QByteArray& p, const QString&) { ASSERT_EQ(::mkfifo(p, 0600), 0); },
         "is a FIFO, not a file"},
        {"a FIFO at the journal", "-journal",
         [](const QByteArray& p, const QString&) { ASSERT_EQ(::mkfifo(p, 0600), 0); }, "is a FIFO, not a file"},
        {"a folder at the journal", "-journal", [](const QByteArray& p, const QString&) { ASSERT_EQ(::mkdir(p, 0700), 0); },
         "is a folder, not a file"},
        {"a symlink at the journal", "-journal",
         [](const QByteArray& p, const QString& dir) {
             QFile other(dir + "/other.txt");
             ASSERT_TRUE(other.open(QIODevice::WriteOnly));
             other.write("kept");
             other.close();
             ASSERT_EQ(::symlink(QFile::encodeName(other.fileName()).constData(), p), 0);
         },
         "is a symlink, not a file"},
        {"a FIFO at the WAL file", "-wal", [](const QByteArray& p, const QString&) { ASSERT_EQ(::mkfifo(p, 0600), 0); },
         "is a FIFO, not a file"},
        {"a FIFO at the shared-memory file", "-shm",
         [](const QByteArray& p, const QString&) { ASSERT_EQ(::mkfifo(p, 0600), 0); }, "is a FIFO, not a file"},
        {"another user's file at the journal under a second name", "-journal",
         [](const QByteArray& p, const QString& dir) {
             if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
             const QByteArray other = QFile::encodeName(dir + "/theirs");
             QFile f(QFile::decodeName(other));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.close();
             ASSERT_EQ(::chown(other.constData(), 65534, 65534), 0);
             ASSERT_EQ(::link(other.constData(), p), 0);
         },
         "is another user's file under a second name"},
    };
    for (const Case& c : cases) {
        for (const bool viaLink : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (viaLink ? ", opened through a link" : ""));
            QTemporaryDir dir;
            const QString path = dir.path() + "/D.mdb";
            if (*c.at) Database::Create(path)->ExecuteScript("CREATE TABLE T (K TEXT PRIMARY KEY)");
            const QString made = path + QLatin1String(c.at);
            c.make(QFile::encodeName(made), dir.path());
            if (::testing::Test::IsSkipped()) return;
            QString opened = path;
            if (viaLink) {
                opened = dir.path() + "/link.mdb";
                ASSERT_TRUE(QFile::link(path, opened));
            }
            struct stat before {};
            ASSERT_EQ(::lstat(QFile::encodeName(made).constData(), &before), 0);
            for (const Database::Mode mode : {Database::Mode::ReadOnly, Database::Mode::Shared, Database::Mode::Exclusive}) {
                ::alarm(10);
                QString said;
                try {
                    Database::Open(opened, mode);
                } catch (const DbError& e) {
                    said = QString::fromUtf8(e.what());
                    EXPECT_NE(dynamic_cast<const DbNotAFile*>(&e), nullptr);
                }
                ::alarm(0);
                // The database by the path opened; a file beside it where SQLite keeps it.
                EXPECT_EQ(said.toStdString(), ((*c.at ? made : opened) + " " + c.said).toStdString()) << int(mode);
            }
            struct stat after {};
            ASSERT_EQ(::lstat(QFile::encodeName(made).constData(), &after), 0);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_ino, before.st_ino);
            if (QFile::exists(dir.path() + "/other.txt")) {
                QFile other(dir.path() + "/other.txt");
                ASSERT_TRUE(other.open(QIODevice::ReadOnly));
                EXPECT_EQ(other.readAll(), "kept");
            }
        }
    }
}

// SQLite opens the journal again at each read that starts, long after the
// open looked: a FIFO put there later (a peer's, beside its own log) is
// refused at that open and named, and the connection goes on once it is gone.
TEST(DatabaseOpenTest, AFifoPutAtTheJournalAfterTheOpenIsNamedAtTheNextRead) {
    for (const Database::Mode mode : {Database::Mode::ReadOnly, Database::Mode::Shared}) {
        SCOPED_TRACE(int(mode));
        QTemporaryDir dir;
        const QString path = dir.path() + "/D.mdb";
        Database::Create(path)->ExecuteScript("CREATE TABLE T (K TEXT PRIMARY KEY); INSERT INTO T VALUES ('a');");
        auto db = Database::Open(path, mode);
        ASSERT_TRUE(db->ReadRow("T", "K", "a").found);
        const QByteArray journal = QFile::encodeName(path + "-journal");
        ASSERT_EQ(::mkfifo(journal.constData(), 0600), 0);
        ::alarm(10);
        QString said;
        try {
            db->ReadRow("T", "K", "a");
        } catch (const DbError& e) {
            said = QString::fromUtf8(e.what());
            EXPECT_NE(dynamic_cast<const DbNotAFile*>(&e), nullptr);
        }
        ::alarm(0);
        EXPECT_EQ(said.toStdString(), (path + "-journal is a FIFO, not a file").toStdString());
        ASSERT_EQ(::unlink(journal.constData()), 0);
        EXPECT_TRUE(db->ReadRow("T", "K", "a").found);
    }
}

}  // namespace
