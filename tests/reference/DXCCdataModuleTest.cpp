/*
 * Drives the DXCC database module through its whole life: start, refusal of a missing, damaged or
 * locked file, lookups, settings, recordset groups, the optional LotW list and the end. Each test
 * builds its files in the fixture's program folder, then calls Initialize directly or through a
 * DXCCdata window's Load. Hooks stand in for ending the program and for filling lists, and the
 * fixture's messages and error log show what the operator would be told. The module keeps its
 * state globally, so a second start within a test comes after Terminate or ResetForTests.
 */
#include "ReferenceFixture.h"
#include "platform/ProgramFolder.h"

#include "platform/SettingsStore.h"
#include "reference/DXCCdata.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <functional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace DXCCdataModule;
using Platform::SeekOp;

namespace {

class DXCCdataModuleTest : public ReferenceTest {
protected:
    // ASSERT macros return from the function they stand in, so they need one that returns void. A
    // failure here ends only this helper, not the calling test.
    void writeFile(const QByteArray& bytes) const {
        QFile f(dxccPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    QByteArray readFile() const {
        QFile f(dxccPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The file with three leaf pages of its Prefix table overwritten, as a
    // failing disk or a stray write leaves it: it still opens, and its
    // other tables read.
    QByteArray damagedPrefixPages(const QByteArray& whole) const {
        sqlite3* raw = nullptr;
        sqlite3_open_v2(QFile::encodeName(dxccPath()).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        // dbstat has one row per page of the file. Skipping the first 50 leaves and asking for
        // leaf pages only keeps the upper levels of the table's tree intact, so the damage shows
        // only when those leaves are read.
        sqlite3_prepare_v2(raw,
                           "SELECT pageno, (SELECT page_size FROM pragma_page_size) FROM dbstat "
                           "WHERE name = 'Prefix' AND pagetype = 'leaf' LIMIT 3 OFFSET 50",
                           -1, &st, nullptr);
        QByteArray damaged = whole;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const qsizetype size = sqlite3_column_int(st, 1);
            // SQLite counts pages from 1, so page 60 of a file with 4096-byte pages starts at 59 *
            // 4096 = 241664. The replacement has the length of the page, which keeps the file's
            // size and the other pages' places.
            damaged.replace((sqlite3_column_int(st, 0) - 1) * size, size, QByteArray(size, '\x5a'));
        }
        sqlite3_finalize(st);
        sqlite3_close_v2(raw);
        // If the query fails or finds too few leaves, the loop changes nothing and the test would
        // run on a whole file; this check catches that. It is an EXPECT because the function
        // returns a value.
        EXPECT_NE(damaged, whole);
        return damaged;
    }
    // Gives three entities whose order by prefix (DL, F, Z8) differs from their order by name
    // (France, Germany, South Sudan), so a mix-up of the two lists shows. The module is left
    // initialized with its tables rebuilt.
    void makeBuilt() {
        makeDatabase({
            {"DL", 1, 230, "DL", "Germany", "Germany"},
            {"F", 1, 227, "F", "France", "France"},
            {"Z8", 1, 521, "Z8", "South Sudan", "South Sudan"},
        });
        ASSERT_TRUE(Initialize());
        ASSERT_TRUE(RebuildTables().completed);
    }
    // Writes two callsigns in capitals and the LastUpdate setting, whose value is later reported
    // as the list's version. The database handle is released on return, so the module can open the
    // file afterwards.
    void makeLotW() {
        auto db = Platform::Database::Create(home.programFolder() + "/Databases/LotW.mdb");
        CreateLotWSchema(*db);
        auto c = db->OpenTable("Callsigns");
        for (const char* call : {"DL1ABC", "W1AW"}) {
            c->AddNew();
            c->SetField("Callsign", call);
            c->Update();
        }
        {
            auto s = db->OpenTable("Settings");
            s->AddNew();
            s->SetField("Name", "LastUpdate");
            s->SetField("Value", "01-Jan-2024");
            s->Update();
        }
    }
};

// Missing, or something other than a file in its place or where SQLite
// keeps its journal beside it: the program stops with a message that says
// which, and nothing is created or replaced. said: the message after "DXCC
// database ", %1 the database's path.
TEST_F(DXCCdataModuleTest, MissingDatabaseStopsWithItsMessageAndIsNotCreated) {
    struct Case {
        const char* name;
        const char* at;  // the suffix of what is made, "" for the database itself
        std::function<void(const QString& path)> make;
        const char* said;
    } cases[] = {
        {"missing", "", [](const QString&) {}, "%1 does not exist - download it from "},
        {"a FIFO", "", [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); },
         "%1 is a FIFO, not a file - put the database in its place, from "},
        {"a folder", "", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); },
         "%1 is a folder, not a file - put the database in its place, from "},
        {"a device", "", [](const QString& p) { ASSERT_TRUE(QFile::link("/dev/null", p)); },
         "%1 is a device, not a file - put the database in its place, from "},
        {"a FIFO at the journal", "-journal",
         [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); },
         "%1 cannot be opened: %1-journal is a FIFO, not a file - remove it and start Tarvel again"},
        {"a folder at the journal", "-journal", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); },
         "%1 cannot be opened: %1-journal is a folder, not a file - remove it and start Tarvel again"},
        {"a symlink at the journal", "-journal", [](const QString& p) { ASSERT_TRUE(QFile::link("/etc/hostname", p)); },
         "%1 cannot be opened: %1-journal is a symlink, not a file - remove it and start Tarvel again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The journal cases need a real database in place, or the load would stop at the missing
        // file before the journal matters.
        if (*c.at) {
            ASSERT_TRUE(home.copySeedDatabase());
        }
        const QString made = dxccPath() + QLatin1String(c.at);
        c.make(made);
        const QFileInfo before(made);
        messages.clear();
        int ended = -1;
        // Takes the place of ending the program, so the test lives on to see the status. Starting
        // from -1 tells a hook that was not called from one called with 1.
        Reference::GetHooks().endProgram = [&](int status) { ended = status; };
        // Opening a FIFO can block until another process opens its other end. The alarm around the
        // load ends the test program after 10 seconds instead of letting it hang; alarm(0) cancels
        // it once Load returns.
        DXCCdata window;
        ::alarm(10);
        EXPECT_EQ(window.Load(), DXCCdata::LoadResult::Missing);
        ::alarm(0);
        ASSERT_EQ(messages.size(), 2);
        // arg fills in each %1, so the journal messages get the database's path twice. Only the
        // start is compared because the help address follows in some of them.
        EXPECT_TRUE(messages[0].startsWith("DXCC database " + QString::fromLatin1(c.said).arg(dxccPath())))
            << messages[0].toStdString();
        EXPECT_EQ(messages[1], "Tarvel is terminating");
        EXPECT_EQ(ended, 1);
        const QFileInfo after(made);
        EXPECT_EQ(after.exists(), before.exists());
        EXPECT_EQ(after.isFile(), before.isFile());
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        // The journal cases leave two things behind, the database and what was put beside it.
        // remove takes files, FIFOs and links, and for a link only the link and not its target;
        // removeRecursively takes folders.
        for (const QString& p : {dxccPath(), made}) {
            QFile::remove(p);
            QDir(p).removeRecursively();
        }
    }
}

// The address the database messages send the operator to is a place in the
// help that ships with the program, which says how to get each one.
TEST_F(DXCCdataModuleTest, TheDatabaseMessagesPointAtTheShippedHelp) {
    const QUrl address(DatabaseHelpAddress());
    ASSERT_TRUE(address.isLocalFile()) << address.toString().toStdString();
    EXPECT_EQ(address.toLocalFile(), Platform::HelpFolder() + "/Index.htm");
    // The page is read from the source tree under the file name in the address, so the test does
    // not need an installed help folder.
    QFile page(QStringLiteral(TARVEL_SOURCE_DIR) + "/data/help/" + address.fileName());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << page.fileName().toStdString();
    const QString text = QString::fromUtf8(page.readAll());
    // The part of the address after the # must be an id in the page: an address ending in #x needs
    // id="x" there.
    EXPECT_TRUE(text.contains("id=\"" + address.fragment() + "\"")) << "no place " << address.fragment().toStdString();
    EXPECT_TRUE(text.contains("IOTA.mdb") && text.contains("DXCC.mdb"));
}

// A damaged file stops the program as a missing one does, and is left as it was.
TEST_F(DXCCdataModuleTest, DamagedDatabaseStopsWithItsMessage) {
    ASSERT_TRUE(home.copySeedDatabase());
    QFile seed(dxccPath());
    ASSERT_TRUE(seed.open(QIODevice::ReadOnly));
    const QByteArray whole = seed.readAll();
    seed.close();
    const QByteArray damaged = damagedPrefixPages(whole);
    // A valid SQLite file that lacks the expected tables, so it passes as a database and has to be
    // refused for its contents. It is closed here so that the bytes read afterwards are complete.
    const auto wrongTables = [this] {
        auto db = Platform::Database::Create(dxccPath());
        db->ExecuteScript("CREATE TABLE Master (DXCCPrefix TEXT, DXCCSort INTEGER); CREATE TABLE Other (x INTEGER);");
        db->Close();
    };
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    // The text case is 16 bytes repeated 200 times, 3200 in all, well beyond the 100 bytes of an
    // SQLite header; it is refused for what it holds and not for being short.
    const Case cases[] = {
        {"empty", [&] { writeFile(""); }},
        {"cut short", [&] { writeFile(whole.left(whole.size() / 2)); }},
        {"not a database", [&] { writeFile(QByteArray("[QTH]\nLatDeg=51\n").repeated(200)); }},
        {"wrong tables", wrongTables},
        {"damaged pages", [&] { writeFile(damaged); }},
    };
    for (const Case& c : cases) {
        // Drops what the case before left in the module. The old file goes as well, so that
        // wrongTables creates its tables in a new database.
        DXCCdataModule::ResetForTests();
        messages.clear();
        QFile::remove(dxccPath());
        c.make();
        const QByteArray before = readFile();
        int ended = -1;
        Reference::GetHooks().endProgram = [&](int status) { ended = status; };
        DXCCdata window;
        EXPECT_EQ(window.Load(), DXCCdata::LoadResult::Missing) << c.what;
        ASSERT_EQ(messages.size(), 2) << c.what;
        EXPECT_TRUE(messages[0].startsWith("DXCC database " + dxccPath() + " is damaged - download it from ")) << c.what;
        EXPECT_EQ(messages[1], "Tarvel is terminating");
        EXPECT_EQ(ended, 1) << c.what;
        EXPECT_TRUE(errorLog().contains(dxccPath() + " is damaged")) << c.what;
        // Compared byte for byte: neither opening nor checking the file may repair it or write to
        // it.
        EXPECT_EQ(readFile(), before) << c.what;
        window.Unload();
    }
}

// A compaction's copy cut short by the program's end (its journal still
// beside it) goes at the next start, with one log line; the copy a
// completed rebuild leaves, without a journal, stays until the next rebuild.
TEST_F(DXCCdataModuleTest, TheStartRemovesACompactionCopyCutShort) {
    makeBuilt();
    // Initialize does the removal, so the module has to be closed first for the next call to count
    // as a start.
    Terminate();
    const QString copy = home.programFolder() + "/Databases/UncompactedDXCC.mdb";
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const struct {
        const char* note;
        bool journal;
        bool stays;
    } rows[] = {{"cut short, with its journal", true, false}, {"left by a completed rebuild", false, true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.note);
        // The copy has the same filler bytes in both rows. Only the journal beside it differs, so
        // it alone decides whether the copy goes.
        write(copy, QByteArray(8192, 'c'));
        if (r.journal) write(copy + "-journal", QByteArray(512, 'j'));
        // The log grows from row to row; only what is written after this point belongs to the
        // current start.
        const qsizetype logStart = errorLog().size();
        ASSERT_TRUE(Initialize());
        EXPECT_EQ(QFile::exists(copy), r.stays);
        EXPECT_FALSE(QFile::exists(copy + "-journal"));
        // Two files are removed, but they share one log line.
        EXPECT_EQ(errorLog().mid(logStart).count("left by a compaction cut short, were removed"), r.journal ? 1 : 0)
            << errorLog().mid(logStart).toStdString();
        Terminate();
        QFile::remove(copy);
    }
}

TEST_F(DXCCdataModuleTest, ExclusiveHolderGivesItsMessageAndTheShutdown) {
    makeDatabase({{"DL", 1, 230, "DL", "Germany", "Germany"}});
    // The holder has to stay alive through the load, since letting it go would release the lock.
    auto holder = Platform::Database::Open(dxccPath(), Platform::Database::Mode::Exclusive);
    bool shutdown = false;
    // A locked database ends by this hook and with one message, where a missing or damaged one
    // calls endProgram after two.
    Reference::GetHooks().shutdownProgram = [&] { shutdown = true; };
    DXCCdata window;
    EXPECT_EQ(window.Load(), DXCCdata::LoadResult::Locked);
    EXPECT_TRUE(shutdown);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "The DXCC Database is exclusively opened by another application; Tarvel cannot proceed, "
                           "and will terminate");
}

TEST_F(DXCCdataModuleTest, LoadOpensAndSavesThePathsAndFillsTheEntityLists) {
    makeBuilt();
    // makeBuilt leaves the module open; without the reset, Load would not start from a closed
    // module.
    ResetForTests();
    std::vector<Reference::EntityListEntry> prefixes, names;
    Reference::GetHooks().fillEntityLists = [&](const auto& p, const auto& n) {
        prefixes = p;
        names = n;
    };
    DXCCdata window;
    ASSERT_EQ(window.Load(), DXCCdata::LoadResult::Ok);
    EXPECT_EQ(Platform::SettingsStore::Get("Tarvel", "DXCCDatabase", "DXCCDatabasePathname", ""), dxccPath());
    // The default "x" tells a path saved as empty from one that was not saved at all. Without a
    // LotW.mdb the saved path is empty.
    EXPECT_EQ(Platform::SettingsStore::Get("Tarvel", "LotWDatabase", "LotWDatabasePathname", "x"), "");
    // A blank entry leads the list, so three entities give four entries and the first real one is
    // at index 1. PrefixCount below leaves the blank out and shows 3.
    ASSERT_EQ(prefixes.size(), 4u);
    EXPECT_EQ(prefixes[0].text, "");
    EXPECT_EQ(prefixes[1].text, "DL");
    EXPECT_EQ(prefixes[1].itemData, 230);
    EXPECT_EQ(names[1].text, "France");
    EXPECT_EQ(window.findChild<QWidget*>("PrefixCount")->property("text").toString(), "3");
    window.Unload();
    EXPECT_FALSE(GetState().database);
}

TEST_F(DXCCdataModuleTest, DeletedEntitiesAreListedWithNegativeCodes) {
    makeBuilt();
    auto dxcc = GetDXCCRecordset();
    // Seek puts the recordset on the Z8 row, which Edit and Update then change. The end date has
    // to be written before the lists are built again, because that date is what marks the entity
    // as deleted.
    dxcc->Seek(SeekOp::Equal, "Z8");
    dxcc->Edit();
    dxcc->SetField("EndDate", "01-Jan-2020");
    dxcc->Update();
    InitializeCountryCodePrefixArray();
    const auto& names = CountryComboEntries();
    // The sign carries the deletion: South Sudan has code 521 and is listed with -521, so code
    // that takes an entity from this list must allow for negative values.
    auto it = std::find_if(names.begin(), names.end(), [](const auto& e) { return e.itemData == -521; });
    ASSERT_NE(it, names.end());
    EXPECT_EQ(it->text, "South Sudan (deleted)");
    EXPECT_EQ(GetCountryCodePrefix("521"), "Z8");  // the prefix list keeps it
}

// Blanks around the number are ignored and fractions are rounded: 229.6 becomes 230 and gives DL,
// where cutting it off would give 229, which no entity here has. Text that is no number, negative
// or large values such as 1e9, and unused codes such as 999 all give an empty prefix.
TEST_F(DXCCdataModuleTest, CountryCodeTextGivesThePrefixOrNothing) {
    makeBuilt();
    struct Case {
        const char* text;
        const char* prefix;
    } cases[] = {{"", ""},       {"abc", ""}, {"-5", ""},     {"1024", ""},     {"999", ""},
                 {"230", "DL"}, {" 227 ", "F"}, {"229.6", "DL"}, {"1e9", ""}};
    for (const Case& c : cases) EXPECT_EQ(GetCountryCodePrefix(c.text), c.prefix) << c.text;
}

TEST_F(DXCCdataModuleTest, SettingsWithoutTableOrRowFollowTheirDefaults) {
    makeBuilt();
    // Setting names are found whatever their case, as VERSION and the Modified and modified pair
    // show. A name without a row gives an empty text while the table exists.
    EXPECT_EQ(GetDXCCDatabaseSetting("VERSION"), "1.0");
    EXPECT_EQ(GetDXCCDatabaseSetting("nothing"), "");
    EXPECT_TRUE(UpdateDXCCDatabaseSetting("Modified", "Y"));
    EXPECT_EQ(GetDXCCDatabaseSetting("modified"), "Y");
    // An update changes existing rows only. For an unknown name it returns false and adds nothing,
    // which the next read confirms.
    EXPECT_FALSE(UpdateDXCCDatabaseSetting("added", "1"));
    EXPECT_EQ(GetDXCCDatabaseSetting("added"), "");
    GetState().database->ExecuteScript("DROP TABLE Settings");
    // The recordset has to be opened again for the module to notice that the table is gone. From
    // then on version and modified have defaults of their own, "1.?.?" and "N", instead of an
    // empty text.
    OpenSettingsRecordset();
    EXPECT_EQ(GetDXCCDatabaseSetting("version"), "1.?.?");
    EXPECT_EQ(GetDXCCDatabaseSetting("modified"), "N");
    EXPECT_EQ(GetState().editor.settingsCount, 0);
}

TEST_F(DXCCdataModuleTest, GroupsAreIndependentAndASixthIsRefused) {
    makeBuilt();
    DXCCRecordsets groups[6];
    // Five groups are the limit. The sixth call is not counted and leaves program error 9 in the
    // log; the test goes on with the first two.
    for (auto& g : groups) InitializeDXCCRecordsets(g);
    EXPECT_EQ(GetState().dxccRecordsetCount, 5);
    EXPECT_TRUE(errorLog().contains("program error 9 in module DXCCdataModule.InitializeDXCCRecordsets"));
    groups[0].PrefixRecordset->Seek(SeekOp::Equal, "DL");
    groups[1].PrefixRecordset->Seek(SeekOp::Equal, "F");
    // Moves the group's entity and location recordsets to match its own prefix row. Group 1 stays
    // on F, and moving the module's shared recordset afterwards leaves group 0 on DL.
    SynchronizeDXCCRecordsets(groups[0]);
    EXPECT_EQ(groups[0].EntityRecordset->Text("DXCCName"), "Germany");
    EXPECT_EQ(groups[0].LocationRecordset->Text("Location"), "Germany");
    EXPECT_EQ(groups[1].PrefixRecordset->Text("DXCCPrefix"), "F");
    GetDXCCRecordset()->MoveLast();
    EXPECT_EQ(groups[0].EntityRecordset->Text("DXCCPrefix"), "DL");
    // Closing the database also closes groups that callers still hold, so a caller has to ask
    // IsOpen before using one again.
    CloseDXCCDatabase();
    EXPECT_FALSE(groups[0].IsOpen());
}

TEST_F(DXCCdataModuleTest, LotWMembershipFromTheOptionalDatabase) {
    makeBuilt();
    EXPECT_FALSE(QSLsViaLotW("DL1ABC"));  // no LotW.mdb: always false
    makeLotW();
    QString version;
    // Set before Initialize, because the version is reported while the LotW database is being
    // opened.
    Reference::TestSeams().showLotWVersion = [&](const QString& v) { version = v; };
    // The first start found no LotW.mdb. Only a new start looks for the file that makeLotW has
    // just written.
    ResetForTests();
    ASSERT_TRUE(Initialize());
    EXPECT_EQ(version, "01-Jan-2024");
    EXPECT_TRUE(QSLsViaLotW("DL1ABC"));
    EXPECT_TRUE(QSLsViaLotW("w1aw"));
    // The whole callsign has to match: DL1AB is the beginning of a listed call but is not listed
    // itself.
    EXPECT_FALSE(QSLsViaLotW("DL1AB"));
    EXPECT_FALSE(QSLsViaLotW(""));
    Terminate();
    EXPECT_FALSE(QSLsViaLotW("DL1ABC"));
}

// A LotW.mdb that opens yet holds no list is named in the log for what it
// is, not by the error its first read meets; every LotW test is then false.
TEST_F(DXCCdataModuleTest, ADamagedLotWDatabaseIsNamedForWhatIsWrong) {
    makeBuilt();
    const QString path = home.programFolder() + "/Databases/LotW.mdb";
    // said is the part of the log line between the path and the closing words, so each kind of
    // damage must be told apart. SQLite takes a file of 0 bytes for a new, empty database and
    // opens it without an error, which is why that case has its own wording.
    struct Row {
        const char* note;
        std::function<void()> make;
        const char* said;
    } const rows[] = {
        {"0 bytes, a copy cut off", [&] { QFile(path).open(QIODevice::WriteOnly); }, "is empty"},
        {"no database",
         [&] {
             QFile junk(path);
             ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
             junk.write(QByteArray(4096, 'x'));
         },
         "cannot be opened (Unrecognized database format. (script: file is not a database))"},
        {"no Callsigns table",
         [&] { Platform::Database::Create(path)->ExecuteScript("CREATE TABLE Settings (Name TEXT, Value TEXT);"); },
         "has no table Callsigns"},
        // Its schema page overwritten: damaged, in the words a damaged IOTA.mdb or DXCC.mdb gets.
        {"damaged pages",
         [&] {
             // The temporary database object is destroyed at the end of this statement, so the
             // file is closed before its bytes are overwritten.
             Platform::Database::Create(path)->ExecuteScript(
                 "CREATE TABLE Callsigns (Callsign TEXT); CREATE TABLE Settings (Name TEXT, Value TEXT);");
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             // The first 100 bytes of an SQLite file are its header, and the page that lists the
             // tables continues right after them. Writing from byte 100 leaves a file that still
             // passes as a database but whose table list cannot be read.
             ASSERT_TRUE(f.seek(100));
             f.write(QByteArray(200, '\x7f'));
         },
         "is damaged (Disk or network error. (script: database disk image is malformed))"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        // Closes the LotW database of the row before, so that its file can be removed and
        // replaced.
        Terminate();
        QFile::remove(path);
        r.make();
        ResetForTests();
        const qsizetype logged = errorLog().size();
        // Initialize succeeds in spite of the bad file: the LotW list is optional, and the program
        // runs on without it.
        ASSERT_TRUE(Initialize());
        const QString written = errorLog().mid(logged);
        EXPECT_TRUE(written.contains("DXCCdataModule.OpenLotWDatabase: the LotW database " + path + " " + r.said +
                                     "; no callsign is shown as a LotW user"))
            << written.toStdString();
        EXPECT_FALSE(written.contains("program error")) << written.toStdString();
        EXPECT_FALSE(QSLsViaLotW("DL1ABC"));
    }
}

}  // namespace
