#include "MessagingFixture.h"
#include "FaultSweep.h"
#include "WaitFor.h"

#include "core/Angles.h"
#include "core/CommonWindows.h"
#include "core/DXGridModule.h"
#include "core/SettingsLayout.h"
#include "mainwindow/MainHooks.h"
#include "messaging/CommandParser.h"
#include "platform/MessageSink.h"
#include "platform/RepeatLimiter.h"
#include "platform/SettingsStore.h"
#include "reference/DXCCdataModule.h"
#include "reference/ReferenceHooks.h"
#include "settings/TarvelConfig.h"
#include "worldmap/LoggedQSOs.h"
#include "worldmap/OuterMap.h"
#include "worldmap/ProgressLog.h"

#include "ProgressLogFixture.h"
#include "RecordingAtlas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cerrno>
#include <functional>
#include <chrono>
#include <thread>
#include <string>

namespace {

class DDEServerTest : public MessagingFixture {
protected:
    bool execute(const QString& command) { return DDEServer::Load()->Form_LinkExecute(command); }
    // A refusal of what a peer sent, and any error of the dispatcher's own.
    int reports() const { return count("DDEServer.LinkExecute: refused ") + count("in module DDEServer.LinkExecute"); }
};

}  // namespace

TEST_F(DDEServerTest, AcceptRefuseAndReportTable) {
    std::string twentyEszett;
    for (int i = 0; i < 20; ++i) twentyEszett += "\u00DF";
    struct Case {
        std::string command;
        bool accepted;
        bool reported;
    };
    const Case cases[] = {
        {"003test", true, false},
        {"003TEST", true, false},
        {"003testing", true, false},
        {"003updateprogress", true, false},
        {"003hello", false, false},
        {"003", false, false},
        {"abcshutdown", false, true},
        {"3shutdown", false, true},
        {"", false, true},
        {"003resetwindows", false, true},
        {"003resetwindowsabc", false, true},
        {"003updateoveridecall<s:2>16<c:4>W1AW", false, true},
        {"003updateoveridecall<s:2>-1<c:4>W1AW", false, true},
        // Too large to round: no slot, where its rounding to 0 overwrote slot 0.
        {"003updateoveridecall<s:11>99999999999<c:4>W1AW", false, true},
        {"003updateoveridecall<s:320>" + std::string(320, '9') + "<c:4>W1AW", false, true},
        {"003updateoverideentity<s:1>3<p:5>99999", false, true},
        // An exponent read as the digits before it: 1e9 was slot 1.
        {"003updateoveridecall<s:3>1e9<c:4>W1AW", false, true},
        // No callsign is that long, and the settings store reads no line over 64 KB back.
        {"003updateoveridecall<s:1>2<c:21>" + std::string(21, 'K'), false, true},
        {"003updateoveridecall<s:1>2<c:20>" + std::string(20, 'K'), true, false},
        // A field the record lost is refused, where it read as "" and cleared
        // the slot; past the fields a command reads, the loss does not matter.
        {"003updateoveridecall<s:1>2<c:9>W1AW", false, true},
        {"003prefixlookup<p:2>DL<c:9>DL1ABC", false, true},
        {"003selectposition<la:4>41 N<lo:4>74 W<x:9>x", true, false},
        // What no callsign holds, though it upper-cases to letters: twenty
        // "\u00DF" became forty "S", past the limit.
        {"003updateoveridecall<s:1>2<c:6>\u00C4\u00D6\u00DC\u00DF\u0416\u042F", false, true},
        {"003updateoveridecall<s:1>2<c:6>\uFF24\uFF2C\uFF11\uFF21\uFF22\uFF23", false, true},
        {"003updateoveridecall<s:1>2<c:20>" + twentyEszett, false, true},
        {"003updateoveridecall<s:1>2<c:5>\u00DFK1AB", false, true},
        // Off every screen: 2147483647 put each window at 32767,32767.
        {"003resetwindows2147483647", false, true},
        {"003resetwindows-150000", false, true},
        {"003resetwindows150", true, false},
        {"003LOG<CALL:4>ABCD<EOR>", true, false},
        {"003plotcallK1ABC", true, false},
        // A bearing that is no number turned the boxes to 0 and 180 with an ACK.
        {"003selectbearingabc", false, true},
        {"003selectbearing45.5", true, false},
        // A minus in front of zero degrees, as in front of one: once 0 30' E.
        {"003selectposition<1:10> 51  30' N<2:4>-0.5", false, true},
        {"003selectposition<1:10> 51  30' N<2:5>-0 30", false, true},
        {"003selectposition<1:10> 51  30' N<2:4>-1.5", false, true},
        {"003selectposition<1:10> 51  30' N<2:7>0 30' W", true, false},
    };
    for (const Case& c : cases) {
        Platform::PeerInputLimiter().Flush();  // a repeated report is only counted within a window
        const int before = reports();
        EXPECT_EQ(execute(QString::fromStdString(c.command)), c.accepted) << c.command;
        EXPECT_EQ(reports() > before, c.reported) << c.command;
    }
    EXPECT_EQ(TarvelConfig::Load()->SpecialCall[2]->text(), QString(20, u'K'));
    EXPECT_EQ(ADIF::GetState().PendingLogRecord, "<CALL:4>ABCD<EOR>");
    EXPECT_TRUE(main->controls().DDELogTimer->isActive());
    EXPECT_EQ(DDEServerModule::GetPlotQueuedCount(), 1);
}

TEST_F(DDEServerTest, EveryWordIsAccepted) {
    // Handlers whose work cannot be done here report it themselves; the
    // command is still accepted.
    TarvelConfig::Load()->EnsureEntityOverides();
    TarvelConfig::Load()->EntityOverideCombo[0]->addItem(QString());  // the blank entry
    const QStringList arguments = {"resetwindows0", "updateoveridecall<s:1>0<c:4>W1AW", "updateoverideentity<s:1>0<p:1>0",
                                   "selectposition<la:4>41 N<lo:4>74 W", "prefixlookup<p:0><c:4>W1AW",
                                   "plotfullprefix<p:2>JA<b:3>20m<m:2>CW<o:2>EU",
                                   "plotfullcall<p:2>JA<b:3>20m<m:2>CW<o:2>EU<c:6>JA1XYZ",
                                   "plotloggedqso<p:2>JA<b:3>20m<m:2>CW<c:6>JA1XYZ<q:1>N<g:4>PM95<s:1>W",
                                   "updatestatus<id:3>339<s:0>",
                                   "beaconlookup<c:4>W1AW<la:4>41 N<lo:4>74 W<l:0><p:1>K<e:0><ct:2>NA<cq:1>5<itu:1>8<tz:2>-5"};
    for (int i = 0; i < DDEServerCommands::kWordCount; ++i) {
        const QString word = DDEServerCommands::WordText(DDEServerCommands::Word(i));
        QString command = "003" + word;
        for (const QString& a : arguments)
            if (a.startsWith(word)) command = "003" + a;
        EXPECT_TRUE(execute(command)) << command.toStdString();
    }
    main->controls().ShutdownTimer->stop();
    EXPECT_EQ(TarvelConfig::Load()->SpecialCall[0]->text(), "W1AW");
}

// What the program shows once each word has been served, with the seed
// database and an outside map that records its calls.
TEST_F(DDEServerTest, EachWordShowsItsResult) {
    ASSERT_TRUE(home.copySeedDatabase());
    ASSERT_TRUE(DXCCdataModule::Initialize());
    DXCCdataModule::InitializeDXCCRecordsets(ADIF::DDERecordsets());
    AtlasRecord outer;
    DXAtlasModule::SetObjectFactory(outer.factory());
    DXAtlasModule::Initialize();
    TarvelConfig* config = TarvelConfig::Load();
    DDEServer* s = DDEServer::Load();
    const TarvelMainControls& c = main->controls();
    DDEServerModule::TestSeams().openProgressTable = [](const QString&) { TarvelModule::SetLogOpen(true); };
    const auto outerShown = [&](bool gridStatus) {
        config->WorldMapDXAtlasButton->setChecked(true);
        config->UpdateGridCheck->setChecked(gridStatus);
        DXAtlasModule::Module().Show(true);
        outer.calls.clear();
    };
    const auto loggedAt = [](const char* grid) {
        Position p;
        DXGridModule::GetGridLocation(QString::fromLatin1(grid), p);
        const MapCoord point = TarvelModule::GetCoordinates(p);
        const TarvelModule::LoggedQSOCell q = TarvelModule::LoggedQSOAt(TarvelModule::LoggedQSOColumn(point),
                                                                        TarvelModule::LoggedQSORow(point));
        return QStringList{q.Call, q.DXCCName, q.Band, q.Mode, q.Status}.join(u' ');
    };
    const auto checkedKind = [&] {
        for (int k = 0; k < 3; ++k)
            if (config->PlotKind[size_t(k)]->isChecked()) return QString::number(k);
        return QString();
    };
    struct Row {
        const char* command;
        std::function<void()> before;
        std::function<QString()> shown;
        const char* want;
    };
    const Row rows[] = {
        {"003spotlookupJA1XYZ", {}, [&] { return s->SpotPrefix->text(); }, "JA"},
        {"003getprefix339", {}, [&] { return s->DXCCPrefix->text(); }, "JA"},
        {"003updatewithgridFN31", {},
         [&] { return QStringList{c.SelGrid->text(), c.SelectedLatitude->text(), c.SelectedLongitude->text()}.join(' '); },
         "FN31aa  41  0' N  74  0' W"},
        {"003beaconlookup<c:5>4U1UN<la:8>40 45' N<lo:8>73 58' W<l:8>New York<p:1>K<e:13>United States<ct:2>NA<cq:1>5"
         "<itu:1>8<tz:2>-5",
         {},
         [&] { return QStringList{c.DXCC->currentText(), c.Location->text(), c.CQ->text(), c.TimeZone->text()}.join('|'); },
         "K|New York (beacon)|5|-5"},
        {"003plotloggedqso<p:2>JA<b:3>20m<m:2>CW<c:6>JA1XYZ<q:1>N<g:4>PM95<s:1>W", {}, [&] { return loggedAt("PM95"); },
         "JA1XYZ Japan 20m CW W"},
        // A new log clears the logged-QSO plot 250 ms later: the spots show again.
        {"003newlog/logs/new.mdb", [&] { config->PlotKind[1]->setChecked(true); },
         [&] {
             QElapsedTimer waited;
             waited.start();
             while (s->NewLogTimer->isActive() && waited.elapsed() < 5000) QCoreApplication::processEvents();
             return checkedKind();
         },
         "0"},
        {"003iconify", [&] { outerShown(false); }, [&] { return outer.writes().filter("Visible").join(' '); }, "Visible=0"},
        {"003displayloggedqsos", [&] { outerShown(true); }, [&] { return outer.writes().filter("LoadSquares").join(' '); },
         "LoadSquares(Clear)"},
        {"003completeloggedqsos", [&] { outerShown(true); },
         [&] { return outer.writes().filter("LoadSquares").join(' '); }, "LoadSquares(Grid.wkd) LoadSquares(Grid.cfm)"},
    };
    for (const Row& r : rows) {
        if (r.before) r.before();
        EXPECT_TRUE(execute(r.command)) << r.command;
        EXPECT_EQ(r.shown(), QString::fromUtf8(r.want)) << r.command;
    }
    DDEServerModule::TestSeams() = DDEServerModule::ForTests{};
    TarvelModule::SetLogOpen(false);
    TarvelConfig::Unload();
    DXAtlasModule::SetObjectFactory(nullptr);
    DXCCdataModule::ResetForTests();
}

// A record cut inside a tag or a value, a field whose length is no number,
// or a record that ends before a field its command needs: the command is
// refused with the cause and stores and draws nothing, where the lost field
// read as "" and cleared an override slot with an ACK. A loss past the last
// field a command reads, and a left-out optional field, are accepted.
TEST_F(DDEServerTest, ARecordCutOrShortOfAFieldItsCommandNeedsIsRefused) {
    TarvelConfig* config = TarvelConfig::Load();
    config->EnsureEntityOverides();
    QComboBox* entity3 = config->EntityOverideCombo[3];
    for (const char* item : {"", "Japan", "Germany"}) entity3->addItem(QString::fromLatin1(item));
    ASSERT_TRUE(execute("003updateoveridecall<s:1>3<c:4>W1AW"));
    ASSERT_TRUE(execute("003updateoverideentity<s:1>3<p:1>2"));
    const TarvelMainControls& c = main->controls();
    c.Prefix->setText("K1AB");
    c.CQ->setText("14");
    const auto shown = [&] {
        return QStringList{config->SpecialCall[3]->text(), QString::number(entity3->currentIndex()), c.Prefix->text(),
                           c.CQ->text(), c.SelectedLatitude->text(), QString::number(DDEServerModule::GetPlotQueuedCount()),
                           QString::number(count("DDEServerModule.D"))}
            .join(u'|')
            .toStdString();
    };
    const QString beacon3 = "<c:5>4U1UN<la:8>40 45' N<lo:8>73 58' W";
    const QString beacon10 = beacon3 + "<l:8>New York<p:1>K<e:13>United States<ct:2>NA<cq:1>5<itu:1>8<tz:2>-5";
    const QString logged6 = "<p:2>JA<b:3>20m<m:2>CW<c:6>JA1XYZ<q:1>N<g:4>PM95";
    const QString spot4 = "<p:2>JA<b:3>20m<m:2>CW<o:2>EU";
    const char* const cut = "cannot be read";
    const char* const number = "cannot be read: its length is no number";
    const char* const missing = "is missing";
    struct Row {
        QString command;
        int field;        // the field the refusal names; 0: accepted
        const char* why;
    };
    const Row rows[] = {
        {"003updateoveridecall<s:1>3<c:6", 2, cut},
        {"003updateoveridecall<s:1>3<c:", 2, cut},
        {"003updateoveridecall<s:1>3<c", 2, cut},
        {"003updateoveridecall<s:1>3<", 2, cut},
        {"003updateoveridecall<s:1>3<c:6>JA1", 2, cut},
        {"003updateoveridecall<s:1>3<c:6:S>JA1XYZ", 2, number},
        {"003updateoveridecall<s:1>3", 2, missing},
        {"003updateoveridecall<s:1>3<eoh><c:0>", 2, missing},
        {"003updateoveridecall<s:1", 1, cut},
        {"003updateoverideentity<s:1>3<p:2", 2, cut},
        {"003updateoverideentity<s:1>3", 2, missing},
        {"003updatestatus<id:3>339", 2, missing},
        {"003updatestatus<id:3>339<s:4>W", 2, cut},
        {"003beaconlookup" + beacon3, 4, missing},
        {"003beaconlookup" + beacon3 + "<l:8", 4, cut},
        {"003beaconlookup" + beacon10.chopped(5), 10, cut},
        {"003prefixlookup<p:2>JA<c:6", 2, cut},
        {"003prefixlookup<p:2>JA", 2, missing},
        {"003prefixlookup<p:2>JA<c:6>JA1XYZ<a:1", 3, cut},  // cut inside the optional field
        {"003selectposition<la:4>41 N<lo:4", 2, cut},
        {"003plotloggedqso" + logged6, 7, missing},
        {"003plotloggedqso" + logged6 + "<s:1", 7, cut},
        {"003plotfullprefix<p:2>JA<b:3>20m<m:2>CW<o:2", 4, cut},
        {"003plotfullprefix<p:2>JA<b:3>20m<m:2>CW", 4, missing},
        {"003plotfullcall" + spot4, 5, missing},
        {"003plotfullcall" + spot4 + "<c:6>JA1", 5, cut},
        // Past the last field a command reads, a loss does not matter; nor
        // does a left-out field the command can do without.
        {"003updateoveridecall<s:1>3<c:4>W1AW<x:3", 0, nullptr},
        {"003updateoveridecall<s:1>3<c:4>W1AW<x:9>y", 0, nullptr},
        {"003selectposition<la:4>41 N<lo:4>74 W<x:2", 0, nullptr},
        {"003prefixlookup<p:2>JA<c:6>JA1XYZ", 0, nullptr},
        {"003plotfullcall" + spot4 + "<c:6>JA1XYZ", 0, nullptr},
        {"003beaconlookup" + beacon10, 0, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.command.toStdString());
        Platform::PeerInputLimiter().Flush();
        const std::string before = shown();
        const bool accepted = execute(r.command);
        EXPECT_EQ(accepted, r.field == 0);
        if (r.field == 0) continue;
        EXPECT_EQ(shown(), before) << "a refused command changed what is stored or shown";
        const QString why = QStringLiteral("field %1 of the record %2").arg(r.field).arg(QString::fromLatin1(r.why));
        EXPECT_TRUE(errorLog().contains("DDEServer.LinkExecute: refused " + Platform::Bus::Printable(r.command) + ": " + why))
            << errorLog().right(400).toStdString();
    }
    EXPECT_EQ(config->SpecialCall[3]->text(), "W1AW");
    EXPECT_EQ(entity3->currentIndex(), 2);
    EXPECT_EQ(c.CQ->text(), "5");  // the beacon's, sent whole
}

TEST_F(DDEServerTest, ShutdownStartsTheDelayedClose) {
    ASSERT_TRUE(execute("003shutdown"));
    EXPECT_TRUE(main->controls().ShutdownTimer->isActive());
    EXPECT_EQ(main->controls().ShutdownTimer->interval(), 1000);
    main->controls().ShutdownTimer->stop();
}

TEST_F(DDEServerTest, OverrideSlotTakesTheCallsign) {
    ASSERT_TRUE(execute("003updateoveridecall<s:1>2<c:4>k1ab"));
    EXPECT_EQ(TarvelConfig::Load()->SpecialCall[2]->text(), "K1AB");  // as a callsign is stored
    ASSERT_TRUE(execute("003updateoveridecall<s:3>2.6<c:4>W1AW"));  // 2.6 rounds to 3
    EXPECT_EQ(TarvelConfig::Load()->SpecialCall[3]->text(), "W1AW");
}

TEST_F(DDEServerTest, FiveSecondLockDropsAutomaticLookups) {
    DDEServer* s = DDEServer::Load();
    main->controls().LockCmd->show();
    const QString served = "DDEServerModule.DoPrefixLookup, theCallsign = ";
    const QString automatic = "003prefixlookup<p:0><c:4>K1AB<a:1>Y";
    const QString explicitRequest = "003prefixlookup<p:0><c:4>K1AB<a:1>y";

    ASSERT_TRUE(execute("003lookupW1AW"));
    EXPECT_TRUE(s->LockTimer->isActive());
    EXPECT_EQ(s->LockTimer->interval(), 5000);
    ASSERT_TRUE(execute(automatic));  // inside the lock: accepted, dropped
    EXPECT_EQ(count(served), 0);

    s->LockTimer_Timer();  // 5 s later the lock ends
    ASSERT_TRUE(execute(automatic));
    EXPECT_EQ(count(served), 1);
    EXPECT_FALSE(s->LockTimer->isActive());  // a served automatic request sets no lock

    ASSERT_TRUE(execute(explicitRequest));  // explicit: served and locks
    EXPECT_EQ(count(served), 2);
    EXPECT_TRUE(s->LockTimer->isActive());
    ASSERT_TRUE(execute(explicitRequest));  // always served
    EXPECT_EQ(count(served), 3);

    s->LockTimer->stop();
    main->controls().LockCmd->hide();  // the operator locked out automatic updates
    ASSERT_TRUE(execute(automatic));
    EXPECT_EQ(count(served), 3);
}

TEST_F(DDEServerTest, ExplicitLookupsRestartTheLock) {
    DDEServer* s = DDEServer::Load();
    for (const char* command : {"003spotlookupK1AB", "003getprefix291", "003lookupK1AB"}) {
        s->LockTimer->stop();
        ASSERT_TRUE(execute(QString::fromLatin1(command)));
        EXPECT_TRUE(s->LockTimer->isActive()) << command;
    }
    EXPECT_EQ(s->DXCCPrefix->text(), "");  // no database here: no entity 291
}

// A lookup that cannot be answered (here the server's cursor group is
// closed, as when DXCC.mdb could not be read) is reported, and its reply
// items hold nothing: never the call before's answer, which a logger would
// file under this call.
TEST_F(DDEServerTest, ALookupThatCannotBeAnsweredLeavesItsReplyItemsEmpty) {
    ASSERT_TRUE(home.copySeedDatabase());
    ASSERT_TRUE(DXCCdataModule::Initialize());
    DDEServer* s = DDEServer::Load();
    const QList<QLineEdit*> lookupItems{s->DXCCPrefix, s->DXCCID, s->Cont, s->CQ, s->ITU, s->IOTA};
    struct Row {
        const char* answered;  // fills the items
        const char* failing;   // the same word, for another call
        QList<QLineEdit*> items;
    } const rows[] = {
        {"003lookupJA1XYZ", "003lookupDL1ABC", lookupItems},
        {"003prefixlookup<p:0><c:6>JA1XYZ<a:1>N", "003prefixlookup<p:0><c:6>DL1ABC<a:1>N", lookupItems},
        {"003spotlookupJA1XYZ", "003spotlookupDL1ABC", {s->SpotPrefix}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.failing);
        DXCCdataModule::InitializeDXCCRecordsets(ADIF::DDERecordsets());
        ASSERT_TRUE(execute(r.answered));
        ASSERT_EQ(r.items.front()->text(), "JA");
        DXCCdataModule::CloseDXCCRecordsets(ADIF::DDERecordsets());
        EXPECT_TRUE(execute(r.failing));
        for (QLineEdit* item : r.items) EXPECT_EQ(item->text(), "") << item->objectName().toStdString();
    }
    EXPECT_GT(count("error 91"), 0) << "the failure is reported";
}

// The reply to a peer carries what this call found, as the rows its lookup
// showed gave it: never a box of the main window, which a blanking leaves
// holding the entity before and which the operator or a beacon can change.
// The screen keeps what a blanking keeps.
TEST_F(DDEServerTest, TheReplyCarriesOnlyWhatThisCallFound) {
    ASSERT_TRUE(home.copySeedDatabase());
    ASSERT_TRUE(DXCCdataModule::Initialize());
    DXCCdataModule::InitializeDXCCRecordsets(ADIF::DDERecordsets());
    // The prefix lookup's path through callsign resolution, as the program wires it.
    Reference::Hooks& hooks = Reference::GetHooks();
    const auto savedFill = hooks.fillReplyItems;
    const auto savedLookup = hooks.doLookup;
    hooks.fillReplyItems = [](const QString& prefix) { DDEServerModule::FillReplyItems(prefix); };
    hooks.doLookup = [](const QString& call) { DDEServerModule::DoLookup(call); };
    DDEServer* s = DDEServer::Load();
    const TarvelMainControls& c = main->controls();
    const auto reply = [&] {
        return QStringList{s->DXCCPrefix->text(), s->DXCCID->text(), s->Cont->text(), s->CQ->text(), s->ITU->text(),
                           s->IOTA->text()}
            .join(u'|')
            .toStdString();
    };
    const auto answer = [&](const char* command) {
        EXPECT_TRUE(execute("003lookupJA1XYZ"));
        EXPECT_TRUE(execute(command));
        return reply();
    };
    const std::string ja = answer("003lookupJA1XYZ");
    ASSERT_EQ(ja.rfind("JA|339|AS|", 0), 0u) << ja;
    const QString jaCQ = c.CQ->text();
    const std::string k = answer("003prefixlookup<p:1>K<c:6>JA1XYZ");  // the entity K at its prime location
    ASSERT_EQ(k.rfind("K|291|NA|", 0), 0u) << k;
    const std::string dl = answer("003lookupDL1ABC");
    ASSERT_EQ(dl.rfind("DL|230|EU|", 0), 0u) << dl;
    const std::string nothing = "|||||";
    struct Row {
        const char* note;
        std::function<void()> between;  // after the lookup of JA1XYZ
        const char* probe;
        std::string want;
    };
    const Row rows[] = {
        {"a call that resolves to nothing", {}, "003lookupQ1ABC", nothing},
        {"an explicit prefix lookup of it", {}, "003prefixlookup<p:0><c:5>Q1ABC", nothing},
        {"the code and zone boxes the operator typed into", [&] {
             c.DXCCID->setText("999");
             c.CQ->setText("1");
         }, "003prefixlookup<p:2>JA<c:6>JA1XYZ", ja},
        {"a beacon's prefix over the entity before",
         [&] {
             ASSERT_TRUE(execute("003beaconlookup<c:6>JA1XYZ<la:8>40 45' N<lo:8>73 58' W<l:3>Ham<p:1>K<e:13>United States"
                                 "<ct:2>NA<cq:2>99<itu:2>99<tz:2>-5"));
         },
         "003prefixlookup<p:1>K<c:6>JA1XYZ", k},
        {"a lookup after a position that blanked the panel", [&] { ASSERT_TRUE(execute("003selectposition<la:4>41 N<lo:4>74 W")); },
         "003lookupQ1ABC", nothing},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        ASSERT_TRUE(execute("003lookupJA1XYZ"));
        ASSERT_EQ(reply(), ja);
        if (r.between) r.between();
        EXPECT_TRUE(execute(r.probe));
        EXPECT_EQ(reply(), r.want);
    }
    // The screen keeps the zones a blanking leaves; the reply does not.
    ASSERT_TRUE(execute("003lookupJA1XYZ"));
    ASSERT_TRUE(execute("003lookupQ1ABC"));
    EXPECT_EQ(c.CQ->text(), jaCQ);
    EXPECT_EQ(c.DXCCID->text(), "339");
    EXPECT_EQ(reply(), nothing);

    // A lookup whose reads of DXCC.mdb fail answers all that it found or
    // nothing: never the call before's answer under this call.
    int answeredNothing = 0;
    const int fired = SweepFaults(
        DatabaseFileFaults({Platform::Database::kFileRead | Platform::Database::kFileLock, false, "a read"}), true,
        [&] {
            ASSERT_TRUE(execute("003lookupJA1XYZ"));
            // Past the freshness window, the next lookup reads the file.
            std::this_thread::sleep_for(std::chrono::milliseconds(Platform::Database::kFreshnessCheckMs + 20));
        },
        [&] { execute("003lookupDL1ABC"); },
        [&](bool) {
            const std::string got = reply();
            EXPECT_TRUE(got == dl || got == nothing) << got;
            if (got == nothing) ++answeredNothing;
        });
    EXPECT_GT(fired, 0) << "no read of the database failed";
    EXPECT_GT(answeredNothing, 0) << "no failed read made a lookup fail";
    hooks.fillReplyItems = savedFill;
    hooks.doLookup = savedLookup;
    DXCCdataModule::ResetForTests();
}

TEST_F(DDEServerTest, PlotQueueDrainsInOrderOnOneTick) {
    QStringList plotted;
    DDEServerModule::TestSeams().plotGrid = [&](const QString& grid) {
        plotted << grid + ":" + QString::number(DDEServerModule::GetPlotQueuedCount());
    };
    DDEServer* s = DDEServer::Load();
    for (const char* grid : {"FN42", "JO01", "QF22"}) ASSERT_TRUE(execute(QString("003plotgrid") + grid));
    EXPECT_TRUE(s->PlotQueueTimer->isActive());
    EXPECT_EQ(s->PlotQueueTimer->interval(), 100);
    EXPECT_TRUE(plotted.isEmpty());  // nothing is drawn inside the command
    EXPECT_TRUE(WaitFor([] { return DDEServerModule::GetPlotQueuedCount() == 0; }));
    // In arrival order, with the count still above 0 while each body runs.
    EXPECT_EQ(plotted, QStringList({"FN42:3", "JO01:2", "QF22:1"}));
    EXPECT_EQ(DDEServerModule::GetPlotQueuedCount(), 0);
}

TEST_F(DDEServerTest, PlotQueueWrapsAndRefusesWhenFull) {
    int drained = 0;
    DDEServerModule::TestSeams().plotGrid = [&](const QString&) { ++drained; };
    DDEServerModule::State& q = DDEServerModule::GetState();
    for (int i = 0; i < 255; ++i) ASSERT_TRUE(DDEServerModule::Enqueue("plotgrid", "FN42"));
    DDEServerModule::Dequeue();
    EXPECT_EQ(drained, 255);
    EXPECT_EQ(q.PlotQueueInPtr, 256);
    EXPECT_EQ(q.PlotQueueOutPtr, 256);
    ASSERT_TRUE(DDEServerModule::Enqueue("plotgrid", "A"));
    EXPECT_EQ(q.PlotQueueInPtr, 1);
    ASSERT_TRUE(DDEServerModule::Enqueue("plotgrid", "B"));
    EXPECT_EQ(q.PlotQueue[0].Record, "B");
    for (int i = 2; i < DDEServerModule::kPlotQueueSize; ++i) ASSERT_TRUE(DDEServerModule::Enqueue("plotgrid", "C"));
    EXPECT_FALSE(execute("003plotgridD"));  // 256 waiting: refused, nothing overwritten
    EXPECT_EQ(DDEServerModule::GetPlotQueuedCount(), DDEServerModule::kPlotQueueSize);
    DDEServerModule::Dequeue();
    EXPECT_EQ(DDEServerModule::GetPlotQueuedCount(), 0);
}

// Peer input cannot grow the error log without limit: a record is cut in its
// log line, and refusals of a full queue are counted rather than each written.
TEST_F(DDEServerTest, PeerInputKeepsTheErrorLogSmall) {
    const QString record = "<CALL:4>ABCD\r\n" + QString(30000, u'x');  // no <EOR>
    EXPECT_FALSE(ADIF::ParseLogRecord(record));
    const QStringList lines = errorLog().split(u'\n').filter("no <EOR> in log record");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_LT(lines[0].size(), 400);
    EXPECT_TRUE(lines[0].contains("<CALL:4>ABCD\\x0d\\x0axxx")) << lines[0].left(100).toStdString();

    for (int i = 0; i < DDEServerModule::kPlotQueueSize; ++i) ASSERT_TRUE(DDEServerModule::Enqueue("plotgrid", "C"));
    for (int i = 0; i < 500; ++i) EXPECT_FALSE(DDEServerModule::Enqueue("plotgrid", "D"));
    EXPECT_EQ(count("plot queue full"), 1);
    DDEServerModule::GetState().refusals->Flush();  // the window closes
    EXPECT_EQ(count("plot queue full, commands refused: 499 more"), 1) << errorLog().right(300).toStdString();
    EXPECT_EQ(count("plot queue full"), 2);
}

TEST_F(DDEServerTest, FullQueueRefusalIsLoggedOncePerBurst) {
    DDEServerModule::TestSeams().plotGrid = [](const QString&) {};
    for (int burst = 1; burst <= 2; ++burst) {
        for (int i = 0; i < DDEServerModule::kPlotQueueSize; ++i) ASSERT_TRUE(execute("003plotgridFN42"));
        for (int i = 0; i < 5; ++i) EXPECT_FALSE(execute("003plotgridJO01"));  // refused: the peer knows
        EXPECT_EQ(count("plot queue full, plotgrid refused"), burst);
        DDEServerModule::Dequeue();
        EXPECT_EQ(DDEServerModule::GetPlotQueuedCount(), 0);
    }
    // Nothing refused overwrote a waiting entry.
    for (const auto& e : DDEServerModule::GetState().PlotQueue) EXPECT_EQ(e.Record, "FN42");
}

TEST_F(DDEServerTest, AnEntryWhoseBodyFailsIsReportedAndTheDrainGoesOn) {
    QStringList plotted;
    DDEServerModule::TestSeams().plotGrid = [&](const QString& grid) {
        if (grid == "BAD") Common::Raise(Common::kTypeMismatch);
        plotted << grid;
    };
    for (const char* grid : {"FN42", "BAD", "JO01"}) ASSERT_TRUE(execute(QString("003plotgrid") + grid));
    DDEServerModule::Dequeue();
    EXPECT_EQ(plotted, QStringList({"FN42", "JO01"}));
    EXPECT_EQ(DDEServerModule::GetPlotQueuedCount(), 0);
    EXPECT_EQ(count("program error 13"), 1);
}

TEST_F(DDEServerTest, CommandArrivingDuringDrainIsRunByTheSameDrain) {
    QStringList plotted;
    DDEServerModule::TestSeams().plotGrid = [&](const QString& grid) {
        plotted << grid;
        if (grid == "FIRST") DDEServerModule::Enqueue("plotgrid", "LATE");
    };
    DDEServerModule::Enqueue("plotgrid", "FIRST");
    DDEServerModule::Dequeue();
    EXPECT_EQ(plotted, QStringList({"FIRST", "LATE"}));
    EXPECT_EQ(DDEServerModule::GetPlotQueuedCount(), 0);
}

// A close or SIGTERM served by the drain's event pump waits for the drain,
// which stops at its next entry; the shutdown then runs once, from the event
// loop, not inside the server's timer (the shutdown destroys the server).
TEST_F(DDEServerTest, AShutdownAskedForDuringTheDrainStopsItAndRunsAfterIt) {
    // Of the shutdown's steps, the one this test watches: the server's end.
    MainWindow::GetHooks().programEnd = [] { DDEServerModule::Terminate(); };
    int ended = 0;
    MainWindow::TestSeams().endProcess = [&](int) { ++ended; };
    QStringList plotted;
    DDEServerModule::TestSeams().plotGrid = [&](const QString& grid) {
        plotted << grid;
        if (grid == "FN42") main->Form_Unload(0);
    };
    for (const char* grid : {"FN42", "JO01", "QF22"}) ASSERT_TRUE(execute(QString("003plotgrid") + grid));
    DDEServer* server = DDEServer::Load();
    server->PlotQueueTimer->stop();
    server->PlotQueueTimer_Timer();
    EXPECT_EQ(plotted, QStringList{"FN42"}) << "the drain went on after the close";
    EXPECT_FALSE(main->ShuttingDown()) << "the shutdown ran inside the drain";
    EXPECT_EQ(DDEServer::Find(), server);
    QElapsedTimer waited;
    waited.start();
    while (!main->ShutdownDone() && waited.elapsed() < 5000) QCoreApplication::processEvents();
    EXPECT_TRUE(main->ShutdownDone());
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(DDEServer::Find(), nullptr);
    MainWindow::TestSeams().endProcess = {};
    MainWindow::GetHooks().programEnd = {};
}

// A peer's position is read as typed angle text is: degrees and minutes,
// whatever follows them ignored. Text that is no angle is refused, says why
// in the error log, and leaves the position and the panel as they were.
TEST_F(DDEServerTest, APeersPositionReadsOrIsRefusedKeepingTheLastOne) {
    const TarvelMainControls& c = main->controls();
    // Lengths count characters, as a peer writes them.
    const auto field = [](const char* name, const char* value) {
        const QString v = QString::fromUtf8(value);
        return QStringLiteral("<%1:%2>%3").arg(QLatin1String(name)).arg(v.size()).arg(v);
    };
    const auto position = [&](const char* lat, const char* lon) {
        return "003selectposition" + field("la", lat) + field("lo", lon);
    };
    const auto beacon = [&](const char* lat, const char* lon) {
        return "003beaconlookup" + field("c", "4U1I") + field("la", lat) + field("lo", lon) + field("l", "Geneva") +
               field("p", "HB") + field("e", "Switzerland") + field("ct", "EU") + field("cq", "14") + field("itu", "28") +
               field("tz", "-1");
    };
    struct Row {
        QString command;
        bool accepted;
        const char* lat;
        const char* lon;
        const char* location;  // the region box: only a beacon writes one
        const char* logged;    // the reason in the error log, when refused
    };
    const Row rows[] = {
        {position("30 N", "20 E"), true, " 30  0' N", " 20  0' E", "", nullptr},
        {position("40 14' 20\" N", "10 0' E"), true, " 40  14' N", " 10  0' E", "", nullptr},
        // The second number is the minutes, marked or not; seconds are not shown.
        {position("40 30 15 N", "10 E"), true, " 40  30' N", " 10  0' E", "", nullptr},
        // Refused on the bus before; the main window's box read it as 0 0' S.
        {position("41°5'20\"S", "5° 7′ W"), true, " 41  5' S", " 5  7' W", "", nullptr},
        // Once 41 0' S: a letter that is no hemisphere read as none.
        {position("41 x", "6 W"), false, " 41  5' S", " 5  7' W", "", "\"41 x\" is not a valid latitude (x is not N or S); a correct example is 30 14' S or 30°14'20\"S"},
        {"003selectposition<a:3>abc<b:3>xyz", false, " 41  5' S", " 5  7' W", "", "\"abc\" is not a valid latitude (a is not N or S); a correct example is 30 14' S or 30°14'20\"S"},
        {"003selectposition<la:4>30 N", false, " 41  5' S", " 5  7' W", "", "field 2 of the record is missing"},
        {"003selectposition<la:4>30 N<lo:0>", false, " 41  5' S", " 5  7' W", "", "\"\" is not a valid longitude (it is empty); a correct example is 151 27' E or 151°27'40\"E"},
        {beacon("46 13' N", "6 8' E"), true, " 46  13' N", " 6  8' E", "Geneva (beacon)", nullptr},
        {beacon("46 13' N", "'"), false, " 46  13' N", " 6  8' E", "", "\"'\" is not a valid longitude (the minutes are missing); a correct example is 151 27' E or 151°27'40\"E"},
        // A latitude whose length runs past the record's end: the record is
        // refused (once "program error 5 ... DDECommon.ParseRecord") and no
        // position read.
        {"003beaconlookup<c:4>W1AW<la:9>40 14' N", false, " 46  13' N", " 6  8' E", "", "field 2 of the record cannot be read"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.command.toStdString());
        Platform::PeerInputLimiter().Flush();
        const int before = reports();
        c.Location->setText(QString());
        EXPECT_EQ(execute(r.command), r.accepted);
        EXPECT_EQ(reports() > before, !r.accepted);
        if (r.logged) {
            EXPECT_TRUE(errorLog().contains("DDEServer.LinkExecute: refused " + r.command + ": " + QString::fromUtf8(r.logged)))
                << errorLog().toStdString();
        }
        EXPECT_EQ(c.SelectedLatitude->text().toStdString(), r.lat);
        EXPECT_EQ(c.SelectedLongitude->text().toStdString(), r.lon);
        EXPECT_EQ(c.Location->text().toStdString(), r.location);
    }
    EXPECT_TRUE(errorLog().contains(
        "DDECommon.ParseRecord: refused <c:4>W1AW<la:9>40 14' N: a field's length runs past the record's end"));
    EXPECT_FALSE(errorLog().contains("program error")) << "a peer's refusal is no fault of the program";
}

TEST_F(DDEServerTest, SelectBearingTable) {
    struct Case {
        const char* bearing;
        const char* shortPath;
        const char* longPath;
    };
    const Case cases[] = {{"45", "45", "225"},
                          {"350", "350", "170"},
                          {"-10", "-10", "170"},
                          {"abc", "0", "180"},
                          {"-400.5", "-40", "-220"},
                          // At the end of the range and past it, the long path stays opposite.
                          {"1999999999.5", "200", "20"},
                          {"99999999999", "0", "180"}};
    for (const Case& c : cases) {
        main->controls().ShortPath->setText("x");
        DDEServerModule::SelectBearing(c.bearing);
        EXPECT_EQ(main->controls().ShortPath->text().toStdString(), c.shortPath) << c.bearing;
        EXPECT_EQ(main->controls().Longpath->text().toStdString(), c.longPath) << c.bearing;
    }
    // The text already shown: nothing happens.
    main->controls().Longpath->setText("untouched");
    DDEServerModule::SelectBearing("0");
    EXPECT_EQ(main->controls().Longpath->text(), "untouched");
}

TEST_F(DDEServerTest, NewLogOpensOnlyAnExistingDatabaseFileAndRemembersTheOneAsked) {
    const QString folder = home.root();
    QFile text(folder + "/notes.txt");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(QByteArray(4096, 'n'));
    text.close();
    const QString good = folder + "/good.mdb";
    ASSERT_TRUE(WriteProgressLog(good, {}));
    const QString missing = folder + "/missing.mdb";
    struct Case {
        QString path;
        bool opens;
        const char* reason;
    };
    const Case cases[] = {
        {missing, false, "no such file"},
        {folder, false, "a folder"},
        {"/dev/null", false, "not a regular file"},
        {text.fileName(), false, "Unrecognized database format"},
        {good, true, ""},
    };
    for (const Case& c : cases) {
        Platform::PeerInputLimiter().Flush();
        TarvelModule::OpenProgressTable(good);  // a previous log is open
        const QString refused = DDEServerModule::NewLog(c.path);
        EXPECT_EQ(TarvelModule::LogOpen(), c.opens) << c.path.toStdString();
        // A regeneration or the next start reopens the log asked for, not the previous one.
        EXPECT_EQ(TarvelModule::ProgressLog().LogPathname, c.path);
        EXPECT_EQ(Platform::SettingsStore::Get("Tarvel", "Configuration", "PrevLog", ""), c.path);
        if (!c.opens) {
            // The caller (the command's dispatch) logs it as a refusal.
            EXPECT_TRUE(refused.contains("cannot open log " + c.path + ": " + c.reason, Qt::CaseInsensitive))
                << c.path.toStdString() << ": " << refused.toStdString();
        }
    }
    EXPECT_FALSE(errorLog().contains("File not found")) << "the report gives the real reason";
    EXPECT_FALSE(QFile::exists(missing));  // never created
    QFile check(text.fileName());
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray(4096, 'n'));  // never modified

    TarvelModule::CloseLog();
}

TEST_F(DDEServerTest, PeerTextReachesLabelsAsPlainText) {
    EXPECT_EQ(DDEServerModule::PlainCaption("R&D"), "R&&D");
    EXPECT_EQ(DDEServerModule::PlainToolTip("20M"), "20M");
    const QString tip = DDEServerModule::PlainToolTip("<img src=x>");
    EXPECT_FALSE(tip.contains("<img"));
    DDEServerModule::DoDisplayLoggedQSOs("<b>20M</b>");
    QWidget* option = TarvelConfig::Load()->PlotKind[1];
    EXPECT_EQ(qobject_cast<QAbstractButton*>(option)->text(), "Filtered QSOs");
    EXPECT_FALSE(option->toolTip().contains("<b>"));
    DDEServerModule::DoDisplayLoggedQSOs("");
    EXPECT_EQ(option->toolTip(), "display all QSOs in log");
}

TEST_F(DDEServerTest, ReplyItemsAreServedAndAdvisedReadOnly) {
    Platform::Bus::Link link;
    ASSERT_TRUE(link.Open("Tarvel", "DDEServer"));
    QStringList pushed;
    QObject::connect(&link, &Platform::Bus::Link::changed,
                     [&](const QString& item, const QString& v) { pushed << item + "=" + v; });
    ASSERT_TRUE(link.Advise("DXCCID"));
    DDEServer* s = DDEServer::Load();
    s->DXCCID->setText("339");
    s->DXCCPrefix->setText("JA");
    // The answer comes after the change pushed before it.
    EXPECT_EQ(link.Request("DXCCPrefix"), std::optional<QString>("JA"));
    EXPECT_EQ(pushed, QStringList({"DXCCID=339"}));
    EXPECT_FALSE(link.Poke("DXCCPrefix", "X"));
    EXPECT_TRUE(link.Execute("003test"));
    EXPECT_FALSE(link.Execute("003hello"));
}

TEST_F(DDEServerTest, NewLogThatCannotBeOpenedLeavesNoLogOpen) {
    // The open is a stand-in that leaves a log open unless it refuses the file.
    DDEServerModule::ForTests& seams = DDEServerModule::TestSeams();
    int closes = 0;
    seams.closeLog = [&] {
        ++closes;
        TarvelModule::SetLogOpen(false);
    };
    seams.openProgressTable = [&](const QString& path) {
        TarvelModule::SetLogOpen(QFileInfo::exists(path) && !path.endsWith("refused.mdb"));
    };
    const QString missing = home.root() + "/missing.mdb";
    DDEServerModule::NewLog(missing);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(TarvelModule::LogOpen());

    QFile refused(home.root() + "/refused.mdb");
    ASSERT_TRUE(refused.open(QIODevice::WriteOnly));
    refused.close();
    TarvelModule::SetLogOpen(true);
    DDEServerModule::NewLog(refused.fileName());  // the open itself refuses it
    EXPECT_FALSE(TarvelModule::LogOpen());
    EXPECT_EQ(closes, 2);
    seams = DDEServerModule::ForTests{};
}

TEST_F(DDEServerTest, ResetWindowsCascadesInLoadOrderWithTheMainWindowFirst) {
    // Loaded in this order: the main window, then the configuration window,
    // then a window of no fixed place.
    Common::NoteWindowLoaded(main.get());
    TarvelConfig* config = TarvelConfig::Load();
    Common::NoteWindowLoaded(config);
    QWidget later;
    later.setWindowTitle("later");
    Common::NoteWindowLoaded(&later);
    DDEServerModule::ResetWindows(150);  // 10 px, then steps of 25 twips
    const QList<QWidget*> order = Common::LoadedWindows();
    ASSERT_GE(order.size(), 3);
    EXPECT_EQ(order.first(), main.get());
    EXPECT_EQ(main->pos(), QPoint(10, 10));
    for (int i = 1; i < order.size(); ++i) {
        const int px = (150 + 25 * i) / 15;
        EXPECT_EQ(order[i]->pos(), QPoint(px, px)) << order[i]->objectName().toStdString();
    }
    EXPECT_LT(order.indexOf(config), order.indexOf(&later));
}

// Every window the offset moves keeps its title strip on a screen, or none
// moves: the first window's point alone let the later ones (25 twips apart)
// go off the bottom, and the shutdown saved those places.
TEST_F(DDEServerTest, ResetWindowsIsRefusedWhenAnyWindowItMovesWouldBeOffEveryScreen) {
    Common::NoteWindowLoaded(main.get());
    Common::NoteWindowLoaded(TarvelConfig::Load());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    main->move(20, 30);
    struct Case {
        int pixels;  // of the first window, on both axes
        bool accepted;
    } const cases[] = {
        {screen.bottom() - 12, false},  // the first window's strip shows 13 rows, later ones fewer than 10
        {screen.bottom() - 1, false},   // the old check: its point is on the screen
        {screen.bottom() - 60, true},
    };
    for (const Case& c : cases) {
        Platform::PeerInputLimiter().Flush();
        const int before = count("DDEServer.LinkExecute: refused 003resetwindows");
        const QString command = QStringLiteral("003resetwindows%1").arg(c.pixels * 15);
        EXPECT_EQ(execute(command), c.accepted) << c.pixels;
        EXPECT_EQ(count("DDEServer.LinkExecute: refused 003resetwindows") > before, !c.accepted) << c.pixels;
        if (!c.accepted) {
            EXPECT_EQ(main->pos(), QPoint(20, 30)) << "nothing moves";
        }
    }
    EXPECT_TRUE(errorLog().contains(", off every screen")) << errorLog().toStdString();
}

// A callsign from a peer is stored as the box and every lookup hold it.
TEST_F(DDEServerTest, AnOverideCallIsStoredAsACallsign) {
    struct Case {
        const char* sent;
        const char* stored;
    } const cases[] = {{"dl1abc", "DL1ABC"}, {" W1AW/P ", "W1AW/P"}, {"", ""}};
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.sent);
        ASSERT_TRUE(execute(QStringLiteral("003updateoveridecall<s:1>3<c:%1>%2").arg(text.size()).arg(text))) << c.sent;
        EXPECT_EQ(TarvelConfig::Load()->SpecialCall[3]->text(), c.stored) << c.sent;
    }
}

// A peer's override sent while the settings folder has no room is ACKed
// because it is kept: the box and every read hold it, the log says once
// that the disk is full and for which file, and it is in the file once
// there is room again, before any close.
TEST_F(DDEServerTest, AnOverideSentWhileTheDiskIsFullIsSavedWhenThereIsRoom) {
    namespace Store = Platform::SettingsStore;
    TarvelConfig::Load()->EnsureEntityOverides();
    QComboBox* list = TarvelConfig::Load()->EntityOverideCombo[4];
    // The entity list as the reference tables fill it (not loaded here).
    for (const int entity : {0, 291, 230}) list->addItem(QString::number(entity), entity);
    const QString code = QString::number(list->itemData(2).toInt());
    const SettingsLayout::Key call = SettingsLayout::Get(SettingsKeys::SpecialCall, 3);
    const SettingsLayout::Key entity = SettingsLayout::Get(SettingsKeys::EntityOveride, 4);
    const auto file = [] {
        QFile f(Store::FilePath("Tarvel"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    Platform::MessageSink::GetHooks().log = [](const QString& line) { Common::ErrorLog(line); };
    Store::FailWriteStepForTests(2, true, false, ENOSPC);
    EXPECT_TRUE(execute("003updateoveridecall<s:1>3<c:4>K1AB"));
    EXPECT_TRUE(execute("003updateoverideentity<s:1>4<p:1>2"));
    EXPECT_EQ(Store::Peek(call.app, call.section, call.key), "K1AB");
    EXPECT_EQ(Store::Peek(entity.app, entity.section, entity.key), code);
    EXPECT_FALSE(file().contains(call.key + "=K1AB"));
    EXPECT_EQ(count("settings: The disk is full: no room left to write " + Store::FilePath("Tarvel")), 1)
        << errorLog().toStdString();
    EXPECT_EQ(count("program error"), 0) << errorLog().toStdString();
    Store::FailWriteStepForTests(0);
    EXPECT_TRUE(WaitFor([&] { return file().contains(call.key + "=K1AB") && file().contains(entity.key + "=" + code); }))
        << file().toStdString();
    EXPECT_TRUE(Store::FinishPendingSaves(50).isEmpty());
    Platform::MessageSink::GetHooks().log = nullptr;
}

// A peer's newlog of a file that is no log is refused as the other
// commands' refusals are, with its cause, never a program error.
TEST_F(DDEServerTest, ANewlogThatCannotOpenIsARefusalWithItsCause) {
    QFile text(home.root() + "/notes.mdb");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("no database\n");
    text.close();
    for (const QString& path : {text.fileName(), home.root() + "/missing.mdb"}) {
        Platform::PeerInputLimiter().Flush();
        const int before = count("DDEServer.LinkExecute: refused 003newlog" + path + ": cannot open log " + path);
        EXPECT_FALSE(execute("003newlog" + path)) << path.toStdString();
        EXPECT_EQ(count("DDEServer.LinkExecute: refused 003newlog" + path + ": cannot open log " + path), before + 1)
            << errorLog().toStdString();
    }
    EXPECT_EQ(count("program error"), 0) << errorLog().toStdString();
    EXPECT_FALSE(TarvelModule::LogOpen());
}

// A peer repeating a bad command, announcement or record cannot grow the
// error log: the first report of each kind is written, the rest are counted.
TEST_F(DDEServerTest, RepeatedBadPeerInputIsCountedNotWritten) {
    Common::SetDebug(false);  // the trace writes every command, as the operator asked
    DDEClient::Load()->Form_Load();
    Platform::PeerInputLimiter().Flush();
    struct Row {
        const char* note;
        std::function<void(int)> send;
        const char* firstLine;
    };
    const Row rows[] = {
        {"bad serial", [this](int i) { execute(QStringLiteral("%1plotgridFN42").arg(0xa00 + i % 1000, 0, 16)); },
         "DDEServer.LinkExecute: refused "},
        {"bad announcement serial", [](int i) { DDEClient::Load()->Form_LinkExecute(QStringLiteral("x%1start").arg(i % 100)); },
         "DDEClient.Form_LinkExecute: refused "},
        {"bad log record", [](int i) { ADIF::ParseLogRecord(QStringLiteral("<CALL:5>JA%1").arg(i % 1000, 3, 10, QLatin1Char('0'))); },
         "no <EOR> in log record: <CALL:5>JA000"},
        {"bad tagged record", [this](int i) { execute(QStringLiteral("003plotloggedqso<prefix:%1>JA").arg(-1 - i)); },
         "DDECommon.ParseRecord: refused "},
        {"grid status without the outside map", [this](int) { execute("003displayloggedqsos"); },
         "program error 53 in module DXAtlasModule.CreateGridFiles"},
    };
    TarvelConfig::Load()->UpdateGridCheck->setChecked(true);
    for (const Row& r : rows) {
        const qint64 before = errorLog().toUtf8().size();
        for (int i = 0; i < 10000; ++i) r.send(i);
        Platform::PeerInputLimiter().Flush();
        EXPECT_LT(errorLog().toUtf8().size() - before, 100 * 1024) << r.note;
        QStringList firstLines = errorLog().split(u'\n').filter(QString::fromUtf8(r.firstLine));
        firstLines.removeIf([](const QString& line) { return line.contains("more in the last"); });
        EXPECT_EQ(firstLines.size(), 1) << r.note;
        EXPECT_TRUE(errorLog().contains("9999 more in the last 60 s")) << r.note;
    }
}
