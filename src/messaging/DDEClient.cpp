/*
 * Keeps the program's outgoing links to other programs on the bus, and the window whose boxes
 * receive their values. DDEClient pairs controls with ClientLink objects; an arriving value is
 * written into the link's box, and for some boxes the text change sets off further work.
 * DDEClientModule opens the links in groups by program index and sends commands over them.
 * Connection changes pass through SetServerConnect, which brings the shared State, the caption,
 * the lookup button and the retry timer into line. Form_Load must run before announcements from
 * other programs can arrive.
 */
#include "messaging/DDEClient.h"
#include "platform/LoadTime.h"
#include "platform/ProgramFolder.h"

#include "core/Common.h"
#include "core/Frequency.h"
#include "mainwindow/ControlColors.h"
#include "mainwindow/DisplayModule.h"
#include "mainwindow/TarvelMain.h"
#include "messaging/CommandParser.h"
#include "messaging/DDECommon.h"
#include "platform/Bus.h"
#include "platform/RepeatLimiter.h"
#include "platform/ShutdownHold.h"
#include "reference/CallbookAccess.h"
#include "settings/TarvelConfig.h"
#include "worldmap/PlotPeers.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cmath>

// ---- ClientLink ----

ClientLink::ClientLink(QWidget* control, QLineEdit* target, QObject* parent)
    : QObject(parent), control_(control), target_(target) {}

// Splits at the first bar: "Tessaly|DDEServer" gives the program and the topic, and a text without
// a bar is all program. A link that is already open keeps its old address until the next Open.
void ClientLink::SetTopic(const QString& linkTopic) {
    const qsizetype bar = linkTopic.indexOf(u'|');
    app_ = bar < 0 ? linkTopic : linkTopic.left(bar);
    topic_ = bar < 0 ? QString() : linkTopic.mid(bar + 1);
}

QString ClientLink::LinkTopic() const { return app_ + u'|' + topic_; }

bool ClientLink::IsOpen() const { return link_ && link_->IsOpen(); }

// link_ is emptied first, so a nested call finds nothing to close. Disconnecting before the close
// keeps our own closing from being reported as linkClosed. The object is deleted later because
// this can run inside one of its own signals.
void ClientLink::Close() {
    if (!link_) return;
    Platform::Bus::Link* l = link_;
    link_ = nullptr;
    l->disconnect(this);
    l->Close();
    l->deleteLater();
}

// Starts from a fresh link each time, so calling it on an open link reconnects. With advise and a
// target box it also subscribes to the item and fills the box; without a target, advise has no
// effect.
bool ClientLink::Open(bool advise) {
    Close();
    link_ = new Platform::Bus::Link(this);
    connect(link_, &Platform::Bus::Link::closed, this, [this] {
        // The link is dropped before the signal goes out, so a slot that asks IsOpen gets false.
        Close();
        Q_EMIT linkClosed();
    });
    connect(link_, &Platform::Bus::Link::changed, this, [this](const QString& item, const QString& value) {
        const Platform::PeerInputScope peer;  // what the box's change handler does with it
        // The line edit signals textChanged only when the text differs, so a repeated value does
        // not set off the box's handler again.
        if (target_ && item.compare(item_, Qt::CaseInsensitive) == 0) target_->setText(value);
    });
    if (!link_->Open(app_, topic_)) {
        Close();
        return false;
    }
    if (advise && target_) {
        // Subscribing comes before the first read; the other way round, a change between the two
        // could be missed.
        if (!link_->Advise(item_)) {
            Close();
            return false;
        }
        // link_ is tested again because the closed handler above empties it, and that may have
        // happened during Advise.
        const std::optional<QString> now = link_ ? link_->Request(item_) : std::nullopt;
        if (now && target_) target_->setText(*now);
    }
    // Asks again instead of returning true, since the link may have closed during the request or
    // in a handler of the box.
    return IsOpen();
}

bool ClientLink::Execute(const QString& command) { return link_ && link_->Execute(command); }

// Also writes the answer into the target box, which can run the box's change handler. RequestValue
// is the variant that leaves the box alone.
std::optional<QString> ClientLink::Request() {
    if (!link_) return std::nullopt;
    std::optional<QString> value = link_->Request(item_);
    if (value && target_) target_->setText(*value);
    return value;
}

std::optional<QString> ClientLink::RequestValue() {
    if (!link_) return std::nullopt;
    return link_->Request(item_);
}

bool ClientLink::Poke(const QString& value) { return link_ && link_->Poke(item_, value); }

// ---- The window ----

namespace {

TarvelMain* mainWindow() { return TarvelMain::Find(); }

}  // namespace

Platform::WindowSlot<DDEClient>::Steps DDEClient::SlotSteps() { return Steps(nullptr, nullptr); }

DDEClient::DDEClient() : QWidget(nullptr) {
    setObjectName(QStringLiteral("DDEClient"));
    setAttribute(Qt::WA_DontShowOnScreen);
    const auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    const auto box = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        // A box's default limit (32,767) would cut a long callbook answer.
        e->setMaxLength(Platform::Bus::kMaxFrameBytes);
        return e;
    };
    RequestDDEConnection = label("RequestDDEConnection");
    Freq = box("Freq");
    Mode = box("Mode");
    DDETransceiverControl = label("DDETransceiverControl");
    TessalyDDECommand = label("TessalyDDECommand");
    TessalyVersion = box("TessalyVersion");
    TessalyCallbookResult = box("TessalyCallbookResult");
    K = box("K");
    // Set before textChanged is connected further down, so this starting value is not passed on to
    // the main window.
    K->setText(QStringLiteral("-1"));
    DDELog = label("DDELog");
    WendrelDDECommand = label("WendrelDDECommand");
    FaldricDDECommand = label("FaldricDDECommand");
    DDEARSWIN = box("DDEARSWIN");
    DDELPRotor = box("DDELPRotor");
    ServerRetryTimer = new QTimer(this);
    ServerRetryTimer->setObjectName(QStringLiteral("ServerRetryTimer"));
    ServerRetryTimer->setSingleShot(true);
    InternetCallbookTimer = new QTimer(this);
    InternetCallbookTimer->setObjectName(QStringLiteral("InternetCallbookTimer"));

    // Only records the address. Nothing is opened until ConnectServer or one of the send functions
    // calls Open.
    const auto link = [this](QWidget* control, QLineEdit* target, const char* topic, const char* item) {
        ClientLink* l = addLink(control, target);
        l->SetTopic(QString::fromLatin1(topic));
        l->SetItem(QString::fromLatin1(item));
        return l;
    };
    ClientLink* freq = link(Freq, Freq, "CI-V Galvin|CIV_GalvinUI", "FreqDisplay");
    ClientLink* mode = link(Mode, Mode, "CI-V Galvin|DDEServer", "Mode");
    ClientLink* xcvr = link(DDETransceiverControl, nullptr, "CI-V Galvin|DDEServer", "DDECommand");
    ClientLink* tessaly = link(TessalyDDECommand, nullptr, "Tessaly|DDEServer", "DDECommand");
    link(TessalyVersion, TessalyVersion, "Tessaly|DDEServer", "Version");
    link(TessalyCallbookResult, TessalyCallbookResult, "Tessaly|DDEServer", "CallbookResult");
    link(K, K, "Brindle|SpotDatabaseUI", "K");
    link(DDELog, nullptr, "Corvath|DDEServer", "DDECommand");
    link(WendrelDDECommand, nullptr, "Wendrel|DDEServer", "DDECommand");
    link(FaldricDDECommand, nullptr, "Faldric|DDEServer", "DDECommand");
    // The two rotor links have no target although their controls are boxes: PokeRotorProgram sends
    // values over them and nothing is read back.
    link(DDEARSWIN, nullptr, "ARSWIN|RCI", "AZIMUTH");
    link(DDELPRotor, nullptr, "LPROTOR|RCI", "AZIMUTH");

    // Losing any one of the three transceiver links marks program 0 as disconnected as a whole.
    const auto galvinDown = [] {
        Common::GuardVoid(QStringLiteral("DDEClient.Freq_LinkClose"), [] { DDEClientModule::SetServerConnect(0, false); });
    };
    connect(freq, &ClientLink::linkClosed, this, galvinDown);
    connect(mode, &ClientLink::linkClosed, this, galvinDown);
    connect(xcvr, &ClientLink::linkClosed, this, galvinDown);
    // Of the three Tessaly links only the command link counts as the connection. The result link
    // may close while the program stays marked as connected, which is why ReopenCallbookResult
    // exists.
    connect(tessaly, &ClientLink::linkClosed, this, [] {
        Common::GuardVoid(QStringLiteral("DDEClient.TessalyDDECommand_LinkClose"),
                          [] { DDEClientModule::SetServerConnect(2, false); });
    });
    connect(Freq, &QLineEdit::textChanged, this, &DDEClient::Freq_Change);
    connect(K, &QLineEdit::textChanged, this, &DDEClient::K_Change);
    connect(ServerRetryTimer, &QTimer::timeout, this, &DDEClient::ServerRetryTimer_Timer);
    connect(InternetCallbookTimer, &QTimer::timeout, this, &DDEClient::InternetCallbookTimer_Timer);
}

// Runs while the child boxes still exist. ClientLink::Close disconnects first, so no linkClosed
// handler changes the connection state during the teardown.
DDEClient::~DDEClient() {
    for (ClientLink* l : links_) l->Close();
    if (topic_) topic_->Close();
}

// The link takes over its control's object name, which LinkOf searches by, so the control must be
// named before it is passed in.
ClientLink* DDEClient::addLink(QWidget* control, QLineEdit* target) {
    auto* l = new ClientLink(control, target, this);
    l->setObjectName(control->objectName());
    links_ << l;
    return l;
}

// Returns null for an unknown name. The module functions use the result without a test, so the
// names they pass must match those given in the constructor.
ClientLink* DDEClient::LinkOf(const QString& controlName) const {
    for (ClientLink* l : links_)
        if (l->objectName().compare(controlName, Qt::CaseInsensitive) == 0) return l;
    return nullptr;
}

// Can run more than once, as both LoadClient and Initialize call it: the timers and LastFreqMHz
// are reset each time, while the topic is created once.
void DDEClient::Form_Load() {
    Common::GuardVoid(QStringLiteral("DDEClient.Form_Load"), [this] {
        ServerRetryTimer->stop();
        InternetCallbookTimer->stop();
        ServerRetryTimer->setInterval(5000);
        // No valid frequency gives -1 MHz, so the next readable one counts as a change in
        // Freq_Change.
        LastFreqMHz = -1;
        if (topic_) return;
        topic_ = new Platform::Bus::Topic(Platform::AppName(), QStringLiteral("DDEClient"), this);
        topic_->SetExecuteHandler([this](const QString& command, QString* reason) {
            const bool ok = Form_LinkExecute(command);
            if (!ok) *reason = QStringLiteral("announcement refused");
            return ok;
        });
        topic_->SetRequestHandler([this](const QString& item) -> std::optional<QString> {
            if (item.compare(u"RequestDDEConnection", Qt::CaseInsensitive) == 0) return RequestDDEConnection->text();
            return std::nullopt;
        });
        QString error;
        // A failure is logged and the window stays usable for outgoing links.
        if (!topic_->Listen(&error))
            Common::ErrorLog(QStringLiteral("DDEClient.Form_Load: announcements cannot be received: ") + error);
    });
}

// Another program announces that it has started: "002start" connects program 2. The word is
// matched without case, but nothing may follow it. True means that the announcement was
// understood, not that the links opened, since ConnectServer returns no result.
bool DDEClient::Form_LinkExecute(const QString& command) {
    const Platform::PeerInputScope peer;
    int index = 0;
    if (!DDECommon::ParseInt16(QStringView(command).left(3), index)) {
        DDECommon::LogRefusal(QStringLiteral("DDEClient.Form_LinkExecute"),
                              QStringLiteral("its first three characters are no program number"), command);
        return false;
    }
    return Common::Guard(QStringLiteral("DDEClient.Form_LinkExecute"), [&] {
        if (command.mid(3).toLower() != QLatin1String("start")) return false;
        DDEClientModule::ConnectServer(index);
        return true;
    }, false);
}

void DDEClient::UpdateAntPath() {
    Common::GuardVoid(QStringLiteral("DDEClient.UpdateAntPath"), [this] {
        // Without this reset, Freq_Change would stop early while the frequency is still in the
        // same MHz, and a changed setting would not show.
        LastFreqMHz = -1;
        Freq_Change();
    });
}

// Chooses the antenna path and its colour. While the transceiver is connected and its frequency
// readable, a band not ticked for rotation gives path 0 in red. Otherwise the colour is blue and
// the path follows the label: 0 when it is hidden, 1 for SP, 2 for LP.
void DDEClient::Freq_Change() {
    Common::GuardVoid(QStringLiteral("DDEClient.Freq_Change"), [this] {
        TarvelMain* m = mainWindow();
        QLineEdit* antPath = m ? m->controls().AntPath : nullptr;
        QLabel* antPathLabel = m ? m->controls().AntPathlabel : nullptr;
        QLineEdit* rotorHeading = m ? m->controls().RotorHeading : nullptr;
        const auto setAntPath = [&](const QString& t) {
            if (antPath) antPath->setText(t);
        };
        const auto colour = [&](const QColor& c) {
            if (antPathLabel) ControlColors::SetTextColor(antPathLabel, c);
            if (rotorHeading) ControlColors::SetTextColor(rotorHeading, c);
        };
        if (DDEClientModule::ServerConnected(0)) {
            const std::optional<double> khz = TarvelModule::ReadFrequencyNumber(Freq->text());
            int mhz = -1;
            // Rounds to whole kHz and then cuts to MHz: 14025.3 gives 14, and 14999.6 gives 15.
            // The limit keeps lround within a 32-bit long, and an unreadable text leaves -1.
            if (khz && std::fabs(*khz) < 2.1e9) mhz = int(std::lround(*khz) / 1000);
            if (mhz >= 0) {
                // Tuning within one MHz leaves the path and the colours untouched. A change of the
                // ticked bands is therefore not noticed here; UpdateAntPath forces a new look.
                if (mhz == LastFreqMHz) return;
                LastFreqMHz = mhz;
                const int band = WorldMap::GetPlotPeers().rotorBandIndex(Freq->text());
                TarvelConfig* config = TarvelConfig::Load();
                // A frequency outside the known bands, an index past the list or a missing check
                // box all count as not enabled.
                const bool enabled = band >= 0 && band < int(config->RotateBand.size()) &&
                                     config->RotateBand[size_t(band)] && config->RotateBand[size_t(band)]->isChecked();
                if (!enabled) {
                    setAntPath(QStringLiteral("0"));
                    colour(QColor(255, 0, 0));
                    return;
                }
            }
        }
        colour(QColor(0, 0, 255));
        // isHidden tells whether the label itself was hidden, so it stays false when merely its
        // window is not on screen. A label text other than SP or LP leaves the path as it is.
        if (!antPathLabel || antPathLabel->isHidden()) setAntPath(QStringLiteral("0"));
        else if (antPathLabel->text() == QLatin1String("SP")) setAntPath(QStringLiteral("1"));
        else if (antPathLabel->text() == QLatin1String("LP")) setAntPath(QStringLiteral("2"));
    });
}

void DDEClient::K_Change() {
    Common::GuardVoid(QStringLiteral("DDEClient.K_Change"), [this] {
        if (TarvelMain* m = mainWindow()) m->controls().K->setText(K->text());
    });
}

void DDEClient::ServerRetryTimer_Timer() {
    Common::GuardVoid(QStringLiteral("DDEClient.ServerRetryTimer_Timer"), [] { DDEClientModule::RetryDeadServers(); });
}

void DDEClient::StartInternetCallbookTimer() {
    Common::GuardVoid(QStringLiteral("DDEClient.StartInternetCallbookTimer"), [this] {
        // Starting again during a running countdown gives the new lookup its full 30 seconds.
        InternetCallbookCountdown = 30;
        InternetCallbookTimer->setInterval(1000);
        InternetCallbookTimer->start();
    });
}

void DDEClient::InternetCallbookTimer_Timer() {
    Common::GuardVoid(QStringLiteral("DDEClient.InternetCallbookTimer_Timer"), [this] {
        // Counts before it tests: ticks 1 to 29 return here, and tick 30 reaches 0 and aborts the
        // lookup.
        if (--InternetCallbookCountdown > 0) return;
        InternetCallbookTimer->stop();
        CallbookAccess::AbortInternetLookup();
    });
}

// ---- DDEClientModule ----

namespace DDEClientModule {
namespace {

DDEClient* client() { return DDEClient::Load(); }
ClientLink* linkOf(const char* name) { return client()->LinkOf(QString::fromLatin1(name)); }

QPushButton* qrzButton() {
    TarvelMain* m = mainWindow();
    return m ? m->controls().QRZLookupCmd : nullptr;
}

void setQrzEnabled(bool enabled) {
    if (QPushButton* b = qrzButton()) b->setEnabled(enabled);
}

}  // namespace

State& GetState() {
    static State s;
    return s;
}

void ResetForTests() { GetState() = State{}; }

void LoadClient() { client()->Form_Load(); }

void Initialize() {
    Common::GuardVoid(QStringLiteral("DDEClientmodule.Initialize"), [] {
        client()->Form_Load();
        // Cleared before the connections are tried, because ConnectServer writes its results into
        // this state.
        GetState() = State{};
        for (int index : {0, 2, 4}) {
            // Each program has its own guard, so an error with one does not keep the next from
            // being tried.
            Common::BestEffort(QStringLiteral("DDEClientmodule.ConnectServer"), [&] {
                ConnectServer(index);
            });
        }
        ClientLink* faldric = linkOf("FaldricDDECommand");
        faldric->SetTopic(QStringLiteral("Faldric|DDEServer"));
        faldric->SetItem(QStringLiteral("DDECommand"));
        // The result is not used. SendSoundcardNewEntry opens this link afresh and reports its own
        // failure.
        faldric->Open(false);
    });
}

void Terminate() {
    Common::GuardVoid(QStringLiteral("DDEClientModule.Terminate"), [] { DDEClient::Unload(); });
}

// Tells what SetServerConnect last recorded and does not ask the links. An index out of range is
// reported and reads as not connected.
bool ServerConnected(int index) {
    if (index < 0 || index >= DDECommon::kProgramCount) {
        Common::ReportError(Common::kSubscriptOutOfRange, QStringLiteral("DDEClientModule.ServerConnected"));
        return false;
    }
    return GetState().ServerConnected[size_t(index)];
}

// Opens the links of one program and records the outcome. A program counts as connected only when
// all the links of its case open; && stops at the first that fails. An index without a case
// returns early and changes no state.
void ConnectServer(int index) {
    Common::GuardVoid(QStringLiteral("DDEClientModule.ConnectServer"), [index] {
        const auto open = [](const char* name, bool advise) { return linkOf(name)->Open(advise); };
        bool ok = true;
        switch (index) {
        case 0:
            ok = open("Freq", true) && open("Mode", true) && open("DDETransceiverControl", false);
            if (ok) SetServerConnect(0, true);
            break;
        case 2:
            ok = open("TessalyDDECommand", false) && open("TessalyVersion", true) && open("TessalyCallbookResult", true);
            if (ok) SetServerConnect(2, true);
            break;
        case 4:
            ok = open("K", true);
            if (ok) {
                SetServerConnect(4, true);
                Platform::PumpEvents();
                // The window is looked up again because the events just processed may have closed
                // it.
                if (DDEClient* c = DDEClient::Find())
                    if (TarvelMain* m = mainWindow()) m->controls().K->setText(c->K->text());
            }
            break;
        default: return;
        }
        // A failed attempt takes the same way as a lost connection, so it also arranges the retry.
        if (!ok) SetServerConnect(index, false);
    });
}

// Records the new state first, because the steps after it read it. It then updates what depends on
// the program, rebuilds the caption from all the flags, and decides whether a retry is due.
void SetServerConnect(int index, bool connected) {
    Common::GuardVoid(QStringLiteral("DDEClientModule.SetServerConnect"), [&] {
        if (index < 0 || index >= DDECommon::kProgramCount) Common::Raise(Common::kSubscriptOutOfRange);
        State& s = GetState();
        s.ServerConnected[size_t(index)] = connected;
        // Opening the Freq link filled its box while the flag was still false, so the handler
        // skipped the band check. It runs again now that the flag is set.
        if (index == 0 && connected) client()->Freq_Change();
        if (index == 2) {
            // The button starts disabled and comes back only for a connected program whose version
            // is high enough.
            setQrzEnabled(false);
            if (connected) {
                const std::optional<QString> version = linkOf("TessalyVersion")->Request();
                Platform::PumpEvents();
                // Takes the answer just received, or the box's text if there was none. "430b"
                // reads as 430 and passes; an empty text reads as 0, and NaN fails the comparison
                // too.
                const double v = DDEServerCommands::LeadingNumber(version.value_or(client()->TessalyVersion->text()));
                if (v >= 426) setQrzEnabled(true);
            } else if (DDEClient* c = DDEClient::Find()) {
                c->TessalyVersion->clear();
            }
        }
        QStringList names;
        for (int i = 0; i < DDECommon::kProgramCount; ++i)
            if (s.ServerConnected[size_t(i)]) names << DDECommon::ServerNickName(i);
        TarvelModule::SetInteropCaption(names.join(u','));
        TarvelModule::UpdateCaption();
        // Allows one retry per loss. The first failure sets DeadServer and starts the timer;
        // RetryDeadServers turns that into RetryingServer; a failure during the retry clears the
        // mark without starting the timer, so a program that is not running is not called
        // endlessly.
        if (connected) {
            s.RetryingServer[size_t(index)] = false;
        } else if (s.RetryingServer[size_t(index)]) {
            s.RetryingServer[size_t(index)] = false;
        } else {
            s.DeadServer[size_t(index)] = true;
            client()->ServerRetryTimer->start();
        }
    });
}

void RetryDeadServers() {
    Common::GuardVoid(QStringLiteral("DDEClientModule.RetryDeadServers"), [] {
        client()->ServerRetryTimer->stop();
        State& s = GetState();
        for (int i = 0; i < DDECommon::kProgramCount; ++i) {
            if (!s.DeadServer[size_t(i)]) continue;
            // Both flags must change before ConnectServer, which reaches SetServerConnect and
            // reads RetryingServer there. Set afterwards, a failed retry would count as a new loss
            // and start the timer again.
            s.DeadServer[size_t(i)] = false;
            s.RetryingServer[size_t(i)] = true;
            ConnectServer(i);
        }
    });
}

void HandleXcvrControlServerDDEError() { SetServerConnect(0, false); }
void HandleTessalyDDEError() { SetServerConnect(2, false); }

void SendXcvrFreqMode(const QString& frequency, const QString& mode) {
    Common::GuardVoid(QStringLiteral("DDEClientModule.SendXcvrFreqMode"), [&] {
        if (!ServerConnected(0)) return;
        const QString command = DDECommon::BuildCommand(DDECommon::kGalvin, QStringLiteral("xcvrfreqmode"),
                                                        DDECommon::EncodeField(QStringLiteral("xcvrfreq"), frequency) +
                                                            DDECommon::EncodeField(QStringLiteral("xcvrmode"), mode));
        // A refused or unanswered command is treated as a lost connection, which clears the flag
        // and arranges a retry.
        if (!linkOf("DDETransceiverControl")->Execute(command)) HandleXcvrControlServerDDEError();
    });
}

void XCVRSplit(const QString& frequency) {
    Common::GuardVoid(QStringLiteral("DDEClientModule.XCVRSplit"), [&] {
        if (!ServerConnected(0)) return;
        Common::DebugLog(QStringLiteral("DDEClientModule.XCVRSplit: theFreq = ") + frequency);
        // The frequency is sent as the bare argument here, not as a tagged field as in
        // SendXcvrFreqMode.
        if (!linkOf("DDETransceiverControl")->Execute(DDECommon::BuildCommand(DDECommon::kGalvin, QStringLiteral("split"), frequency))) {
            Common::DebugLog(QStringLiteral("DDEClientModule.XCVRSplit: the transceiver program refused or did not answer"));
            SetServerConnect(0, false);
        }
    });
}

void RequestQSLInfo(const QString& callsign) {
    Common::GuardVoid(QStringLiteral("DDEClientModule.RequestQSLInfo"), [&] {
        if (!ServerConnected(2)) return;
        // The button stays disabled while the command runs. On failure, SetServerConnect keeps it
        // disabled.
        setQrzEnabled(false);
        const bool ok = linkOf("TessalyDDECommand")->Execute(DDECommon::BuildCommand(
            DDECommon::kTessaly, QStringLiteral("getqslinfo"), DDECommon::EncodeField(QStringLiteral("callsign"), callsign)));
        if (!ok) {
            HandleTessalyDDEError();
            return;
        }
        setQrzEnabled(true);
    });
}

void RequestCallbookInfo(const QString& book, const QString& callsign) {
    Common::BestEffort(QStringLiteral("DDEClientModule.RequestCallbookInfo"), [&] {
        if (callsign.isEmpty() || !ServerConnected(2)) return;
        // The outcome of Execute is not used, so unlike in RequestQSLInfo a refusal does not mark
        // the program as disconnected.
        linkOf("TessalyDDECommand")->Execute(DDECommon::BuildCommand(
            DDECommon::kTessaly, QStringLiteral("getcallbookinfo"),
            DDECommon::EncodeField(QStringLiteral("CALLBOOKNAME"), book) +
                DDECommon::EncodeField(QStringLiteral("CALLBOOKCALLSIGN"), callsign)));
        setQrzEnabled(true);
    });
}

void ReopenCallbookResult() {
    Common::BestEffort(QStringLiteral("DDEClientModule.ReopenCallbookResult"), [] {
        if (!DDEClient::Find() || !ServerConnected(2)) return;
        ClientLink* l = linkOf("TessalyCallbookResult");
        if (l->IsOpen()) return;
        // Opening with advise subscribes again and also puts the current result into the box,
        // which can set off its change handler.
        if (!l->Open(true)) Common::DebugLog(QStringLiteral("DDEClientModule.ReopenCallbookResult: the link did not open"));
    });
}

QString CallbookResultNow() {
    QString value;
    Common::BestEffort(QStringLiteral("DDEClientModule.CallbookResultNow"), [&] {
        if (!DDEClient::Find() || !ServerConnected(2)) return;
        ClientLink* l = linkOf("TessalyCallbookResult");
        // Uses RequestValue so that the box keeps its text and ResultChanged is not called. An
        // empty string can mean no connection, a closed link, no answer or an empty result.
        if (l->IsOpen()) value = l->RequestValue().value_or(QString());
    });
    return value;
}

static QLineEdit* callbookBox() {
    DDEClient* c = DDEClient::Find();
    return c ? c->TessalyCallbookResult : nullptr;
}

void ClearCallbookResult() {
    // The client window is made during start-up, after the wiring: its box
    // is joined to the waiting lookup when a lookup first needs it.
    static QPointer<QLineEdit> joined;
    QLineEdit* box = callbookBox();
    if (!box) return;
    // Joined once per box, since a second connection would report each change twice. The QPointer
    // turns null when the box is destroyed, so the box of a new window is joined again.
    if (box != joined) {
        QObject::connect(box, &QLineEdit::textChanged, box, [] { CallbookAccess::ResultChanged(); });
        joined = box;
    }
    // If the box held text, this clearing is itself a change and calls ResultChanged.
    box->clear();
}

QString CallbookResultText() {
    QLineEdit* box = callbookBox();
    return box ? box->text() : QString();
}

void StartCallbookTimer() {
    if (DDEClient* c = DDEClient::Find()) c->StartInternetCallbookTimer();
}

void StopCallbookTimer() {
    // The countdown keeps its value, which does no harm as the next start sets it to 30 again.
    if (DDEClient* c = DDEClient::Find()) c->InternetCallbookTimer->stop();
}

// Opens a command link afresh and executes; false on any failure.
static bool sendOnFreshLink(const char* control, const char* linkTopic, const QString& command) {
    // Open closes the link's earlier connection, so a command does not depend on one left from a
    // previous call. The new connection stays open afterwards.
    ClientLink* l = linkOf(control);
    l->SetTopic(QString::fromLatin1(linkTopic));
    l->SetItem(QStringLiteral("DDECommand"));
    return l->Open(false) && l->Execute(command);
}

void SendProgressFilter(const QString& prefix, const QString& column, const QString& row) {
    // The result of the send is dropped: the caller does not learn whether the logger was running.
    Common::BestEffort(QStringLiteral("DDEClientModule.SendProgressFilter"), [&] {
        sendOnFreshLink("DDELog", "Corvath|DDEServer",
                        DDECommon::BuildCommand(DDECommon::kCorvath, QStringLiteral("progressfilter"),
                                                DDECommon::EncodeField(QStringLiteral("progressfilterdxccprefix"), prefix) +
                                                    DDECommon::EncodeField(QStringLiteral("progressfilterbandcolumn"), column) +
                                                    DDECommon::EncodeField(QStringLiteral("progressfiltermoderow"), row)));
    });
}

// The command is passed on as it stands, so the caller must have built the whole envelope, program
// number included.
void ExecuteOnLogger(const QString& command) {
    Common::BestEffort(QStringLiteral("DDEClientModule.ExecuteOnLogger"), [&] {
        sendOnFreshLink("DDELog", "Corvath|DDEServer", command);
    });
}

void RequestPrediction() {
    Common::BestEffort(QStringLiteral("DDEClientModule.RequestPrediction"), [&] {
        sendOnFreshLink("WendrelDDECommand", "Wendrel|DDEServer",
                        DDECommon::BuildCommand(DDECommon::kWendrel, QStringLiteral("predict")));
    });
}

bool SendSoundcardNewEntry(const QString& frequency, const QString& split, const QString& mode,
                           const QString& callsign, const QString& logMode, int rotate, const QString& prefix,
                           const QString& grid) {
    return Common::Guard(QStringLiteral("DDEClientModule.SendSoundcardNewEntry"), [&] {
        Common::DebugLog(QStringLiteral("DDEClientModule.SendSoundcardNewEntry: theFreq = ") + frequency +
                         QStringLiteral(", theQSX = ") + split + QStringLiteral(", theMode = ") + mode +
                         QStringLiteral(", theCallsign = ") + callsign);
        ClientLink* l = linkOf("FaldricDDECommand");
        // Opened before the record is built, so nothing more is done when the program cannot be
        // reached.
        if (!l->Open(false)) return false;
        TarvelConfig* config = TarvelConfig::Load();
        // Only the first filter button is asked: checked sends "call"; unchecked or missing sends
        // "entity".
        const bool byCall = config->LogFilterButton[0] && config->LogFilterButton[0]->isChecked();
        const auto f = [](const char* name, const QString& value) {
            return DDECommon::EncodeField(QString::fromLatin1(name), value);
        };
        const QString record = f("scfreq", frequency) + f("scqsx", split) + f("scmode", mode) + f("sccall", callsign) +
                               f("logmode", logMode) + f("rotate", QString::number(rotate)) +
                               f("logfilter", byCall ? QStringLiteral("call") : QStringLiteral("entity")) +
                               f("prefix", prefix) + f("grid", grid);
        return l->Execute(DDECommon::BuildCommand(DDECommon::kFaldric, QStringLiteral("setscnewentry"), record));
    }, false);
}

bool PokeRotorProgram(bool lpRotor, const QString& value) {
    return Common::Guard(QStringLiteral("DDEClientModule.PokeRotorProgram"), [&] {
        ClientLink* l = linkOf(lpRotor ? "DDELPRotor" : "DDEARSWIN");
        // Unlike the command links above, an open link is reused and is opened only when needed. A
        // failed open returns false before anything is sent.
        if (!l->IsOpen() && !l->Open(false)) return false;
        return l->Poke(value);
    }, false);
}

}  // namespace DDEClientModule
