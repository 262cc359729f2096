#include "messaging/DDEServerModule.h"

#include "core/Common.h"
#include "core/CommonWindows.h"
#include "core/DXQTHModule.h"
#include "core/GreatCircle.h"
#include "mainwindow/DXCCMap.h"
#include "mainwindow/DisplayModule.h"
#include "mainwindow/PositionSelection.h"
#include "mainwindow/SunriseSunset.h"
#include "mainwindow/TarvelMain.h"
#include "messaging/ADIF.h"
#include "messaging/CommandParser.h"
#include "messaging/DDEClient.h"
#include "messaging/DDECommon.h"
#include "messaging/DDEServer.h"
#include "platform/Bus.h"
#include "platform/ProgramFolder.h"
#include "platform/Recordset.h"
#include "platform/RegularFile.h"
#include "platform/RepeatLimiter.h"
#include "platform/ShutdownHold.h"
#include "platform/Twips.h"
#include "reference/CallsignResolution.h"
#include "reference/DXCCdata.h"
#include "reference/DXCCdataModule.h"
#include "reference/ReferenceHooks.h"
#include "settings/RotorTabSeams.h"
#include "settings/TarvelConfig.h"
#include "worldmap/DXAtlasGrid.h"
#include "worldmap/DXEarth.h"
#include "worldmap/LoggedQSOs.h"
#include "worldmap/PaintPipeline.h"
#include "worldmap/PlotCommands.h"
#include "worldmap/PlotPeers.h"
#include "worldmap/ProgressLog.h"
#include "worldmap/ProgressPlot.h"
#include "worldmap/SpotTable.h"
#include "worldmap/WorldMapModule.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTextStream>
#include <QTimer>
#include <cmath>

namespace DDEServerModule {
namespace {

const QString kModule = QStringLiteral("DDEServerModule.");

template <class F>
void guarded(const char* name, F&& body) {
    Common::GuardVoid(kModule + QString::fromLatin1(name), std::forward<F>(body));
}

DDEServer* server() { return DDEServer::Load(); }

// The server's cursor group; a lookup while it is closed (before start-up,
// during a regeneration) is this handler's own error, not a crash.
DXCCRecordsets& ddeGroup() {
    DXCCRecordsets& group = ADIF::DDERecordsets();
    if (!group.IsOpen()) Common::Raise(Common::kObjectVariableNotSet);
    return group;
}
TarvelMain* mainWindow() { return TarvelMain::Find(); }
// Every window lives for the run: a map the operator closed is loaded
// again (hidden) for the handlers that set its controls.
DXEarth* worldMap() { return DXEarth::Load(); }

// The prime location of the entity with that prefix in the server's group,
// "" when the entity table does not hold it.
QString primeLocationOf(const QString& prefix) {
    Platform::Recordset* rs = ADIF::DDERecordsets().EntityRecordset.get();
    if (!rs || prefix.isEmpty()) return {};
    rs->Seek(QStringLiteral("="), prefix);
    if (rs->NoMatch()) return {};
    return rs->Text(QStringLiteral("PrimeLocation"));
}

void showShortPathDistance() { TarvelModule::SetDistanceKind(true); }

QString simpleName(const QString& pathname) {
    const qsizetype cut = std::max(pathname.lastIndexOf(u'\\'), pathname.lastIndexOf(u'/'));
    return cut < 0 ? pathname : pathname.mid(cut + 1);
}

// A plot control of the configuration window and its twin in the world
// map, picked by the member both windows hold.
template <class Pick>
auto twins(Pick pick) {
    using Control = decltype(pick(*TarvelConfig::Load()));
    QList<Control> out;
    if (Control c = pick(*TarvelConfig::Load())) out << c;
    if (DXEarth* map = worldMap())
        if (Control c = pick(*map)) out << c;
    return out;
}
auto plotKindTwins(int index) {
    return twins([index](auto& w) { return w.PlotKind[size_t(index)]; });
}

void setPlotKindEnabled(int index, bool enabled) {
    for (QWidget* w : plotKindTwins(index)) w->setEnabled(enabled);
}
void setProgressFiltersEnabled(bool enabled) {
    for (int n = 1; n <= 4; ++n)
        for (QWidget* w : twins([n](auto& window) { return window.ProgressFilter[size_t(n)]; })) w->setEnabled(enabled);
}

void setLogLabels(const QString& text) {
    for (QLabel* l : twins([](auto& w) { return w.LogLabel[1]; })) {
        l->setTextFormat(Qt::PlainText);
        l->setText(text);
    }
}

// A map window loaded again after the operator closed it holds its design
// state: shown, it takes the plot controls' values from the configuration.
void showWorldMap() {
    QWidget* map = worldMap();
    if (!map) return;
    const bool wasHidden = !map->isVisible();
    map->show();
    if (wasHidden) TarvelModule::InitPlot();
}

bool worldMapShowsPlotKind(int index) {
    DXEarth* map = worldMap();
    QRadioButton* option = map ? map->PlotKind[size_t(index)] : nullptr;
    return option && option->isChecked();
}

}  // namespace

State& GetState() {
    static State s;
    return s;
}

void ResetForTests() { GetState() = State{}; }

QString PlainCaption(const QString& text) {
    QString t = text;
    t.replace(u'&', QStringLiteral("&&"));  // no mnemonic from a peer's text
    return t;
}

QString PlainToolTip(const QString& text) {
    if (!Qt::mightBeRichText(text)) return text;
    return QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

// ---- Start-up and stop ----

void LoadServer() {
    guarded("Initialize", [] {
        State& s = GetState();
        s.PlotQueueInPtr = 1;
        s.PlotQueueOutPtr = 1;
        s.PlotQueuedCount = 0;
        server()->Form_Load();
    });
}

void AnnounceStart() {
    guarded("Initialize", [] {
        for (const char* app : {"Faldric", "Brindle", "Wendrel", "OstrinLauncher", "OstrinTest"})
            InformClient(QString::fromLatin1(app));
        const QString listPath = Platform::ProgramFolder() + QStringLiteral("/DDEClients.txt");
        QByteArray list;
        const Platform::FileRead read = Platform::ReadRegularFile(listPath, list);
        if (read == Platform::FileRead::NotRegular)
            Common::ErrorLog(listPath + QStringLiteral(" is a ") + Platform::NonRegularKind(listPath) +
                             QStringLiteral(", not a file; the programs it would name are not told of the start"));
        if (read == Platform::FileRead::Ok) {
            QTextStream in(list);
            while (!in.atEnd()) {
                const QString line = in.readLine();
                if (in.status() != QTextStream::Ok) break;
                if (!line.isEmpty()) InformClient(line);  // untrimmed: blanks are part of the name
            }
        }
        InformClient(QStringLiteral("Corvath"));
    });
}

void Initialize() {
    LoadServer();
    AnnounceStart();
}

bool InformClient(const QString& application) {
    int state = 0;
    try {
        DDEServer* w = server();
        state = 2;
        w->DDEStart->setText(application + QStringLiteral("|DDEClient"));
        state = 4;
        Platform::Bus::Link link;
        QString error;
        const QString shown = Platform::Bus::Printable(application);
        if (!link.Open(application, QStringLiteral("DDEClient"), &error)) {
            Common::DebugLog(QStringLiteral("failed to connect to ") + shown + QStringLiteral(", state = 4"));
            return false;
        }
        state = 5;
        if (!link.Execute(DDECommon::BuildCommand(DDECommon::kTarvel, QStringLiteral("start")), &error)) {
            Common::DebugLog(QStringLiteral("failed to connect to ") + shown + QStringLiteral(", state = 5"));
            return false;
        }
        Common::DebugLog(QStringLiteral("connected to ") + shown);
        return true;
    } catch (...) {
        Common::ReportCurrentException(QStringLiteral("DDEServerModule.InformClient: ") +
                                       Platform::Bus::Printable(application) + QStringLiteral(", state = ") +
                                       QString::number(state));
        return false;
    }
}

void Terminate() {
    guarded("Terminate", [] {
        if (DDEServer* s = DDEServer::Find()) s->DDEStart->setText(QStringLiteral("OstrinLauncher|DDEClient"));
        Platform::Bus::Link link;
        if (link.Open(QStringLiteral("OstrinLauncher"), QStringLiteral("DDEClient")))
            link.Execute(DDECommon::BuildCommand(DDECommon::kTarvel, QStringLiteral("stop")));
        link.Close();
        DDEServer::Unload();
    });
}

// ---- Plot queue ----

bool Enqueue(const QString& command, const QString& record) {
    bool stored = false;
    guarded("Enqueue", [&] {
        State& s = GetState();
        if (s.PlotQueuedCount >= kPlotQueueSize) {
            // A peer flooding a full queue is counted, not logged line by line.
            if (!s.refusals) s.refusals = std::make_shared<Platform::RepeatLimiter>(60000);
            s.refusals->Log(QStringLiteral("DDEServerModule.Enqueue: plot queue full, commands refused"),
                          QStringLiteral("DDEServerModule.Enqueue: plot queue full, ") +
                              Platform::Bus::Printable(command) + QStringLiteral(" refused"),
                          [](const QString& line) { Common::ErrorLog(line); });
            return;
        }
        s.PlotQueue[size_t(s.PlotQueueInPtr - 1)] = {command, record, UTC::CurrentTime()};
        ++s.PlotQueuedCount;
        s.PlotQueueInPtr = s.PlotQueueInPtr == kPlotQueueSize ? 1 : s.PlotQueueInPtr + 1;
        stored = true;
        QTimer* timer = server()->PlotQueueTimer;
        if (!timer->isActive()) timer->start();
    });
    return stored;
}

int GetPlotQueuedCount() { return GetState().PlotQueuedCount; }

namespace {

// The drain pumps events: a close or SIGTERM served meanwhile waits for it,
// and the drain stops at its next entry. The shutdown it lets run goes from
// the event loop, once the drain has returned, never inside the server's own
// timer, whose window that shutdown destroys.
class DrainHold {
public:
    bool ShutdownAsked() const {
        const TarvelMain* m = TarvelMain::Find();
        return m && m->ShutdownAsked();
    }

private:
    const Platform::ShutdownHold hold_{Platform::ShutdownHold::Resume::FromTheEventLoop};
};

}  // namespace

void Dequeue() {
    State& s = GetState();
    if (s.PlotQueuedCount == 0) return;
    if (const TarvelMain* m = mainWindow(); m && m->ShutdownAsked()) return;
    const DrainHold hold;
    while (s.PlotQueuedCount > 0 && !hold.ShutdownAsked()) {
        const PlotQueueEntry entry = s.PlotQueue[size_t(s.PlotQueueOutPtr - 1)];
        try {
            const Platform::PeerInputScope peer;
            const TarvelModule::ArrivalTime arrived(entry.Arrived);
            const auto field = [](int n) { return DDECommon::GetToken(n).Value; };
            if (entry.Command == QLatin1String("plotprefix")) {
                DoPlotPrefix(entry.Record);
            } else if (entry.Command == QLatin1String("plotfullprefix")) {
                DDECommon::ParseRecord(entry.Record);
                const QString a = field(1), b = field(2), c = field(3), d = field(4);
                doPlotFullPrefix(a, b, c, d);
            } else if (entry.Command == QLatin1String("plotfullcall")) {
                DDECommon::ParseRecord(entry.Record);
                QStringList f;
                for (int n = 1; n <= 11; ++n) f << field(n);
                doPlotFullCall(f);
            } else if (entry.Command == QLatin1String("plotcall")) {
                DoPlotCall(entry.Record);
            } else if (entry.Command == QLatin1String("plotgrid")) {
                DoPlotGrid(entry.Record);
            } else if (entry.Command == QLatin1String("clearloggedqsos")) {
                DoClearLoggedQSOs();
            }
        } catch (...) {
            // A peer's entry: the first failure's three lines are written, the rest counted.
            Platform::PeerInputLimiter().Log(QStringLiteral("DDEServerModule.Dequeue: entries failed"), [&] {
                Common::ReportCurrentException(
                    QStringLiteral("DDEServerModule.Dequeue, PlotQueueOutPtr = %1, PlotQueuedCount = %2")
                        .arg(s.PlotQueueOutPtr)
                        .arg(s.PlotQueuedCount));
                Common::ErrorLog(QStringLiteral("DDEServerModule.Dequeue, Command = ") + entry.Command);
                Common::ErrorLog(QStringLiteral("DDEServerModule.Dequeue, Record  = ") +
                                 Platform::Bus::Printable(entry.Record));
            }, Common::ErrorLog);
            // Dropped once logged: left in place it would fail on every tick
            // and, once the queue filled, every later plot would be refused.
        }
        s.PlotQueueOutPtr = s.PlotQueueOutPtr == kPlotQueueSize ? 1 : s.PlotQueueOutPtr + 1;
        --s.PlotQueuedCount;
        Platform::PumpEvents();
    }
    // The burst is over: its count is written, and the next one logs anew.
    if (s.refusals) s.refusals->Flush();
}

void DoPlotPrefix(const QString& prefix) {
    guarded("DoPlotPrefix", [&] {
        const QString location = primeLocationOf(prefix);
        if (location.isEmpty()) return;
        TarvelModule::PlotLocation(location, ADIF::DDERecordsets());
    });
}

void doPlotFullPrefix(const QString& prefix, const QString& band, const QString& mode, const QString& origin) {
    guarded("doPlotFullPrefix", [&] {
        const QString location = primeLocationOf(prefix);
        if (location.isEmpty()) return;
        TarvelModule::PlotFullLocation(prefix, location, band, mode, origin, ADIF::DDERecordsets());
    });
}

void doPlotFullCall(const QStringList& f) {
    guarded("doPlotFullCall", [&] {
        const auto at = [&](int n) { return f.value(n - 1); };
        const QString location = primeLocationOf(at(1));
        if (location.isEmpty()) return;
        TarvelModule::PlotFullCall(location, at(2), at(3), at(4), ADIF::DDERecordsets(), at(5), at(6), at(7), at(8),
                                   at(1), at(9), at(10), at(11));
    });
}

void DoPlotCall(const QString& callsign) {
    guarded("DoPlotCall", [&] {
        DXCCRecordsets& group = ddeGroup();
        if (TarvelModule::GetCallInfo(callsign, group, false).isEmpty()) return;
        const QString location = group.PrefixRecordset->Text(QStringLiteral("Location"));
        TarvelModule::PlotLocation(location, group);
    });
}

void DoPlotGrid(const QString& grid) {
    guarded("DoPlotGrid", [&] { TestSeams().plotGrid.Call(TarvelModule::PlotGrid, grid); });
}

void DoClearLoggedQSOs() {
    guarded("DoClearLoggedQSOs", [] {
        TarvelModule::InitializeLoggedQSOTables();
    });
}

// ---- Lookups ----

// The answer is what the lookup showed, as the database gave it, and only
// when the panel shows that entity: never the boxes, which a blanking leaves
// holding the entity before (a call that finds nothing would be answered
// with the last call's zones) and which the operator can edit.
void FillReplyItems(const QString& dxccPrefix) {
    const TarvelModule::ShownEntity& e = TarvelModule::LastShownEntity();
    const bool found = !dxccPrefix.isEmpty() && e.shown && e.dxccPrefix.compare(dxccPrefix, Qt::CaseInsensitive) == 0;
    DDEServer* w = server();
    w->DXCCPrefix->setText(found ? dxccPrefix : QString());
    w->DXCCID->setText(found ? e.dxccID : QString());
    w->Cont->setText(found ? e.continent : QString());
    w->CQ->setText(found ? e.cq : QString());
    w->ITU->setText(found ? e.itu : QString());
    w->IOTA->setText(found ? e.iota : QString());
}

namespace {
// A lookup that fails is reported and answers nothing: the reply items it
// fills are emptied, so no peer reads the call before's answer as this
// call's. False when it failed.
template <class F>
bool answered(const char* name, const QList<QLineEdit* DDEServer::*>& items, F&& body) {
    if (Common::Guard(kModule + QString::fromLatin1(name), [&] {
            body();
            return true;
        }, false))
        return true;
    guarded(name, [&] {
        DDEServer* w = server();
        for (QLineEdit* DDEServer::*item : items)
            if (QLineEdit* box = w->*item) box->clear();
    });
    return false;
}
const QList<QLineEdit* DDEServer::*> kLookupItems{&DDEServer::DXCCPrefix, &DDEServer::DXCCID, &DDEServer::Cont,
                                                 &DDEServer::CQ,         &DDEServer::ITU,    &DDEServer::IOTA};
}  // namespace

void DoLookup(const QString& callsign) {
    answered("DoLookup", kLookupItems, [&] {
        Common::DebugLog(QStringLiteral("DDEServerModule.DoLookup, theCallsign = ") + Platform::Bus::Printable(callsign));
        TarvelModule::SetCallsignBlue(callsign);
        const quint64 before = TarvelModule::LastShownEntity().serial;
        const bool found = !TarvelModule::GetCallInfo(callsign, ddeGroup(), true).isEmpty();
        if (!found) TarvelModule::ClearInfo();
        // Only an entity this call showed answers it: one that failed before
        // its display leaves the panel's entity of the call before.
        const TarvelModule::ShownEntity& shown = TarvelModule::LastShownEntity();
        FillReplyItems(found && shown.serial != before ? shown.dxccPrefix : QString());
        TarvelMain* m = mainWindow();
        if (m && m->isMinimized()) TarvelModule::PaintEarthMap();
        showShortPathDistance();
    });
}

void DoPrefixLookup(const QString& callsign, const QString& prefix) {
    guarded("DoPrefixLookup", [&] {
        Common::DebugLog(QStringLiteral("DDEServerModule.DoPrefixLookup, theCallsign = ") +
                         Platform::Bus::Printable(callsign) + QStringLiteral(", thePrefix = ") +
                         Platform::Bus::Printable(prefix));
    });
    if (prefix.trimmed().isEmpty()) return DoLookup(callsign);
    answered("DoPrefixLookup", kLookupItems, [&] {
        TarvelModule::SelectDXCCPrefix(callsign, prefix, ddeGroup(), true, true, false);
        showShortPathDistance();
    });
}

void DoSpotLookup(const QString& callsign) {
    answered("DoSpotLookup", {&DDEServer::SpotPrefix}, [&] {
        server()->SpotPrefix->setText(TarvelModule::GetCallInfo(callsign, ddeGroup(), false));
    });
}

void DoGetPrefix(const QString& number) {
    answered("DoGetPrefix", {&DDEServer::DXCCPrefix},
                    [&] { server()->DXCCPrefix->setText(DXCCdataModule::GetCountryCodePrefix(number)); });
}

void DoClearSpotTable() {
    guarded("DoClearSpotTable", [] { TarvelModule::ClearSpotTable(); });
}

void doPlotLoggedQSO(const QStringList& f) {
    guarded("doPlotLoggedQSO", [&] {
        TarvelModule::PlotLoggedQSO(f.value(3), f.value(5), f.value(0), f.value(1), f.value(2), f.value(6),
                                    ADIF::DDERecordsets());
    });
}

// ---- Positions ----

void doSelectPosition(const QString& latitude, const QString& longitude) {
    guarded("doSelectPosition", [&] {
        const TarvelMainControls& c = mainWindow()->controls();
        c.SelectedLatitude->setText(latitude);
        c.SelectedLongitude->setText(longitude);
        TarvelModule::SelectLatLong();
        showShortPathDistance();
    });
}

void DoShowGrid(const QString& grid) {
    guarded("DoShowGrid", [&] {
        QLineEdit* box = mainWindow()->controls().SelGrid;
        box->setText(grid);
        TarvelModule::SelectGridSquare(box->text());
        showShortPathDistance();
    });
}

void UpdatePositionWithGrid(const QString& grid) {
    guarded("UpdatePositionWithGrid", [&] {
        QLineEdit* box = mainWindow()->controls().SelGrid;
        box->setText(grid);
        TarvelModule::UpdatePosition(box->text());
        showShortPathDistance();
    });
}

void DoShowBeacon(const QString& callsign, const QString& prefix, const QString& latitude, const QString& longitude,
                  const QString& location, const QString& entityName, const QString& continent, const QString& cq,
                  const QString& itu, const QString& timeZone) {
    guarded("DoShowBeacon", [&] {
        TarvelMain* m = mainWindow();
        const TarvelMainControls& c = m->controls();
        TarvelModule::ShowLatLong(latitude, longitude);
        TarvelModule::SetCallsignBlue(callsign);
        m->SetComboNoClick(c.DXCC, prefix);
        m->SetComboNoClick(c.CountryCombo, entityName);
        TarvelModule::ForgetShownEntity();  // what the peer sent, no entity looked up
        c.Location->setText(location + QStringLiteral(" (beacon)"));
        c.Continent->setText(continent);
        c.CQ->setText(cq);
        c.ITU->setText(itu);
        c.TimeZone->setText(timeZone);
        showShortPathDistance();
    });
}

void SelectBearing(const QString& bearing) {
    guarded("SelectBearing", [&] {
        const TarvelMainControls& c = mainWindow()->controls();
        if (bearing == c.ShortPath->text()) return;
        TarvelModule::NoSelectedPosition();
        // One whole number for both paths, so the long path stays opposite
        // even where b + 180 would leave the range a bearing is read in (a
        // bearing beyond it is none: 0 and 180). 180 is even, so rounding b
        // and adding 180 gives what rounding b + 180 would.
        const long b = DDEServerCommands::RoundHalfEven(DDEServerCommands::LeadingNumber(bearing));
        c.ShortPath->setText(QString::number(b % 360));
        c.Longpath->setText(QString::number((b + 180) % 360));
        TarvelModule::SelectBearing();
    });
}

void DoRotate(bool shortPath) {
    guarded("DoRotate", [&] {
        const TarvelMainControls& c = mainWindow()->controls();
        int heading = 0;
        if (!DDECommon::ParseInt16((shortPath ? c.ShortPath : c.Longpath)->text(), heading)) heading = 0;
        RotorTab::GetSeams().setAntPath(heading, shortPath ? 1 : 2, false);  // reports its own failure
        const DDEClient* client = DDEClient::Find();
        const QString freq = client ? client->Freq->text() : QString();
        const int band = WorldMap::GetPlotPeers().rotorBandIndex(freq);
        TarvelConfig* config = TarvelConfig::Load();
        if (band >= 0 && band < int(config->RotateBand.size()) && config->RotateBand[size_t(band)] &&
            config->RotateBand[size_t(band)]->isChecked())
            MainWindow::GetPositionSeams().moveRotor(heading);
    });
}

// ---- Logged QSOs and the log ----

void DoDisplayLoggedQSOs(const QString& filter) {
    guarded("DoDisplayLoggedQSOs", [&] {
        Common::DebugLog(QStringLiteral("DDEServerModule.DoDisplayLoggedQSOs"));
        TarvelModule::InitializeLoggedQSODisplay();
        TarvelConfig* config = TarvelConfig::Load();
        const bool grid = config->UpdateGridCheck && config->UpdateGridCheck->isChecked();
        if (config->WorldMapNativeButton && config->WorldMapNativeButton->isChecked()) {
            showWorldMap();
        } else if (grid) {
            DXAtlasModule::ClearGrid();
        }
        setPlotKindEnabled(1, true);
        for (QRadioButton* option : plotKindTwins(1)) {
            if (!filter.isEmpty()) {
                option->setText(QStringLiteral("Filtered QSOs"));
                option->setToolTip(PlainToolTip(QStringLiteral("display QSOs in log matching ") + filter));
            } else {
                option->setText(QStringLiteral("Log"));
                option->setToolTip(QStringLiteral("display all QSOs in log"));
            }
        }
        if (grid) DXAtlasModule::CreateGridFiles();
    });
}

void DoCompleteLoggedQSOs() {
    guarded("DoCompleteLoggedQSOs", [] {
        Common::DebugLog(QStringLiteral("DDEServerModule.DoCompleteLoggedQSOs"));
        TarvelConfig* config = TarvelConfig::Load();
        if (!config->WorldMapDXAtlasButton || !config->WorldMapDXAtlasButton->isChecked()) return;
        if (TarvelMain* m = mainWindow()) m->controls().DXAtlasTimer->stop();
        TarvelModule::PaintEarthMap();
        if (config->UpdateGridCheck && config->UpdateGridCheck->isChecked())
            DXAtlasModule::UpdateGridProgress();
    });
}

namespace {

// No log: the log plots and the award-status boxes go, the log is closed.
void leaveNoLog() {
    TestSeams().closeLog.Call(TarvelModule::CloseLog);
    TarvelModule::SetLogOpen(false);
    setLogLabels(QStringLiteral("Log"));
    setProgressFiltersEnabled(false);
    setPlotKindEnabled(2, false);
    setPlotKindEnabled(1, false);
}

}  // namespace

QString NewLog(const QString& pathname) {
    QString refusal;
    guarded("NewLog", [&] {
        const QString shown = Platform::Bus::Printable(pathname, 400);
        Common::DebugLog(QStringLiteral("DDEServerModule.NewLog: ") + shown);
        const bool withLog = !pathname.isEmpty();
        setLogLabels(withLog ? QStringLiteral("Log: ") + simpleName(pathname) : QStringLiteral("Log"));
        setProgressFiltersEnabled(withLog);
        setPlotKindEnabled(2, withLog);
        setPlotKindEnabled(1, false);

        // The open checks the file (only an existing database, only to
        // read it) and says why it refuses one; the refused name is then
        // the one remembered, as after any failed open, so a regeneration
        // or the next start does not bring back the previous log.
        TarvelModule::ProgressLogState& log = TarvelModule::ProgressLog();
        log.LastFailure.clear();
        {
            // A peer's bad path is refused (below), not a program error.
            struct FailureToCaller {
                int& depth;
                explicit FailureToCaller(int& d) : depth(++d) {}
                ~FailureToCaller() { --depth; }
            } toCaller(log.failureToCaller);
            TestSeams().openProgressTable.Call(TarvelModule::OpenProgressTable, pathname);
        }
        if (withLog && !TarvelModule::LogOpen()) {
            leaveNoLog();
            refusal = QStringLiteral("cannot open log ") + shown +
                      (log.LastFailure.isEmpty() ? QString() : QStringLiteral(": ") + log.LastFailure);
            return;
        }
        Common::DebugLog(QStringLiteral("DDEServerModule.NewLog: progress table opened"));
        if (worldMapShowsPlotKind(2)) {
            TarvelModule::PlotProgress(ADIF::DDERecordsets());
            Common::DebugLog(QStringLiteral("DDEServerModule.NewLog: progress plotted"));
        }
        TarvelModule::UpdateLogFilter(QString());
        TarvelModule::LoadAwardGoals();
        TarvelConfig* config = TarvelConfig::Load();
        if ((config->PlotKind[1] && config->PlotKind[1]->isChecked()) ||
            (config->PlotKind[2] && config->PlotKind[2]->isChecked())) {
            server()->NewLogTimer->setInterval(250);
            server()->NewLogTimer->start();
        }
        Common::DebugLog(QStringLiteral("DDEServerModule.NewLog: log filter updated"));
    });
    return refusal;
}

void ClearLogPlots() {
    guarded("ClearLogPlots", [] {
        TarvelConfig* config = TarvelConfig::Load();
        if (config->PlotKind[1] && config->PlotKind[1]->isEnabled()) {
            TarvelModule::InitializeLoggedQSOTables();
            setPlotKindEnabled(1, false);
        }
        if (config->PlotKind[0]) config->PlotKind[0]->setChecked(true);
    });
}

void UpdateProgressPlot() {
    guarded("UpdateProgressPlot", [] {
        if (!worldMapShowsPlotKind(2)) return;
        TarvelModule::UpdateSpotDiameter();
        TarvelModule::PlotProgress(ADIF::DDERecordsets());
    });
}

namespace {
// The windows a reset moves, in load order, the main window first, then any
// other top-level window; the i-th goes to (offset + 25 i) twips on both axes.
QWidgetList windowsToReset() {
    QWidgetList windows;
    for (QWidget* w : Common::LoadedWindows() + QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        if ((type == Qt::Window || type == Qt::Dialog) && !windows.contains(w)) windows << w;
    }
    return windows;
}
QPoint resetPlace(int32_t offsetTwips, int i) {
    const int pixels = int((int64_t(offsetTwips) + 25 * i) / Platform::Twips::kPerPixel);
    return {pixels, pixels};
}
}  // namespace

QString ResetWindows(int32_t offsetTwips) {
    QString refusal;
    guarded("ResetWindows", [&] {
        TarvelMain* m = mainWindow();
        QWidget* database = m ? m->DatabaseWindow() : nullptr;
        QWidget* map = worldMap();
        const QList<QWidget*> shown = {database, DXCCMap::Load(), map, TarvelConfig::Load(), m, SunriseSunset::Load()};
        // Every window the offset moves keeps its title strip on a screen,
        // or none is moved: a place off every screen is saved at shutdown.
        const QWidgetList windows = windowsToReset();
        for (int i = 0; i < windows.size(); ++i) {
            QWidget* w = windows[i];
            const QPoint place = resetPlace(offsetTwips, i);
            if (Common::TitleStripOnSomeScreen(QRect(place, w->frameGeometry().size()))) continue;
            refusal = QStringLiteral("the offset would put %1 at %2,%3, off every screen")
                          .arg(w->objectName().isEmpty() ? w->windowTitle() : w->objectName())
                          .arg(place.x())
                          .arg(place.y());
            return;
        }
        for (QWidget* w : shown) {
            if (!w) continue;
            if (w == map) showWorldMap();
            else w->show();
        }
        int i = 0;
        for (QWidget* w : windowsToReset()) {
            w->setWindowState(Qt::WindowNoState);
            w->move(resetPlace(offsetTwips, i++));
        }
    });
    return refusal;
}

}  // namespace DDEServerModule
