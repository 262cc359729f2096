#include "platform/SettingsStore.h"
#include "platform/MessageSink.h"

#include "FaultSweep.h"
#include "TempHome.h"
#include "WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Platform;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeRaw(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(data), data.size());
}

QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        SettingsStore::DropCache();
        SettingsStore::DropPendingForTests();
    }
    void TearDown() override {
        SettingsStore::FailWriteStepForTests(0);
        SettingsStore::DropCache();
        SettingsStore::DropPendingForTests();
    }
    QString tarvelIni() const { return SettingsStore::FilePath("Tarvel"); }
    TempHome home;
};

}  // namespace

TEST(SettingsStore, KeysAndSectionsCompareWithoutCase) {
    TempHome home;
    SettingsStore::DropCache();
    EXPECT_EQ(SettingsStore::Get("Tarvel", "QTH", "LatDeg", "7"), "7");
    ASSERT_TRUE(SettingsStore::Save("Tarvel", "QTH", "LatDeg", "41"));
    EXPECT_EQ(SettingsStore::Get("Tarvel", "qth", "LATDEG", "7"), "41");
    ASSERT_TRUE(SettingsStore::Save("Tarvel", "qth", "latdeg", "42"));
    EXPECT_EQ(SettingsStore::Get("Tarvel", "QTH", "LatDeg", "7"), "42");
}

TEST_F(SettingsStoreTest, LivesInTheConfigFolderAndReadsDefaultsWhenAbsent) {
    EXPECT_EQ(tarvelIni(), home.configFolder() + "/Tarvel.ini");
    EXPECT_EQ(SettingsStore::Get("Tarvel", "General", "ShowToolTips", "True"), "True");
    EXPECT_FALSE(QFile::exists(tarvelIni())) << "reading never creates the file";
    ASSERT_TRUE(SettingsStore::Save("Tarvel", "General", "ShowToolTips", "False"));
    EXPECT_EQ(SettingsStore::Get("Tarvel", "General", "Other", "d"), "d");
    EXPECT_EQ(SettingsStore::Get("Tarvel", "Windows", "ShowToolTips", "d"), "d") << "another section";
    EXPECT_EQ(SettingsStore::Get("Tarvel", "General", "ShowToolTips", "True"), "False");
    ASSERT_TRUE(SettingsStore::Save("Tarvel", "General", "Empty", ""));
    EXPECT_EQ(SettingsStore::Get("Tarvel", "General", "Empty", "d"), "") << "an empty value is a value";
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(tarvelIni()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << "a new settings file is the user's alone";
}

TEST_F(SettingsStoreTest, ValuesWithLineBreaksAndBackslashesStayOneValue) {
    const QString values[] = {"a\nInjected=1", "c:\\path\\n", "line\r\nnext", "\\", "  padded  ", "x=y=z", "[Section]"};
    int i = 0;
    for (const QString& v : values) {
        const QString key = QStringLiteral("Key%1").arg(i++);
        ASSERT_TRUE(SettingsStore::Save("Tarvel", "General", key, v));
        SettingsStore::DropCache();
        EXPECT_EQ(SettingsStore::Get("Tarvel", "General", key, "d"), v) << key.toStdString();
    }
    EXPECT_EQ(SettingsStore::Get("Tarvel", "General", "Injected", "none"), "none");
    EXPECT_EQ(SettingsStore::Get("Tarvel", "Section", "anything", "none"), "none");
    EXPECT_EQ(readAll(tarvelIni()).count('\n'), 1 + qsizetype(std::size(values)));
}

TEST_F(SettingsStoreTest, NamesThatCannotReadBackAreRefused) {
    struct Row {
        const char* app;
        const char* section;
        const char* key;
    };
    const Row rows[] = {{"Tarvel", "Gen]eral", "k"}, {"Tarvel", "General", "a=b"},  {"Tarvel", "General", "a\nb"},
                        {"Tarvel", "", "k"},         {"Tarvel", "General", ""},     {"Tarvel", "General", " k"},
                        {"Tarvel", "General", ";k"}, {"../Tarvel", "General", "k"}, {"Corvath", "General", "k"}};
    for (const Row& r : rows) EXPECT_FALSE(SettingsStore::Save(r.app, r.section, r.key, "v")) << r.section << "/" << r.key;
    EXPECT_FALSE(QFile::exists(tarvelIni()));
    EXPECT_EQ(SettingsStore::Get("../Tarvel", "General", "k", "d"), "d");
}

TEST_F(SettingsStoreTest, SiblingFilesAreReadButNeverWritten) {
    const QString corvath = home.configFolder() + "/Corvath.ini";
    const QByteArray original = "[Overides]\r\nEntityOveride0=291\r\n";
    writeRaw(corvath, original);
    EXPECT_FALSE(SettingsStore::IsWritable("Corvath"));
    EXPECT_TRUE(SettingsStore::IsWritable("tarvel"));
    EXPECT_EQ(SettingsStore::Get("Corvath", "overides", "entityoveride0", "0"), "291");
    EXPECT_FALSE(SettingsStore::Save("Corvath", "Overides", "EntityOveride0", "1"));
    EXPECT_FALSE(SettingsStore::SaveMany("Brindle", "X", {{"a", "b"}}));
    EXPECT_EQ(readAll(corvath), original);
    EXPECT_FALSE(QFile::exists(home.configFolder() + "/Brindle.ini"));
}

TEST_F(SettingsStoreTest, AChangeByAnotherProgramIsSeen) {
    ASSERT_TRUE(SettingsStore::Save("Tarvel", "General", "A", "1"));
    EXPECT_EQ(SettingsStore::Get("Tarvel", "General", "A", "d"), "1");
    writeRaw(tarvelIni(), "[General]\nA=2\n");  // same size, maybe the same second
    EXPECT_EQ(SettingsStore::Get("Tarvel", "General", "A", "d"), "2");
}

// A file edited by hand may name a section or a key twice: the first entry
// in the file answers, also after a save elsewhere in the file.
TEST_F(SettingsStoreTest, TheFirstOfRepeatedEntriesAnswers) {
    writeRaw(tarvelIni(), "[Rotor]\nA=1\n[Other]\nA=2\nB=x\n[rotor]\na=3\nB=4\n");
    EXPECT_EQ(SettingsStore::Get("Tarvel", "ROTOR", "a", "d"), "1");
    EXPECT_EQ(SettingsStore::Get("Tarvel", "Rotor", "B", "d"), "4") << "the later same-named section's own key";
    EXPECT_EQ(SettingsStore::Get("Tarvel", "Other", "A", "d"), "2");
    ASSERT_TRUE(SettingsStore::Save("Tarvel", "Other", "C", "5"));
    EXPECT_EQ(SettingsStore::Get("Tarvel", "Other", "C", "d"), "5");
    EXPECT_EQ(SettingsStore::Get("Tarvel", "Rotor", "A", "d"), "1");
    EXPECT_EQ(SettingsStore::Get("Tarvel", "Rotor", "B", "d"), "4");
}

TEST_F(SettingsStoreTest, DamagedFilesReadAsDefaultsAndAreKeptUntilASave) {
    QByteArray damaged;
    damaged += "Orphan=before any section\n";
    damaged += "[General]\n";
    damaged += "no equals sign here\n";
    damaged += QByteArray("\x00\xff\xfe\x01junk=\x80\x81", 10) + "\n";
    damaged += "Huge=" + QByteArray(200 * 1024, 'x') + "\n";
    damaged += "Good=yes\n";
    damaged += "=novalue\n";
    damaged += "; Comment=1\n";
    damaged += "[Broken\n";
    damaged += "Later=still General\n";
    writeRaw(tarvelIni(), damaged);

    const struct {
        const char* section;
        const char* key;
        const char* expected;
    } rows[] = {
        {"General", "Good", "yes"},         {"General", "Orphan", "d"},  {"General", "Huge", "d"},
        {"General", "no equals sign here", "d"}, {"General", "", "d"},  {"General", "Comment", "d"},
        {"General", "Later", "still General"},
    };
    for (const auto& r : rows) EXPECT_EQ(SettingsStore::Get("Tarvel", r.section, r.key, "d"), r.expected) << r.key;
    EXPECT_EQ(readAll(tarvelIni()), damaged) << "reading never rewrites";

    ASSERT_TRUE(SettingsStore::Save("Tarvel", "General", "Good", "no"));
    const QByteArray after = readAll(tarvelIni());
    QByteArray expected = damaged;
    expected.replace("Good=yes\n", "Good=no\n");
    EXPECT_EQ(after, expected) << "only the saved key changed";
}

// Never read, never rewritten, and a standing refusal as a FIFO is: said
// once in the log however many saves the run makes.
TEST_F(SettingsStoreTest, AFileTooLargeToBeSettingsIsNeverRewritten) {
    const QByteArray big = "[General]\nA=1\n" + QByteArray(17 * 1024 * 1024, '\n');
    writeRaw(tarvelIni(), big);
    QStringList logged;
    MessageSink::GetHooks().log = [&](const QString& line) { logged << line; };
    EXPECT_EQ(SettingsStore::Get("Tarvel", "General", "A", "d"), "d");
    EXPECT_FALSE(SettingsStore::Save("Tarvel", "General", "A", "2"));
    EXPECT_FALSE(SettingsStore::Save("Tarvel", "General", "B", "3"));
    MessageSink::GetHooks().log = nullptr;
    EXPECT_EQ(QFileInfo(tarvelIni()).size(), big.size());
    EXPECT_TRUE(SettingsStore::SavesRefused("Tarvel"));
    EXPECT_EQ(logged, QStringList{"settings: " + tarvelIni() +
                                  " is too large to be a settings file; it is neither read nor replaced"});
}

// A save of what the file holds already touches nothing (start-up loads
// dozens of controls whose handlers save the value just read); a save that
// changes one key of several writes them all.
TEST_F(SettingsStoreTest, ASaveOfTheStoredValueLeavesTheFileAlone) {
    writeRaw(tarvelIni(), "[A]\nk=1\nj=two\n");
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(tarvelIni()).constData(), &before), 0);
    SettingsStore::FailWriteStepForTests(1, true);  // any write would fail
    EXPECT_TRUE(SettingsStore::Save("Tarvel", "a", "K", "1"));
    EXPECT_TRUE(SettingsStore::SaveMany("Tarvel", "A", {{"k", "1"}, {"j", "two"}}));
    EXPECT_FALSE(SettingsStore::Save("Tarvel", "A", "k", "1 "));
    EXPECT_FALSE(SettingsStore::Save("Tarvel", "A", "new", ""));  // absent is not empty
    EXPECT_FALSE(SettingsStore::SaveMany("Tarvel", "A", {{"k", "1"}, {"j", "three"}}));
    SettingsStore::FailWriteStepForTests(0);
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(tarvelIni()).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(readAll(tarvelIni()), "[A]\nk=1\nj=two\n");
    EXPECT_TRUE(SettingsStore::SaveMany("Tarvel", "A", {{"k", "1"}, {"j", "three"}}));
    EXPECT_EQ(readAll(tarvelIni()), "[A]\nk=1\nj=three\n");
}

// Every step of the write path failing in turn, as an error (once and from
// then on) and as a crash, leaves the old file byte for byte and says why;
// a save succeeds only when no step failed.
TEST_F(SettingsStoreTest, AFailedOrCrashedWriteLeavesTheOldFileAndSaysWhy) {
    struct Mode {
        bool persistent, crash;
    };
    for (const Mode mode : {Mode{false, false}, Mode{true, false}, Mode{false, true}}) {
        SCOPED_TRACE(mode.persistent ? "from then on" : mode.crash ? "crash" : "once");
        ASSERT_TRUE(SettingsStore::Save("Tarvel", "QTH", "LatDeg", "41"));
        const QByteArray old = readAll(tarvelIni());
        const FaultHooks steps{
            [&](int n, bool persistent) { SettingsStore::FailWriteStepForTests(n, persistent, mode.crash); },
            [] { SettingsStore::FailWriteStepForTests(0); }, [] { return SettingsStore::WriteStepFailedForTests(); }};
        bool succeeded = false;
        std::optional<Platform::NumberedError> why;
        const int failedRuns = SweepFaults(
            steps, mode.persistent,
            [&] {
                succeeded = SettingsStore::SaveMany("Tarvel", "QTH", {{"LatDeg", "50"}, {"LonDeg", "8"}});
                why = SettingsStore::LastSaveFailure();
            },
            [&](bool fired) {
                SettingsStore::DropCache();
                if (succeeded) {
                    EXPECT_FALSE(fired) << "a failed step was taken for success";
                    EXPECT_EQ(SettingsStore::Get("Tarvel", "QTH", "LatDeg", "d"), "50");
                    EXPECT_EQ(SettingsStore::Get("Tarvel", "QTH", "LonDeg", "d"), "8");
                    return;
                }
                EXPECT_EQ(readAll(tarvelIni()), old);
                EXPECT_EQ(SettingsStore::Get("Tarvel", "QTH", "LatDeg", "d"), "41");
                EXPECT_EQ(SettingsStore::Get("Tarvel", "QTH", "LonDeg", "d"), "d");
                EXPECT_EQ(why->number, 57) << "a device error, as EIO is";
                EXPECT_TRUE(QString::fromUtf8(why->what()).contains(home.configFolder())) << why->what();
                if (!mode.crash) {
                    EXPECT_EQ(filesIn(home.configFolder()), (QStringList{"Tarvel.ini", "Tarvel.ini.lock"}))
                        << "temp file removed";
                }
            });
        EXPECT_EQ(failedRuns, SettingsStore::kWriteSteps) << "every step is a fault point";
        EXPECT_TRUE(succeeded);
        ASSERT_TRUE(QFile::remove(tarvelIni()));
        SettingsStore::DropCache();
    }
}

TEST_F(SettingsStoreTest, PersistentFaultFailsEverySaveUntilCleared) {
    ASSERT_TRUE(SettingsStore::Save("Tarvel", "A", "k", "1"));
    SettingsStore::FailWriteStepForTests(2, true);
    EXPECT_FALSE(SettingsStore::Save("Tarvel", "A", "k", "2"));
    EXPECT_FALSE(SettingsStore::Save("Tarvel", "A", "k", "3"));
    EXPECT_EQ(SettingsStore::Get("Tarvel", "A", "k", "d"), "1") << "the cache keeps what is on disk";
    SettingsStore::FailWriteStepForTests(0);
    EXPECT_TRUE(SettingsStore::Save("Tarvel", "A", "k", "4"));
    EXPECT_EQ(SettingsStore::Get("Tarvel", "A", "k", "d"), "4");
}

TEST_F(SettingsStoreTest, ExistingFileModeIsKept) {
    writeRaw(tarvelIni(), "[A]\nk=1\n");
    ASSERT_EQ(::chmod(QFile::encodeName(tarvelIni()).constData(), 0640), 0);
    ASSERT_TRUE(SettingsStore::Save("Tarvel", "A", "k", "2"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(tarvelIni()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A read-only file is the operator's decision: saves leave it byte for byte
// and say so once in the log.
TEST_F(SettingsStoreTest, ReadOnlyFileIsLeftAloneAndLoggedOnce) {
    QStringList logged;
    MessageSink::GetHooks().log = [&](const QString& line) { logged << line; };
    writeRaw(tarvelIni(), "[A]\nk=1\n");
    ASSERT_EQ(::chmod(QFile::encodeName(tarvelIni()).constData(), 0444), 0);
    EXPECT_FALSE(SettingsStore::Save("Tarvel", "A", "k", "2"));
    EXPECT_FALSE(SettingsStore::SaveMany("Tarvel", "B", {{"x", "1"}}));
    MessageSink::GetHooks().log = nullptr;
    EXPECT_EQ(readAll(tarvelIni()), "[A]\nk=1\n");
    EXPECT_EQ(SettingsStore::Get("Tarvel", "A", "k", "d"), "1");
    EXPECT_EQ(logged.filter("read-only").size(), 1) << logged.join("\n").toStdString();
    EXPECT_EQ(filesIn(home.configFolder()), QStringList{"Tarvel.ini"});
    EXPECT_TRUE(SettingsStore::SavesRefused("Tarvel"));
    // Made writable again, it is saved again.
    ASSERT_EQ(::chmod(QFile::encodeName(tarvelIni()).constData(), 0644), 0);
    EXPECT_FALSE(SettingsStore::SavesRefused("Tarvel"));
    EXPECT_TRUE(SettingsStore::Save("Tarvel", "A", "k", "3"));
}

// A FIFO (or a folder) where a settings file belongs: a plain open of a FIFO
// waits for a writer that never comes. It reads as empty, is never replaced,
// and is named once in the log. SIGALRM ends a test that hangs.
TEST_F(SettingsStoreTest, SomethingOtherThanAFileIsNeitherReadNorReplaced) {
    struct Case {
        const char* name;
        const char* app;
        bool viaSymlink;
        bool folder;
        const char* kind;
    } cases[] = {
        {"FIFO at Tarvel.ini", "Tarvel", false, false, "FIFO"},
        {"FIFO at a sibling's file", "Corvath", false, false, "FIFO"},
        {"symlink to a FIFO", "Tarvel", true, false, "FIFO"},
        {"folder at Tarvel.ini", "Tarvel", false, true, "folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempHome caseHome;
        SettingsStore::DropCache();
        const QString path = SettingsStore::FilePath(c.app);
        ASSERT_TRUE(QDir().mkpath(caseHome.configFolder()));
        const QString made = c.viaSymlink ? caseHome.root() + "/elsewhere.fifo" : path;
        if (c.folder) {
            ASSERT_TRUE(QDir().mkpath(made));
        } else {
            ASSERT_EQ(::mkfifo(QFile::encodeName(made).constData(), 0600), 0);
        }
        if (c.viaSymlink) {
            ASSERT_TRUE(QFile::link(made, path));
        }

        QStringList logged;
        MessageSink::GetHooks().log = [&](const QString& line) { logged << line; };
        ::alarm(10);
        EXPECT_EQ(SettingsStore::Get(c.app, "QTH", "LatDeg", "7"), "7");
        EXPECT_EQ(SettingsStore::Get(c.app, "QTH", "LonDeg", "8"), "8");
        EXPECT_FALSE(SettingsStore::Save(c.app, "QTH", "LatDeg", "41"));
        ::alarm(0);
        MessageSink::GetHooks().log = nullptr;
        ASSERT_EQ(logged.size(), 1) << logged.join("\n").toStdString();
        EXPECT_TRUE(logged[0].contains(path) && logged[0].contains(c.kind)) << logged[0].toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(c.folder ? S_ISDIR(st.st_mode) : S_ISFIFO(st.st_mode), true);
        EXPECT_EQ(QFileInfo(path).isSymLink(), c.viaSymlink);
    }
    // A file: read and saved as ever.
    SettingsStore::DropCache();
    writeRaw(tarvelIni(), "[QTH]\nLatDeg=12\n");
    EXPECT_EQ(SettingsStore::Get("Tarvel", "QTH", "LatDeg", "7"), "12");
    EXPECT_TRUE(SettingsStore::Save("Tarvel", "QTH", "LatDeg", "41"));
}

// A symlinked file stays a link; the save replaces the file it points to
// when that is this user's own. A link to another user's file (as root, to
// /etc/shadow, say) is left alone and said once: the save would make it a
// file of this user's.
TEST_F(SettingsStoreTest, SymlinkedFileIsWrittenThroughOnlyToThisUsersFile) {
    const QString elsewhere = home.root() + "/dotfiles";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString own = elsewhere + "/tarvel-settings.ini";
    writeRaw(own, "[A]\nk=1\n");
    // Another user's file: made as root, else one that root owns.
    QString foreign = elsewhere + "/other-users.ini";
    if (::geteuid() == 0) {
        writeRaw(foreign, "[A]\nk=1\n");
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
    } else {
        foreign = "/etc/passwd";
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(foreign).constData(), &st), 0);
    if (st.st_uid == ::geteuid()) GTEST_SKIP() << "no file of another user to link to";
    const QByteArray foreignBytes = readAll(foreign);

    struct Case {
        const char* name;
        QString link;  // as the link holds it
        QString target;
        bool saved;
    } cases[] = {
        {"this user's file", "../../dotfiles/tarvel-settings.ini", own, true},
        {"another user's file", foreign, foreign, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(tarvelIni());
        SettingsStore::DropCache();
        ASSERT_TRUE(QFile::link(c.link, tarvelIni()));
        const QString was = SettingsStore::Get("Tarvel", "A", "k", "d");
        QStringList logged;
        MessageSink::GetHooks().log = [&](const QString& line) { logged << line; };
        EXPECT_EQ(SettingsStore::Save("Tarvel", "A", "k", "2"), c.saved);
        EXPECT_EQ(SettingsStore::Save("Tarvel", "A", "j", "3"), c.saved);
        MessageSink::GetHooks().log = nullptr;
        EXPECT_TRUE(QFileInfo(tarvelIni()).isSymLink());
        EXPECT_EQ(SettingsStore::SavesRefused("Tarvel"), !c.saved);
        struct stat after {};
        ASSERT_EQ(::stat(QFile::encodeName(c.target).constData(), &after), 0);
        if (c.saved) {
            EXPECT_EQ(readAll(c.target), "[A]\nk=2\nj=3\n");
            EXPECT_TRUE(logged.isEmpty()) << logged.join("\n").toStdString();
        } else {
            EXPECT_EQ(readAll(c.target), foreignBytes);
            EXPECT_EQ(after.st_uid, st.st_uid) << "still the other user's";
            ASSERT_EQ(logged.size(), 1) << logged.join("\n").toStdString();
            EXPECT_EQ(logged[0], "settings: " + tarvelIni() + " is a link to " + c.target +
                                     ", which belongs to another user; settings are not saved to it");
            EXPECT_EQ(SettingsStore::LastSaveFailure().number, kPermissionDenied);
        }
        SettingsStore::DropCache();
        EXPECT_EQ(SettingsStore::Get("Tarvel", "A", "k", "d"), c.saved ? QStringLiteral("2") : was);
    }
    EXPECT_EQ(filesIn(elsewhere).filter("tarvel-settings"),
              (QStringList{"tarvel-settings.ini", "tarvel-settings.ini.lock"}));
}

// A save goes only to a folder and a file of this user's, and never makes a
// file through a link: as root, the settings folder a link to another user's
// folder would replace that user's Tarvel.ini with one of root's, the config
// folder a link to another user's folder would have root's Ostrin folder
// made in it, and a link to nothing would make a file of root's wherever it
// points. Each refusal is said once; the other user's files stay as they
// were. The rows with another user's folder need root to give it away.
TEST_F(SettingsStoreTest, ASaveGoesOnlyToAFolderAndAFileOfThisUsers) {
    struct Case {
        const char* name;
        bool foreign;       // the folder made is another user's
        bool folderLinked;  // the settings folder is a link to the folder made
        bool withFile;      // a Tarvel.ini in the folder made
        bool fileLinkedNowhere;
        bool saved;
        const char* logged;  // the tail of the one line logged
        bool baseLinked = false;  // the config folder, not its Ostrin folder, is the link
    } cases[] = {
        {"the settings folder a link to another user's folder with their file", true, true, true, false, false,
         "Tarvel.ini belongs to another user; settings are not saved to it"},
        {"the settings folder a link to another user's empty folder", true, true, false, false, false,
         "Ostrin, another user's folder; settings are not saved"},
        {"the settings folder another user's", true, false, false, false, false,
         "Ostrin, another user's folder; settings are not saved"},
        {"the config folder a link to another user's folder without Ostrin", true, true, false, false, false,
         "/config, another user's folder; settings are not saved", true},
        {"Tarvel.ini a link to nothing", false, false, false, true, false,
         "which does not exist; no file is made through a link, settings are not saved"},
        {"the settings folder a link to this user's folder", false, true, true, false, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.foreign && ::geteuid() != 0) continue;
        const TempHome caseHome;
        SettingsStore::DropCache();
        const QString config = caseHome.configFolder();
        const QString made = c.folderLinked ? caseHome.root() + "/elsewhere" : config;
        ASSERT_TRUE(QDir().mkpath(made));
        const QByteArray theirs = "[A]\nk=1\n";
        if (c.withFile) writeRaw(made + "/Tarvel.ini", theirs);
        if (c.foreign) {
            ASSERT_EQ(::chown(QFile::encodeName(made).constData(), 65534, 65534), 0);
            if (c.withFile) {
                ASSERT_EQ(::chown(QFile::encodeName(made + "/Tarvel.ini").constData(), 65534, 65534), 0);
            }
        }
        const QString linked = c.baseLinked ? QFileInfo(config).path() : config;
        if (c.folderLinked) {
            QDir(linked).removeRecursively();
            ASSERT_TRUE(QFile::link(made, linked));
        }
        const QString nowhere = caseHome.root() + "/f/newfile";
        if (c.fileLinkedNowhere) {
            ASSERT_TRUE(QFile::link(nowhere, config + "/Tarvel.ini"));
        }

        QStringList logged;
        MessageSink::GetHooks().log = [&](const QString& line) { logged << line; };
        EXPECT_EQ(SettingsStore::Save("Tarvel", "A", "k", "2"), c.saved);
        EXPECT_EQ(SettingsStore::Save("Tarvel", "A", "j", "3"), c.saved);
        MessageSink::GetHooks().log = nullptr;
        EXPECT_EQ(SettingsStore::SavesRefused("Tarvel"), !c.saved);
        if (c.saved) {
            EXPECT_EQ(readAll(made + "/Tarvel.ini"), "[A]\nk=2\nj=3\n");
            EXPECT_TRUE(logged.isEmpty()) << logged.join("\n").toStdString();
            continue;
        }
        EXPECT_EQ(logged.size(), 1) << logged.join("\n").toStdString();
        EXPECT_TRUE(logged.value(0).startsWith("settings: ") && logged.value(0).endsWith(c.logged))
            << logged.value(0).toStdString();
        EXPECT_EQ(SettingsStore::LastSaveFailure().number, kPermissionDenied);
        EXPECT_EQ(QDir(made).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  c.withFile ? QStringList{"Tarvel.ini"} : QStringList{});
        if (c.withFile) {
            EXPECT_EQ(readAll(made + "/Tarvel.ini"), theirs);
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(made + "/Tarvel.ini").constData(), &st), 0);
            EXPECT_EQ(st.st_uid, c.foreign ? 65534u : ::geteuid());
        }
        EXPECT_FALSE(QFileInfo::exists(nowhere));
    }
}

// Why a save failed is the system's reason, under the number that names it
// (a full disk keeps the save instead, below).
TEST_F(SettingsStoreTest, AFailedSaveTellsWhy) {
    const auto says = [](int e) { return QString::fromLocal8Bit(std::strerror(e)); };
    struct Case {
        const char* name;
        int step;  // of the write path; 0: a refusal made by set-up
        int error;
        std::function<void()> setUp;
        int32_t number;
        const char* words;
        QString detail;
    } cases[] = {
        {"a read-only file system", 1, EROFS, {}, kPermissionDenied, "Permission denied",
         home.configFolder() + ": " + says(EROFS)},
        {"a device error at the rename", 4, EIO, {}, kDeviceIOError, "Device I/O error", tarvelIni() + ": " + says(EIO)},
        {"anything else", 4, EXDEV, {}, kPathAccessError, "Path/File access error", tarvelIni() + ": " + says(EXDEV)},
        {"a read-only file", 0, 0, [&] { ::chmod(QFile::encodeName(tarvelIni()).constData(), 0444); },
         kPermissionDenied, "Permission denied", tarvelIni() + ": read-only"},
        {"a FIFO", 0, 0,
         [&] {
             QFile::remove(tarvelIni());
             ::mkfifo(QFile::encodeName(tarvelIni()).constData(), 0600);
         },
         kPathAccessError, "Path/File access error", tarvelIni() + ": a FIFO, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(tarvelIni());
        writeRaw(tarvelIni(), "[A]\nk=1\n");
        SettingsStore::DropCache();
        if (c.setUp) c.setUp();
        SettingsStore::FailWriteStepForTests(c.step, false, false, c.error);
        EXPECT_FALSE(SettingsStore::Save("Tarvel", "A", "k", "2"));
        SettingsStore::FailWriteStepForTests(0);
        const NumberedError failure = SettingsStore::LastSaveFailure();
        EXPECT_EQ(failure.number, c.number);
        EXPECT_EQ(failure.description, c.words);
        EXPECT_EQ(failure.detail, c.detail);
        ::chmod(QFile::encodeName(tarvelIni()).constData(), 0644);
    }
}

// A disk with no room for the file at any step of the write keeps the save,
// as a lock held elsewhere does: reads see it, the log says once that the
// disk is full and for which file, and it is written by a retry on the event
// loop once there is room again, or by the close. Still full at the close,
// what was kept is named in the log with the cause.
TEST_F(SettingsStoreTest, ASaveThatFindsTheDiskFullIsKeptAndWrittenWhenThereIsRoom) {
    const auto says = [](int e) { return QString::fromLocal8Bit(std::strerror(e)); };
    struct Case {
        const char* name;
        int step;  // of the write path
        int error;
        QString where;  // the file or folder the words name
    } cases[] = {
        {"no room for the temp file", 1, ENOSPC, home.configFolder()},
        {"a full disk at the write", 2, ENOSPC, tarvelIni()},
        {"a quota at the fsync", 3, EDQUOT, tarvelIni()},
        {"a full disk at the rename", 4, ENOSPC, tarvelIni()},
    };
    enum class Room { OnTheEventLoop, AtTheClose, Never };
    for (const Case& c : cases) {
        for (const Room room : {Room::OnTheEventLoop, Room::AtTheClose, Room::Never}) {
            SCOPED_TRACE(std::string(c.name) + (room == Room::OnTheEventLoop ? ", room on the event loop"
                                                : room == Room::AtTheClose   ? ", room at the close"
                                                                             : ", no room"));
            writeRaw(tarvelIni(), "[A]\nk=1\n");
            SettingsStore::DropCache();
            SettingsStore::DropPendingForTests();
            QStringList logged;
            MessageSink::GetHooks().log = [&](const QString& line) { logged << line; };
            SettingsStore::FailWriteStepForTests(c.step, true, false, c.error);
            const QString full = "The disk is full: no room left to write " + c.where + " (" + says(c.error) + ")";
            EXPECT_TRUE(SettingsStore::Save("Tarvel", "A", "k", "2")) << "kept, not lost";
            EXPECT_TRUE(SettingsStore::SaveMany("Tarvel", "B", {{"x", "3"}}));
            EXPECT_EQ(SettingsStore::Get("Tarvel", "A", "k", "d"), "2") << "reads see what waits";
            EXPECT_EQ(readAll(tarvelIni()), "[A]\nk=1\n");
            EXPECT_EQ(logged, QStringList{"settings: " + full + "; settings are kept and saved when there is room"});
            logged.clear();
            if (room == Room::OnTheEventLoop) {
                SettingsStore::FailWriteStepForTests(0);
                EXPECT_TRUE(WaitFor([&] { return readAll(tarvelIni()) == "[A]\nk=2\n[B]\nx=3\n"; }));
                EXPECT_EQ(logged, QStringList{"settings: there is room again; the settings kept meanwhile are saved to " +
                                              tarvelIni()});
                EXPECT_TRUE(SettingsStore::FinishPendingSaves(50).isEmpty());
            } else {
                if (room == Room::AtTheClose) SettingsStore::FailWriteStepForTests(0);
                const QStringList unsaved = SettingsStore::FinishPendingSaves(50);
                if (room == Room::AtTheClose) {
                    EXPECT_TRUE(unsaved.isEmpty());
                    EXPECT_EQ(readAll(tarvelIni()), "[A]\nk=2\n[B]\nx=3\n");
                } else {
                    EXPECT_EQ(unsaved, (QStringList{"A\\k=2", "B\\x=3"}));
                    EXPECT_EQ(logged, QStringList{"settings: not saved, " + full + ": A\\k=2, B\\x=3"});
                    EXPECT_EQ(readAll(tarvelIni()), "[A]\nk=1\n");
                }
            }
            EXPECT_EQ(filesIn(home.configFolder()), (QStringList{"Tarvel.ini", "Tarvel.ini.lock"})) << "no temp file left";
            SettingsStore::FailWriteStepForTests(0);
            MessageSink::GetHooks().log = nullptr;
        }
    }
}

// Temp files of saves killed before their rename go at start; a save in
// progress (its temp file locked), other names and siblings' files stay.
TEST_F(SettingsStoreTest, StaleTempFilesOfTheStoreAreRemovedAtStart) {
    writeRaw(tarvelIni(), "[A]\nk=1\n");
    const QString folder = home.configFolder();
    for (const char* name : {"Tarvel.ini.Ab12Cd", "Tarvel.ini.zz9900", "Tarvel.ini.bak", "Tarvel.ini.Ab12Cde",
                             "Corvath.ini.Ab12Cd", "Tarvel.ini.InUse1"})
        writeRaw(folder + "/" + name, "[A]\nk=half\n");
    const int inUse = ::open(QFile::encodeName(folder + "/Tarvel.ini.InUse1").constData(), O_RDONLY);
    ASSERT_GE(inUse, 0);
    ASSERT_EQ(::flock(inUse, LOCK_EX), 0);
    EXPECT_EQ(SettingsStore::Get("Tarvel", "A", "k", "d"), "1");
    ::close(inUse);
    QStringList left = filesIn(folder);
    left.sort();
    EXPECT_EQ(left, QStringList({"Corvath.ini.Ab12Cd", "Tarvel.ini", "Tarvel.ini.Ab12Cde", "Tarvel.ini.InUse1",
                                 "Tarvel.ini.bak"}));
}

// Two copies of the program saving to one file at once, each its own keys:
// every save reads the file, changes it and renames its new one over it
// under the lock beside it, so neither renames over a save it has not read
// and every key of both is there at the end.
TEST_F(SettingsStoreTest, TwoCopiesSavingAtOnceLoseNothing) {
    constexpr int kSaves = 80;
    writeRaw(tarvelIni(), "[Start]\nk=1\n");
    const auto saveAll = [](const QString& section) {
        bool ok = true;
        for (int i = 0; i < kSaves; ++i) ok = SettingsStore::Save("Tarvel", section, QString("K%1").arg(i), "1") && ok;
        // A save that found the other copy's lock waits; each copy's end writes it.
        return SettingsStore::FinishPendingSaves().isEmpty() && ok;
    };
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        char c = 0;
        ::close(go[1]);
        const bool read = ::read(go[0], &c, 1) == 1;
        ::_exit(read && saveAll("Child") ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    ::close(go[0]);
    EXPECT_EQ(::write(go[1], "g", 1), 1);  // both start at once
    ::close(go[1]);
    EXPECT_TRUE(saveAll("Parent"));
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    SettingsStore::DropCache();
    QStringList lost;
    for (const char* section : {"Parent", "Child"})
        for (int i = 0; i < kSaves; ++i)
            if (SettingsStore::Get("Tarvel", section, QString("K%1").arg(i), "lost") != "1")
                lost << QString("%1\\K%2").arg(section).arg(i);
    EXPECT_TRUE(lost.isEmpty()) << lost.size() << " lost: " << lost.join(' ').toStdString();
}

// The lock file beside the settings obeys the rule of every file the store
// writes: a symlink there (as root, it would make or lock a file wherever it
// points) or a FIFO is neither followed nor opened to wait; the save fails,
// said once, and Tarvel.ini stays as it was.
TEST_F(SettingsStoreTest, WhatIsNoLockFileOfOursBesideTheSettingsFailsTheSave) {
    struct Case {
        const char* name;
        bool fifo;
        const char* said;
    } cases[] = {
        {"a symlink", false, "is a symlink, not a file"},
        {"a FIFO", true, "is a FIFO, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempHome caseHome;
        SettingsStore::DropCache();
        writeRaw(tarvelIni(), "[A]\nk=1\n");
        const QString lock = tarvelIni() + ".lock";
        const QString pointed = caseHome.root() + "/pointed";
        if (c.fifo) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
        } else {
            ASSERT_TRUE(QFile::link(pointed, lock));
        }
        QStringList logged;
        MessageSink::GetHooks().log = [&](const QString& line) { logged << line; };
        ::alarm(10);
        EXPECT_FALSE(SettingsStore::Save("Tarvel", "A", "k", "2"));
        EXPECT_FALSE(SettingsStore::Save("Tarvel", "A", "k", "3"));
        ::alarm(0);
        MessageSink::GetHooks().log = nullptr;
        EXPECT_EQ(logged, QStringList{"settings: " + lock + " " + c.said + "; settings are not saved"});
        EXPECT_EQ(readAll(tarvelIni()), "[A]\nk=1\n");
        EXPECT_FALSE(QFileInfo::exists(pointed));
    }
}

namespace {
// Another program's lock on "<file>.lock" (as `flock Tarvel.ini.lock sleep 60`
// holds it), taken on an open file of its own.
class ForeignLock {
public:
    explicit ForeignLock(const QString& lockPath) {
        QDir().mkpath(QFileInfo(lockPath).absolutePath());
        fd_ = ::open(QFile::encodeName(lockPath).constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
        held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    }
    ~ForeignLock() { Release(); }
    bool Held() const { return held_; }
    void Release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    bool held_ = false;
};
}  // namespace

// A lock another program holds on the lock file never holds a save up: the
// save is kept at once (reads see it, the log says so once), written with
// the first save that finds the lock free, and at the end the store waits a
// bounded time and names what it could not write.
TEST_F(SettingsStoreTest, ASaveThatFindsTheFileLockedIsKeptNotWaitedFor) {
    writeRaw(tarvelIni(), "[A]\nk=1\n");
    QStringList logged;
    MessageSink::GetHooks().log = [&](const QString& line) { logged << line; };
    const QString lockPath = tarvelIni() + ".lock";
    auto other = std::make_unique<ForeignLock>(lockPath);
    ASSERT_TRUE(other->Held());
    ::alarm(10);  // the old wait was 5 s per save
    EXPECT_TRUE(SettingsStore::Save("Tarvel", "A", "k", "2"));
    EXPECT_TRUE(SettingsStore::SaveMany("Tarvel", "B", {{"x", "3"}, {"y", "4"}}));
    ::alarm(0);
    EXPECT_EQ(SettingsStore::Get("Tarvel", "A", "k", "d"), "2") << "reads see what waits";
    EXPECT_EQ(SettingsStore::Get("Tarvel", "B", "y", "d"), "4");
    EXPECT_EQ(readAll(tarvelIni()), "[A]\nk=1\n");
    EXPECT_EQ(logged, QStringList{"settings: " + lockPath +
                                  " is held by another program; settings are kept and saved when it is free"});

    const QStringList unsaved = SettingsStore::FinishPendingSaves(50);
    EXPECT_EQ(unsaved, (QStringList{"A\\k=2", "B\\x=3", "B\\y=4"}));
    ASSERT_EQ(logged.size(), 2);
    EXPECT_EQ(logged[1], "settings: not saved, " + lockPath + " stayed held by another program: A\\k=2, B\\x=3, B\\y=4");

    other->Release();
    EXPECT_TRUE(SettingsStore::Save("Tarvel", "A", "k", "5"));
    EXPECT_EQ(readAll(tarvelIni()), "[A]\nk=5\n[B]\nx=3\ny=4\n") << "what waited goes with the next save";
    EXPECT_TRUE(SettingsStore::FinishPendingSaves(50).isEmpty());
    MessageSink::GetHooks().log = nullptr;
}

// With nothing else saved, what waited is written by a retry on the event
// loop once the lock is free.
TEST_F(SettingsStoreTest, SavesKeptForALockAreWrittenWhenItIsFree) {
    MessageSink::GetHooks().log = [](const QString&) {};
    ForeignLock other(tarvelIni() + ".lock");
    ASSERT_TRUE(other.Held());
    EXPECT_TRUE(SettingsStore::Save("Tarvel", "A", "k", "2"));
    other.Release();
    EXPECT_TRUE(WaitFor([&] { return readAll(tarvelIni()) == "[A]\nk=2\n"; }));
    MessageSink::GetHooks().log = nullptr;
}

// Two copies on one file: a save at close writes only what changed in this
// copy since it read the key, so a setting it never touched keeps what the
// other copy (a process of its own here) saved meanwhile.
TEST_F(SettingsStoreTest, ASaveAtCloseLeavesWhatAnotherCopySavedToAKeyThisOneNeverChanged) {
    writeRaw(tarvelIni(), "[C]\nBold=0\nMoved=0\nOwn=0\n");
    for (const char* key : {"Bold", "Moved", "Own", "Absent", "Filled"}) SettingsStore::Get("Tarvel", "C", key, "0");
    ASSERT_TRUE(SettingsStore::Save("Tarvel", "C", "Own", "7"));  // changed here while it runs
    const pid_t child = ::fork();
    if (child == 0) {
        const bool ok = SettingsStore::SaveMany("Tarvel", "C", {{"Bold", "1"}, {"Moved", "1"}, {"Own", "1"}, {"Absent", "1"}});
        ::_exit(ok ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    struct Case {
        const char* key;
        const char* atClose;  // what this copy holds at its close
        const char* stays;
    } cases[] = {
        {"Bold", "0", "1"},    // never touched here: the other copy's tick stays
        {"Absent", "0", "1"},  // read as its default, never touched
        {"Moved", "2", "2"},   // changed here: written
        {"Own", "7", "1"},     // saved here already; the other copy's later save is the newer
        {"Filled", "0", "0"},  // a default read where the file still has none is written
    };
    QList<QPair<QString, QString>> atClose;
    for (const Case& c : cases) atClose.append(qMakePair(QString(c.key), QString(c.atClose)));
    EXPECT_TRUE(SettingsStore::SaveChanged("Tarvel", "C", atClose));
    SettingsStore::DropCache();
    for (const Case& c : cases) EXPECT_EQ(SettingsStore::Get("Tarvel", "C", c.key, "d"), c.stays) << c.key;
}
