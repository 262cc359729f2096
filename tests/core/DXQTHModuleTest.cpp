/*
 * Exercises how the QTH is loaded, repaired, saved, edited and exchanged with the point selected
 * on the map. Stored texts go through the settings store into LoadQTHData, which sets the shared
 * position, its map coordinate and the window boxes, and the tests read all of these back along
 * with the error log. That state and the settings cache outlive a single call, so a test resets
 * the one and drops the other before it loads again; otherwise old values could pass for loaded
 * ones.
 */
#include "GeodesyFixture.h"
#include "core/DXGridModule.h"
#include "TempHome.h"
#include "core/Angles.h"
#include "core/Common.h"
#include "core/DXQTHModule.h"
#include "platform/MessageSink.h"
#include "platform/SettingsStore.h"

#include "core/CommonWindows.h"

#include <QFile>
#include <QWidget>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>

using namespace TarvelModule;
namespace Store = Platform::SettingsStore;

namespace {

class QthTest : public GeodesyTest {
protected:
    // The base class goes first because it installs the hooks that divert window writes into w.
    // Common is reset before it is initialized so that nothing from an earlier test carries over.
    void SetUp() override {
        GeodesyTest::SetUp();
        Store::DropCache();
        Common::ResetForTests();
        Common::Initialize();
    }
    void TearDown() override {
        Common::ResetForTests();
        Store::DropCache();
        GeodesyTest::TearDown();
    }
    // A failed ASSERT_TRUE here leaves only this helper; the calling test is marked as failed but
    // runs on.
    void store(const std::map<QString, QString>& keys) {
        QList<QPair<QString, QString>> values;
        for (const auto& [k, v] : keys) values.append({k, v});
        ASSERT_TRUE(Store::SaveMany("Tarvel", "QTH", values));
    }
    // The default text tells a key that is missing from one stored as empty.
    QString stored(const QString& key) { return Store::Get("Tarvel", "QTH", key, "<absent>"); }
    // A log that cannot be opened reads as empty, so tests expecting no entry also pass when the
    // file was never created.
    QString log() const {
        QFile f(home.programFolder() + "/ErrorLog.txt");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    TempHome home;
};

const std::map<QString, QString> kValid = {{"LatDeg", "41"}, {"LatMin", "42"}, {"LatSign", "-1"},
                                           {"LonDeg", "72"}, {"LonMin", "45"}, {"LonSign", "-1"}};

// Replaces or adds keys but cannot take one away, which is why the "missing sign" row below spells
// out its own map.
std::map<QString, QString> validWith(std::map<QString, QString> changes) {
    std::map<QString, QString> keys = kValid;
    for (const auto& [k, v] : changes) keys[k] = v;
    return keys;
}

}  // namespace

TEST_F(QthTest, NoStoredQthLeavesZeroInForce) {
    // Set beforehand so that the clearing by the load is visible. Having no stored QTH is not an
    // error: the load returns true, logs nothing and leaves the configuration boxes untouched.
    CurrentLocationSelected() = true;
    EXPECT_TRUE(DXQTHModule::LoadQTHData());
    EXPECT_FALSE(DXQTHModule::QTHSpecified());
    EXPECT_TRUE(SameAngle(QTHPosition().Latitude, Ang(0, 0, 0)));
    EXPECT_FALSE(CurrentLocationSelected());
    EXPECT_TRUE(log().isEmpty());
    EXPECT_TRUE(w.config.isEmpty());
}

TEST_F(QthTest, LoadRepairsDamagedValues) {
    struct Row {
        const char* name;
        std::map<QString, QString> keys;
        bool specified;
        Angle lat, lon;
        // Holds only the keys worth checking after the load; an empty map checks none.
        std::map<QString, QString> storedAfter;
        const char* logged;  // "" for no error-log line
    };
    // Repaired minutes and signs, and degrees made positive, are written back to the settings.
    // Degrees out of range are zeroed in memory only: LatDeg 95 loads as 0 and stays 95 in the
    // store. Sixty minutes carry, so 41 60' becomes 42 0', but 90 60' would pass the pole and its
    // degrees become 0. -1000 in both degree keys means no QTH, whereas 1000 in one key alone is a
    // degree out of range. Signs are clamped to -1..1, and a missing sign loads as 1, meaning
    // south or east.
    const Row rows[] = {
        {"valid", kValid, true, Ang(41, 42, -1), Ang(72, 45, -1), kValid, ""},
        {"negative degrees mean north", validWith({{"LatDeg", "-42"}, {"LatSign", "1"}}), true, Ang(42, 42, -1),
         Ang(72, 45, -1), {{"LatDeg", "42"}, {"LatSign", "-1"}}, ""},
        {"negative degrees mean west", validWith({{"LonDeg", "-72"}, {"LonSign", "1"}}), true, Ang(41, 42, -1),
         Ang(72, 45, -1), {{"LonDeg", "72"}, {"LonSign", "-1"}}, ""},
        {"minutes over 60", validWith({{"LatMin", "61"}}), true, Ang(41, 0, -1), Ang(72, 45, -1), {{"LatMin", "0"}},
         "Saved QTH position error: illegal latitude minutes value; now set to 0"},
        // A grid corner's stored half-minute belongs to its minutes: a repaired angle drops it.
        {"repaired minutes drop the seconds", validWith({{"LatMin", "61"}, {"LatSec", "30"}, {"LonSec", "-30"}}),
         true, Ang(41, 0, -1), Ang(72, 45, -1, -30), {{"LatMin", "0"}, {"LatSec", "0"}, {"LonSec", "-30"}},
         "illegal latitude minutes value"},
        {"repaired degrees drop the seconds", validWith({{"LatDeg", "95"}, {"LatSec", "30"}}), true, Ang(0, 42, -1),
         Ang(72, 45, -1), {}, "illegal latitude degrees value"},
        {"negative minutes", validWith({{"LonMin", "-3"}}), true, Ang(41, 42, -1), Ang(72, 0, -1), {{"LonMin", "0"}},
         "Saved QTH position error: illegal longitude minutes value; now set to 0"},
        {"60 minutes carry", validWith({{"LatMin", "60"}}), true, Ang(42, 0, -1), Ang(72, 45, -1), {{"LatMin", "60"}},
         ""},
        {"latitude degrees over 90", validWith({{"LatDeg", "95"}, {"LonDeg", "10"}}), true, Ang(0, 42, -1),
         Ang(10, 45, -1), {{"LatDeg", "95"}},
         "Saved QTH position error: illegal latitude degrees value; now set to 0"},
        {"beyond the pole by minutes", validWith({{"LatDeg", "90"}, {"LatMin", "60"}}), true, Ang(0, 0, -1),
         Ang(72, 45, -1), {{"LatDeg", "90"}}, "illegal latitude degrees value"},
        {"longitude degrees over 180", validWith({{"LonDeg", "181"}}), true, Ang(41, 42, -1), Ang(0, 45, -1),
         {{"LonDeg", "181"}}, "illegal longitude degrees value"},
        {"only one degree key at 1000", validWith({{"LatDeg", "1000"}, {"LonDeg", "50"}}), true, Ang(0, 42, -1),
         Ang(50, 45, -1), {}, "illegal latitude degrees value"},
        {"minus 1000 is no QTH", validWith({{"LatDeg", "-1000"}, {"LonDeg", "-1000"}}), false, Ang(0, 0, 0),
         Ang(0, 0, 0), {{"LatDeg", "1000"}, {"LatSign", "-1"}, {"LonDeg", "1000"}, {"LonSign", "-1"}}, ""},
        {"a sign beyond -1..1", validWith({{"LonSign", "5"}, {"LatSign", "-7"}}), true, Ang(41, 42, -1),
         Ang(72, 45, 1), {{"LonSign", "1"}, {"LatSign", "-1"}}, ""},
        {"missing sign", {{"LatDeg", "41"}, {"LatMin", "42"}, {"LonDeg", "72"}, {"LonMin", "45"}}, true,
         Ang(41, 42, 1), Ang(72, 45, 1), {{"LatSign", "<absent>"}}, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QFile::remove(home.programFolder() + "/ErrorLog.txt");
        // Removing the file and dropping the cache belong together: keys of the row before, such
        // as LatSec, would otherwise survive into rows that do not set them.
        QFile::remove(Store::FilePath("Tarvel"));
        Store::DropCache();
        Common::ResetForTests();
        Common::Initialize();
        ResetGeodesyForTests();
        DXQTHModule::ResetForTests();
        store(r.keys);

        EXPECT_TRUE(DXQTHModule::LoadQTHData());
        EXPECT_EQ(DXQTHModule::QTHSpecified(), r.specified);
        EXPECT_TRUE(SameAngle(QTHPosition().Latitude, r.lat)) << Describe(QTHPosition().Latitude);
        EXPECT_TRUE(SameAngle(QTHPosition().Longitude, r.lon)) << Describe(QTHPosition().Longitude);
        for (const auto& [k, v] : r.storedAfter) EXPECT_EQ(stored(k), v) << k.toStdString();
        // Tests the first character: an empty expectation demands an empty log, any other text
        // needs only to occur somewhere in it.
        if (*r.logged) {
            EXPECT_TRUE(log().contains(r.logged)) << log().toStdString();
        } else {
            EXPECT_TRUE(log().isEmpty()) << log().toStdString();
        }
        // With a QTH in force, the box text, the map coordinate and the locator must all follow
        // from the repaired position.
        if (r.specified) {
            EXPECT_EQ(w.config[ConfigBoxes::Latitude], LatitudeString(QTHPosition()));
            EXPECT_EQ(QTHCoord().Xoffset, GetCoordinates(QTHPosition()).Xoffset);
            EXPECT_EQ(DXQTHModule::GetQTHGrid().size(), 6);
        }
    }
}

TEST_F(QthTest, ValueThatIsNoNumberIsReportedAndChangesNothing) {
    // 99999 does not fit the 16-bit angle fields, and the empty text has no digits. Such values
    // make the load fail, unlike a readable but illegal minute such as 61, which is repaired.
    for (const char* bad : {"abc", "99999", ""}) {
        SCOPED_TRACE(bad);
        ResetGeodesyForTests();
        DXQTHModule::ResetForTests();
        // A QTH and a selection are put in force first, so a failing load that had already changed
        // some of the state would be noticed.
        DXQTHModule::SetQTHSpecified(true);
        QTHPosition() = PosOf(10, 20);
        CurrentLocationSelected() = true;
        store(validWith({{"LonMin", bad}}));
        EXPECT_FALSE(DXQTHModule::LoadQTHData());
        EXPECT_TRUE(DXQTHModule::QTHSpecified());
        EXPECT_TRUE(CurrentLocationSelected());
        EXPECT_TRUE(SameAngle(QTHPosition().Longitude, PosOf(10, 20).Longitude));
        EXPECT_TRUE(log().contains("DXQTHModule.LoadQTHData")) << log().toStdString();
    }
}

TEST_F(QthTest, SaveWritesEveryKeyAndLoadsBack) {
    SetQthPosition({Ang(33, 51, 1), Ang(151, 12, 1)});
    DXQTHModule::SaveQTHData();
    const std::map<QString, QString> expected = {{"LatDeg", "33"}, {"LatMin", "51"}, {"LatSign", "1"},
                                                 {"LonDeg", "151"}, {"LonMin", "12"}, {"LonSign", "1"}};
    for (const auto& [k, v] : expected) EXPECT_EQ(stored(k), v) << k.toStdString();
    // With the state reset and the cache dropped, the values checked next have to come from the
    // saved file.
    ResetGeodesyForTests();
    Store::DropCache();
    ASSERT_TRUE(DXQTHModule::LoadQTHData());
    EXPECT_TRUE(SameAngle(QTHPosition().Latitude, Ang(33, 51, 1)));
    EXPECT_TRUE(SameAngle(QTHPosition().Longitude, Ang(151, 12, 1)));
    // 151 12' E is 151 + 12/60 degrees, with east positive.
    EXPECT_DOUBLE_EQ(QTHLongitudeDegrees(), 151.2);
    // 33 51' S lies 9' north of 34 S, and 9 / 2.5 = 3.6 gives d. 151 12' E lies 72' east of 150 E,
    // and 72 / 5 = 14.4 gives o.
    EXPECT_EQ(DXQTHModule::GetQTHGrid(), "QF56od");
}

// A save the disk has no room for, by any writer of the settings, is kept
// and said once as a full disk with the file, never as a program error, and
// it is written once there is room again.
TEST_F(QthTest, AFullDiskKeepsTheSaveAndSaysSo) {
    QWidget window;
    window.setObjectName("SomeWindow");
    window.show();  // only a window that was shown has a place to save
    // All four writers share one settings file. It is removed before each save, so the value of a
    // row must be the very start of the new file.
    const struct {
        const char* location;
        std::function<void()> save;
        const char* value;  // one line of the section the save writes
    } rows[] = {
        {"DXQTHModule.SaveQTHData", [] { DXQTHModule::SaveQTHData(); }, "[QTH]\nLatDeg=33\n"},
        {"Common.SetDualMonitor", [] { Common::SetDualMonitor(true); }, "[Windows]\nDualMonitor=True\n"},
        {"Common.SaveTooltipSetting", [] { Common::SaveTooltipSetting(false); }, "[General]\nShowToolTips=False\n"},
        {"Common.SaveWindowPosition", [&] { Common::SaveWindowPosition(&window); }, "[Windows]\nSomeWindowWindowState=0\n"},
    };
    // Sends the sink's lines to the error log, where log() can read them. The hook is taken out
    // again at the end because it would outlast this test.
    Platform::MessageSink::GetHooks().log = [](const QString& line) { Common::ErrorLog(line); };
    SetQthPosition({Ang(33, 51, 1), Ang(151, 12, 1)});
    for (const auto& r : rows) {
        SCOPED_TRACE(r.location);
        QFile::remove(Store::FilePath("Tarvel"));
        Store::DropCache();
        // The log grows from row to row, so only the text added after this point belongs to the
        // current save.
        const QString before = log();
        // ENOSPC is the system's code for a full disk, and the expected message carries its
        // strerror text.
        Store::FailWriteStepForTests(2, true, false, ENOSPC);
        r.save();
        const QString line = log().mid(before.size()).trimmed();
        EXPECT_TRUE(line.endsWith(QStringLiteral("settings: The disk is full: no room left to write %1 (%2); settings "
                                                 "are kept and saved when there is room")
                                      .arg(Store::FilePath("Tarvel"), QString::fromLocal8Bit(std::strerror(ENOSPC)))))
            << line.toStdString();
        EXPECT_FALSE(line.contains("program error")) << line.toStdString();
        // The failure is lifted before the pending saves are finished, so the kept save can now
        // reach the disk without r.save being called again.
        Store::FailWriteStepForTests(0);
        EXPECT_TRUE(Store::FinishPendingSaves(50).isEmpty());
        QFile ini(Store::FilePath("Tarvel"));
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(ini.readAll());
        EXPECT_TRUE(text.startsWith(QString::fromLatin1(r.value))) << text.toStdString();
    }
    Platform::MessageSink::GetHooks().log = nullptr;
}

// A QTH set from a grid square keeps the corner's half minute through a
// restart, so the stored QTH gives back the square it was set from.
TEST_F(QthTest, AQthFromAGridSquareComesBackAsThatSquare) {
    // Odd subsquare letters depend on the stored seconds: r is 17 * 2.5 = 42.5', and whole minutes
    // alone would give back q. Even ones such as q, at 40', would survive without them.
    for (const char* grid : {"FN31pr", "FN31pt", "FN31pq", "QF56od", "QF56of", "JO01aa", "AA00aa", "RR99xx"}) {
        SCOPED_TRACE(grid);
        Position p;
        DXGridModule::GetGridLocation(QString::fromLatin1(grid), p);
        SetQthPosition(p);
        // Checked before saving, so that a conversion error is not mistaken for a loss in the
        // settings.
        ASSERT_EQ(DXGridModule::GetGridSquare(QTHPosition()), QString::fromLatin1(grid));
        DXQTHModule::SaveQTHData();
        ResetGeodesyForTests();
        Store::DropCache();
        ASSERT_TRUE(DXQTHModule::LoadQTHData());
        EXPECT_EQ(DXGridModule::GetGridSquare(QTHPosition()), QString::fromLatin1(grid));
        EXPECT_EQ(DXQTHModule::GetQTHGrid(), QString::fromLatin1(grid));
    }
    // A file written before the seconds were kept, or a damaged second, reads as whole minutes.
    store(validWith({{"LatSec", "abc"}, {"LonSec", "75"}}));
    Store::DropCache();
    // A bad second does not fail the load, as a bad minute does: both abc and 75 are read as 0.
    ASSERT_TRUE(DXQTHModule::LoadQTHData());
    EXPECT_EQ(QTHPosition().Latitude.Seconds, 0);
    EXPECT_EQ(QTHPosition().Longitude.Seconds, 0);
    EXPECT_TRUE(SameAngle(QTHPosition().Latitude, Ang(41, 42, -1)));
}

TEST_F(QthTest, EditIsAppliedOnlyByUpdateAndIgnoredDuringTheRewrite) {
    SetQthPosition(PosOf(41.7, -72.75));
    CurrentLocationSelected() = true;
    w.main[MainBoxes::SelectedLatitude] = "x";
    // Only notes the edited latitude; the position and map coordinate change when
    // UpdateQTHPosition runs.
    UpdateQTHLatitude(Ang(10, 0, 1));
    // Yoffset counts minutes of latitude with north negative: 41 42' N is -(41 * 60 + 42) = -2502.
    // The 10 S applied below is therefore +600.
    EXPECT_EQ(QTHCoord().Yoffset, -2502);  // not yet
    // The boxes' change handling calls back while they are rewritten.
    int reentries = 0;
    TarvelModule::GetGeodesyHooks().setConfigText = [&](ConfigBoxes::Id c, const QString& t) {
        w.config[c] = t;
        ++reentries;
        // This nested call has to return without doing anything. If it rewrote the boxes too, each
        // write would call it again without end.
        DXQTHModule::UpdateQTHPosition();
    };
    DXQTHModule::UpdateQTHPosition();
    EXPECT_EQ(QTHCoord().Yoffset, 600);
    EXPECT_FALSE(CurrentLocationSelected());
    EXPECT_EQ(w.main[MainBoxes::SelectedLatitude], "");
    EXPECT_EQ(w.config[ConfigBoxes::Latitude], " 10  0' S");
    // One write for each of the two boxes, while the caption and the map are updated once for the
    // whole edit.
    EXPECT_EQ(reentries, 2);
    EXPECT_EQ(w.captions, 1);
    EXPECT_EQ(w.refreshes, 1);
    EXPECT_TRUE(DXQTHModule::QTHSpecified());
    // The flag has to be down again, or later edits would be ignored as well.
    EXPECT_FALSE(DXQTHModule::GetState().UpdatingQTHDialog);
}

TEST_F(QthTest, DesignatedPositionAndQthTradePlaces) {
    QStringList boxes;
    // Each message adds two entries, its text and then its title, so a size of 2 means one
    // message.
    Platform::MessageSink::SetRecorderForTests([&](const QString& text, const QString& title) { boxes << text << title; });
    SetQthPosition(PosOf(41.7, -72.75));
    // With no point selected, the call only shows a message: the QTH stays and no location is
    // selected.
    DesignateQth();
    EXPECT_EQ(boxes, QStringList({"No selected position on world map", "Set QTH from world map"}));
    EXPECT_TRUE(SameAngle(QTHPosition().Latitude, PosOf(41.7, -72.75).Latitude));
    EXPECT_TRUE(w.selected.isEmpty());

    // Taken as a copy, because the exchange overwrites the shared coordinate that the old QTH is
    // later compared with.
    const MapCoord oldCoord = QTHCoord();
    CurrentPosition() = PosOf(-33.9, 151.2);
    // Position and coordinate of the selected point are separate state and have to be set
    // together, since the new QTH is checked against both.
    CurrentCoord() = GetCoordinates(CurrentPosition());
    CurrentLocationSelected() = true;
    DesignateQth();
    Platform::MessageSink::SetRecorderForTests({});
    EXPECT_EQ(boxes.size(), 2);
    EXPECT_TRUE(SameAngle(QTHPosition().Latitude, PosOf(-33.9, 151.2).Latitude));
    EXPECT_EQ(QTHCoord().Xoffset, CurrentCoord().Xoffset);
    EXPECT_DOUBLE_EQ(QTHLongitudeDegrees(), 151.2);
    // The former QTH becomes the selected point, handed over once through the selectLocation hook.
    ASSERT_EQ(w.selected.size(), 1);
    EXPECT_EQ(w.selected[0].Xoffset, oldCoord.Xoffset);
    EXPECT_EQ(w.selected[0].Yoffset, oldCoord.Yoffset);
    EXPECT_EQ(w.config[ConfigBoxes::Longitude], " 151  12' E");
    EXPECT_EQ(w.refreshes, 1);
    EXPECT_EQ(stored("LatDeg"), "<absent>");  // nothing saved
}
