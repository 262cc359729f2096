#include "ReferenceFixture.h"
#include "core/Angles.h"
#include "platform/ProgramFolder.h"

#include "reference/DXIOTAModule.h"

#include <QDir>
#include <QFileInfo>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace DXIOTAModule;

namespace {

class IotaTest : public ReferenceTest {
protected:
    void SetUp() override {
        ReferenceTest::SetUp();
        DXIOTAModule::ResetForTests();
    }
    void TearDown() override {
        DXIOTAModule::ResetForTests();
        Platform::Seams::ClearAll("DXIOTAModule.");
        ReferenceTest::TearDown();
    }
    // A LotW.mdb with one user, DL1ABC; its path.
    QString makeLotW() {
        const QString path = home.programFolder() + "/Databases/LotW.mdb";
        auto db = Platform::Database::Create(path);
        DXCCdataModule::CreateLotWSchema(*db);
        db->ExecuteScript("INSERT INTO Callsigns (Callsign) VALUES ('DL1ABC');"
                          "INSERT INTO Settings (Name, Value) VALUES ('LastUpdate', '01-Jan-2024');");
        db->Close();
        return path;
    }
    // Another program's copy over a file: the same inode, new bytes.
    static QByteArray readAll(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void overwrite(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // A small IOTA.mdb: three groups, one across the 180-degree meridian.
    void makeIota(bool withSettings = true) {
        auto db = Platform::Database::Create(home.programFolder() + "/Databases/IOTA.mdb");
        db->ExecuteScript(
            "CREATE TABLE Location (tag TEXT(6), DXCCID TEXT(4), Name TEXT(80), Status TEXT(20), Notes TEXT(200),"
            " lat1 REAL, lat2 REAL, lon1 REAL, lon2 REAL);");
        if (withSettings) db->ExecuteScript("CREATE TABLE Settings (Version TEXT(20));");
        auto l = db->OpenTable("Location");
        const auto add = [&](const char* tag, QVariant id, const char* name, const char* status, const char* notes,
                             QVariant lat1, double lat2, double lon1, double lon2) {
            l->AddNew();
            l->SetField("tag", tag);
            l->SetField("DXCCID", id);
            l->SetField("Name", name);
            l->SetField("Status", status);
            l->SetField("Notes", notes);
            l->SetField("lat1", lat1);
            l->SetField("lat2", lat2);
            l->SetField("lon1", lon1);
            l->SetField("lon2", lon2);
            l->Update();
        };
        add("EU-005", "223", "Great Britain", "", "", 49.9, 58.7, -8.2, 1.8);
        add("OC-001", QVariant(), "Fiji Islands", "unverified", "see the notes", -16.0, -19.5, 170.0, -170.0);
        add("EU-042", "230", "Heligoland", "", "", QVariant(), 54.2, 7.8, 7.9);
        if (withSettings) {
            auto s = db->OpenTable("Settings");
            for (const char* v : {"1.0", "2024.3"}) {
                s->AddNew();
                s->SetField("Version", v);
                s->Update();
            }
        }
    }
};

TEST_F(IotaTest, TypedReferencesAreNormalisedOrRefused) {
    struct Case {
        const char* typed;
        const char* normal;  // nullptr: refused
    } cases[] = {
        {"eu5", "EU-005"}, {"EU5", "EU-005"},     {"EU-5", "EU-005"}, {"EU-005", "EU-005"}, {"eu 5", "EU-005"},
        {"oc-12", "OC-012"}, {"AN+7", "AN-007"}, {"EU-+5", "EU-005"},
        {"EU-1234", nullptr}, {"XX-001", nullptr}, {"EU", nullptr}, {"EU-", nullptr}, {"EU--5", nullptr},
        {"EU-5'; DROP TABLE Location; --", nullptr}, {"EU-5 ", nullptr}, {"EU-0x5", nullptr},
    };
    for (const Case& c : cases) {
        QString out = "untouched";
        const bool ok = NormalizeIOTATag(c.typed, out);
        EXPECT_EQ(ok, c.normal != nullptr) << c.typed;
        EXPECT_EQ(out, c.normal ? QString(c.normal) : QString("untouched")) << c.typed;
    }
}

TEST_F(IotaTest, BoxCentresFollowTheShortWayRound) {
    struct Case {
        double lat1, lat2, lon1, lon2;
        int latDeg, latMin, latSign, lonDeg, lonMin, lonSign;
    } cases[] = {
        {50, 52, 170, -170, 51, 0, -1, 180, 0, -1},   // across 180: 180 W
        {0, 0, 175, -165, 0, 0, 1, 175, 0, -1},
        {0, 0, 165, -175, 0, 0, 1, 175, 0, 1},
        {0, 0, -175, 165, 0, 0, 1, 175, 0, 1},
        {0, 0, -5, 5, 0, 0, 1, 0, 0, 1},              // 0 has Sign +1
        {-20, -21, 10, 20, 20, 30, 1, 15, 0, 1},      // south is +1
        {10.99, 11, 10, 10, 10, 60, -1, 10, 0, 1},    // 59.7 minutes round to 60, degrees stay
        {0, 0, -60, -100, 0, 0, 1, 80, 0, -1},        // same signs: the plain mean
    };
    for (const Case& c : cases) {
        Position p;
        BoxCentre(c.lat1, c.lat2, c.lon1, c.lon2, p);
        SCOPED_TRACE(testing::Message() << c.lat1 << "," << c.lat2 << " / " << c.lon1 << "," << c.lon2);
        EXPECT_EQ(p.Latitude.Degrees, c.latDeg);
        EXPECT_EQ(p.Latitude.Minutes, c.latMin);
        EXPECT_EQ(p.Latitude.Sign, c.latSign);
        EXPECT_EQ(p.Longitude.Degrees, c.lonDeg);
        EXPECT_EQ(p.Longitude.Minutes, c.lonMin);
        EXPECT_EQ(p.Longitude.Sign, c.lonSign);
    }
}

TEST_F(IotaTest, FixtureGroupsAreFoundAndRead) {
    makeIota();
    QString version, tip;
    GetLinks().showVersion = [&](const QString& v, const QString& t) {
        version = v;
        tip = t;
    };
    Initialize();
    ASSERT_TRUE(IsOpen());
    EXPECT_EQ(version, "2024.3");  // the last Settings row
    EXPECT_EQ(tip, "IOTA database version 2024.3");
    EXPECT_TRUE(messages.isEmpty());

    struct Case {
        const char* tag;
        bool found;
        const char* name;
        const char* id;
        const char* status;
    } cases[] = {
        {"EU-005", true, "Great Britain", "223", ""},
        {"eu-005", true, "Great Britain", "223", ""},
        {"OC-001", true, "Fiji Islands", "", "unverified"},
        {"EU-006", false, nullptr, nullptr, nullptr},
        {"EU-005' OR '1'='1", false, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindIOTATag(c.tag), c.found) << c.tag;
        if (!c.found) continue;
        EXPECT_EQ(GetIOTAField("Name"), c.name);
        EXPECT_EQ(GetIOTAField("DXCCID"), c.id);
        EXPECT_EQ(GetIOTAField("Status"), c.status);
    }
    EXPECT_EQ(GetIOTAField("NoSuchField"), "");

    ASSERT_TRUE(FindIOTATag("OC-001"));
    Position p;
    GetIOTAPosition(p);
    EXPECT_EQ(p.Longitude.Degrees, 180);
    EXPECT_EQ(p.Longitude.Sign, -1);
    EXPECT_EQ(p.Latitude.Degrees, 17);
    EXPECT_EQ(p.Latitude.Minutes, 45);
    EXPECT_EQ(p.Latitude.Sign, 1);

    Terminate();
    EXPECT_FALSE(IsOpen());
    EXPECT_FALSE(FindIOTATag("EU-005"));
}

// A bound that is no number, or beyond the poles or the antimeridian, leaves
// the whole position as it was, and the log names the group, the bound and
// its value rather than an error number.
TEST_F(IotaTest, ABoundThatIsNoNumberOrNoPlaceKeepsThePositionAndIsNamed) {
    makeIota();
    {
        auto db = Platform::Database::Open(home.programFolder() + "/Databases/IOTA.mdb");
        db->ExecuteScript("INSERT INTO Location VALUES ('EU-001', '', 'Text', '', '', 'north', 54.0, 7.8, 7.9);"
                          "INSERT INTO Location VALUES ('EU-002', '', 'Text', '', '', 54.0, 54.2, 7.8, '8 E');"
                          "INSERT INTO Location VALUES ('EU-003', '', 'Text', '', '', 95.0, 100.0, 200.0, 250.0);"
                          "INSERT INTO Location VALUES ('EU-004', '', 'Text', '', '', 54.0, 54.2, 7.8, -180.5);");
        db->Close();
    }
    Initialize();
    ASSERT_TRUE(IsOpen());
    struct Row {
        const char* tag;
        const char* logged;
    } const rows[] = {
        {"EU-042", ": its lat1 is empty; the designated position is kept"},
        {"EU-001", ": its lat1 \"north\" is not a number; the designated position is kept"},
        {"EU-002", ": its lon2 \"8 E\" is not a number; the designated position is kept"},  // the latitude is kept too
        // Out of range: no place, where it designated 97 30' N, 225 0' E.
        {"EU-003", ": its lat1 95 is beyond 90; the designated position is kept"},
        {"EU-004", ": its lon2 -180.5 is beyond 180; the designated position is kept"},
    };
    for (const Row& r : rows) {
        ASSERT_TRUE(FindIOTATag(r.tag));
        Position p;
        p.Latitude = TarvelModule::MinutesAngle(12, 34, 1);
        p.Longitude = TarvelModule::MinutesAngle(56, 7, -1);
        const Position before = p;
        const qsizetype logged = errorLog().size();
        EXPECT_FALSE(GetIOTAPosition(p)) << r.tag;
        EXPECT_EQ(p.Latitude.Degrees, before.Latitude.Degrees) << r.tag;
        EXPECT_EQ(p.Latitude.Minutes, before.Latitude.Minutes) << r.tag;
        EXPECT_EQ(p.Longitude.Degrees, before.Longitude.Degrees) << r.tag;
        const QString line = errorLog().mid(logged);
        EXPECT_TRUE(line.contains(QString::fromLatin1(r.logged))) << line.toStdString();
        EXPECT_TRUE(line.contains("group " + QString::fromLatin1(r.tag) + " of the IOTA database " + Pathname()))
            << line.toStdString();
        EXPECT_FALSE(line.contains("program error")) << line.toStdString();
    }
}

// Each lookup reads its group from the file, not from a copy made at the
// open: a group the file gains afterwards is found, one it loses is not,
// and a miss leaves the group found before.
TEST_F(IotaTest, LookupsReadTheFileAsItIsNow) {
    makeIota();
    Initialize();
    ASSERT_TRUE(IsOpen());
    EXPECT_EQ(GetIOTAField("Name"), "Heligoland");  // the last row until a find
    {
        auto other = Platform::Database::Open(home.programFolder() + "/Databases/IOTA.mdb");
        other->ExecuteScript("INSERT INTO Location VALUES ('AF-004', '225', 'Canary Islands', '', '', 27.6, 29.5, "
                             "-18.2, -13.3); DELETE FROM Location WHERE tag = 'EU-042';");
        other->Close();
    }
    ASSERT_TRUE(FindIOTATag("af-004"));
    EXPECT_EQ(GetIOTAField("Name"), "Canary Islands");
    EXPECT_FALSE(FindIOTATag("EU-042"));
    EXPECT_EQ(GetIOTAField("Name"), "Canary Islands");
}

// No group is found, no field read, and the position is zeroed.
void expectNothingFound() {
    EXPECT_FALSE(FindIOTATag("EU-005"));
    EXPECT_EQ(GetIOTAField("Name"), "");
    Position p;
    p.Latitude.Degrees = 9;
    GetIOTAPosition(p);
    EXPECT_EQ(p.Latitude.Degrees, 0);
    EXPECT_EQ(p.Latitude.Sign, 1);
}

// The tail of every box that says IOTA lookup does not work: it sends the
// operator to the help page that says how to make the database.
QString notFunctional() {
    return QStringLiteral("; IOTA lookup is not functional; you can obtain the most recent version of the IOTA "
                          "database from file://") +
           Platform::HelpFolder() + QStringLiteral("/Index.htm#databases");
}

// No list ships with the program: the operator is told at start, in the
// box the start always gives, and nothing goes to the error log.
TEST_F(IotaTest, WithoutTheFileTheStartSaysSoAndLookupsFindNothing) {
    const QString logBefore = errorLog();
    Initialize();
    EXPECT_EQ(messages, QStringList{"the IOTA database is not present in " + Pathname() + notFunctional()});
    EXPECT_FALSE(errorLog().mid(logBefore.size()).contains("program error")) << errorLog().toStdString();
    expectNothingFound();
}

// Something at IOTA.mdb that cannot be opened is there, not absent: one box
// says why, with the one true reason, and the error log stays without a
// program error. A FIFO is never opened (a read-only open would wait for a
// writer); SIGALRM ends a test that hangs.
TEST_F(IotaTest, AFileThatCannotBeOpenedIsNamedInOneMessageAndLookupsFindNothing) {
    const QString path = home.programFolder() + "/Databases/IOTA.mdb";
    const auto sqlite = [&](const char* script) {
        auto db = Platform::Database::Create(path);
        db->ExecuteScript(QString::fromLatin1(script));
        db->Close();
    };
    struct Case {
        const char* name;
        std::function<void()> make;
        QString reason;  // the whole text in the box's brackets
        QString said;    // when set, all the box says after the path instead
    } cases[] = {
        {"no database",
         [&] {
             QFile junk(path);
             ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
             junk.write(QByteArray(4096, 'x'));
         },
         "Unrecognized database format. (script: file is not a database)", {}},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }, path + " is a FIFO, not a file", {}},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(path)); }, path + " is a folder, not a file", {}},
        {"a device", [&] { ASSERT_TRUE(QFile::link("/dev/zero", path)); }, path + " is a device, not a file", {}},
        {"a FIFO at its journal",
         [&] {
             makeIota();
             ASSERT_EQ(::mkfifo(QFile::encodeName(path + "-journal").constData(), 0600), 0);
         },
         path + "-journal is a FIFO, not a file", {}},
        // Opened, yet no list of groups: the box says what is wrong with it.
        {"0 bytes, a copy cut off", [&] { QFile(path).open(QIODevice::WriteOnly); }, {}, "is empty"},
        {"no Location table", [&] { sqlite("CREATE TABLE Settings (Version TEXT(20));"); }, {},
         "has no table Location"},
        {"no groups", [&] { sqlite("CREATE TABLE Location (tag TEXT(6), lat1 REAL);"); }, {},
         "has no groups in its table Location"},
        // Its schema page overwritten: damaged, as a damaged LotW.mdb or DXCC.mdb is named.
        {"damaged pages",
         [&] {
             makeIota();
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(f.seek(100));
             f.write(QByteArray(200, '\x7f'));
         },
         {}, "is damaged (Disk or network error. (script: database disk image is malformed))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DXIOTAModule::ResetForTests();
        for (const QString& p : {path, path + "-journal"}) {
            QFile::remove(p);
            QDir(p).removeRecursively();
        }
        c.make();
        messages.clear();
        const QString logBefore = errorLog();
        ::alarm(10);
        Initialize();
        ::alarm(0);
        const QString said = c.said.isEmpty() ? "cannot be opened (" + c.reason + ")" : c.said;
        EXPECT_EQ(messages, QStringList{"the IOTA database " + Pathname() + " " + said + notFunctional()});
        EXPECT_FALSE(errorLog().mid(logBefore.size()).contains("program error")) << errorLog().toStdString();
        expectNothingFound();
    }
    QFile::remove(path + "-journal");
}

TEST_F(IotaTest, AMissingSettingsTableIsLoggedAndLookupsStillWork) {
    makeIota(false);
    Initialize();
    EXPECT_TRUE(IsOpen());
    EXPECT_EQ(GetIOTAToolTip(), "");
    EXPECT_TRUE(errorLog().contains("DXIOTAModule.OpenIOTADatabase: the IOTA database " + Pathname() +
                                    " has no table Settings; its version is not shown"))
        << errorLog().toStdString();
    EXPECT_TRUE(FindIOTATag("EU-005"));
}

}  // namespace

namespace {

// IOTA.mdb or LotW.mdb damaged, cut off or replaced by what is no database
// while the program runs: the watch at the clock tick tells it once, the
// file is no longer used (no group found, no callsign a LotW user) while
// the other one goes on, and a sound file put back is read again, untold.
TEST_F(IotaTest, AReferenceFileDamagedWhileRunningIsToldOnceAndReadAgainWhenSound) {
    makeDatabase({{"F", 1, 227, "F", "France", "France"}});
    makeIota();
    const QString lotw = makeLotW();
    ASSERT_TRUE(DXCCdataModule::Initialize());
    Initialize();
    const QString iota = home.programFolder() + "/Databases/IOTA.mdb";
    const auto iotaWorks = [] { return FindIOTATag("EU-005"); };
    const auto lotwWorks = [] { return DXCCdataModule::QSLsViaLotW("DL1ABC"); };
    ASSERT_TRUE(iotaWorks());
    ASSERT_TRUE(lotwWorks());
    struct File {
        const char* name;
        QString path;
        std::function<bool()> works;
        QString notWorking;
    } const files[] = {
        {"IOTA", iota, iotaWorks, "; IOTA lookup is not functional until a sound IOTA database is put there"},
        {"LotW", lotw, lotwWorks, "; no callsign is shown as a LotW user until a sound LotW database is put there"},
    };
    struct Change {
        const char* note;
        std::function<void(const QString& path, const QByteArray& sound)> make;
        QString said;  // after the path
    } const changes[] = {
        {"emptied in place", [&](const QString& p, const QByteArray&) { overwrite(p, {}); }, "is empty"},
        {"a text file copied over it", [&](const QString& p, const QByteArray&) { overwrite(p, "one a line\n"); },
         "is no database"},
        {"its schema page overwritten in place",
         [&](const QString& p, const QByteArray& sound) {
             QByteArray bytes = sound;
             bytes.replace(100, 200, QByteArray(200, '\x7f'));
             overwrite(p, bytes);
         },
         "is damaged ("},
        {"a FIFO moved in",
         [&](const QString& p, const QByteArray&) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(p + ".new").constData(), 0600), 0);
             ASSERT_EQ(::rename(QFile::encodeName(p + ".new").constData(), QFile::encodeName(p).constData()), 0);
         },
         "is a FIFO, not a file"},
    };
    for (const File& f : files)
        for (const Change& c : changes) {
            SCOPED_TRACE(std::string(f.name) + ": " + c.note);
            const QByteArray sound = readAll(f.path);
            ASSERT_FALSE(sound.isEmpty());
            c.make(f.path, sound);
            messages.clear();
            for (int tick = 0; tick < 3; ++tick) DXCCdataModule::WatchReferenceFiles();
            ASSERT_EQ(messages.size(), 1) << "told once: " << messages.join('|').toStdString();
            EXPECT_TRUE(messages[0].startsWith(QString("The ") + f.name + " database " + f.path + " " + c.said))
                << messages[0].toStdString();
            EXPECT_TRUE(messages[0].endsWith(f.notWorking)) << messages[0].toStdString();
            EXPECT_FALSE(f.works());
            for (const File& other : files) {
                if (other.path != f.path) {
                    EXPECT_TRUE(other.works()) << other.name << " goes on";
                }
            }
            // A sound file put back (in place, or anew where a FIFO stood) is read again.
            if (!QFileInfo(f.path).isFile()) {
                ASSERT_TRUE(QFile::remove(f.path));
            }
            overwrite(f.path, sound);
            messages.clear();
            DXCCdataModule::WatchReferenceFiles();
            EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
            EXPECT_TRUE(f.works());
            EXPECT_FALSE(errorLog().contains("program error")) << errorLog().toStdString();
        }
}

// What the watch logs of each file names the file's module, and a sound
// change is followed as the file is read: LotW.mdb is opened anew, IOTA.mdb
// (each lookup reads the file) is read as it stands.
TEST_F(IotaTest, TheWatchLogsEachFileUnderItsModuleAndFollowsASoundChangeAsTheFileIsRead) {
    makeDatabase({{"F", 1, 227, "F", "France", "France"}});
    makeIota();
    const QString lotw = makeLotW();
    int iotaOpens = 0, lotwOpens = 0;
    GetLinks().showVersion = [&](const QString&, const QString&) { ++iotaOpens; };
    Reference::TestSeams().showLotWVersion = [&](const QString&) { ++lotwOpens; };
    ASSERT_TRUE(DXCCdataModule::Initialize());
    Initialize();
    ASSERT_EQ(iotaOpens, 1);
    ASSERT_EQ(lotwOpens, 1);
    const QString iota = home.programFolder() + "/Databases/IOTA.mdb";
    struct File {
        const char* name;
        QString path;
        QString location;
        QString without;
        const char* soundChange;            // written in place by another connection
        std::function<bool()> seesChange;   // a lookup finds what it wrote
        int* opens;
        int opensAtSoundChange;
    } const files[] = {
        {"IOTA", iota, "DXIOTAModule.WatchTheFile", "IOTA lookup is not functional",
         "INSERT INTO Location (tag, Name, lat1, lat2, lon1, lon2) VALUES ('AF-001', 'Added', 1, 2, 3, 4);",
         [] { return FindIOTATag("AF-001"); }, &iotaOpens, 0},
        {"LotW", lotw, "DXCCdataModule.WatchReferenceFiles", "no callsign is shown as a LotW user",
         "INSERT INTO Callsigns (Callsign) VALUES ('K1ABC');", [] { return DXCCdataModule::QSLsViaLotW("K1ABC"); },
         &lotwOpens, 1},
    };
    const QString soundAgain = QStringLiteral(" is sound again; Tarvel reads it again");
    for (const File& f : files) {
        SCOPED_TRACE(f.name);
        {
            auto db = Platform::Database::Open(f.path, Platform::Database::Mode::Shared);
            db->ExecuteScript(f.soundChange);
            db->Close();
        }
        const int opensBefore = *f.opens;
        DXCCdataModule::WatchReferenceFiles();
        EXPECT_EQ(*f.opens - opensBefore, f.opensAtSoundChange);
        EXPECT_TRUE(f.seesChange());
        EXPECT_FALSE(errorLog().contains(soundAgain)) << "never closed: " << errorLog().toStdString();

        const QByteArray soundBytes = readAll(f.path);
        ASSERT_FALSE(soundBytes.isEmpty());
        overwrite(f.path, "one a line\n");
        DXCCdataModule::WatchReferenceFiles();
        const QString told = f.location + ": The " + f.name + " database " + f.path + " is no database; " +
                             f.without + " until a sound " + f.name + " database is put there";
        EXPECT_EQ(errorLog().count(told), 1) << errorLog().toStdString();
        EXPECT_FALSE(f.seesChange());

        overwrite(f.path, soundBytes);
        const int opensClosed = *f.opens;
        DXCCdataModule::WatchReferenceFiles();
        DXCCdataModule::WatchReferenceFiles();
        EXPECT_EQ(*f.opens - opensClosed, 1);
        EXPECT_TRUE(f.seesChange());
        const QString back = f.location + ": the " + f.name + " database " + f.path + soundAgain;
        EXPECT_EQ(errorLog().count(back), 1) << errorLog().toStdString();
        EXPECT_EQ(errorLog().count(soundAgain), 1) << errorLog().toStdString();
        ASSERT_TRUE(QFile::remove(home.programFolder() + "/ErrorLog.txt"));
    }
}

}  // namespace
