#include "ReferenceFixture.h"

#include "FaultSweep.h"
#include "OtherProgram.h"
#include "platform/Seam.h"
#include "reference/CallsignResolution.h"
#include "reference/DXCCdata.h"
#include "reference/MasterTableModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

using namespace DXCCdataModule;
using Platform::SeekOp;

namespace {

class RegenerationTest : public ReferenceTest {
protected:
    // Two entities; DL has three locations, the second shares one with F's
    // second row (five Master rows, four location names).
    void makeStandard() {
        makeDatabase({
            {"dl", 1, 230, "DA,DL", "Germany", "Germany"},
            {"DL", 2, 230, "DB?", "Germany", "Heligoland"},
            {"DL", 3, 230, "DR#", "Germany", "Ruegen"},
            {"F", 1, 227, "F,TM", "France", "France", "eu"},
            {"F", 2, 227, "TV", "France", "Heligoland"},
        });
    }
    // A copy of DXCC.mdb at path where TM is DL's and the version is 9.0:
    // another install's file, to be moved over the open one.
    void makeChangedCopy(const QString& path) {
        ASSERT_TRUE(QFile::copy(dxccPath(), path));
        auto db = Platform::Database::Open(path);
        db->ExecuteScript("UPDATE Prefix SET DXCCPrefix = 'DL' WHERE Prefix = 'TM';"
                          "UPDATE Settings SET Value = '9.0' WHERE Name = 'version'");
        db->Close();
    }
    // An apostrophe, which no prefix may hold, in Ruegen's prefix list: the
    // regeneration stops at it.
    void putAnApostropheInAPrefixList() {
        auto m = GetState().database->OpenDynaset("Master");
        m->FindFirst("Location", Platform::CompareOp::Equal, "Ruegen");
        m->Edit();
        m->SetField("PrefixList", "DR#,AB'C");
        m->Update();
    }
    void openAndRegister() {
        ASSERT_TRUE(Initialize());
        for (DXCCRecordsets* g : {&TarvelModule::LookupRecordsets(), &TarvelModule::SpareRecordsets(),
                                  &ADIF::DDERecordsets(), &ADIF::SpareDDERecordsets()})
            InitializeDXCCRecordsets(*g);
    }
    // A Master change the next run takes up: France's prefixes become list
    // ("F,TM,TK" gives it TK).
    void setFrancePrefixes(const char* list) {
        auto m = GetState().database->OpenDynaset("Master");
        m->FindFirst("Location", Platform::CompareOp::Equal, "France");
        m->Edit();
        m->SetField("PrefixList", QString(list));
        m->Update();
    }
    QVariant derived(const char* table, const QString& key, const char* field) {
        auto rs = GetState().database->OpenTable(table);
        rs->SetIndex("PrimaryKey");
        rs->Seek(SeekOp::Equal, key);
        return rs->NoMatch() ? QVariant(QStringLiteral("<none>")) : rs->Field(field);
    }
    // The operator was told once that DXCC.mdb cannot be used, and why.
    void expectToldOnce(const QString& said) {
        ASSERT_EQ(messages.size(), 1) << "told once: " << messages.join('|').toStdString();
        EXPECT_TRUE(messages[0].startsWith("The DXCC database " + dxccPath() + " " + said)) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].endsWith("Tarvel goes on with the tables as they were until a sound DXCC database is "
                                         "put there"))
            << messages[0].toStdString();
    }
    // Every cursor group, the country-code index and the version answer from
    // the tables of the standard file, as before whatever was tried.
    static void expectTheTablesAsBefore() {
        for (DXCCRecordsets* g : {&TarvelModule::LookupRecordsets(), &TarvelModule::SpareRecordsets(),
                                  &ADIF::DDERecordsets(), &ADIF::SpareDDERecordsets()}) {
            EXPECT_EQ(TarvelModule::GetCallInfo("TM5A", *g, false), "F");
            EXPECT_EQ(TarvelModule::GetCallInfo("DR1X", *g, false), "DL");
        }
        EXPECT_EQ(GetCountryCodePrefix("230"), "DL");
        EXPECT_EQ(GetDXCCDatabaseSetting("version"), "2.0");
    }
};

TEST_F(RegenerationTest, BuildsEntityLocationAndPrefixRows) {
    makeStandard();
    openAndRegister();
    const RebuildResult r = RebuildTables("2.0");
    ASSERT_TRUE(r.completed) << qPrintable(r.message);
    EXPECT_EQ(GetState().editor.dxccCount, 2);
    EXPECT_EQ(GetState().editor.locationCount, 4);  // Heligoland once for two rows
    EXPECT_EQ(GetState().editor.prefixCount, 2 + 26 + 10 + 2 + 1);
    EXPECT_EQ(derived("Prefix", "TV", "Location").toString(), "Heligoland");
    EXPECT_EQ(derived("Prefix", "DBX", "Location").toString(), "Heligoland");
    EXPECT_EQ(derived("Prefix", "TV", "MasterRecord").toInt(), 5);
    EXPECT_EQ(derived("DXCC", "DL", "PrimeLocation").toString(), "Germany");
    EXPECT_EQ(derived("DXCC", "DL", "DXCCPrefix").toString(), "DL");  // upper-cased
    EXPECT_EQ(derived("Location", "France", "Continent").toString(), "EU");
    // Master rows numbered in the editor's order: DL 1..3, then F.
    EXPECT_EQ(derived("Prefix", "DA", "MasterRecord").toInt(), 1);
    EXPECT_EQ(derived("Prefix", "DBX", "MasterRecord").toInt(), 2);
    EXPECT_EQ(derived("Prefix", "DR5", "MasterRecord").toInt(), 3);
    EXPECT_EQ(derived("Prefix", "TM", "MasterRecord").toInt(), 4);
    EXPECT_EQ(derived("Prefix", "dr5", "Location").toString(), "Ruegen");
    EXPECT_EQ(GetDXCCDatabaseSetting("version"), "2.0");
    EXPECT_EQ(GetDXCCDatabaseSetting("Modified"), "N");
    EXPECT_TRUE(QFile::exists(home.programFolder() + "/Databases/UncompactedDXCC.mdb"));
    EXPECT_FALSE(errorLog().contains("DXCCRecordsetCount"));
    // The same four group records answer lookups again.
    EXPECT_EQ(GetState().dxccRecordsetCount, 4);
    EXPECT_EQ(TarvelModule::GetCallInfo("DR1X", ADIF::DDERecordsets(), false), "DL");
    EXPECT_EQ(GetCountryCodePrefix("227"), "F");
}

// A lookup served from the run's event pump (a peer's command, the
// operator's) reads the tables as last committed, never the run's half-built
// ones, and so does a code's entity; no lookup finds the groups closed.
TEST_F(RegenerationTest, LookupsDuringTheRunAnswerFromTheCommittedTables) {
    makeStandard();
    openAndRegister();
    ASSERT_TRUE(RebuildTables("2.0").completed);
    QStringList answers;
    QTimer lookups;
    lookups.setInterval(0);
    QObject::connect(&lookups, &QTimer::timeout, [&] {
        answers << TarvelModule::GetCallInfo("DR1X", ADIF::DDERecordsets(), false) + "/" + GetCountryCodePrefix("227");
    });
    lookups.start();
    const RebuildResult r = RebuildTables("3.0");
    lookups.stop();
    ASSERT_TRUE(r.completed) << qPrintable(r.message);
    ASSERT_GE(answers.size(), 5) << "the run pumped no events";
    EXPECT_EQ(answers, QStringList(answers.size(), "DL/F"));
    EXPECT_FALSE(errorLog().contains("program error")) << errorLog().toStdString();
}

// The reopened database has read its tables before a lookup needs them:
// another program holding the file exclusively after the run leaves every
// lookup answering from them, as before the run, entity and location
// included, and the caption's version with them.
TEST_F(RegenerationTest, AfterTheRunLookupsAnswerWhileAnotherProgramHoldsTheFile) {
    makeStandard();
    openAndRegister();
    ASSERT_TRUE(RebuildTables("2.0").completed);
    OtherProgram other(dxccPath(), OtherProgram::Hold::Exclusive);
    ASSERT_TRUE(other.Holding());
    for (DXCCRecordsets* g : {&TarvelModule::LookupRecordsets(), &TarvelModule::SpareRecordsets(),
                              &ADIF::DDERecordsets(), &ADIF::SpareDDERecordsets()}) {
        EXPECT_EQ(TarvelModule::GetCallInfo("DR1X", *g, false), "DL");
        SynchronizeDXCCRecordsets(*g);
        EXPECT_EQ(g->EntityRecordset->Text("DXCCName"), "Germany");
        EXPECT_EQ(g->LocationRecordset->Text("Location"), "Ruegen");
        EXPECT_EQ(TarvelModule::GetCallInfo("TM5A", *g, false), "F");
    }
    EXPECT_EQ(GetDXCCDatabaseSetting("version"), "2.0");
    EXPECT_EQ(EntityNameOfPrefix("F"), "France");
    other.Leave();
    EXPECT_FALSE(errorLog().contains("locked")) << errorLog().toStdString();
    EXPECT_FALSE(errorLog().contains("program error")) << errorLog().toStdString();
}

// Another program takes the file between the compaction and the reopening:
// the run stands and says so, and lookups go on from the tables as the
// program read them before the run; those tables take no write, whose row
// the compaction may have renumbered.
TEST_F(RegenerationTest, AFileTakenBeforeTheReopeningLeavesTheTablesAsTheyWere) {
    makeStandard();
    openAndRegister();
    ASSERT_TRUE(RebuildTables("2.0").completed);
    setFrancePrefixes("F,TM,TK");
    std::unique_ptr<OtherProgram> other;
    int opened = 0;
    Reference::TestSeams().openRegeneration = [&](const QString& path) {
        if (++opened == 2) other = std::make_unique<OtherProgram>(path, OtherProgram::Hold::Exclusive);
        return Platform::Database::Open(path);
    };
    messages.clear();
    const RebuildResult r = RebuildTables("3.0");
    Reference::TestSeams().openRegeneration = nullptr;
    ASSERT_EQ(opened, 2);
    ASSERT_TRUE(other && other->Holding());
    EXPECT_TRUE(r.completed);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("the DXCC database cannot be read again")) << messages[0].toStdString();
    EXPECT_TRUE(errorLog().contains("the rebuilt DXCC database cannot be read again: ")) << errorLog().toStdString();
    EXPECT_EQ(GetState().dxccRecordsetCount, 4);
    EXPECT_EQ(TarvelModule::GetCallInfo("TK5A", ADIF::DDERecordsets(), false), "") << "the new tables";
    EXPECT_EQ(TarvelModule::GetCallInfo("TM5A", ADIF::DDERecordsets(), false), "F");
    EXPECT_EQ(GetDXCCDatabaseSetting("version"), "2.0");
    const char* held = "another application held the DXCC database when its tables were rebuilt";
    OffTheFile off = FollowTheFile();
    EXPECT_EQ(off.cause, held);
    EXPECT_FALSE(off.cameBack) << "the file is still held";
    other.reset();
    EXPECT_EQ(TarvelModule::GetCallInfo("DR1X", TarvelModule::LookupRecordsets(), false), "DL");
    EXPECT_FALSE(errorLog().contains("program error")) << errorLog().toStdString();
    // Once the other program lets go, the program comes back to the file.
    off = FollowTheFile();
    EXPECT_EQ(off.cause, held);
    EXPECT_TRUE(off.cameBack) << off.reason.toStdString();
    EXPECT_EQ(TarvelModule::GetCallInfo("TK5A", ADIF::DDERecordsets(), false), "F");
    EXPECT_EQ(GetDXCCDatabaseSetting("version"), "3.0");
    EXPECT_TRUE(UpdateDXCCDatabaseSetting("modified", "Y"));
    EXPECT_TRUE(FollowTheFile().cause.isEmpty());
}

// After a run the program follows the file as its reopening opened it: the
// next look finds it in step and opens nothing, while a commit another
// program made just after that open is looked at.
TEST_F(RegenerationTest, TheNextLookStartsFromTheFileAsTheReopeningOpenedIt) {
    makeStandard();
    openAndRegister();
    ASSERT_TRUE(RebuildTables("2.0").completed);
    for (const bool committedMeanwhile : {false, true}) {
        SCOPED_TRACE(committedMeanwhile ? "another program committed after the reopening's open" : "no change");
        int opened = 0;
        Reference::TestSeams().openRegeneration = [&](const QString& path) {
            auto db = Platform::Database::Open(path, Platform::Database::Mode::Shared);
            if (++opened == 2 && committedMeanwhile) {
                auto other = Platform::Database::Open(path, Platform::Database::Mode::Shared);
                other->ExecuteScript("UPDATE Settings SET Value = 'Y' WHERE Name = 'modified'");
                other->Close();
            }
            return db;
        };
        const RebuildResult r = RebuildTables("2.0");
        const int openedByTheRun = std::exchange(opened, 0);
        const bool inStep = FollowTheFile().cause.isEmpty();
        Reference::TestSeams().openRegeneration = nullptr;
        ASSERT_TRUE(r.completed) << qPrintable(r.message);
        ASSERT_EQ(openedByTheRun, 2) << "the run's connection and the reopening";
        EXPECT_TRUE(inStep);
        EXPECT_EQ(opened, committedMeanwhile ? 1 : 0) << "connections opened to check the file at the next look";
    }
}

// A new database moved over the open one (as an install does): the program
// reads the old file until it follows the name, then the new one, and may
// write it.
TEST_F(RegenerationTest, ADatabaseMovedOverTheOpenOneIsFollowed) {
    makeStandard();
    openAndRegister();
    ASSERT_TRUE(RebuildTables("2.0").completed);
    const QString copy = dxccPath() + ".new";
    makeChangedCopy(copy);
    ASSERT_EQ(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(dxccPath()).constData()), 0);
    EXPECT_TRUE(GetState().database->FileReplaced());
    EXPECT_EQ(TarvelModule::GetCallInfo("TM5A", TarvelModule::LookupRecordsets(), false), "F");
    const OffTheFile off = FollowTheFile();
    EXPECT_EQ(off.cause, "DXCC.mdb was replaced while Tarvel ran");
    EXPECT_TRUE(off.cameBack) << off.reason.toStdString();
    for (DXCCRecordsets* g : {&TarvelModule::LookupRecordsets(), &TarvelModule::SpareRecordsets(),
                              &ADIF::DDERecordsets(), &ADIF::SpareDDERecordsets()})
        EXPECT_EQ(TarvelModule::GetCallInfo("TM5A", *g, false), "DL");
    EXPECT_EQ(GetDXCCDatabaseSetting("version"), "9.0");
    EXPECT_TRUE(UpdateDXCCDatabaseSetting("modified", "Y"));
    EXPECT_TRUE(FollowTheFile().cause.isEmpty());
    EXPECT_TRUE(errorLog().contains("DXCC.mdb was replaced while Tarvel ran; Tarvel reads it again"));
}

// A file moved over DXCC.mdb that the start would refuse is not followed:
// the program goes on with the tables as they were, answering lookups as
// before, and tells the operator once, naming the file and what is wrong
// with it; a sound database moved there later is followed.
TEST_F(RegenerationTest, AReplacementTheStartWouldRefuseIsNotFollowed) {
    makeStandard();
    openAndRegister();
    ASSERT_TRUE(RebuildTables("2.0").completed);
    const QString sound = dxccPath() + ".sound";
    ASSERT_TRUE(QFile::copy(dxccPath(), sound));
    const QString next = dxccPath() + ".new";
    const auto write = [&](const QByteArray& bytes) {
        QFile f(next);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    };
    const auto readAll = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    struct Row {
        const char* note;
        std::function<void()> make;
        QString said;  // after the file's path
    } const rows[] = {
        {"0 bytes", [&] { write({}); }, "is empty"},
        {"a database of another schema",
         [&] {
             auto db = Platform::Database::Create(next);
             db->ExecuteScript("CREATE TABLE Callsigns (Callsign TEXT(20));");
             db->Close();
         },
         "has no table Master"},
        {"damaged pages",
         [&] {
             QByteArray bytes = readAll(sound);
             ASSERT_GT(bytes.size(), 4 * 4096);
             bytes.replace(2 * 4096, 2 * 4096, QByteArray(2 * 4096, '\xff'));
             write(bytes);
         },
         "is damaged ("},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        r.make();
        ASSERT_EQ(::rename(QFile::encodeName(next).constData(), QFile::encodeName(dxccPath()).constData()), 0);
        messages.clear();
        const qsizetype logStart = errorLog().size();
        for (int tick = 0; tick < 3; ++tick) {
            const OffTheFile off = FollowTheFile();
            EXPECT_EQ(off.cause, "DXCC.mdb was replaced while Tarvel ran");
            EXPECT_FALSE(off.cameBack);
        }
        expectToldOnce(r.said);
        expectTheTablesAsBefore();
        EXPECT_FALSE(errorLog().mid(logStart).contains("program error")) << errorLog().toStdString();
    }
    ASSERT_TRUE(QFile::copy(sound, next));
    ASSERT_EQ(::rename(QFile::encodeName(next).constData(), QFile::encodeName(dxccPath()).constData()), 0);
    messages.clear();
    EXPECT_TRUE(FollowTheFile().cameBack);
    EXPECT_TRUE(FollowTheFile().cause.isEmpty());
    EXPECT_EQ(TarvelModule::GetCallInfo("TM5A", ADIF::DDERecordsets(), false), "F");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// DXCC.mdb changed where it lies (the same inode: a shell's ": >", a cp over
// it) into a file the start would refuse, or replaced by what is no
// database at all: lookups, before the next look and after it, answer from
// the tables as they were, the operator is told once what is wrong with the
// file, and a sound database put back is followed.
TEST_F(RegenerationTest, AFileChangedInPlaceOrNoDatabaseMovedInIsToldOnceAndNotFollowed) {
    makeStandard();
    openAndRegister();
    ASSERT_TRUE(RebuildTables("2.0").completed);
    const auto readAll = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray sound = readAll(dxccPath());
    ASSERT_GT(sound.size(), 3 * 8192);
    const QString next = dxccPath() + ".new";
    // Written through the open file, as cp does: the inode stays.
    const auto overwrite = [&](const QByteArray& bytes) {
        QFile f(dxccPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    };
    const auto moveIn = [&] {
        if (QFileInfo(next).isDir()) {
            ASSERT_TRUE(QFile::remove(dxccPath()));
        }
        ASSERT_EQ(::rename(QFile::encodeName(next).constData(), QFile::encodeName(dxccPath()).constData()), 0);
    };
    const auto copyWith = [&](const char* sql) {
        QFile::remove(next);
        ASSERT_TRUE(QFile::copy(dxccPath() + ".sound", next));
        auto db = Platform::Database::Open(next);
        db->ExecuteScript(sql);
        db->Close();
    };
    {
        QFile f(dxccPath() + ".sound");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(sound);
    }
    const QString inPlace = "DXCC.mdb was changed in place while Tarvel ran";
    const QString replaced = "DXCC.mdb was replaced while Tarvel ran";
    struct Row {
        const char* note;
        std::function<void()> make;
        QString cause;
        QString said;  // after the file's path
    } const rows[] = {
        {"emptied in place", [&] { overwrite({}); }, inPlace, "is empty"},
        {"a text file copied over it", [&] { overwrite("DXCC entities, one a line\n"); }, inPlace, "is no database"},
        {"a database of another schema copied over it",
         [&] {
             QFile::remove(next);
             auto db = Platform::Database::Create(next);
             db->ExecuteScript("CREATE TABLE Callsigns (Callsign TEXT(20));");
             db->Close();
             overwrite(readAll(next));
         },
         inPlace, "has no table Master"},
        {"a copy with a table dropped copied over it",
         [&] {
             copyWith("DROP TABLE Prefix;");
             overwrite(readAll(next));
         },
         inPlace, "has no table Prefix"},
        {"the first 8 KB of a copy copied over it", [&] { overwrite(sound.left(8192)); }, inPlace, "is damaged ("},
        {"a text file moved in",
         [&] {
             QFile f(next);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("DXCC entities, one a line\n");
             f.close();
             moveIn();
         },
         replaced, "is no database"},
        {"a folder moved in",
         [&] {
             ASSERT_TRUE(QDir().mkdir(next));
             moveIn();
         },
         replaced, "is a folder, not a file"},
        {"a FIFO moved in",
         [&] {
             ASSERT_EQ(::mkfifo(QFile::encodeName(next).constData(), 0600), 0);
             moveIn();
         },
         replaced, "is a FIFO, not a file"},
        {"a link to /dev/zero moved in",
         [&] {
             ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(next).constData()), 0);
             moveIn();
         },
         replaced, "is a device, not a file"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        ASSERT_TRUE(FollowTheFile().cause.isEmpty());
        r.make();
        messages.clear();
        const qsizetype logStart = errorLog().size();
        // The look a lookup makes (at most every 100 ms) sees the change first.
        EXPECT_NO_THROW(GetState().database->FollowChangesNow());
        expectTheTablesAsBefore();
        for (int tick = 0; tick < 3; ++tick) {
            const OffTheFile off = FollowTheFile();
            EXPECT_EQ(off.cause, r.cause);
            EXPECT_FALSE(off.cameBack);
        }
        expectToldOnce(r.said);
        expectTheTablesAsBefore();
        EXPECT_FALSE(errorLog().mid(logStart).contains("program error")) << errorLog().mid(logStart).toStdString();
        // A sound database put back, in place or as a new file, is followed.
        const QFileInfo at(dxccPath());
        if (at.isFile() && !at.isSymLink()) {
            overwrite(sound);
        } else {
            ASSERT_TRUE(at.isDir() ? QDir().rmdir(dxccPath()) : QFile::remove(dxccPath()));
            ASSERT_TRUE(QFile::copy(dxccPath() + ".sound", dxccPath()));
        }
        messages.clear();
        EXPECT_TRUE(FollowTheFile().cameBack);
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        expectTheTablesAsBefore();
    }
}

// A database moved over DXCC.mdb while the tables are rebuilt takes none of
// the run: it is neither written, compacted nor copied, the run says it did
// not rebuild the tables and why, and the moved file is then followed with
// its tables and mark as they are.
// The same for another database copied over the file in place (its inode
// kept), as cp does: the commit would write the run's pages into that file.
TEST_F(RegenerationTest, ADatabaseMovedOrCopiedOverTheFileDuringTheRunIsLeftAsItIs) {
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "copied over it in place" : "moved over it");
        ResetForTests();
        makeStandard();
        openAndRegister();
        ASSERT_TRUE(RebuildTables("2.0").completed);
        const QString copy = home.programFolder() + "/Databases/UncompactedDXCC.mdb";
        ASSERT_TRUE(QFile::remove(copy));
        const QString next = dxccPath() + ".new";
        QFile::remove(next);
        ASSERT_TRUE(QFile::copy(dxccPath(), next));
        {
            auto db = Platform::Database::Open(next);
            db->ExecuteScript("UPDATE Settings SET Value = '9.0' WHERE Name = 'version'");
            db->Close();
        }
        const std::string moved = DatabaseDump(next);
        setFrancePrefixes("F,TM,TK");
        bool replaced = false;
        QTimer mover;
        mover.setInterval(0);
        QObject::connect(&mover, &QTimer::timeout, [&] {
            if (!GetState().rebuilding || replaced) return;
            if (!inPlace) {
                replaced = ::rename(QFile::encodeName(next).constData(), QFile::encodeName(dxccPath()).constData()) == 0;
                return;
            }
            QFile from(next), to(dxccPath());
            replaced = from.open(QIODevice::ReadOnly) && to.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                       to.write(from.readAll()) > 0;
        });
        mover.start();
        messages.clear();
        const RebuildResult r = RebuildTables("3.0");
        mover.stop();
        ASSERT_TRUE(replaced);
        EXPECT_FALSE(r.completed);
        EXPECT_EQ(r.message, "The DXCC tables were not rebuilt (DXCC.mdb was replaced while the tables were rebuilt); "
                             "they are as they were");
        EXPECT_EQ(messages, QStringList{r.message});
        EXPECT_EQ(DatabaseDump(dxccPath()), moved) << "one whole file: the one put there";
        EXPECT_FALSE(QFile::exists(copy));
        (void)FollowTheFile();
        EXPECT_TRUE(FollowTheFile().cause.isEmpty());
        EXPECT_EQ(GetDXCCDatabaseSetting("version"), "9.0");
        EXPECT_EQ(TarvelModule::GetCallInfo("TK5A", ADIF::DDERecordsets(), false), "");
        EXPECT_EQ(TarvelModule::GetCallInfo("TM5A", ADIF::DDERecordsets(), false), "F");
    }
}

// The closing steps (commit, compaction, reopening) turn the event loop
// between them. A lookup served there reads whole tables through open
// groups: the tables as before the run until the reopened ones take their
// place in one step, never a mixture, a closed cursor or nothing.
TEST_F(RegenerationTest, TheClosingStepsServeLookupsFromWholeTables) {
    makeStandard();
    openAndRegister();
    ASSERT_TRUE(RebuildTables("2.0").completed);
    {
        auto m = GetState().database->OpenDynaset("Master");
        for (m->MoveFirst(); !m->Eof(); m->MoveNext()) {
            m->Edit();
            if (m->Text("DXCCPrefix") == "DL") m->SetField("DXCCName", "Deutschland");
            if (m->Text("Location") == "France") m->SetField("PrefixList", "F,TM,TK");
            m->Update();
        }
    }
    const QString before = "/Germany/F", after = "F/Deutschland/F";
    DXCCRecordsets& g = ADIF::DDERecordsets();
    const auto answer = [&g] {
        if (!g.IsOpen()) return QStringLiteral("<closed group>");
        const QString tk = TarvelModule::GetCallInfo("TK5A", g, false);
        TarvelModule::GetCallInfo("DR1X", g, false);
        SynchronizeDXCCRecordsets(g);
        return tk + "/" + g.EntityRecordset->Text("DXCCName") + "/" + GetCountryCodePrefix("227");
    };
    ASSERT_EQ(answer(), before);
    bool closing = false;
    Reference::GetHooks().closeLog = [&] { closing = true; };
    QStringList answers;
    QTimer lookups;
    lookups.setInterval(0);
    QObject::connect(&lookups, &QTimer::timeout, [&] {
        if (closing) answers << answer();
    });
    lookups.start();
    const RebuildResult r = RebuildTables("3.0");
    lookups.stop();
    ASSERT_TRUE(r.completed) << qPrintable(r.message);
    ASSERT_GE(answers.size(), 3) << "the closing steps turned the event loop " << answers.size() << " times";
    const qsizetype firstAfter = answers.indexOf(after);
    for (qsizetype i = 0; i < answers.size(); ++i)
        EXPECT_EQ(answers[i], firstAfter < 0 || i < firstAfter ? before : after) << "turn " << i << " of " << answers.size();
    EXPECT_EQ(answer(), after);
    EXPECT_FALSE(errorLog().contains("failed to find")) << errorLog().toStdString();
    EXPECT_FALSE(errorLog().contains("program error")) << errorLog().toStdString();
}

TEST_F(RegenerationTest, FirstDefinitionOfAPrefixWins) {
    makeDatabase({
        {"VE", 1, 1, "VE1,KG4", "Canada", "Canada"},
        {"VK", 1, 150, "ve1,kg4,VK", "Australia", "Australia"},
    });
    openAndRegister();
    ASSERT_TRUE(RebuildTables().completed);
    // The walk goes from the largest DXCCPrefix down: VK is first.
    EXPECT_EQ(derived("Prefix", "VE1", "DXCCPrefix").toString(), "VK");
    EXPECT_EQ(derived("Prefix", "VE1", "Prefix").toString(), "ve1");
    EXPECT_EQ(messages.filter("multiple associations for the prefix VE1").size(), 1);
    EXPECT_TRUE(messages.filter("prefix KG4").isEmpty());
}

TEST_F(RegenerationTest, TooLongPrefixIsLeftOutWithAMessage) {
    makeDatabase({{"K", 1, 291, "AAAAAAAAAAAAAAAAAAAA,AAAAAAAAAAAAAAAAAAAAB", "USA", "USA"}});
    openAndRegister();
    ASSERT_TRUE(RebuildTables().completed);
    EXPECT_EQ(GetState().editor.prefixCount, 1);
    EXPECT_EQ(messages.filter("too many characters").size(), 1);
}

TEST_F(RegenerationTest, BadRowsAreSkippedLoggedAndCounted) {
    makeDatabase({
        {"DL", 1, 230, "DL", "Germany", "Germany"},
        {"XX", 1, 500, "XX", "Nowhere", "Nowhere", "ZZ"},               // unknown continent
        {"YY", 1, 501, "YY", "Zoneless", "Zoneless", "EU", 41},         // CQ zone out of range
        {"QQ", 1, 502, "Q Q", "Spaced", "Spaced"},                      // malformed prefix list
        {"NN", 1, 503, nullptr, "Nulled", "Nulled"},                    // no prefix list at all
        {"EE", 1, 504, "EE,=EE1?", "Wild", "Wild"},                     // wildcard in an exact call
        {"EF", 1, 505, "EF,=EF1//P", "Gap", "Gap"},                     // empty part in an exact call
        {"EG", 1, 506, "EG,=", "Bare", "Bare"},                         // marker without a call
    });
    openAndRegister();
    const RebuildResult r = RebuildTables();
    ASSERT_TRUE(r.completed);
    EXPECT_EQ(r.skippedRows, 7);
    EXPECT_TRUE(r.message.contains("7 rows")) << qPrintable(r.message);
    EXPECT_EQ(errorLog().count("Rebuild skipped Master row"), 7);
    EXPECT_EQ(GetState().editor.dxccCount, 1);
    EXPECT_EQ(TarvelModule::GetCallInfo("DL1ABC", TarvelModule::LookupRecordsets(), false), "DL");
}

TEST_F(RegenerationTest, ExactCallsAreKeyedWithTheirMarker) {
    makeDatabase({
        {"DL", 1, 230, "DL", "Germany", "Germany"},
        {"F", 1, 227, "F,=DL1XYZ,=dl2abc/p", "France", "France"},
    });
    openAndRegister();
    ASSERT_TRUE(RebuildTables().completed);
    EXPECT_EQ(derived("Prefix", "=DL1XYZ", "DXCCPrefix").toString(), "F");
    EXPECT_EQ(derived("Prefix", "DL1XYZ", "DXCCPrefix").toString(), "<none>");
    struct Case {
        const char* call;
        const char* prefix;
    } cases[] = {{"DL1XYZ", "F"}, {"DL1XYZA", "DL"}, {"DL1XY", "DL"}, {"DL2ABC/P", "F"}, {"DL2ABC", "DL"}};
    for (const Case& c : cases)
        EXPECT_EQ(TarvelModule::GetCallInfo(c.call, TarvelModule::LookupRecordsets(), false), c.prefix) << c.call;
}

// Every file call of the run failing in turn, each kind (reads, writes,
// opens, deletions, locks and the rest; the commit and its journal, the copy
// kept as generated, the compaction, the reopening), once and from then on:
// a run that fails leaves the file exactly as it was and says why; one that
// completes leaves it exactly as a run without a fault does.
TEST_F(RegenerationTest, AFileCallFailingAnywhereLeavesTheFileAsItWasOrAsRebuilt) {
    makeStandard();
    openAndRegister();
    ASSERT_TRUE(RebuildTables("2.0").completed);
    setFrancePrefixes("F,TM,TK");
    const std::string old = DatabaseDump(dxccPath());
    ASSERT_TRUE(RebuildTables("3.0").completed);
    const std::string rebuilt = DatabaseDump(dxccPath());
    const QString copy = home.programFolder() + "/Databases/UncompactedDXCC.mdb";
    // Back to the old tables, the Master change still to be taken up.
    const auto goBack = [&] {
        setFrancePrefixes("F,TM");
        ASSERT_TRUE(RebuildTables("2.0").completed);
        setFrancePrefixes("F,TM,TK");
        ASSERT_EQ(DatabaseDump(dxccPath()), old);
    };
    goBack();
    const FileSnapshot oldFiles({dxccPath(), dxccPath() + "-journal", copy});
    bool rebuiltBefore = false;  // the run before completed: the old files are put back
    RebuildResult r;
    qsizetype logStart = 0;
    const int faultedRuns = SweepEveryFileFault(
        EveryFileFault(),
        [&] {
            if (rebuiltBefore) {
                ResetForTests();
                oldFiles.Restore();
                openAndRegister();
                ASSERT_EQ(GetDXCCDatabaseSetting("version"), "2.0");
            }
            rebuiltBefore = false;
            logStart = errorLog().size();
            messages.clear();
        },
        [&] { r = RebuildTables("3.0"); },
        [&](bool fired) {
            const QString logged = errorLog().mid(logStart);
            if (r.completed) {
                rebuiltBefore = true;
                // A fault that fired is told, with its reason, unless a later
                // step did again what it cut short (a look at the file).
                const QString told = messages.join('|');
                if (fired && !told.isEmpty()) {
                    EXPECT_TRUE(NamesFileFault(told)) << qPrintable(told);
                }
                EXPECT_EQ(DatabaseDump(dxccPath()), rebuilt);
                if (QFile::exists(copy)) {
                    EXPECT_EQ(DatabaseDump(copy), rebuilt) << "the copy as generated";
                }
                // Not read again, the program answers from the tables as they
                // were, and follows the file once the disk is well.
                if (told.contains("cannot be read again")) {
                    EXPECT_TRUE(FollowTheFile().cameBack);
                }
                EXPECT_EQ(TarvelModule::GetCallInfo("TK5A", TarvelModule::LookupRecordsets(), false), "F");
                return;
            }
            EXPECT_EQ(DatabaseDump(dxccPath()), old);
            EXPECT_TRUE(messages.contains(r.message)) << "the operator is told why";
            // A lock whose release the system refused holds the file as
            // another program's lock would: the run is refused as for one.
            if (r.busy) return;
            EXPECT_TRUE(r.message.startsWith("The DXCC tables were not rebuilt (") && NamesFileFault(r.message) &&
                        r.message.endsWith("); they are as they were"))
                << qPrintable(r.message);
            EXPECT_TRUE(NamesFileFault(logged)) << qPrintable(logged);
            // A full disk is told as that, with the file.
            const QString full = "The disk is full: no room left to write " + dxccPath();
            if (logged.contains("database or disk is full")) {
                EXPECT_TRUE(logged.contains(full) && r.message.contains(full)) << qPrintable(logged);
            }
            EXPECT_EQ(GetDXCCDatabaseSetting("version"), "2.0");
            EXPECT_EQ(TarvelModule::GetCallInfo("TM5A", TarvelModule::LookupRecordsets(), false), "F");
            EXPECT_EQ(TarvelModule::GetCallInfo("DR1X", ADIF::DDERecordsets(), false), "DL");
        });
    EXPECT_GT(faultedRuns, 0);
    if (rebuiltBefore) goBack();
}

// A shutdown that cannot wait for the run (the display gone under its event
// loop, the stack never to unwind) rolls its transaction back: no journal
// stays, and the file keeps the tables' stale mark for the next start.
TEST_F(RegenerationTest, AShutdownInTheMiddleOfTheRunRollsItBack) {
    makeStandard();
    openAndRegister();
    ASSERT_TRUE(RebuildTables("2.0").completed);
    {
        Platform::Transaction marking(*GetState().database);
        MarkTablesStale(*GetState().database, true);
        marking.Commit();
    }
    setFrancePrefixes("F,TM,TK");
    const QString journal = dxccPath() + "-journal";
    bool journalDuringRun = false, journalAfterEnd = true;
    QString markAfterEnd, tkAfterEnd;
    // Once the run has written (its journal stands), the end comes.
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        journalDuringRun = QFile::exists(journal);
        if (!journalDuringRun) return;
        watch.stop();
        Terminate();
        journalAfterEnd = QFile::exists(journal);
        auto db = Platform::Database::Open(dxccPath());
        const Platform::DirectRow mark = db->ReadRow("Settings", "Name", "TablesStale");
        markAfterEnd = mark.found ? mark.Text("Value") : "<none>";
        tkAfterEnd = db->ReadRow("Prefix", "Prefix", "TK").found ? "F" : "";
        db->Close();
    });
    watch.start();
    RebuildTables("3.0");  // goes on over a closed file, as it never does
    watch.stop();
    EXPECT_TRUE(journalDuringRun) << "the run's transaction was open";
    EXPECT_FALSE(journalAfterEnd);
    EXPECT_EQ(markAfterEnd, "Y");
    EXPECT_EQ(tkAfterEnd, "");
}

TEST_F(RegenerationTest, ApostropheStopsTheRunWithItsMessageAndRollsBack) {
    makeStandard();
    openAndRegister();
    ASSERT_TRUE(RebuildTables("2.0").completed);
    putAnApostropheInAPrefixList();
    const RebuildResult r = RebuildTables("3.0");
    EXPECT_FALSE(r.completed);
    EXPECT_EQ(messages.filter("invalid prefix: AB'C that prevents tables from being rebuilt").size(), 1);
    EXPECT_EQ(derived("Prefix", "F", "DXCCPrefix").toString(), "F");
    EXPECT_EQ(GetDXCCDatabaseSetting("version"), "2.0");
}

// An entity number two entities hold (another program wrote the row) stops
// the run: the country-code index would keep only one of them.
TEST_F(RegenerationTest, AnEntityNumberOfTwoEntitiesStopsTheRunAndRollsBack) {
    makeStandard();
    openAndRegister();
    ASSERT_TRUE(RebuildTables("2.0").completed);
    {
        auto m = GetState().database->OpenTable("Master");
        m->AddNew();
        for (const auto& [field, value] :
             {std::pair<const char*, QVariant>{"DXCCPrefix", "ZZ8"}, {"DXCCSort", 1}, {"CountryCode", 227},
              {"PrefixList", "ZZ8"}, {"DXCCName", "Nowhere"}, {"Location", "Nowhere"}})
            m->SetField(field, value);
        m->Update();
    }
    messages.clear();
    const RebuildResult r = RebuildTables("3.0");
    EXPECT_FALSE(r.completed);
    EXPECT_EQ(messages, QStringList{"Master record contains an invalid entity number: 227 of ZZ8, also that of F "
                                    "that prevents tables from being rebuilt"});
    EXPECT_EQ(GetCountryCodePrefix("227"), "F");
    EXPECT_EQ(derived("DXCC", "ZZ8", "DXCCName").toString(), "<none>");
    EXPECT_EQ(GetDXCCDatabaseSetting("version"), "2.0");
}

// The compaction after a committed run fails when another program reads
// the file (it came after the commit) or when the copy cannot be written:
// each is logged with its reason and told by its own words; the run stands.
TEST_F(RegenerationTest, ACompactionFailureIsToldAndLoggedWithItsReason) {
    const QString uncompacted = home.programFolder() + "/Databases/UncompactedDXCC.mdb";
    struct Case {
        const char* what;
        bool reader;  // else the copy's path is a folder that cannot be removed
        const char* message;
    } cases[] = {
        {"another program reads", true,
         "Can't compact the generated DXCC Database because another application - perhaps Brindle or Corvath -- "
         "has the DXCC database open; the generated DXCC database is not compacted"},
        {"copy cannot be written", false, "Can't compact the generated DXCC Database ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetForTests();
        messages.clear();
        makeStandard();
        openAndRegister();
        QFile::remove(home.programFolder() + "/ErrorLog.txt");
        QFile::remove(uncompacted);
        std::unique_ptr<OtherProgram> other;
        if (c.reader) {
            Reference::GetHooks().closeLog = [&] {
                other = std::make_unique<OtherProgram>(dxccPath(), OtherProgram::Hold::ReadTransaction);
            };
        } else {
            ASSERT_TRUE(QDir().mkpath(uncompacted + "/kept"));
        }
        const RebuildResult r = RebuildTables("2.0");
        other.reset();
        Reference::GetHooks().closeLog = {};
        EXPECT_TRUE(r.completed);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(c.message)) << messages[0].toStdString();
        EXPECT_TRUE(errorLog().contains("the generated DXCC database is not compacted: ")) << errorLog().toStdString();
        EXPECT_EQ(GetDXCCDatabaseSetting("version"), "2.0");
        EXPECT_EQ(TarvelModule::GetCallInfo("TM5A", TarvelModule::LookupRecordsets(), false), "F");
        QDir(uncompacted).removeRecursively();
    }
}

// A database whose settings have no version row takes the run, but the new
// version is lost: the operator is told, and the log says which.
TEST_F(RegenerationTest, AVersionThatCannotBeStampedIsTold) {
    makeStandard();
    openAndRegister();
    GetState().database->ExecuteScript("DELETE FROM Settings WHERE Name = 'version'");
    OpenTables();
    OpenSettingsRecordset();
    const RebuildResult r = RebuildTables("2.0");
    EXPECT_TRUE(r.completed);
    EXPECT_TRUE(r.versionLost);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("the new version could not be stamped on the database")) << messages[0].toStdString();
    EXPECT_TRUE(errorLog().contains("the version 2.0 could not be stamped on the DXCC database"));
    messages.clear();
    EXPECT_FALSE(RebuildTables().versionLost) << "a run without a new version stamps nothing";
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(RegenerationTest, EmptyMasterIsReportedAndChangesNothing) {
    makeStandard();
    openAndRegister();
    ASSERT_TRUE(RebuildTables().completed);
    GetState().database->ExecuteScript("DELETE FROM Master");
    OpenTables();
    EXPECT_FALSE(RebuildTables().completed);
    EXPECT_TRUE(errorLog().contains("in module DXCCdataModule.RebuildTables"));
    EXPECT_EQ(derived("DXCC", "F", "DXCCPrefix").toString(), "F");
}

}  // namespace

namespace {

// The bundled database while another program holds the file: a reader's
// open transaction, or BEGIN EXCLUSIVE. The operator's reTable keeps its
// rewrite in memory and is refused with the busy message; the file is whole
// and unchanged afterwards. The lock is waited for once, briefly: the click
// (the run, the grid's rebind) and the clock's caption reads at the ticks
// after it wait at most one busy wait in all, and the ticks read the copies.
class RegenerationBesideAnotherProgramTest : public ReferenceTest,
                                             public ::testing::WithParamInterface<OtherProgram::Hold> {
protected:
    void TearDown() override {
        Platform::Database::TestSeams() = Platform::Database::ForTests{};
        editor.Unload();
        Platform::Seams::ClearAll("DXCCdata.");
        ReferenceTest::TearDown();
    }
    void reTable(const QString& version) {
        editor.findChild<QLineEdit*>("NewVersion")->setText(version);
        editor.RegenerateCmd_Click();
    }
    DXCCdata editor;
};

TEST_P(RegenerationBesideAnotherProgramTest, IsRefusedWithTheBusyMessageAfterOneShortWait) {
    ASSERT_TRUE(home.copySeedDatabase());
    ASSERT_EQ(editor.Load(), DXCCdata::LoadResult::Ok);
    messages.clear();  // the load's own box: there is no IOTA database here
    for (DXCCRecordsets* g : {&TarvelModule::LookupRecordsets(), &TarvelModule::SpareRecordsets(),
                              &ADIF::DDERecordsets(), &ADIF::SpareDDERecordsets()})
        InitializeDXCCRecordsets(*g);
    const int prefixes = GetState().editor.prefixCount;
    const QString version = GetDXCCDatabaseSetting("version");
    ASSERT_EQ(TarvelModule::GetCallInfo("DL1ABC", TarvelModule::LookupRecordsets(), false), "DL");

    // The pauses between looks at the locked file, counted instead of slept.
    int paused = 0, pauses = 0;
    Platform::Database::TestSeams().lockPause = [&](int ms) {
        paused += ms;
        ++pauses;
    };
    {
        OtherProgram other(dxccPath(), GetParam());
        ASSERT_TRUE(other.Holding());
        reTable("9.9");
        for (int tick = 0; tick < 3; ++tick) {
            QCoreApplication::processEvents();
            // Late enough for the connection to look at the file again.
            std::this_thread::sleep_for(std::chrono::milliseconds(Platform::Database::kFreshnessCheckMs + 20));
            EXPECT_EQ(GetDXCCDatabaseSetting("version"), version) << "tick " << tick;
            EXPECT_EQ(GetDXCCDatabaseSetting("modified").toUpper(), "N") << "tick " << tick;
        }
        other.Leave();
        EXPECT_FALSE(other.LetGoByItself()) << "the run waited for the other program";
    }
    EXPECT_GT(pauses, 0) << "the lock was never met";
    EXPECT_LE(paused, Platform::Database::kBusyWaitMs) << pauses << " pauses";
    Platform::Database::TestSeams() = Platform::Database::ForTests{};
    EXPECT_EQ(messages, QStringList{"The DXCC database is in use by another application; the tables were not "
                                    "rebuilt, and nothing was changed"});
    EXPECT_FALSE(errorLog().contains("program error")) << errorLog().toStdString();
    EXPECT_TRUE(errorLog().contains("in use by another application: ")) << "the refusal is logged with its reason";

    EXPECT_EQ(GetDXCCDatabaseSetting("version"), version);
    EXPECT_EQ(GetState().editor.prefixCount, prefixes);
    EXPECT_EQ(editor.model()->rowCount(), GetState().editor.masterCount);
    EXPECT_EQ(TarvelModule::GetCallInfo("DL1ABC", TarvelModule::LookupRecordsets(), false), "DL");
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(dxccPath()).constData(), &raw, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw, "SELECT count(*) FROM Prefix", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), prefixes);
    sqlite3_finalize(st);
    sqlite3_prepare_v2(raw, "PRAGMA quick_check", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
    sqlite3_finalize(st);
    sqlite3_close_v2(raw);

    // Once the other program is gone, the same command goes through.
    messages.clear();
    reTable("9.9");
    EXPECT_EQ(GetDXCCDatabaseSetting("version"), "9.9");
    EXPECT_FALSE(editor.TablesStale());
}

INSTANTIATE_TEST_SUITE_P(Holds, RegenerationBesideAnotherProgramTest,
                         ::testing::Values(OtherProgram::Hold::ReadTransaction, OtherProgram::Hold::Exclusive),
                         [](const auto& info) {
                             return std::string(info.param == OtherProgram::Hold::Exclusive ? "Exclusive"
                                                                                            : "ReadTransaction");
                         });

}  // namespace

namespace {

class RegenerationFaultTest : public RegenerationTest {
protected:
    // The four groups answer TM5A and DR1X as want gives them ("F/DL").
    static QString answers() {
        QStringList out;
        for (DXCCRecordsets* g : {&TarvelModule::LookupRecordsets(), &TarvelModule::SpareRecordsets(),
                                  &ADIF::DDERecordsets(), &ADIF::SpareDDERecordsets()})
            out << TarvelModule::GetCallInfo("TM5A", *g, false) + "/" + TarvelModule::GetCallInfo("DR1X", *g, false);
        out.removeDuplicates();
        return out.join(' ');
    }
};

}  // namespace

// The start on a DXCC.mdb that a writer killed in its transaction left (its
// pages half written, its journal hot), whatever file call fails on the way:
// the start refuses and says so, or it runs and, the disk well again,
// answers as before the cut change; the file as the next reader finds it
// holds the data as before that change.
TEST_F(RegenerationFaultTest, TheStartOnAChangeCutShortKeepsTheDataWholeUnderEveryFault) {
    makeStandard();
    openAndRegister();
    ASSERT_TRUE(RebuildTables("2.0").completed);
    ResetForTests();
    const std::string whole = DatabaseDump(dxccPath());
    const FileSnapshot crash =
        CrashImage(dxccPath(), "UPDATE Prefix SET DXCCPrefix = 'DL';"
                               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                               "INSERT INTO Master (DXCCPrefix, Location) SELECT 'X', printf('%0100d', i) FROM n;");
    bool started = false;
    const int fired = SweepEveryFileFault(
        EveryFileFault(),
        [&] {
            ResetForTests();
            crash.Restore();
            messages.clear();
        },
        [&] {
            started = Initialize();
            if (started)
                for (DXCCRecordsets* g : {&TarvelModule::LookupRecordsets(), &TarvelModule::SpareRecordsets(),
                                          &ADIF::DDERecordsets(), &ADIF::SpareDDERecordsets()})
                    InitializeDXCCRecordsets(*g);
        },
        [&](bool) {
            if (started) {
                EXPECT_EQ(answers(), "F/DL");
            } else {
                EXPECT_FALSE(messages.isEmpty()) << "a start refused is told";
            }
            EXPECT_EQ(DatabaseDump(dxccPath()), whole);
        });
    EXPECT_GT(fired, 0);
    ResetForTests();
}

// A sound database moved over DXCC.mdb, followed while file calls fail: the
// program moves to it whole, or stays whole on the tables as they were and
// follows it once the disk is well; the moved file is never refused for a
// failed read, nor changed. A read fault can land in the take-over itself,
// after the new file was checked and read (the cursor groups' set-up).
TEST_F(RegenerationFaultTest, FollowingAReplacedFileUnderEveryFaultEndsOnOneWholeFile) {
    makeStandard();
    openAndRegister();
    ASSERT_TRUE(RebuildTables("2.0").completed);
    const QString next = dxccPath() + ".new";
    makeChangedCopy(next);
    const std::string moved = DatabaseDump(next);
    const FileSnapshot start({dxccPath(), dxccPath() + "-journal"});
    const FileSnapshot replacement({next});
    OffTheFile off;
    const int fired = SweepEveryFileFault(
        EveryFileFault(),
        [&] {
            ResetForTests();
            start.Restore();
            replacement.Restore();
            openAndRegister();
            ASSERT_EQ(::rename(QFile::encodeName(next).constData(), QFile::encodeName(dxccPath()).constData()), 0);
            messages.clear();
        },
        [&] { off = FollowTheFile(); },
        [&](bool) {
            if (off.cameBack) {
                EXPECT_EQ(answers(), "DL/DL");
                EXPECT_EQ(GetDXCCDatabaseSetting("version"), "9.0");
            } else {
                EXPECT_EQ(answers(), "F/DL") << "the tables as they were";
                EXPECT_TRUE(messages.isEmpty()) << "refused for a failed read: " << messages.join('|').toStdString();
                EXPECT_TRUE(FollowTheFile().cameBack) << "followed once the disk is well";
                EXPECT_EQ(answers(), "DL/DL");
            }
            EXPECT_EQ(DatabaseDump(dxccPath()), moved);
        });
    EXPECT_GT(fired, 0);
    ResetForTests();
}

// The take-over meeting a failing disk once the new file was checked and
// read: nothing moves (every group, the settings and the counts stay on the
// tables as they were), the caller hears why, and the follow comes back
// once the disk is well.
TEST_F(RegenerationFaultTest, ATakeOverThatCannotReadTheNewFileMovesNothing) {
    makeStandard();
    openAndRegister();
    ASSERT_TRUE(RebuildTables("2.0").completed);
    const QString next = dxccPath() + ".new";
    makeChangedCopy(next);
    ASSERT_EQ(::rename(QFile::encodeName(next).constData(), QFile::encodeName(dxccPath()).constData()), 0);
    for (const FileFault& fault : EveryFileFault(Platform::Database::kFileRead | Platform::Database::kFileLock)) {
        SCOPED_TRACE(fault.name);
        auto reopened = Platform::Database::Open(dxccPath(), Platform::Database::Mode::Shared);
        ReadDXCCTables(*reopened);
        // Past the freshness interval the take-over's first read asks the
        // file whether it changed, as on a busy machine.
        QThread::msleep(Platform::Database::kFreshnessCheckMs + 20);
        const FaultHooks hooks = DatabaseFileFaults(fault);
        hooks.arm(1, true);
        QString reason;
        const bool moved = MoveToDatabase(reopened,
                                          {&TarvelModule::LookupRecordsets(), &TarvelModule::SpareRecordsets(),
                                           &ADIF::DDERecordsets(), &ADIF::SpareDDERecordsets()},
                                          reason);
        const bool fired = hooks.fired();
        hooks.disarm();
        ASSERT_TRUE(fired) << "the take-over reads the file";
        EXPECT_FALSE(moved);
        EXPECT_TRUE(NamesFileFault(reason)) << reason.toStdString();
        EXPECT_EQ(answers(), "F/DL");
        EXPECT_EQ(GetDXCCDatabaseSetting("version"), "2.0");
        EXPECT_EQ(GetState().dxccRecordsetCount, 4);
    }
    EXPECT_TRUE(FollowTheFile().cameBack);
    EXPECT_EQ(answers(), "DL/DL");
    EXPECT_EQ(GetDXCCDatabaseSetting("version"), "9.0");
}

// A run stopped by an invalid value rolls back whatever file call fails on
// the way (the walk's writes, the rollback's): the file stays as it was, the
// operator is told, and lookups answer from the tables as they were.
TEST_F(RegenerationFaultTest, ARunStoppedByAnInvalidValueRollsBackUnderEveryFault) {
    makeStandard();
    openAndRegister();
    ASSERT_TRUE(RebuildTables("2.0").completed);
    putAnApostropheInAPrefixList();
    const std::string before = DatabaseDump(dxccPath());
    RebuildResult r;
    const int fired = SweepEveryFileFault(
        EveryFileFault(), [&] { messages.clear(); }, [&] { r = RebuildTables("3.0"); },
        [&](bool) {
            EXPECT_FALSE(r.completed);
            EXPECT_FALSE(messages.isEmpty()) << "the operator is told";
            EXPECT_EQ(DatabaseDump(dxccPath()), before);
            EXPECT_EQ(answers(), "F/DL");
            EXPECT_EQ(GetDXCCDatabaseSetting("version"), "2.0");
        });
    EXPECT_GT(fired, 0);
}

// The start's check on a sound file: only another program's hold comes
// back from it (the start then goes on, the tables read); a read that fails
// is the check's finding, the file unreadable, which the start refuses on.
TEST_F(RegenerationFaultTest, TheStartsCheckLetsOnlyAnotherProgramsLockThrough) {
    makeStandard();
    openAndRegister();
    ASSERT_TRUE(RebuildTables("2.0").completed);
    struct Case {
        const char* name;
        std::function<std::unique_ptr<OtherProgram>()> fault;  // nullptr: a read fails once
        bool throwsLock;
    } cases[] = {
        {"a read failing once", [] { return nullptr; }, false},
        {"another program's exclusive hold",
         [&] { return std::make_unique<OtherProgram>(dxccPath(), OtherProgram::Hold::Exclusive); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<OtherProgram> other = c.fault();
        const FaultHooks reads = DatabaseFileFaults({Platform::Database::kFileRead, false, "a read"});
        if (!other) reads.arm(1, false);
        QString problem;
        bool unreadable = false;
        bool locked = false;
        try {
            problem = DXCCDatabaseProblem(dxccPath(), *GetState().database, &unreadable);
        } catch (const Platform::DbError& e) {
            locked = e.number == Platform::kDbTableLocked;
            problem = "thrown: " + QString::fromUtf8(e.what());
        }
        const bool fired = reads.fired();
        reads.disarm();
        if (c.throwsLock) {
            EXPECT_TRUE(locked) << problem.toStdString();
            continue;
        }
        ASSERT_TRUE(fired) << "the check reads the file";
        EXPECT_TRUE(problem.startsWith("cannot be read (") && NamesFileFault(problem)) << problem.toStdString();
        EXPECT_TRUE(unreadable);
    }
    EXPECT_EQ(DXCCDatabaseProblem(dxccPath(), *GetState().database), "") << "sound once the disk is well";
}

// The start's check reads every page of DXCC.mdb: reads failing from some
// point on (the tables' or the check's own) make the start refuse and say
// why; a file that could not be read never passes as sound.
TEST_F(RegenerationFaultTest, ReadsFailingAtTheStartNeverPassTheFileAsSound) {
    makeStandard();
    openAndRegister();
    ASSERT_TRUE(RebuildTables("2.0").completed);
    ResetForTests();
    bool started = false;
    qsizetype logStart = 0;
    const int fired = SweepFaults(
        DatabaseFileFaults({Platform::Database::kFileRead, false, "a read"}), true,
        [&] {
            ResetForTests();
            messages.clear();
            logStart = errorLog().size();
        },
        [&] { started = Initialize(); },
        [&](bool fired) {
            if (!fired) return;
            if (started) {
                // Past the check (the country-code index, LotW.mdb): the failure is logged, never dropped.
                EXPECT_TRUE(NamesFileFault(errorLog().mid(logStart))) << "passed as sound";
                return;
            }
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].startsWith("DXCC database " + dxccPath() + " ")) << messages[0].toStdString();
        });
    EXPECT_GT(fired, 0);
    ResetForTests();
}
