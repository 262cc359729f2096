// Spot filters and plot selection: group commands, one repaint per change,
// the lifetime box's keys, and the mirror with the world map's plot controls.
#include "ConfigTestSupport.h"
#include "settings/ScopedFlag.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QSet>

namespace {

// The world-map window's side of the mirror, as that window behaves: it
// fills the mirror seams, setting its twin with its own flag held; a twin
// changed while its flag is clear pushes the change into the configuration
// window under that window's flag, then does its own work.
class FakeWorldMap {
public:
    // Build it after SetUp, which resets the hooks. They keep a pointer to this object, so it has
    // to outlive any change of the window's plot controls that would be mirrored.
    explicit FakeWorldMap(int& paints) : paints_(paints) {
        TarvelConfigHooks& h = TarvelConfig::GetHooks();
        h.mirrorPlotKind = [this](int index) {
            held([&] {
                // Raised before anything is recorded, so a failed selection leaves plotKind and
                // setFromConfig as they were.
                if (throwOnSelect) Common::Raise(Common::kInvalidPropertyValue);
                ++setFromConfig;
                plotKind = index;
                plotKindClick(index);
            });
        };
        h.mirrorProgressFilter = [this](int n, bool checked) {
            held([&] {
                ++setFromConfig;
                // Takes the same path as the operator's click; the flag set by held is what keeps
                // it from being pushed back.
                OperatorSetsProgressFilter(n, checked);
            });
        };
        h.mirrorQSOsCheck = [this](bool checked) {
            held([&] {
                ++setFromConfig;
                qsos = checked;
                if (!inhibit) push([&](TarvelConfig* c) { c->QSOsCheck->setChecked(checked); });
            });
        };
    }

    // The operator clicks in the world-map window.
    void OperatorSetsProgressFilter(int n, bool checked) {
        progress[n] = checked;
        if (!inhibit) push([&](TarvelConfig* c) { c->ProgressFilter[n]->setChecked(checked); });
    }
    void OperatorSelectsPlotKind(int index) {
        plotKind = index;
        plotKindClick(index);
    }

    bool inhibit = false;
    bool throwOnSelect = false;
    int plotKind = -1;
    bool progress[5] = {};
    bool qsos = false;
    int setFromConfig = 0;  // changes the configuration window pushed here
    int pushedBack = 0;     // changes this window pushed into the configuration window

private:
    template <class F>
    void held(F&& change) {
        // The flag is lowered by a scope guard, so it also drops when the change raises. It is set
        // to false rather than to its earlier value, so calls must not be nested.
        inhibit = true;
        ScopeExit release([this] { inhibit = false; });
        change();
    }
    template <class F>
    void push(F&& change) {
        ++pushedBack;
        TarvelConfig* c = TarvelConfig::Load();
        c->SetInhibitPlotControlPropagation(true);
        change(c);
        // Events queued by the change are served while the flag is still up, so nothing they set
        // off is mirrored back here.
        QCoreApplication::processEvents();
        c->SetInhibitPlotControlPropagation(false);
    }
    void plotKindClick(int index) {
        if (!inhibit) push([&](TarvelConfig* c) { c->PlotKind[index]->setChecked(true); });
        // Paints whether or not the change is pushed on, so a selection mirrored from the
        // configuration window is painted here, once.
        ++paints_;
    }
    // Refers to the fixture's counter, so repaints made here and those made through the hook add
    // up in one place.
    int& paints_;
};

// Returns positions in SpotCheck, 0 to 11. Position 0 is the unknown band, which of the group
// commands only All sets.
QSet<int> checkedBands(TarvelConfig* c) {
    QSet<int> s;
    for (int i = 0; i < 12; ++i)
        if (c->SpotCheck[i]->isChecked()) s.insert(i);
    return s;
}

// Sends both halves of a keystroke because the lifetime box takes the character on the press and
// repaints on the release.
void typeKey(QWidget* w, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &release);
}

}  // namespace

// Group commands other than None only add checks. After None, Top gives {1} and Low adds 2 and 3,
// ending in {1, 2, 3}; after All, Tri finds its checks already set and the whole set remains.
TEST_F(ConfigTest, BandGroupCommandsSetOnlyTheirChecksAndRepaintOnce) {
    const QSet<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    struct Row {
        const char* name;
        std::vector<const char*> commands;  // run in order, after "All" or "None" first
        QSet<int> expected;
    } rows[] = {
        {"None then Tri", {"NoBandCmd", "TriBandCmd"}, {5, 7, 9}},
        {"None then Top", {"NoBandCmd", "TopBandCmd"}, {1}},
        {"None then Low", {"NoBandCmd", "LowBandCmd"}, {2, 3}},
        {"None then Warc", {"NoBandCmd", "WarcBandCmd"}, {4, 6, 8}},
        {"None then VHF", {"NoBandCmd", "VHFBandCmd"}, {10, 11}},
        {"None, Top then Low keeps 160m", {"NoBandCmd", "TopBandCmd", "LowBandCmd"}, {1, 2, 3}},
        {"Tri after All changes nothing", {"AllBandCmd", "TriBandCmd"}, all},
        {"Top never clears 80m", {"AllBandCmd", "TopBandCmd"}, all},
        {"None then All sets the unknown band too", {"NoBandCmd", "AllBandCmd"}, all},
    };
    TarvelConfig* c = TarvelConfig::Load();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        for (const char* command : r.commands) {
            const int before = paints;
            c->findChild<QPushButton*>(command)->click();
            // All after None changes twelve checks, yet one repaint is allowed. One is also
            // expected when no check changes, so the command itself has to paint, not the checks.
            EXPECT_EQ(paints, before + 1) << command;
        }
        EXPECT_EQ(checkedBands(c), r.expected);
        // A flag left up would make later clicks on single bands go unnoticed.
        EXPECT_FALSE(c->InhibitBandFilterEvents);
    }
}

TEST_F(ConfigTest, ModeAndOriginGroupCommandsCoverEveryCheckWithOneRepaint) {
    TarvelConfig* c = TarvelConfig::Load();
    struct Row {
        const char* command;
        // Each None runs before its All, so that All really has checks to set.
        bool value;
    } rows[] = {{"NoModeCmd", false}, {"AllModeCmd", true}, {"NoAreaCmd", false}, {"AllAreaCmd", true}};
    for (const Row& r : rows) {
        const int before = paints;
        c->findChild<QPushButton*>(r.command)->click();
        EXPECT_EQ(paints, before + 1) << r.command;
        const bool mode = QString(r.command).contains("Mode");
        if (mode)
            for (QCheckBox* b : c->ModeCheck) EXPECT_EQ(b->isChecked(), r.value) << r.command;
        else
            for (QCheckBox* b : c->OriginCheck) EXPECT_EQ(b->isChecked(), r.value) << r.command;
    }
}

TEST_F(ConfigTest, ASingleFilterClickRepaintsOnce) {
    TarvelConfig* c = TarvelConfig::Load();
    for (QCheckBox* b : {c->SpotCheck[5], c->ModeCheck[32], c->OriginCheck[0]}) {
        const int before = paints;
        b->click();
        EXPECT_EQ(paints, before + 1) << b->objectName().toStdString();
    }
}

TEST_F(ConfigTest, AFailedRepaintNeverLeavesAFilterDeaf) {
    TarvelConfig* c = TarvelConfig::Load();
    bool fail = true;
    TarvelConfig::GetHooks().paintEarthMap = [&] {
        ++paints;
        // The error is raised inside the command's click handler, which has to log it under its
        // own name and still lower its flag.
        if (fail) Common::Raise(Common::kOverflow);
    };
    c->AllBandCmd->click();
    EXPECT_EQ(LogLinesWith("TarvelConfig.AllBandCmd_Click"), 1);
    EXPECT_FALSE(c->InhibitBandFilterEvents);
    fail = false;
    const int before = paints;
    c->SpotCheck[3]->click();
    // A single band click must paint again, which it could not do if the failed command had left
    // the flag up.
    EXPECT_EQ(paints, before + 1);
}

TEST_F(ConfigTest, PlotKindMirrorsIntoTheWorldMapWithoutComingBack) {
    FakeWorldMap map(paints);
    TarvelConfig* c = TarvelConfig::Load();
    // Painting done while the window loads is not part of what is counted.
    paints = 0;
    // The click reaches mirrorPlotKind, which records 2 with the map's flag up; that flag stops
    // the push back, and the map paints once.
    c->PlotKind[2]->setChecked(true);
    EXPECT_EQ(map.plotKind, 2);
    EXPECT_EQ(map.setFromConfig, 1);
    EXPECT_EQ(map.pushedBack, 0);
    EXPECT_EQ(paints, 1);
    EXPECT_FALSE(map.inhibit);
    // The filter frames follow the plot kind by the world map's own click
    // handling: DXEarthTest checks them against the real window.

    c->PlotKind[1]->setChecked(true);
    EXPECT_EQ(map.plotKind, 1);

    // And from the world map's side.
    map.OperatorSelectsPlotKind(0);
    EXPECT_TRUE(c->PlotKind[0]->isChecked());
    // Two selections were made in the configuration window. The third came from the map and did
    // not return to it, so the count stays at 2.
    EXPECT_EQ(map.setFromConfig, 2);
    EXPECT_FALSE(c->InhibitPlotControlPropagation);
}

TEST_F(ConfigTest, AProgressFilterClearedInTheWorldMapIsSavedHereAndNotPushedBack) {
    FakeWorldMap map(paints);
    TarvelConfig* c = TarvelConfig::Load();
    ASSERT_TRUE(c->ProgressFilter[3]->isChecked());
    map.OperatorSetsProgressFilter(3, false);
    EXPECT_FALSE(c->ProgressFilter[3]->isChecked());
    // The push cleared the check under the window's own flag, so the mirror hook was not called;
    // saving the key is not held back by that flag.
    EXPECT_EQ(map.setFromConfig, 0);
    Platform::SettingsStore::DropCache();
    EXPECT_EQ(Stored("Configuration", "ProgressFilter3"), "0");

    // The other way: saved here and pushed once.
    c->ProgressFilter[2]->setChecked(false);
    EXPECT_FALSE(map.progress[2]);
    EXPECT_EQ(map.setFromConfig, 1);
    EXPECT_EQ(map.pushedBack, 1);  // only the world map's own operator change
    // Toggling from whatever state was loaded guarantees a real change, since setting the same
    // state would signal nothing.
    c->QSOsCheck->setChecked(!c->QSOsCheck->isChecked());
    EXPECT_EQ(map.qsos, c->QSOsCheck->isChecked());
    EXPECT_EQ(map.setFromConfig, 2);
}

TEST_F(ConfigTest, ATwinThatFailsIsReportedHereAndLeavesNoFlagHeld) {
    FakeWorldMap map(paints);
    map.throwOnSelect = true;
    TarvelConfig* c = TarvelConfig::Load();
    paints = 0;
    c->PlotKind[2]->setChecked(true);
    EXPECT_FALSE(map.inhibit);
    EXPECT_FALSE(c->InhibitPlotControlPropagation);
    // The error stops in the configuration window's click handler and is logged there, so the
    // setChecked call above returns normally.
    EXPECT_EQ(LogLinesWith("TarvelConfig.PlotKind_Click"), 1);
    map.throwOnSelect = false;
    // Option 2 stays checked after the failure, so another option is needed to cause a new change.
    c->PlotKind[1]->setChecked(true);
    EXPECT_EQ(map.plotKind, 1);
}

TEST_F(ConfigTest, TheLifetimeBoxTakesDigitsAndOneLocaleSeparator) {
    // Set before the window loads, so the box is built with the comma as its separator.
    SetDecimalSeparator(QLatin1Char(','));
    TarvelConfig* c = TarvelConfig::Load();
    QLineEdit* box = c->SpotLifetime;
    struct Row {
        const char* name;
        std::vector<std::pair<int, const char*>> keys;
        const char* text;
    } rows[] = {
        {"one and a half", {{Qt::Key_1, "1"}, {Qt::Key_Comma, ","}, {Qt::Key_5, "5"}}, "1,5"},
        // A number's characters pass, for the box's reader to judge (a
        // dropped point made "1.5" a 15); letters are dropped.
        {"second separator kept", {{Qt::Key_1, "1"}, {Qt::Key_Comma, ","}, {Qt::Key_Comma, ","}}, "1,,"},
        {"letters dropped, points kept", {{Qt::Key_2, "2"}, {Qt::Key_A, "a"}, {Qt::Key_Period, "."}}, "2."},
        {"separator first", {{Qt::Key_Comma, ","}, {Qt::Key_5, "5"}}, ",5"},
        {"backspace", {{Qt::Key_1, "1"}, {Qt::Key_2, "2"}, {Qt::Key_Backspace, "\b"}}, "1"},
        {"minus kept", {{Qt::Key_Minus, "-"}, {Qt::Key_5, "5"}}, "-5"},
    };
    for (const Row& r : rows) {
        box->clear();
        // Taken after the box is cleared, so a repaint caused by clearing is not counted.
        const int before = paints;
        for (const auto& [key, text] : r.keys) typeKey(box, key, QString::fromLatin1(text));
        EXPECT_EQ(box->text(), r.text) << r.name;
        // Every release repaints, dropped keys included.
        EXPECT_EQ(paints - before, int(r.keys.size())) << r.name;
    }
}
