/*
 * Answers the commands and item requests that peer programs send over the bus. Form_Load opens the
 * topic; a command then goes through Form_LinkExecute to dispatch, which parses it, checks its
 * argument and hands it to the module that does the work. A Refused thrown on the way becomes a
 * log line and a false result. Answers go back through the reply boxes, whose changed texts are
 * passed to the topic and which a request can read. Several plotting commands only enter a ring
 * here, drained from a timer's handler. LockTimer, while it runs, holds off automatic prefix
 * lookups.
 */
#include "messaging/DDEServer.h"
#include "platform/LoadTime.h"
#include "platform/ProgramFolder.h"

#include "core/Common.h"
#include "mainwindow/PositionSelection.h"
#include "mainwindow/TarvelMain.h"
#include "messaging/ADIF.h"
#include "messaging/CommandParser.h"
#include "messaging/DDECommon.h"
#include "messaging/DDEServerModule.h"
#include "platform/Bus.h"
#include "platform/RepeatLimiter.h"
#include "platform/Twips.h"
#include "platform/Vb.h"
#include "reference/CallsignResolution.h"
#include "settings/TarvelConfig.h"
#include "worldmap/DXEarth.h"
#include "worldmap/OuterMap.h"
#include "worldmap/ProgressLog.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cmath>
#include <utility>

namespace {

QTimer* oneShot(QWidget* owner, const char* name) {
    auto* t = new QTimer(owner);
    t->setObjectName(QString::fromLatin1(name));
    t->setSingleShot(true);
    return t;
}

// A command refused for what the peer sent: kind says what was wrong without
// the peer's text (the log counts by it), why says it with the text.
struct Refused {
    explicit Refused(QString k, QString w = {}) : kind(std::move(k)), why(std::move(w)) {}
    QString kind;
    QString why;
};

// A position a peer names is designated only when its texts read as angles.
void refuseUnreadPosition(const QString& latitude, const QString& longitude) {
    // The refusal text doubles as the result: empty means both texts read as angles, anything else
    // is the reason that goes into the log.
    const QString refused = TarvelModule::LatLongRefusal(latitude, longitude);
    if (!refused.isEmpty()) throw Refused{QStringLiteral("no position"), refused};
}

}  // namespace

Platform::WindowSlot<DDEServer>::Steps DDEServer::SlotSteps() { return Steps(nullptr, nullptr); }

DDEServer::DDEServer() : QWidget(nullptr) {
    setObjectName(QStringLiteral("DDEServer"));
    setAttribute(Qt::WA_DontShowOnScreen);
    const auto box = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        // Joining items_ is what makes a box a reply item: ReplyItem searches this list, and the
        // loop at the constructor's end connects its members to the topic. A box left out would be
        // neither found nor pushed.
        items_ << e;
        return e;
    };
    DXCCPrefix = box("DXCCPrefix");
    DXCCID = box("DXCCID");
    Cont = box("Cont");
    CQ = box("CQ");
    ITU = box("ITU");
    IOTA = box("IOTA");
    SpotPrefix = box("SpotPrefix");
    MainWindowState = box("MainWindowState");
    DDECommand = new QLabel(this);
    DDECommand->setObjectName(QStringLiteral("DDECommand"));
    DDEStart = new QLabel(this);
    DDEStart->setObjectName(QStringLiteral("DDEStart"));
    LockTimer = oneShot(this, "LockTimer");
    NewLogTimer = oneShot(this, "NewLogTimer");
    PlotQueueTimer = oneShot(this, "PlotQueueTimer");
    connect(LockTimer, &QTimer::timeout, this, &DDEServer::LockTimer_Timer);
    connect(NewLogTimer, &QTimer::timeout, this, &DDEServer::NewLogTimer_Timer);
    connect(PlotQueueTimer, &QTimer::timeout, this, &DDEServer::PlotQueueTimer_Timer);
    for (QLineEdit* e : items_)
        connect(e, &QLineEdit::textChanged, this, [this, e](const QString& text) {
            // topic_ is null until Form_Load has run, so a text set before then is kept in the box
            // but pushed to nobody.
            if (topic_) topic_->Changed(e->objectName(), text);
        });
}

DDEServer::~DDEServer() {
    // The topic is a child of this widget and its handlers capture this, so it is closed here,
    // before the members they use are destroyed.
    if (topic_) topic_->Close();
}

void DDEServer::Form_Load() {
    Common::GuardVoid(QStringLiteral("DDEServer.Form_Load"), [this] {
        PlotQueueTimer->setInterval(100);
        LockTimer->setInterval(5000);
        NewLogTimer->setInterval(250);
        PlotQueueTimer->stop();
        LockTimer->stop();
        NewLogTimer->stop();
        // A second call sets the intervals and stops the timers again but keeps the topic, so
        // handlers and the listening connection are installed only once.
        if (topic_) return;
        topic_ = new Platform::Bus::Topic(Platform::AppName(), QStringLiteral("DDEServer"), this);
        // A peer served before the main window's first paint finds the start complete.
        topic_->SetObserver([](const Platform::Bus::Frame&) {
            if (TarvelMain* main = TarvelMain::Find()) main->FinishStart();
        });
        // The peer gets the same short reason for every refusal; the particular one is written to
        // the log by Form_LinkExecute.
        topic_->SetExecuteHandler([this](const QString& command, QString* reason) {
            const bool ok = Form_LinkExecute(command);
            if (!ok) *reason = QStringLiteral("command refused");
            return ok;
        });
        // The reply boxes are tried first, then DDECommand, which is a label outside items_ and so
        // needs its own test. Any other name gives nullopt, which keeps an unknown item apart from
        // one whose text is empty.
        topic_->SetRequestHandler([this](const QString& item) -> std::optional<QString> {
            if (QLineEdit* e = ReplyItem(item)) return e->text();
            if (item.compare(u"DDECommand", Qt::CaseInsensitive) == 0) return DDECommand->text();
            return std::nullopt;
        });
        topic_->SetPokeHandler([](const QString&, const QString&, QString* reason) {
            *reason = QStringLiteral("reply items are read-only");
            return false;
        });
        // A copy that waited for another to end serves the bus now: the suite is told, as at a start.
        connect(topic_, &Platform::Bus::Topic::listening, this, [] { DDEServerModule::AnnounceStart(); });
        QString error;
        // A failure is logged and the topic kept, since its listening signal can still come later,
        // when another copy of the program has ended.
        if (!topic_->Listen(&error))
            Common::ErrorLog(QStringLiteral("DDEServer.Form_Load: commands cannot be received: ") + error);
    });
}

QLineEdit* DDEServer::ReplyItem(const QString& name) const {
    for (QLineEdit* e : items_)
        if (e->objectName().compare(name, Qt::CaseInsensitive) == 0) return e;
    return nullptr;
}

void DDEServer::SetReplyItem(const QString& name, const QString& value) {
    // An unknown name is ignored. Setting the text a box already holds emits no textChanged, so
    // peers are not sent the same value twice in a row.
    if (QLineEdit* e = ReplyItem(name)) e->setText(value);
}

QString DDEServer::ReplyItemText(const QString& name) const {
    QLineEdit* e = ReplyItem(name);
    return e ? e->text() : QString();
}

void DDEServer::LockTimer_Timer() {
    // The timer does no work of its own: PrefixLookup asks only whether it is active, so its
    // running out is what ends the lock.
    Common::GuardVoid(QStringLiteral("DDEServer.LockTimer_Timer"), [this] { LockTimer->stop(); });
}

void DDEServer::NewLogTimer_Timer() {
    const Platform::PeerInputScope peer;  // the clearing a peer's new log asked for
    Common::GuardVoid(QStringLiteral("DDEServer.NewLogTimer_Timer"), [this] {
        NewLogTimer->stop();
        DDEServerModule::ClearLogPlots();
    });
}

void DDEServer::PlotQueueTimer_Timer() {
    Common::GuardVoid(QStringLiteral("DDEServer.PlotQueueTimer_Timer"), [this] {
        // Stopped before Dequeue, so that a start made while the queue is being drained is not
        // cancelled afterwards.
        PlotQueueTimer->stop();
        DDEServerModule::Dequeue();
    });
}

// No exception leaves this method for the bus. A Refused is the peer's doing and goes to the
// refusal log; anything else is reported as an error of this program. Both give false.
bool DDEServer::Form_LinkExecute(const QString& command) {
    const Platform::PeerInputScope peer;
    try {
        return dispatch(command);
    } catch (const Refused& r) {
        DDECommon::LogRefusal(QStringLiteral("DDEServer.LinkExecute"), r.kind, command, r.why);
    } catch (...) {
        Common::ReportCurrentException(QStringLiteral("DDEServer.LinkExecute"));
    }
    return false;
}

bool DDEServer::dispatch(const QString& command) {
    using DDEServerCommands::Word;
    const DDEServerCommands::ParsedCommand p = DDEServerCommands::ParseCommand(command);
    if (!p.indexOk) throw Refused{QStringLiteral("its first three characters are no program number")};
    // Logged before the word is checked, so a command with a good number but an unknown word still
    // leaves a trace; it returns false below without a refusal line.
    Common::DebugLog(QStringLiteral("DDEServer.Form_LinkExecute: ") + Platform::Bus::Printable(command));
    if (!p.matched) return false;

    const QString& arg = p.argument;
    TarvelMain* main = TarvelMain::Find();
    // Reads the shared table of the last parse, so parseRecord() must come first in a case;
    // otherwise the values would belong to an earlier command. A field beyond the record's end
    // reads as "".
    const auto field = [](int n) { return DDECommon::GetToken(n).Value; };
    // A field the command reads that the record lost (cut inside a tag or
    // a value, or a length that is no number), or one it needs that the
    // record ends before, is refused, not read as "": an empty callsign or
    // entity position would clear the slot, an empty status a row of the grid.
    const auto parseRecord = [&arg, &p] {
        // The parse result alone does not decide: CheckRecord also gets the word and both counts,
        // so a record can be judged by the fields its command needs.
        const bool whole = DDECommon::ParseRecord(arg);
        const DDECommon::State& st = DDECommon::GetState();
        const DDEServerCommands::RecordRefusal r = DDEServerCommands::CheckRecord(p.word, whole, st.TokenCount, st.WholeCount);
        if (!r.kind.isEmpty()) throw Refused{r.kind, r.why};
    };
    // Leaves the lock running for 5 seconds from the end of the lookup. It is stopped first so
    // that a lock from an earlier lookup cannot run out halfway; if the body throws, the lock
    // stays off.
    const auto explicitLookup = [this](auto&& body) {
        LockTimer->stop();
        body();
        LockTimer->start();
    };
    // A number too large to round, or one with an exponent, is no slot:
    // refused, where its rounding to 0 overwrote slot 0 and "1e9" read as 1.
    const auto slotOf = [](const QString& text) {
        // The fallback -1 lies outside every valid range, so an unusable number fails the range
        // checks that follow instead of passing as slot 0.
        return DDEServerCommands::RoundHalfEven(DDEServerCommands::LeadingNumber(text), -1);
    };
    const auto refuseSlot = [](long slot, const QString& text) {
        if (slot < 0 || slot >= TarvelConfig::kOverideRows)
            throw Refused{QStringLiteral("no such override slot"),
                          QStringLiteral("the override slot \"%1\" is not 0 to %2").arg(text).arg(TarvelConfig::kOverideRows - 1)};
    };

    switch (p.word) {
    case Word::Test:
    // Accepted without any action: the peer gets a success, which is all these two words yield.
    case Word::UpdateProgress: break;
    case Word::Shutdown:
        if (main) main->controls().ShutdownTimer->start();
        break;
    case Word::Iconify: doIconify(); break;
    case Word::Activate: doActivate(); break;
    case Word::ResetWindows: {
        bool ok = false;
        // The whole text must be a number, so "12.5" is refused. 3000000000 is refused too, either
        // by the conversion where long has 32 bits or by the range test where it has 64.
        const long offset = arg.trimmed().toLong(&ok);
        if (!ok || offset < INT32_MIN || offset > INT32_MAX)
            throw Refused{QStringLiteral("the offset is not a whole number")};
        // 2147483647 twips put every window at 32767,32767 and the shutdown
        // saved that place.
        if (const QString refused = DDEServerModule::ResetWindows(int32_t(offset)); !refused.isEmpty())
            throw Refused{QStringLiteral("a window would be off every screen"), refused};
        break;
    }
    case Word::Log:
        ADIF::SaveLogRecord(arg);
        if (main) main->controls().DDELogTimer->start();
        break;
    case Word::Lookup: explicitLookup([&] { DDEServerModule::DoLookup(arg); }); break;
    case Word::PrefixLookup: {
        parseRecord();
        // The record holds the prefix first and the callsign second, while DoPrefixLookup takes
        // them the other way round.
        const QString prefix = field(1), callsign = field(2);
        const bool automatic = field(3) == QLatin1String("Y");
        const bool lockButtonShown = main && main->controls().LockCmd && !main->controls().LockCmd->isHidden();
        // An explicit lookup always runs and then locks for 5 seconds. An automatic one runs only
        // with no lock active and the lock button not hidden: 3 seconds after an explicit lookup
        // it is skipped, after 6 it may run. A skipped lookup still counts as success, so the peer
        // sees no error.
        if (!automatic || (!LockTimer->isActive() && lockButtonShown)) {
            LockTimer->stop();
            DDEServerModule::DoPrefixLookup(callsign, prefix);
            if (!automatic) LockTimer->start();
        }
        break;
    }
    case Word::SpotLookup: explicitLookup([&] { DDEServerModule::DoSpotLookup(arg); }); break;
    case Word::GetPrefix: explicitLookup([&] { DDEServerModule::DoGetPrefix(arg); }); break;
    case Word::ClearSpots: DDEServerModule::DoClearSpotTable(); break;
    case Word::PlotFullPrefix:
    case Word::PlotFullCall:
        parseRecord();  // read again when the entry is drained; refused now, while the peer waits
        [[fallthrough]];
    case Word::PlotPrefix:
    case Word::PlotCall:
    case Word::PlotGrid:
    case Word::ClearLoggedQSOs:
        // A full ring refuses, so the peer knows the command was not taken.
        if (!DDEServerModule::Enqueue(DDEServerCommands::WordText(p.word), arg)) return false;
        break;
    case Word::PlotLoggedQSO: {
        parseRecord();
        // All seven values are copied out before the call, so the handler does not depend on the
        // shared table staying as it is.
        const QStringList f{field(1), field(2), field(3), field(4), field(5), field(6), field(7)};
        DDEServerModule::doPlotLoggedQSO(f);
        break;
    }
    case Word::DisplayLoggedQSOs: DDEServerModule::DoDisplayLoggedQSOs(arg); break;
    case Word::CompleteLoggedQSOs: DDEServerModule::DoCompleteLoggedQSOs(); break;
    case Word::SelectPosition: {
        parseRecord();
        const QString lat = field(1), lon = field(2);
        refuseUnreadPosition(lat, lon);
        DDEServerModule::doSelectPosition(lat, lon);
        break;
    }
    case Word::ShowGrid: DDEServerModule::DoShowGrid(arg); break;
    case Word::UpdateWithGrid: DDEServerModule::UpdatePositionWithGrid(arg); break;
    case Word::NewLog:
        // NewLog gives an empty text on success and otherwise the reason, which is passed on as
        // the refusal's detail.
        if (const QString refused = DDEServerModule::NewLog(arg); !refused.isEmpty())
            throw Refused{QStringLiteral("the log cannot be opened"), refused};
        break;
    case Word::UpdateStatus: {
        parseRecord();
        const QString id = field(1), status = field(2);
        // The grid takes the new status first, and the plot is updated after it.
        TarvelModule::DDEUpdateProgressGrid(id, status);
        DDEServerModule::UpdateProgressPlot();
        break;
    }
    case Word::UpdateLogFilter:
        TarvelModule::UpdateLogFilter(arg);
        break;
    case Word::BeaconLookup: {
        parseRecord();
        QStringList f;
        // Field n lands in f[n - 1]: latitude and longitude are fields 2 and 3, so f[1] and f[2],
        // and the prefix is field 5, so f[4]. The handler's order differs from the record's, hence
        // the mixed indexes in the call below.
        for (int n = 1; n <= 10; ++n) f << field(n);
        refuseUnreadPosition(f[1], f[2]);
        // Handler order: callsign, prefix, latitude, longitude, location,
        // entity name, continent, CQ, ITU, time zone.
        DDEServerModule::DoShowBeacon(f[0], f[4], f[1], f[2], f[3], f[5], f[6], f[7], f[8], f[9]);
        break;
    }
    case Word::SelectBearing:
        // "abc" once turned the boxes to 0 and 180 with an ACK; none at
        // all is north, as an emptied heading box.
        if (!arg.trimmed().isEmpty()) {
            // The number read here serves only as a check; SelectBearing gets the text itself. A
            // value that is not finite is refused as well, and when the reader gives no reason,
            // the message calls the number too long.
            const Platform::Vb::NumberReading r = Platform::Vb::ReadNumber(arg, Platform::Vb::MachineNumberSyntax());
            if (!r.value || !std::isfinite(*r.value))
                throw Refused{QStringLiteral("the bearing is not a number"),
                              QStringLiteral("\"%1\" is not a bearing in degrees (%2)")
                                  .arg(Platform::Bus::Printable(arg, 80),
                                       r.why.isEmpty() ? QStringLiteral("it is too long a number") : r.why)};
        }
        DDEServerModule::SelectBearing(arg);
        break;
    case Word::RotateSP: DDEServerModule::DoRotate(true); break;
    case Word::RotateLP: DDEServerModule::DoRotate(false); break;
    case Word::UpdateOverideCall: {
        parseRecord();
        const long slot = slotOf(field(1));
        // Checked before the configuration is touched, because the slot is used as an array index
        // below and -1 cast to size_t would be a huge one.
        refuseSlot(slot, field(1));
        // Stored as the box and every lookup hold it; an empty one clears the slot.
        const QString callsign = TarvelModule::NormalizeCallsign(field(2));
        // Separates two ways of ending up empty: a blank field is a request to clear the slot,
        // while a text that normalizes to nothing is refused, so a garbled callsign cannot erase a
        // stored one.
        if (callsign.isEmpty() && !field(2).trimmed().isEmpty())
            throw Refused{QStringLiteral("no callsign"),
                          QStringLiteral("\"%1\" is no callsign (A-Z, 0-9, \"/\" and \"-\", %2 characters at most)")
                              .arg(Platform::Bus::Printable(field(2), 80))
                              .arg(TarvelModule::kMaxCallsignLength)};
        TarvelConfig::Load()->EnsureEntityOverides();
        TarvelConfig::Load()->SpecialCall[size_t(slot)]->setText(callsign);
        break;
    }
    case Word::UpdateOverideEntity: {
        parseRecord();
        const long slot = slotOf(field(1));
        // Uses the same reading as the slot, so an unusable position becomes -1 and fails the test
        // against the list below.
        const long position = slotOf(field(2));
        refuseSlot(slot, field(1));
        TarvelConfig::Load()->EnsureEntityOverides();
        QComboBox* list = TarvelConfig::Load()->EntityOverideCombo[size_t(slot)];
        // With 300 entries, positions 0 to 299 pass. The test is needed because
        // setCurrentIndex(-1) would quietly leave the list with nothing selected.
        if (position < 0 || position >= list->count())
            throw Refused{QStringLiteral("no such position in the entity list"),
                          QStringLiteral("the entity list has no position \"%1\"").arg(field(2))};
        list->setCurrentIndex(int(position));
        break;
    }
    case Word::NewAwards:
        // The goals are loaded before the grid is updated, so that the update can work from the
        // new ones.
        TarvelModule::LoadAwardGoals();
        TarvelModule::UpdateProgressGrid();
        break;
    // Listed so that the switch needs no default label; a compiler can then warn when a new word
    // is added without a case.
    case Word::Count: return false;
    }
    return true;
}

void DDEServer::doIconify() {
    TarvelConfig* config = TarvelConfig::Load();
    if (config->WorldMapNativeButton && config->WorldMapNativeButton->isChecked()) {
        // Noted before DDECommon::Iconify() minimizes every top-level window; asked afterwards,
        // the map would already count as minimized and doActivate would not bring it back. With
        // neither map chosen, MapWasOpen keeps its earlier value.
        MapWasOpen = !DXEarth::Load()->isMinimized();
    } else if (config->WorldMapDXAtlasButton && config->WorldMapDXAtlasButton->isChecked()) {
        MapWasOpen = true;
        DXAtlasModule::Module().Show(false);
    }
    DDECommon::Iconify();
}

void DDEServer::doActivate() {
    // Without a main window this reports an error and returns, and the map is still handled. The
    // map comes second, so it is raised after the main window.
    DDECommon::Activate(TarvelMain::Find());
    if (!MapWasOpen) return;
    // The map choice is read again here, so if it changed since the windows were minimized, the
    // map chosen now is the one shown.
    TarvelConfig* config = TarvelConfig::Load();
    if (config->WorldMapNativeButton && config->WorldMapNativeButton->isChecked()) {
        DDECommon::Activate(DXEarth::Load());
    } else if (config->WorldMapDXAtlasButton && config->WorldMapDXAtlasButton->isChecked()) {
        DXAtlasModule::Module().Show(true);
    }
}
