// Plotting end to end inside the program: the real main window on the seed
// database, the world map, the command server and the plotting wiring of
// src/app. Peers' plot commands go through the queue into the real bodies
// and the spot table; a spot's activation sends what the mode options say;
// the Plot button and its dialog plot the designated position. Only the
// programs outside (transceiver, Faldric, logger, callbook, rotator) are
// recorders.
#include "MainWindowFixture.h"

#include "app/wiring/Wiring.h"
#include "core/Angles.h"
#include "core/DXGridModule.h"
#include "core/DXQTHModule.h"
#include "core/GeodesyState.h"
#include "mainwindow/PositionSelection.h"
#include "messaging/DDECommon.h"
#include "messaging/DDEServer.h"
#include "messaging/DDEServerModule.h"
#include "messaging/Messaging.h"
#include "platform/Clock.h"
#include "platform/Locale.h"
#include "platform/RepeatLimiter.h"
#include "platform/Vb.h"
#include "rotator/RotorBands.h"
#include "settings/RotorTabSeams.h"
#include "worldmap/DXEarth.h"
#include "worldmap/PlotCommands.h"
#include "worldmap/PlotForm.h"
#include "worldmap/PlotPeers.h"
#include "worldmap/SpotActivation.h"
#include "worldmap/SpotTable.h"
#include "worldmap/WorldMapModule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeZone>

// Sends commands to the server, drains its queue by hand, and then reads either the spot table or
// sent_, the list to which the recorders add one line per call. The clock is replaced by now_, so
// arrival times are exact and a test moves time by assigning to it. Spot table, configuration
// window and seams are shared state: loops either empty the table for each row or compare with a
// count taken before. Most dialog and button tests first set a shift state with a MouseDown call,
// which the following Click then obeys. The print overload here lets gtest show a QString as text
// when a check fails.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using TarvelModule::SpotRecord;
using TarvelModule::SpotTable;

// The program's own encoder builds the field, so the records below hold no second, hand-written
// copy of the syntax.
QString field(const QString& name, const QString& value) { return DDECommon::EncodeField(name, value); }

// A "plotfullcall" record: prefix, band, mode, origin, call, frequency, time,
// extra, DX grid, other grid, QSX.
QString fullCall(const QStringList& f) {
    static const char* const names[] = {"prefix", "band", "mode", "origin", "call", "freq",
                                        "time",   "extra", "grid", "other", "qsx"};
    QString r;
    // QStringList::value gives an empty string past the end, so the record has all 11 fields even
    // when the list is shorter.
    for (int i = 0; i < 11; ++i) r += field(QString::fromLatin1(names[i]), f.value(i));
    return r;
}

// Gives the corner in map coordinates, the same units as a record's DXCoord, so the two compare
// directly. Nothing here checks the conversion, so callers must pass a real grid square.
MapCoord gridCorner(const QString& grid) {
    Position p;
    DXGridModule::GetGridLocation(grid, p);
    return TarvelModule::GetCoordinates(p);
}

// The recorders installed here are lambdas that hold this fixture's address, while the places they
// are put in live on between tests. Whatever BeforeStart sets must therefore be cleared in
// TearDown or by the base fixture's stop(), or a later test would call into a destroyed object.
class PlottingTest : public MainWindowFixture {
protected:
    void BeforeStart() override {
        const QDateTime now(QDate(2024, 6, 21), QTime(12, 0), QTimeZone::utc());
        // The lambda reads now_ at each call instead of keeping a copy, so a test that assigns to
        // now_ moves the program's clock at once. The start value is 12:00 UTC, which makes a
        // record dated 11:50 ten minutes old.
        Platform::Clock::SetForTests([this] { return now_; });
        now_ = now;
        // The three wirings run before the recorders are assigned, so the recorders have the last
        // word over anything these calls put in the same slots.
        Wiring::WireWorldMap();
        Wiring::WireMessaging();
        Wiring::WirePlotting();
        MainWindow::Hooks& h = MainWindow::GetHooks();
        h.executeOnLogger = [this](const QString& command) { sent_ << QStringLiteral("logger ") + command; };
        WorldMap::PlotPeers& p = WorldMap::GetPlotPeers();
        p.transceiverConnected = [this] { return xcvrConnected_; };
        p.transceiverFrequency = [this] { return xcvrFrequency_; };
        p.transceiverMode = [] { return QStringLiteral("CW"); };
        // The program's own band rule: the band assertions below check it, not a stand-in.
        p.rotorBandIndex = [](const QString& f) { return TarvelModule::RotorBandIndex(f); };
        // The result tells the program whether Faldric took the spot: on true the activation ends
        // there, on false it goes on to the transceiver. An empty split frequency leaves two
        // blanks in the recorded line, as in "faldric 14250  USB JA1ABC SSB JA PM95".
        p.sendSoundcardNewEntry = [this](const QString& freq, const QString& qsx, const QString& mode,
                                         const QString& call, const QString& logMode, int, const QString& prefix,
                                         const QString& grid) {
            sent_ << QStringLiteral("faldric %1 %2 %3 %4 %5 %6 %7").arg(freq, qsx, mode, call, logMode, prefix, grid);
            return faldricTakes_;
        };
        p.sendXcvrFreqMode = [this](const QString& f, const QString& m) { sent_ << "xcvr " + f + " " + m; };
        p.xcvrSplit = [this](const QString& f) { sent_ << "split " + f; };
        TarvelConfig::GetHooks().requestQSLInfo = [this](const QString& call) { sent_ << "qsl " + call; };
        // The flag is written as 1 or 0, so heading 45 on path 1 without showing is recorded as
        // "antpath 45 1 0".
        RotorTab::GetSeams().setAntPath = [this](int heading, int path, bool show) {
            sent_ << QStringLiteral("antpath %1 %2 %3").arg(heading).arg(path).arg(show);
        };
        MainWindow::GetPositionSeams().moveRotor = [this](int heading) { sent_ << QStringLiteral("rotor %1").arg(heading); };
    }
    void TearDown() override {
        // The dialog goes first, while the main window still stands. The base then stops the
        // window with the test clock and the recorders still in place, and only after that are
        // they cleared, so nothing in the shutdown meets a half-removed setup. The logger and
        // callbook hooks need no line here, since stop() resets them.
        PlotForm::Unload();
        MainWindowFixture::TearDown();
        Platform::Clock::SetForTests({});
        WorldMap::GetPlotPeers() = WorldMap::PlotPeers{};
        RotorTab::GetSeams().setAntPath = nullptr;
        MainWindow::GetPositionSeams().moveRotor = nullptr;
    }

    // Executes on the server and drains the queue as its timer would.
    bool execute(const QString& command) {
        // The result is the server's acceptance alone, taken before the queue is drained. A
        // command can be accepted and still store nothing, so tests look at the spot table as
        // well.
        const bool ok = DDEServer::Load()->Form_LinkExecute(command);
        DDEServerModule::Dequeue();
        return ok;
    }
    // Points into the live table, so a test that needs the record after a further command takes a
    // copy. An empty table has Last at -1 and gives nullptr, so the count is best checked before
    // the pointer is used.
    const SpotRecord* newest() const {
        const auto& t = SpotTable();
        return t.Last < 1 ? nullptr : &t.slots[std::size_t(t.Last)];
    }
    // The plot dialog as Ctrl+Plot opens it, for DL1ABC from the QTH.
    PlotForm* openPlotDialog() {
        window_->show();
        c().Prefix->setText(QStringLiteral("DL1ABC"));
        // The designated position is put straight into the shared geodesy state, at the QTH, so
        // the dialog has a place to plot.
        TarvelModule::Geodesy().CurrentPosition = TarvelModule::Geodesy().QTHPosition;
        // An own area other than 0 is needed: with 0 the dialog refuses to plot and asks for the
        // QTH's location.
        TarvelModule::SetQTHLocation(5);
        // The shift state 2 stands for Ctrl and is kept until the click, which then opens the
        // dialog instead of plotting at once.
        window_->SpotCmd_MouseDown(2);
        window_->SpotCmd_Click();
        return PlotForm::Load();
    }
    // Counts the used part of a ring. First at -1 means empty; First 1 and Last 3 give 3 - 1 + 1 =
    // 3; a Last below First means the ring has wrapped, and it is then taken as full. Once full
    // the count stands still, so a check for "one more" works only below kSpotSlots.
    int stored() const {
        const auto& t = SpotTable();
        if (t.First == -1) return 0;
        return t.Last >= t.First ? t.Last - t.First + 1 : TarvelModule::kSpotSlots;
    }
    static TarvelConfig* config() { return TarvelConfig::Load(); }

    QDateTime now_;
    bool xcvrConnected_ = false;
    QString xcvrFrequency_ = QStringLiteral("14000");
    bool faldricTakes_ = false;
    QStringList sent_;
};

TEST_F(PlottingTest, EachPlotCommandStoresItsRecord) {
    ASSERT_EQ(window_->LoadState(), 21);
    // Ten minutes before the fixture's clock, so the full records carry a believable recent time.
    const QString recent = QStringLiteral("2024-06-21 11:50");
    struct Row {
        const char* note;
        QString command;
        int kind;            // 0: nothing stored
        QString call;
        bool persistent;
        MapCoord at;          // checked when Xoffset or Yoffset is set
    };
    // The three short commands store persistent records, the two full ones do not. Kind 2 is
    // expected only where both grids are given with a DX grid; the other grid alone still makes a
    // plain spot of kind 1. Each refused row breaks one field and leaves the others good, so a
    // wrong result points at that field.
    const Row rows[] = {
        {"plotprefix: the entity's prime location, persistent", "003plotprefixJA", 1, "", true, {}},
        {"plotprefix of no entity", "003plotprefixQQ9", 0, "", false, {}},
        {"plotcall: the call's prefix row", "003plotcallW1AW", 1, "", true, {}},
        {"plotcall of no call", "003plotcall", 0, "", false, {}},
        {"plotgrid: the square's south-west corner", "003plotgridFN42", 1, "", true, gridCorner("FN42")},
        {"plotgrid of no grid square: nothing at 0,0", "003plotgridXX", 0, "", false, {}},
        {"plotfullprefix", "003plotfullprefix" + field("p", "JA") + field("b", "20m") + field("m", "CW") + field("o", "EU"),
         1, "JA - Japan", false, {}},
        {"plotfullcall on the DX grid", "003plotfullcall" + fullCall({"JA", "20m", "CW", "EU", "JA1ABC", "14025.0", recent,
                                                                       "", "PM95", "", ""}),
         1, "JA1ABC", false, gridCorner("PM95")},
        {"plotfullcall, both grids: a two-ended QSO", "003plotfullcall" + fullCall({"JA", "20m", "CW", "EU", "JA1QSO",
                                                                                    "14025.0", recent, "", "PM95", "JO01", ""}),
         2, "JA1QSO", false, gridCorner("PM95")},
        {"plotfullcall, only the other grid: a spot, other grid ignored",
         "003plotfullcall" + fullCall({"JA", "20m", "CW", "EU", "JA1OTH", "14025.0", recent, "", "", "JO01", ""}), 1,
         "JA1OTH", false, {}},
        {"plotfullcall without a prefix, whatever the call",
         "003plotfullcall" + fullCall({"", "20m", "CW", "EU", "JA1ABC", "14025.0", recent, "", "", "", ""}), 0, "", false, {}},
        {"plotfullcall with a frequency that is no number",
         "003plotfullcall" + fullCall({"JA", "20m", "CW", "EU", "JA1BAD", "14O25", recent, "", "", "", ""}), 0, "", false, {}},
        {"plotfullcall with a time that is no date",
         "003plotfullcall" + fullCall({"JA", "20m", "CW", "EU", "JA1BAD", "14025", "noon", "", "", "", ""}), 0, "", false, {}},
        {"plotfullcall with a DX grid that is no grid square: logged as the other grid is",
         "003plotfullcall" + fullCall({"JA", "20m", "CW", "EU", "JA1DXG", "14025", recent, "", "PM95ZZ", "", ""}), 0, "",
         false, {}},
        {"plotfullcall with an other grid that is no grid square",
         "003plotfullcall" + fullCall({"JA", "20m", "CW", "EU", "JA1OTG", "14025", recent, "", "PM95", "JO01ZZ", ""}), 0,
         "", false, {}},
    };
    for (const Row& r : rows) {
        // Emptied for each row, so the counts below are absolute and the newest record can only be
        // this row's.
        TarvelModule::InitializeSpotTable();
        EXPECT_TRUE(execute(r.command)) << r.note;  // acknowledged either way
        if (r.kind == 0) {
            EXPECT_EQ(stored(), 0) << r.note;
            continue;
        }
        // Must stop the test on failure, because the next line dereferences the newest record.
        ASSERT_EQ(stored(), 1) << r.note;
        const SpotRecord& s = *newest();
        EXPECT_EQ(s.Kind, r.kind) << r.note;
        EXPECT_EQ(s.SpotCall, r.call) << r.note;
        EXPECT_EQ(s.Persistent, r.persistent) << r.note;
        // Offsets of 0,0 are what a position never filled in would leave, so each stored record
        // has to show some real place, also in the rows that name no expected corner.
        EXPECT_FALSE(s.DXCoord.Xoffset == 0 && s.DXCoord.Yoffset == 0) << r.note;
        if (r.at.Xoffset || r.at.Yoffset) {
            EXPECT_EQ(s.DXCoord.Xoffset, r.at.Xoffset) << r.note;
            EXPECT_EQ(s.DXCoord.Yoffset, r.at.Yoffset) << r.note;
        }
    }
    // The phrase comes four times for eight refused rows: the others are dropped with other words
    // or with none. A fifth would mean that a row meant to be plotted, or dropped otherwise, was
    // reported as a bad record.
    EXPECT_EQ(ErrorLogText().count(QStringLiteral("left out")), 4);
    EXPECT_TRUE(ErrorLogText().contains(QStringLiteral("\"XX\" is not a grid square")));
    EXPECT_TRUE(ErrorLogText().contains(QStringLiteral("JA1DXG left out, DX grid \"PM95ZZ\" is not a grid square")));
    EXPECT_TRUE(ErrorLogText().contains(QStringLiteral("JA1OTG left out, other grid \"JO01ZZ\" is not a grid square")));
    EXPECT_FALSE(ErrorLogText().contains(QStringLiteral("program error")));
}

TEST_F(PlottingTest, FullRecordsCarryTheirCodesAndTexts) {
    execute("003plotfullprefix" + field("p", "JA") + field("b", "20m") + field("m", "CW") + field("o", "EU"));
    // A copy, not a reference, since the next command adds to the same table.
    const SpotRecord entity = *newest();
    // Expected indexes are looked up by name with the program's own functions, so the test checks
    // that the right code was chosen without fixing its number.
    EXPECT_EQ(entity.BandIndex, TarvelModule::GetBandIndex(QStringLiteral("20m")));
    EXPECT_EQ(entity.ModeIndex, TarvelModule::GetModeIndex(QStringLiteral("CW")));
    EXPECT_EQ(entity.OriginIndex, TarvelModule::GetOriginIndex(QStringLiteral("EU")));
    // A full prefix record has no call, so its label is made of the prefix and the entity's name,
    // as in "JA - Japan".
    EXPECT_EQ(entity.SpotCall, QStringLiteral("JA - ") + entity.LocationName);
    EXPECT_EQ(entity.DXCCPrefix, QStringLiteral("JA"));
    EXPECT_TRUE(entity.Dated);  // it ages from its arrival

    execute("003plotfullcall" +
            fullCall({"JA", "40m", "SSB", "NA-E", "JA1ABC", "7050.5", "2024-06-21 11:58", "cq dx", "", "", "7060"}));
    const SpotRecord call = *newest();
    EXPECT_EQ(call.BandIndex, TarvelModule::GetBandIndex(QStringLiteral("40m")));
    EXPECT_EQ(call.ModeIndex, TarvelModule::GetModeIndex(QStringLiteral("SSB")));
    EXPECT_EQ(call.Frequency, QStringLiteral("7050.5"));
    EXPECT_EQ(call.ExtraText, QStringLiteral("cq dx"));
    // The split frequency is the last field of the record, so finding 7060 here also shows that
    // the empty grid fields before it kept their places.
    EXPECT_EQ(call.QSXFrequency, QStringLiteral("7060"));
    EXPECT_EQ(call.DXCCPrefix, QStringLiteral("JA"));
    EXPECT_TRUE(call.Dated);  // read once, when stored
    // The text "2024-06-21 11:58" must come out as the same date value that DateSerial builds from
    // its parts, two minutes before the test clock and not the time of arrival.
    EXPECT_EQ(call.SpotDate, Platform::Vb::DateSerial(2024, 6, 21, 11, 58));
}

TEST_F(PlottingTest, EntriesKeepTheTimeTheyArrived) {
    // The server is called directly because execute() would drain the queue after each command,
    // and the delay between arrival and storing is what this test is about.
    DDEServer* s = DDEServer::Load();
    ASSERT_TRUE(s->Form_LinkExecute(QStringLiteral("003plotgridFN42")));
    // Read before the clock moves, so it equals the time at which the first command was taken in.
    const double arrived = UTC::CurrentTime();
    now_ = now_.addSecs(90);  // drained later than it came
    ASSERT_TRUE(s->Form_LinkExecute(QStringLiteral("003plotgridJO01")));
    now_ = now_.addSecs(30);
    DDEServerModule::Dequeue();
    ASSERT_EQ(stored(), 2);
    const auto& t = SpotTable();
    EXPECT_EQ(t.slots[std::size_t(t.First)].Grid, QStringLiteral("FN42"));  // arrival order
    EXPECT_DOUBLE_EQ(t.slots[std::size_t(t.First)].SysTime, arrived);
    // Times are in days, hence 90 seconds as 90 / 86400. The queue was drained 120 seconds after
    // the first arrival, so a record stamped when stored would miss both expected values.
    EXPECT_DOUBLE_EQ(t.slots[std::size_t(t.Last)].SysTime, arrived + 90.0 / 86400);
}

TEST_F(PlottingTest, ClearSpotsEmptiesTheTable) {
    // One spot is stored and counted first; an empty table at the end would otherwise prove
    // nothing.
    execute(QStringLiteral("003plotgridFN42"));
    ASSERT_EQ(stored(), 1);
    EXPECT_TRUE(execute(QStringLiteral("003clearspots")));
    EXPECT_EQ(stored(), 0);
}

TEST_F(PlottingTest, CommandHandlersReachTheMapWindow) {
    DXEarth* map = DXEarth::Load();
    map->hide();
    const QString log = home_.root() + QStringLiteral("/MyLog.mdb");
    {
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A new log's name shows on the map and its progress choices open up.
    DDEServerModule::NewLog(QString());
    EXPECT_EQ(map->LogLabel[1]->text(), QStringLiteral("Log"));
    // Still closed at this point, so that the enabled choice after the next command can be put
    // down to that command.
    EXPECT_FALSE(map->PlotKind[2]->isEnabled());
    // No Dequeue follows these commands. The checks after each one hold only if the server acts on
    // it inside Form_LinkExecute, unlike the plot commands, which wait in the queue.
    EXPECT_TRUE(DDEServer::Load()->Form_LinkExecute(QStringLiteral("003displayloggedqsos")));
    EXPECT_TRUE(map->isVisible());  // a hidden map is shown
    EXPECT_TRUE(map->PlotKind[1]->isEnabled());
    EXPECT_EQ(map->PlotKind[1]->text(), QStringLiteral("Log"));

    // "resetwindows" shows it too, and "iconify" then "activate" bring it back.
    map->hide();
    EXPECT_TRUE(DDEServer::Load()->Form_LinkExecute(QStringLiteral("003resetwindows0")));
    EXPECT_TRUE(map->isVisible());
    EXPECT_TRUE(DDEServer::Load()->Form_LinkExecute(QStringLiteral("003iconify")));
    // The minimized state is checked before "activate" is sent, since otherwise a map that never
    // went down would pass the last check.
    EXPECT_TRUE(map->isMinimized());
    EXPECT_TRUE(DDEServer::Load()->Form_LinkExecute(QStringLiteral("003activate")));
    EXPECT_FALSE(map->isMinimized());
}

// What a double click on a spot sends, by mode and option.
TEST_F(PlottingTest, ActivationSendsWhatTheModeOptionsSay) {
    window_->show();
    DXEarth* map = DXEarth::Load();
    map->show();
    map->PlotKind[0]->setChecked(true);
    // The choice was made on the map, and the configuration window must follow it: activation does
    // nothing while another plot kind is chosen there.
    ASSERT_TRUE(config()->PlotKind[0]->isChecked());
    struct Row {
        const char* note;
        const char* mode;
        const char* freq;
        const char* qsx;
        // Applied to the shared configuration window after the defaults are restored, so a row
        // names only what differs from them.
        std::function<void(TarvelConfig&)> options;
        bool faldricTakes;
        QStringList sent;
        bool commaLocale = false;  // the decimal symbol is the comma
    };
    const auto none = [](TarvelConfig&) {};
    const auto split = [](TarvelConfig& c) { c.XcvrSplitCheck->setChecked(true); };
    // The lines are expected in order: Faldric where the mode goes there, then transceiver, split,
    // logger and callbook. The SSB rows fix the sideband boundary, with 10000 itself still on LSB.
    // The logger receives MHz with four decimals, so 14025.5 kHz becomes 14.0255. The mode logged
    // may differ from the one sent: FSK31 is logged as RTTY, while JT65 keeps its name.
    const Row rows[] = {
        {"SSB at 7150: LSB", "SSB", "7150", "", none, false,
         {"xcvr 7150 LSB", "logger newentry 7.1500 SSB", "qsl JA1ABC"}},
        {"SSB at 14250: USB", "SSB", "14250", "", none, false,
         {"xcvr 14250 USB", "logger newentry 14.2500 SSB", "qsl JA1ABC"}},
        {"SSB at exactly 10000: LSB", "SSB", "10000", "", none, false,
         {"xcvr 10000 LSB", "logger newentry 10.0000 SSB", "qsl JA1ABC"}},
        {"SSB via Faldric, taken: nothing else", "SSB", "14250", "",
         [](TarvelConfig& c) { c.SSBviaFDCheck->setChecked(true); }, true,
         {"faldric 14250  USB JA1ABC SSB JA PM95"}},
        {"CW-R", "CW", "14025", "", [](TarvelConfig& c) { c.CWMode[1]->setChecked(true); }, false,
         {"xcvr 14025 CWR", "logger newentry 14.0250 CW", "qsl JA1ABC"}},
        {"CW via Faldric, refused", "CW", "14025", "", [](TarvelConfig& c) { c.CWMode[2]->setChecked(true); }, false,
         {"faldric 14025  CW JA1ABC CW JA PM95", "xcvr 14025 CW", "logger newentry 14.0250 CW", "qsl JA1ABC"}},
        {"RTTY, Faldric not running, PKT", "RTTY", "14080", "", [](TarvelConfig& c) { c.RTTYMode[4]->setChecked(true); },
         false,
         {"faldric 14080  RTTY JA1ABC RTTY JA PM95", "xcvr 14080 PKT", "logger newentry 14.0800 RTTY", "qsl JA1ABC"}},
        {"FSK31, Faldric not running", "FSK31", "14070", "", none, false,
         {"faldric 14070  FSK31 JA1ABC RTTY JA PM95", "xcvr 14070 FSK31", "logger newentry 14.0700 RTTY",
          "qsl JA1ABC"}},
        {"JT65: straight to the transceiver", "JT65", "14076", "", none, false,
         {"xcvr 14076 JT65", "logger newentry 14.0760 JT65", "qsl JA1ABC"}},
        {"split checked", "CW", "14195", "14200", [](TarvelConfig& c) { c.XcvrSplitCheck->setChecked(true); }, false,
         {"xcvr 14195 CW", "split 14200", "logger newentry 14.1950 CW", "qsl JA1ABC"}},
        {"split clear", "CW", "14195", "14200", [](TarvelConfig& c) { c.XcvrSplitCheck->setChecked(false); }, false,
         {"xcvr 14195 CW", "logger newentry 14.1950 CW", "qsl JA1ABC"}},
        {"a peer's point under a comma locale", "SSB", "14025.5", "14030.5", split, false,
         {"xcvr 14025.5 USB", "split 14030.5", "logger newentry 14.0255 SSB", "qsl JA1ABC"}, true},
        {"a decimal comma under a comma locale", "CW", "14025,5", "14030,5", split, false,
         {"xcvr 14025.5 CW", "split 14030.5", "logger newentry 14.0255 CW", "qsl JA1ABC"}, true},
        {"grouping where the comma groups", "CW", "14,025.5", "", none, false,
         {"xcvr 14025.5 CW", "logger newentry 14.0255 CW", "qsl JA1ABC"}},
    };
    // The corner of the grid given in each command, so the activation lands exactly on the stored
    // spot.
    const MapCoord at = gridCorner(QStringLiteral("PM95"));
    for (const Row& r : rows) {
        // German writes the comma as decimal symbol and groups with the point; the C locale has
        // them the other way round. The override is set before the command runs, because the
        // frequency is read under it.
        Platform::Locale::SetForTests(
            Platform::Locale::FromQLocale(r.commaLocale ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c()));
        TarvelModule::InitializeSpotTable();
        // Options outlive a row, so the Faldric, CW and RTTY choices go back to their defaults
        // here. The split check box is not among them: each row that gives a split frequency sets
        // the box itself, and the remaining rows give none.
        config()->SSBviaFDCheck->setChecked(false);
        config()->CWMode[0]->setChecked(true);
        config()->RTTYMode[0]->setChecked(true);
        r.options(*config());
        faldricTakes_ = r.faldricTakes;
        execute("003plotfullcall" + fullCall({"JA", "20m", r.mode, "EU", "JA1ABC", r.freq, "2024-06-21 11:59", "",
                                              "PM95", "", r.qsx}));
        ASSERT_EQ(stored(), 1) << r.note;
        // Anything sent while the spot was being plotted is dropped, so the list holds what the
        // activation alone sends.
        sent_.clear();
        TarvelModule::ActivateSpot(at, 0);
        // The logger's record: only the fields that vary are compared.
        QStringList shown;
        for (const QString& line : sent_) {
            if (!line.startsWith(QLatin1String("logger "))) {
                shown << line;
                continue;
            }
            // Cuts a fixed length of 7 + 3 + 8 = 18 characters: the recorder's own "logger ",
            // three characters before the command name, and "newentry". What remains is the
            // encoded record. ParseRecord leaves its tokens for GetToken to read, so they are read
            // before another record is parsed.
            DDECommon::ParseRecord(line.mid(int(qstrlen("logger 001newentry"))));
            shown << QStringLiteral("logger newentry %1 %2").arg(DDECommon::GetToken(2).Value, DDECommon::GetToken(3).Value);
            EXPECT_EQ(DDECommon::GetToken(1).Value, QStringLiteral("JA1ABC")) << r.note;
            EXPECT_EQ(DDECommon::GetToken(6).Value, QStringLiteral("JA")) << r.note;
            EXPECT_EQ(DDECommon::GetToken(7).Value, QStringLiteral("PM95")) << r.note;
        }
        EXPECT_EQ(shown, r.sent) << r.note;
        EXPECT_EQ(c().Prefix->text(), QStringLiteral("JA1ABC")) << r.note;  // the station is the subject
    }
    // The locale override is not part of the fixture's teardown, so the test ends it itself.
    Platform::Locale::SetForTests(std::nullopt);
}

TEST_F(PlottingTest, ActivationTurnsTheAntennaWithCtrlOrAlt) {
    window_->show();
    DXEarth::Load()->show();
    config()->PlotKind[0]->setChecked(true);
    // The two headings are 180 degrees apart and differ in text, so the recorded lines show which
    // box was read.
    c().ShortPath->setText(QStringLiteral("45"));
    c().Longpath->setText(QStringLiteral("225"));
    // The table holds no spot in this test, so the place only has to be a valid point on the map.
    const MapCoord nowhere = gridCorner(QStringLiteral("AA00"));
    struct Row {
        int shift;
        QStringList sent;
    } const rows[] = {
        {2, {"antpath 45 1 0", "rotor 45"}},
        {4, {"antpath 225 2 0", "rotor 225"}},
        {1, {}},
        {6, {}},
        {0, {}},
    };
    // Shift state 2 is Ctrl and takes the short path as path 1; 4 is Alt and takes the long path
    // as path 2. Both together make 2 + 4 = 6 and turn nothing, as do Shift alone and no key.
    for (const Row& r : rows) {
        sent_.clear();
        TarvelModule::ActivateSpot(nowhere, r.shift);  // no spot near: only the turn
        EXPECT_EQ(sent_, r.sent) << "shift " << r.shift;
    }
    // With another plot kind chosen nothing happens at all.
    config()->PlotKind[2]->setEnabled(true);
    config()->PlotKind[2]->setChecked(true);
    sent_.clear();
    // The same Ctrl activation turned the antenna in the first row, so an empty list here is due
    // to the plot kind.
    TarvelModule::ActivateSpot(nowhere, 2);
    EXPECT_TRUE(sent_.isEmpty());
}

TEST_F(PlottingTest, PlotButtonAndDialogPlotTheDesignatedPosition) {
    window_->show();
    c().Prefix->setText(QStringLiteral("DL1ABC"));
    TarvelModule::Geodesy().CurrentPosition = TarvelModule::Geodesy().QTHPosition;
    // Plain click: transceiver not connected, no frequency, band and mode 0.
    c().SpotCmd->setEnabled(true);
    // No modifier: the click plots at once. This state also serves the clicks further down that
    // have no MouseDown of their own, until Ctrl is set for the dialog.
    window_->SpotCmd_MouseDown(0);
    window_->SpotCmd_Click();
    ASSERT_EQ(stored(), 1);
    EXPECT_EQ(newest()->SpotCall, QStringLiteral("DL1ABC"));
    EXPECT_EQ(newest()->Frequency, QString());
    EXPECT_EQ(newest()->BandIndex, 0);
    EXPECT_TRUE(newest()->Dated);
    // Connected in CW: the transceiver's frequency gives the band, mode CW.
    xcvrConnected_ = true;
    const struct {
        const char* kHz;
        const char* band;
    } bands[] = {{"14000", "20m"}, {"7050", "40m"}, {"144300", "2m"}};
    for (const auto& b : bands) {
        xcvrFrequency_ = QLatin1String(b.kHz);
        // Each pass adds a spot, and the checks look at the newest one only. The band has to come
        // from the frequency, for the designated position stays the same: 7050 gives 40m and
        // 144300 gives 2m.
        window_->SpotCmd_Click();
        EXPECT_EQ(newest()->Frequency, xcvrFrequency_);
        EXPECT_EQ(newest()->BandIndex, TarvelModule::GetBandIndex(QLatin1String(b.band))) << b.kHz;
        EXPECT_EQ(newest()->ModeIndex, TarvelModule::GetModeIndex(QStringLiteral("CW")));
    }
    // What the transceiver's display holds that is no frequency: told, not plotted.
    xcvrFrequency_ = QStringLiteral("1e-300");
    // Taken just before the click, so an unchanged count shows that the refused frequency stored
    // nothing.
    const int plotted = stored();
    window_->SpotCmd_Click();
    EXPECT_EQ(stored(), plotted);
    ASSERT_FALSE(messages_.isEmpty());
    EXPECT_EQ(messages_.last(), "Not plotted: the frequency \"1e-300\" is not a number of kHz from 1 to 3000000000: "
                                "an exponent is not read here");
    xcvrFrequency_ = QStringLiteral("14000");

    // Ctrl: the dialog instead.
    window_->SpotCmd_MouseDown(2);
    window_->SpotCmd_Click();
    // Find is asked first, as it shows that the click itself brought the dialog up; Load alone
    // would not prove it.
    ASSERT_NE(PlotForm::Find(), nullptr);
    PlotForm* dialog = PlotForm::Load();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->ModeCombo->count(), 33);
    // The baseline for both the refused and the accepted plot, so it must be read before either.
    const int before = stored();
    TarvelModule::SetQTHLocation(0);
    dialog->PlotCmd_Click();  // no own area: refused with the message, dialog stays
    EXPECT_EQ(stored(), before);
    EXPECT_TRUE(messages_.last().startsWith(QStringLiteral("you must first select your QTH's location")));
    EXPECT_TRUE(dialog->isVisible());
    // Gives the QTH an own area again; the same 5 is expected below as the spot's origin index.
    TarvelModule::SetQTHLocation(5);
    dialog->Freq->setText(QStringLiteral("144300"));
    dialog->ModeCombo->setCurrentIndex(0);  // "": mode 0
    dialog->PlotCmd_MouseDown(2);           // Ctrl: stays for the next plot
    dialog->PlotCmd_Click();
    EXPECT_EQ(stored(), before + 1);
    // The band follows the frequency typed in the dialog: the transceiver still reports 14000,
    // which would have given 20m.
    EXPECT_EQ(newest()->BandIndex, TarvelModule::GetBandIndex(QStringLiteral("2m")));
    EXPECT_EQ(newest()->ModeIndex, 0);
    EXPECT_EQ(newest()->OriginIndex, 5);
    EXPECT_TRUE(dialog->isVisible());
    // Without Ctrl a successful plot closes the dialog.
    dialog->PlotCmd_MouseDown(0);
    dialog->PlotCmd_Click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->Freq->text(), QStringLiteral("144300"));  // kept for the next use
}

// A frequency is a plain decimal number of kHz in the range a radio can
// have, from 1 kHz to 3000 GHz: the plot command leaves any other out with
// its log line, and the plot dialog refuses it with its note, so no peer is
// ever sent an exponent, a hexadecimal number or a text of hundreds of
// characters. A split frequency may also be 0.
TEST_F(PlottingTest, FrequenciesNoRadioCanHaveArePlottedNeitherByCommandNorByTheDialog) {
    PlotForm* dialog = openPlotDialog();
    // A row that names no cause expects the message that quotes the text and gives the range.
    // Length is judged apart from value: "14025." with 30 zeros is in range but has 6 + 30 = 36
    // characters, so it is refused as longer than 32.
    struct Row {
        std::string freq;
        std::string qsx;
        bool plotted;
        const char* cause = nullptr;  // after the frequency's name; else "\"<text>\" is not a number ..."
        const char* why = nullptr;    // what stops a text that is no number at all, after the range
    } const rows[] = {
        {"1e999", "", false, nullptr, "an exponent is not read here"},
        {"-14025", "", false},
        {"99999999999999999999", "", false},
        {"0", "", false},
        {"14O25", "", false, nullptr, "\"O\" is no digit"},
        {"14025", "-14030", false},
        {"14025", "1e999", false, nullptr, "an exponent is not read here"},
        {"14025", "0", true},
        {"14025.5", "", true},
        {"3000000000", "", true},
        {"3000000000.1", "", false},
        {"0.5", "", false},
        {"1", "", true},
        {"1e-300", "", false, nullptr, "an exponent is not read here"},
        {"&H36C9", "", false, nullptr, "\"&\" is no digit"},
        {"1.4025E4", "", false, nullptr, "an exponent is not read here"},
        {"14 025", "", false, nullptr, "it has a blank inside"},
        {"14025", "1e-300", false, nullptr, "an exponent is not read here"},
        {"14025D5", "", true},   // D: the locale's decimal
        {"14,025.5", "", true},  // grouped, where the locale writes numbers so (below)
        {"0." + std::string(293, '0') + "14025", "", false,  // almost 0
         "has 300 characters, more than the 32 any frequency needs"},
        {std::string(40, '0') + "14025", "", false, "has 45 characters, more than the 32 any frequency needs"},
        {"14025." + std::string(30, '0'), "", false,  // in range, refused for its length
         "has 36 characters, more than the 32 any frequency needs"},
    };
    const Platform::Locale::Facts& locale = Platform::Locale::Current();
    // This test sets no locale of its own, so the expectations adapt to the one it runs under.
    // Only the point as decimal with the comma as grouping symbol makes "14,025.5" a number.
    const bool englishNumbers = locale.decimal == u'.' && locale.grouping == u',';
    // Rows are copied because the expectation of one of them is changed for the locale.
    for (Row r : rows) {
        // The D stands for the locale's decimal symbol and occurs in one row only: "14025D5"
        // becomes "14025.5" or "14025,5".
        const QString freq = QString::fromStdString(r.freq).replace(u'D', locale.decimal);
        // A point is always a decimal point: "14,025.5" reads only where a comma groups.
        if (r.freq == "14,025.5" && !englishNumbers) {
            r.plotted = false;
            r.why = "it has a second decimal symbol or a grouping symbol among its decimals";
        }
        const QString qsx = QString::fromStdString(r.qsx);
        const std::string what = freq.toStdString() + " / " + r.qsx;
        // Starts the limiter's count of like lines afresh, so this row's refusal is written to the
        // log in full and can be searched for.
        Platform::PeerInputLimiter().Flush();
        const int before = stored();
        execute("003plotfullcall" + fullCall({"JA", "20m", "CW", "EU", "JA1ABC", freq, "2024-06-21 11:59", "",
                                              "PM95", "", r.qsx.c_str()}));
        EXPECT_EQ(stored(), before + (r.plotted ? 1 : 0)) << what;
        // Each row with a split frequency has the good main frequency 14025, so if such a row is
        // refused the split must be the reason.
        const bool splitBad = !qsx.isEmpty() && !r.plotted;
        // Builds the expected words in one of three ways: a cause given by the row stands alone,
        // otherwise the text is quoted with the range, and a reason follows if there is one. For
        // "14O25" that ends in: "O" is no digit.
        const QString cause =
            r.cause ? QString::fromLatin1(r.cause)
                    : "\"" + (splitBad ? qsx : freq) + "\" is not a number of kHz from 1 to 3000000000" +
                          (r.why ? ": " + QString::fromLatin1(r.why) : QString());
        // The log grows over all the rows, but the expected words hold the refused text or its
        // length, and "split" where it applies. A line left by an earlier row therefore does not
        // match a row that was plotted.
        EXPECT_EQ(ErrorLogText().contains("JA1ABC left out, " + QString::fromLatin1(splitBad ? "split " : "") +
                                          "frequency " + cause),
                  !r.plotted)
            << what;
        if (!qsx.isEmpty()) continue;  // the dialog has no split frequency
        // Typed, a point where the locale groups with it stands only between
        // groups of three digits; a peer's point is always a decimal point.
        bool typedPlotted = r.plotted;
        QString typedCause = cause;
        if (locale.grouping == u'.' && !r.cause && !r.why && freq.contains(u'.')) {
            // Here the point groups, so "14025.5" is plotted from a peer but refused when typed.
            // "0.5" is refused on both ways, yet typed it gets the grouping message instead of the
            // range alone. Rows with a cause or reason of their own keep it.
            typedPlotted = false;
            typedCause = "\"" + freq + "\" is not a number of kHz from 1 to 3000000000: the grouping symbol \".\" stands "
                         "only between groups of three digits; the decimal symbol is \"" + QString(locale.decimal) + "\"";
        }
        dialog->Freq->setText(freq);
        // Ctrl, so the dialog stays open after a successful plot and serves the next row.
        dialog->PlotCmd_MouseDown(2);
        dialog->PlotCmd_Click();
        // The count was taken before the command, so a row good on both ways adds two spots and a
        // row that only the peer may send adds one.
        EXPECT_EQ(stored(), before + (r.plotted ? 1 : 0) + (typedPlotted ? 1 : 0)) << "dialog " << what;
        // Checked in both directions: a good plot must also take away the note left by an earlier
        // refusal.
        EXPECT_EQ(dialog->PlotNote->isVisible(), !typedPlotted) << "dialog " << what;
        if (!typedPlotted) {
            EXPECT_EQ(dialog->PlotNote->text(), "Not plotted: the frequency " + typedCause) << what;
        }
    }
}

TEST_F(PlottingTest, ARefusedPlotSaysWhyAndKeepsTheDialogOpenBesideTheMainWindow) {
    // Puts the main window in a known corner before the dialog is opened, as the dialog's place is
    // judged against it.
    window_->move(0, 0);
    PlotForm* dialog = openPlotDialog();
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->Label1->text(), QStringLiteral("Frequency (kHz)"));
    EXPECT_FALSE(dialog->frameGeometry().intersects(window_->frameGeometry()))
        << "over the main window at " << dialog->x() << "," << dialog->y();

    const int before = stored();
    // The size without a note, to which the dialog has to return after a good plot.
    const int height = dialog->height();
    const int width = dialog->width();
    dialog->Freq->setText(QStringLiteral("14O25"));
    // Without Ctrl a successful plot would close the dialog, so its staying open is due to the
    // refusal.
    dialog->PlotCmd_MouseDown(0);
    dialog->PlotCmd_Click();
    EXPECT_EQ(stored(), before);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->PlotNote->isVisible());
    EXPECT_TRUE(dialog->PlotNote->text().contains(QStringLiteral("\"14O25\""))) << dialog->PlotNote->text().toStdString();
    EXPECT_GT(dialog->height(), height) << "room for the note";
    // A quoted text does not wrap: the dialog widens to show the note whole.
    dialog->Freq->setText(QStringLiteral("14025") + QString(27, u'x'));
    // The text has 5 + 27 = 32 characters, the most that the length rule lets pass, so the note
    // quotes it whole as one long unbroken word.
    dialog->PlotCmd_Click();
    // Applies the pending layout now; no event loop runs in between, and the sizes read next could
    // otherwise be the old ones.
    dialog->layout()->activate();
    EXPECT_GE(dialog->PlotNote->width(), dialog->PlotNote->minimumSizeHint().width()) << "the note is cut at its side";
    EXPECT_GE(dialog->PlotNote->height(), dialog->PlotNote->heightForWidth(dialog->PlotNote->width()))
        << "the note is cut at its foot";

    dialog->Freq->setText(QStringLiteral("14025"));
    dialog->PlotCmd_Click();
    // One more than at the start: the two refusals before it stored nothing.
    EXPECT_EQ(stored(), before + 1);
    EXPECT_FALSE(dialog->PlotNote->isVisible());
    EXPECT_EQ(dialog->height(), height);
    EXPECT_EQ(dialog->width(), width);
    // The shift state set before the first refusal still holds, so this good plot closes the
    // dialog.
    EXPECT_FALSE(dialog->isVisible());
}

}  // namespace
