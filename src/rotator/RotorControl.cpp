/*
 * Turns the choices of the configuration window into rotator commands and keeps the link they
 * travel over. A command takes one of two ways: bytes built by RotorProtocol go to the RotorComm
 * port, while the two program models get text poked over a DDE link. One RotorState holds the
 * model, port, parameters and queued delayed command between calls; the Enabled box is read live.
 * InitializeRotor fills controls and state first and then has UpdateRotorPortSettings build the
 * port text and open the link, because OpenRotorPort works from that stored text.
 */
#include "rotator/RotorControl.h"

#include "core/Common.h"
#include "core/SettingsLayout.h"
#include "mainwindow/ControlColors.h"
#include "mainwindow/TarvelMain.h"
#include "messaging/DDEClient.h"
#include "platform/MessageSink.h"
#include "platform/ShutdownHold.h"
#include "rotator/RotorBands.h"
#include "rotator/RotorComm.h"
#include "rotator/RotorProtocol.h"
#include "settings/ScopedFlag.h"
#include "settings/TarvelConfig.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace TarvelModule {
namespace {

const QString kTitle = QStringLiteral("Tarvel");

// Built on first use and shared by all the procedures here; GetRotorState hands out the same
// object, so a caller's change takes effect at once.
RotorState& state() {
    static RotorState s;
    return s;
}

TarvelConfig* config() { return TarvelConfig::Load(); }
TarvelMain* mainWindow() { return TarvelMain::Find(); }

// The box itself is the only record of being enabled, so clearing it from code stops commands just
// as the operator's click does.
bool enabled() { return config()->RotorEnableCheckbox->isChecked(); }
bool modelSelected(int model) { return config()->RotorModelButton[size_t(model)]->isChecked(); }

// A stored text that does not fit reads as the key's default, reported under location.
int readNumber(const SettingsLayout::Key& key, const QString& location) {
    return SettingsLayout::ToNumber(SettingsLayout::Read(key, location));
}

// An empty sequence means the model has no such command. It returns before Load, so the port
// window is not brought up for nothing.
void write(const RotorProtocol::Writes& writes, RotorCommandKind kind, const QString& label = QString()) {
    if (!writes.empty()) RotorComm::Load()->WritePort(writes, kind, label);
}

void setRotateButtons(bool on) {
    if (TarvelMain* m = mainWindow()) {
        m->controls().ShortCmd->setEnabled(on);
        m->controls().LongCmd->setEnabled(on);
    }
}

// Text and timer go together. The text is cleared even without a main window, and
// IssueDelayedRotorCommand sends nothing when it finds the text empty.
void dropDelayedCommand() {
    state().DelayedRotorCommand.clear();
    if (TarvelMain* m = mainWindow()) m->controls().RotorCommandTimer->stop();
}

// Pokes an outside rotator program; the link is set up anew for each command.
void pokeProgram(int model, const QString& text) {
    const bool lp = model == RotorProtocol::kLPRotor;
    DDEClient* client = DDEClient::Load();
    ClientLink* link = client->LinkOf(lp ? QStringLiteral("DDELPRotor") : QStringLiteral("DDEARSWIN"));
    if (!link) Common::Raise(Common::kObjectVariableNotSet);
    link->SetTopic(lp ? QStringLiteral("LPROTOR|RCI") : QStringLiteral("ARSWIN|RCI"));
    link->SetItem(QStringLiteral("AZIMUTH"));
    // Opening and poking fail the same way: the link is closed and the operator is told which
    // program stayed silent. After a successful poke the link is not closed here.
    bool ok = link->Open(false);
    if (ok) {
        (lp ? client->DDELPRotor : client->DDEARSWIN)->setText(text);
        ok = link->Poke(text);
    }
    if (ok) return;
    link->Close();
    Platform::MessageSink::Show(lp ? QStringLiteral("LP-Rotor did not respond") : QStringLiteral("ARSWIN did not respond"),
                                kTitle);
}

// The serial parameters' captions: the text the port is opened with.
QString buildPortSettings() {
    TarvelConfig* c = config();
    const auto caption = [](const auto& options) {
        const int i = TarvelConfig::SelectedIndex(options);
        // No checked button in a group raises an error instead of leaving an empty field.
        // UpdateRotorPortSettings catches it, and RotorPortSettings keeps its previous text.
        if (i < 0) Common::Raise(Common::kInvalidPropertyValue);
        return options[size_t(i)]->text().trimmed();
    };
    // The order is speed, parity, word length, stop bits. Only parity is cut to its first letter,
    // so captions 9600, None, 8 and 1 give "9600,N,8,1".
    return caption(c->RotorPortSpeedButton) + QLatin1Char(',') + caption(c->RotorPortParityButton).left(1) +
           QLatin1Char(',') + caption(c->RotorPortWordlenButton) + QLatin1Char(',') +
           caption(c->RotorPortStopbitsButton);
}

// Whether the port can run the chosen serial parameters; when not, the
// operator is told and the choices stay as they are: a controller set to one
// speed only sees garbage at another.
bool portSettingsUsable() {
    // Checks the stored text, not the buttons, so buildPortSettings must have refreshed it after a
    // parameter change.
    const QString& settings = state().RotorPortSettings;
    QString reason;
    if (RotorSettingsUsable(settings, &reason)) return true;
    const QString text = QStringLiteral("The rotor port cannot use %1 (%2); the port stays closed").arg(settings, reason);
    Common::ErrorLog(text);
    Platform::MessageSink::Show(text, kTitle);
    return false;
}

// The link did not open: the rotator is disabled and shows no heading.
void leaveDisabled() {
    setRotateButtons(false);
    config()->RotorEnableCheckbox->setChecked(false);
    // Comes after the box is cleared, so SetAntPath takes its disabled branch and hides the
    // labels.
    SetAntPath(-1, 0, false);
}

// A device that went away: the link closes and the Enabled box clears, so
// the operator reopens it with the box once the device is back.
void portVanished(int port, const QString& device, const QString& reason) {
    Common::GuardVoid(QStringLiteral("TarvelModule.RotorPortVanished"), [&] {
        Common::ErrorLog(QStringLiteral("Rotor port Com%1 (%2) closed: %3; rotator control disabled")
                             .arg(port)
                             .arg(device, reason));
        // The port is closed already; this call is still needed to drop the queued delayed command
        // and to disable the rotate buttons.
        CloseRotorPort();
        {
            // Marks the change as the program's own, so code that asks IgnoreRotorControls can
            // tell it from a click by the operator.
            ScopedFlag ignore(state().IgnoreRotorEvents);
            config()->RotorEnableCheckbox->setChecked(false);
        }
        SetAntPath(-1, 0, false);
    });
}

void loadPortWindow() {
    // Has to be asked before Load, which brings the window up. Connecting only for a new window
    // keeps a second InitializeRotor from having one vanished device reported twice.
    const bool existed = RotorComm::Find() != nullptr;
    RotorComm* comm = RotorComm::Load();
    if (!existed) QObject::connect(comm, &RotorComm::portVanished, comm, &portVanished);
}

// The port options show the device each number opens.
void showPortDevices() {
    TarvelConfig* c = config();
    // Starts at 1 because button 0 stands for no port and has no device to show.
    for (int n = 1; n <= 16; ++n) {
        QRadioButton* b = c->RotorPortButton[size_t(n)];
        b->setText(RotorPortDevice(n));
        b->setToolTip(QStringLiteral("select rotor port (Com%1)").arg(n));
    }
}

}  // namespace

RotorState& GetRotorState() { return state(); }

// The window is unloaded first, which closes the port, and only then is the state put back to its
// defaults.
void ResetRotorForTests() {
    RotorComm::Unload();
    state() = RotorState{};
}

bool IgnoreRotorControls() { return state().IgnoreRotorEvents; }

// ---- Start-up and shutdown ----

void InitializeRotor() {
    // Counts the stages for the error report only: the number logged tells how far the loading
    // came.
    int step = 0;
    const QString location = QStringLiteral("TarvelModule.InitializeRotor");
    RotorState& s = state();
    // Runs on success and on an exception alike; otherwise a failed start could leave the rotator
    // controls ignored for the rest of the session.
    ScopeExit clear([&s] { s.IgnoreRotorEvents = false; });
    try {
        TarvelConfig* c = config();
        dropDelayedCommand();
        step = 1;
        loadPortWindow();
        step = 2;
        // Set before the first control is changed, since the stored values below are put in with
        // the same setChecked calls that signal a change.
        s.IgnoreRotorEvents = true;
        step = 3;
        c->RotorEnableCheckbox->setChecked(readNumber(SettingsLayout::Get(SettingsKeys::RotorEnable), location) != 0);
        SetAntPath(-1, 0, false);
        showPortDevices();
        s.RotorPort = int16_t(readNumber(SettingsLayout::Get(SettingsKeys::RotorPort), location));
        c->RotorPortButton[size_t(s.RotorPort)]->setChecked(true);
        step = 4;
        // Keeps the index as text in the state, ready to be saved again, and checks the button of
        // that index. Each success advances step from 4, so a failure on the word length, the
        // third parameter, is reported as state = 6.
        const auto parameter = [&](SettingsKeys::Id key, auto& options, QString& variable) {
            const int i = readNumber(SettingsLayout::Get(key), location);
            variable = QString::number(i);
            options[size_t(i)]->setChecked(true);
            ++step;
        };
        parameter(SettingsKeys::RotorPortSpeed, c->RotorPortSpeedButton, s.RotorPortSpeed);
        parameter(SettingsKeys::RotorPortParity, c->RotorPortParityButton, s.RotorPortParity);
        parameter(SettingsKeys::RotorPortWordlen, c->RotorPortWordlenButton, s.RotorPortWordlen);
        parameter(SettingsKeys::RotorPortStopbits, c->RotorPortStopbitsButton, s.RotorPortStopbits);
        step = 8;
        s.RotorModel = int16_t(readNumber(SettingsLayout::Get(SettingsKeys::RotorModel), location));
        // Model 0 means none chosen, so there is no button to check.
        if (s.RotorModel != 0) c->RotorModelButton[size_t(s.RotorModel)]->setChecked(true);
        step = 9;
        c->RotorOffset->setText(SettingsLayout::Read(SettingsLayout::Get(SettingsKeys::RotorOffset), location));
        step = 10;
        s.RotorSpeed = int16_t(readNumber(SettingsLayout::Get(SettingsKeys::RotorSpeed), location));
        c->RotorSpeedButton[size_t(s.RotorSpeed)]->setChecked(true);
        step = 11;
        c->HygainEndpointCheckbox->setChecked(readNumber(SettingsLayout::Get(SettingsKeys::HygainEndpoint), location) != 0);
        c->HygainOvershootCheckbox->setChecked(readNumber(SettingsLayout::Get(SettingsKeys::HygainOvershoot), location) != 0);
        c->HygainUnstickCheckbox->setChecked(readNumber(SettingsLayout::Get(SettingsKeys::HygainUnstick), location) != 0);
        step = 12;
        // Must follow the loading above, because it saves what the controls and state hold now;
        // run earlier, it would overwrite the stored settings with values not yet loaded. The
        // rotate bands are not among the values it writes, so they can load later.
        SaveRotorSettings();
        step = 13;
        // Builds the port text from the buttons just checked, then opens the link if the box is
        // checked; if not, it only tests the parameters.
        UpdateRotorPortSettings();
        step = 14;
        for (int n = 0; n <= 16; ++n)
            c->RotateBand[size_t(n)]->setChecked(readNumber(SettingsLayout::Get(SettingsKeys::RotorBand, n), location) != 0);
        step = 15;
        Platform::PumpEvents();
    } catch (...) {
        Common::ReportCurrentException(location + QStringLiteral(", state = %1").arg(step));
    }
}

void TerminateRotor() {
    Common::GuardVoid(QStringLiteral("TarvelModule.TerminateRotor"), [] {
        // Dropped first, so that no delayed command is added while FinishPort gives the line time
        // to take what is kept.
        dropDelayedCommand();
        // Find, not Load: a port window that was never brought up is not created just to be
        // closed.
        if (RotorComm* comm = RotorComm::Find()) comm->FinishPort();
        RotorComm::Unload();
        SaveRotorSettings();
    });
}

void SaveRotorSettings() {
    Common::GuardVoid(QStringLiteral("TarvelModule.SaveRotorSettings"), [] {
        TarvelConfig* c = config();
        // Model, speed, port and its parameters come from the state, while the check boxes and the
        // offset are read from the window, which must therefore still hold its values at shutdown.
        const RotorState& s = state();
        const auto box = [](const QCheckBox* b) { return b->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); };
        // The offset the move uses, as the next start reads it ("10,6" is
        // 11); a text that is no number keeps the stored one.
        const SettingsLayout::Key& offsetKey = SettingsLayout::Get(SettingsKeys::RotorOffset);
        const QString offset =
            SettingsLayout::StoredNumber(offsetKey, c->RotorOffset->text()).value_or(SettingsLayout::Read(offsetKey.With(SettingsLayout::Damaged::Default)));
        const QList<QPair<SettingsLayout::Key, QString>> values = {
            {SettingsLayout::Get(SettingsKeys::RotorEnable), box(c->RotorEnableCheckbox)},
            {SettingsLayout::Get(SettingsKeys::RotorModel), QString::number(s.RotorModel)},
            {offsetKey, offset},
            {SettingsLayout::Get(SettingsKeys::RotorSpeed), QString::number(s.RotorSpeed)},
            {SettingsLayout::Get(SettingsKeys::HygainEndpoint), box(c->HygainEndpointCheckbox)},
            {SettingsLayout::Get(SettingsKeys::HygainOvershoot), box(c->HygainOvershootCheckbox)},
            {SettingsLayout::Get(SettingsKeys::HygainUnstick), box(c->HygainUnstickCheckbox)},
            {SettingsLayout::Get(SettingsKeys::RotorPort), QString::number(s.RotorPort)},
            {SettingsLayout::Get(SettingsKeys::RotorPortSpeed), s.RotorPortSpeed},
            {SettingsLayout::Get(SettingsKeys::RotorPortParity), s.RotorPortParity},
            {SettingsLayout::Get(SettingsKeys::RotorPortWordlen), s.RotorPortWordlen},
            {SettingsLayout::Get(SettingsKeys::RotorPortStopbits), s.RotorPortStopbits},
        };
        if (!SettingsLayout::WriteAtClose(values))
            SettingsLayout::ReportWriteFailure(QStringLiteral("TarvelModule.SaveRotorSettings"));
    });
}

// ---- The link ----

void OpenRotorPort() {
    // The numbers name the branch, not the order: 1-2 a program model, 3-4 no port, 5-6 a port
    // that opened, 7-8 one that did not.
    int step = 0;
    RotorState& s = state();
    {
        ScopeExit clear([&s] { s.IgnoreRotorEvents = false; });
        try {
            s.IgnoreRotorEvents = true;
            TarvelConfig* c = config();
            // Tested before the port number, because these models are reached over DDE and
            // SetRotorModel puts them on port button 0; otherwise they would end in the "No Rotor
            // Port selected" branch.
            if (modelSelected(RotorProtocol::kARSWIN) || modelSelected(RotorProtocol::kLPRotor)) {
                step = 1;
                SetupRotor();
                setRotateButtons(true);
                c->RotorEnableCheckbox->setChecked(true);
                step = 2;
            } else if (s.RotorPort != 0) {
                // The parameters are tested first, so OpenPort is not tried with a text the
                // platform cannot do and the operator gets one message, not two.
                if (portSettingsUsable() && RotorComm::Load()->OpenPort(s.RotorPort, s.RotorPortSettings)) {
                    step = 5;
                    SetupRotor();
                    setRotateButtons(true);
                    c->RotorEnableCheckbox->setChecked(true);
                    // Sends the remembered speed to the newly opened controller. The excepted
                    // model gets its speed only when SetRotorSpeed is called by itself.
                    if (!modelSelected(RotorProtocol::kM2RC2800PX)) SetRotorSpeed(s.RotorSpeed);
                    step = 6;
                } else {
                    step = 7;
                    leaveDisabled();
                    step = 8;
                }
            } else {
                step = 3;
                // The box and indicator are put right before the message appears, so they already
                // show the disabled state behind it.
                leaveDisabled();
                Platform::MessageSink::Show(QStringLiteral("No Rotor Port selected"), kTitle);
                step = 4;
            }
            // Still inside the scope of the flag, so events queued by the changes above are
            // handled while IgnoreRotorEvents is set.
            Platform::PumpEvents();
        } catch (...) {
            Common::ReportCurrentException(QStringLiteral("TarvelModule.OpenRotorPort, state = %1").arg(step));
        }
    }
}

// Leaves the Enabled box and the port number alone, so SetRotorPort and UpdateRotorPortSettings
// can close and reopen in a row. Dropping the delayed command keeps it from going out on the
// reopened port.
void CloseRotorPort() {
    Common::GuardVoid(QStringLiteral("TarvelModule.CloseRotorPort"), [] {
        dropDelayedCommand();
        if (RotorComm* comm = RotorComm::Find()) comm->ClosePort();
        setRotateButtons(false);
    });
}

void SetRotorModel(int model) {
    Common::GuardVoid(QStringLiteral("TarvelModule.SetRotorModel"), [model] {
        RotorState& s = state();
        // Compared before the new number is stored. Choosing the same model again keeps its
        // waiting commands; another model would not understand them.
        if (model != s.RotorModel) {
            dropDelayedCommand();
            if (RotorComm* comm = RotorComm::Find()) comm->DropWaitingWrites();
        }
        s.RotorModel = int16_t(model);
        // The number is stored even when out of range, but the frames and the port choice then
        // stay as they were.
        if (model < 1 || model > 12) return;
        TarvelConfig* c = config();
        const bool program = RotorProtocol::IsProgramModel(model);
        c->HygainOptionsFrame->setVisible(model == RotorProtocol::kHygain);
        // The same three models for which RotorProtocol::Speed has commands; a model added there
        // needs its frame shown here as well.
        c->RotorSpeedFrame->setVisible(model == RotorProtocol::kM2RC2800PA || model == RotorProtocol::kYaesu ||
                                       model == RotorProtocol::kM2RC2800PX);
        c->RotorInterfaceFrame->setVisible(!program);
        // A program model needs no serial port and moves to button 0. A serial model with port 0
        // has nothing to send through, so it is disabled until a port is chosen.
        if (program) c->RotorPortButton[0]->setChecked(true);
        else if (s.RotorPort == 0) c->RotorEnableCheckbox->setChecked(false);
    });
}

void SetRotorPort(int port) {
    Common::GuardVoid(QStringLiteral("TarvelModule.SetRotorPort"), [port] {
        // Stored first, because OpenRotorPort reads the port from the state. While disabled, the
        // number is only remembered.
        state().RotorPort = int16_t(port);
        if (enabled()) {
            CloseRotorPort();
            OpenRotorPort();
        }
    });
}

// These four setters only remember the button's index as text for saving. An open port keeps its
// old parameters until UpdateRotorPortSettings runs.
void SetRotorPortSpeed(int index) { state().RotorPortSpeed = QString::number(index); }
void SetRotorPortParity(int index) { state().RotorPortParity = QString::number(index); }
void SetRotorPortWordlen(int index) { state().RotorPortWordlen = QString::number(index); }
void SetRotorPortStopbits(int index) { state().RotorPortStopbits = QString::number(index); }

void UpdateRotorPortSettings() {
    int step = 0;
    try {
        RotorState& s = state();
        // Built from the captions of the checked buttons, not from the stored indexes, so the
        // buttons must be set before this call.
        s.RotorPortSettings = buildPortSettings();
        step = 4;
        if (!enabled()) {
            portSettingsUsable();  // told now, not only when the box is next checked
        } else {
            step = 5;
            // Closed first so that the port is opened afresh with the new text; changed parameters
            // are not applied to a port already open.
            CloseRotorPort();
            step = 6;
            OpenRotorPort();
            step = 7;
        }
    } catch (...) {
        Common::ReportCurrentException(QStringLiteral("TarvelModule.UpdateRotorPortSettings, state = %1").arg(step));
    }
}

// ---- Commands ----

void MoveRotor(int heading) {
    Common::GuardVoid(QStringLiteral("TarvelModule.MoveRotor"), [heading] {
        if (!enabled()) return;
        RotorState& s = state();
        // The offset is read from its box at each move, so an edit counts from the next turn
        // without being saved first.
        const int az = RotorProtocol::RotorAzimuth(heading, config()->RotorOffset->text());
        if (RotorProtocol::IsProgramModel(s.RotorModel)) {
            pokeProgram(s.RotorModel, RotorProtocol::ProgramMove(az));
            return;
        }
        // The label names the move in the log should it never reach the device; azimuth 45 reads
        // "the turn to 045°".
        write(RotorProtocol::Move(s.RotorModel, az), RotorCommandKind::Motion,
              QStringLiteral("the turn to %1°").arg(az, 3, 10, QLatin1Char('0')));
        const QByteArray delayed = RotorProtocol::DelayedAfterMove(s.RotorModel);
        if (delayed.isEmpty()) return;
        QTimer* timer = mainWindow()->controls().RotorCommandTimer;
        // A second move within the 500 ms starts the wait again and replaces the queued text, so
        // one delayed command follows the latest move.
        timer->stop();
        timer->setInterval(500);
        s.DelayedRotorCommand = QString::fromLatin1(delayed);
        // Remembered beside the command so that IssueDelayedRotorCommand can drop it if another
        // model has been chosen by the time the timer fires.
        s.delayedModel = s.RotorModel;
        timer->start();
    });
}

// Sent as the same kind as a move, so on a port that stalled full the stop replaces the turns
// still waiting instead of queuing behind them.
void StopRotor() {
    Common::GuardVoid(QStringLiteral("TarvelModule.StopRotor"), [] {
        if (!enabled()) return;
        const int model = state().RotorModel;
        if (RotorProtocol::IsProgramModel(model)) pokeProgram(model, RotorProtocol::ProgramStop());
        else write(RotorProtocol::Stop(model), RotorCommandKind::Motion, QStringLiteral("the stop"));
    });
}

void SetRotorSpeed(int speed) {
    Common::GuardVoid(QStringLiteral("TarvelModule.SetRotorSpeed"), [speed] {
        // Kept even while disabled, so the choice is there for the next save or opening.
        state().RotorSpeed = int16_t(speed);
        if (!enabled()) return;
        write(RotorProtocol::Speed(state().RotorModel, speed), RotorCommandKind::Speed);
    });
}

void SetupRotor() {
    Common::GuardVoid(QStringLiteral("TarvelModule.SetupRotor"), [] {
        if (!enabled()) return;
        const int model = state().RotorModel;
        // The Hygain's setup is its three options, which come from check boxes; the other models
        // have a fixed sequence or none.
        if (model == RotorProtocol::kHygain) SetHygainRotorOptions();
        else write(RotorProtocol::Setup(model), RotorCommandKind::Setup);
    });
}

void SetHygainRotorOptions() {
    Common::GuardVoid(QStringLiteral("TarvelModule.SetHygainRotorOptions"), [] {
        if (!enabled()) return;
        TarvelConfig* c = config();
        // All three options go out together even if one changed, so a newer set can replace a
        // waiting one without losing a setting.
        write(RotorProtocol::HygainOptions(c->HygainEndpointCheckbox->isChecked(),
                                           c->HygainOvershootCheckbox->isChecked(),
                                           c->HygainUnstickCheckbox->isChecked()),
              RotorCommandKind::Options);
    });
}

// Takes the bare command, such as G090; ProsistelFrame adds the leading bytes and the carriage
// return. The port drops the frame if it is not open.
void SendProsistelCommand(const QString& text) {
    Common::GuardVoid(QStringLiteral("TarvelModule.SendProsistelCommand"),
                      [&text] { RotorComm::Load()->WritePort(RotorProtocol::ProsistelFrame(text)); });
}

void IssueDelayedRotorCommand() {
    Common::GuardVoid(QStringLiteral("TarvelModule.IssueDelayedRotorCommand"), [] {
        RotorState& s = state();
        // Copied and then cleared before the checks, so a command is used up whether it is sent or
        // refused, and another tick of the timer finds nothing.
        const QString command = s.DelayedRotorCommand;
        s.DelayedRotorCommand.clear();
        // Queued for a rotator that has since been switched off or changed.
        if (command.isEmpty() || !enabled() || s.delayedModel != s.RotorModel) return;
        // One command with its move: kept, dropped and sent with it on a stalled line.
        RotorComm::Load()->WritePortWithLast(RotorCommandKind::Motion, command.toLatin1());
    });
}

// ---- The indicator ----

void SetAntPath(int heading, int path, bool show) {
    Common::GuardVoid(QStringLiteral("TarvelModule.SetAntPath"), [=] {
        TarvelMain* m = mainWindow();
        if (!m) return;
        const TarvelMainControls& c = m->controls();
        // Hides the labels but still sets AntPath to "0", so no earlier path is left in it.
        if (!enabled()) {
            c.AntPath->setText(QStringLiteral("0"));
            c.RotorHeading->hide();
            c.AntPathlabel->hide();
            return;
        }
        // Find, so that drawing the indicator does not start a DDE client; without one the band is
        // worked out from an empty frequency text.
        const DDEClient* client = DDEClient::Find();
        const int band = RotorBandIndex(client ? client->Freq->text() : QString());
        int mode = 0;
        // The path counts only on a band whose rotate box is checked; elsewhere mode stays 0 and
        // AntPath ends as "0". With the box checked, path 2 shows "LP", the heading and AntPath
        // "2".
        if (config()->RotateBand[size_t(band)]->isChecked()) {
            mode = path;
            c.AntPath->setText(QString::number(path));
        } else {
            c.AntPath->setText(QStringLiteral("0"));
        }
        ControlColors::SetTextColor(c.AntPathlabel, ControlColors::kLookedUp);
        ControlColors::SetTextColor(c.RotorHeading, ControlColors::kLookedUp);
        if (mode == 1 || mode == 2) {
            c.AntPathlabel->setText(mode == 1 ? QStringLiteral("SP") : QStringLiteral("LP"));
            c.RotorHeading->setText(QString::number(heading));
            c.AntPath->setText(QString::number(mode));
        } else {
            // Heading -1 clears both labels, and the calls in these procedures pass it with path 0
            // so that it arrives here. Without show, another heading leaves the texts as they
            // were.
            if (heading == -1) {
                c.RotorHeading->clear();
                c.AntPathlabel->clear();
            } else if (show) {
                c.RotorHeading->setText(QString::number(heading));
                if (path == 1) c.AntPathlabel->setText(QStringLiteral("SP"));
                else if (path == 2) c.AntPathlabel->setText(QStringLiteral("LP"));
            }
            c.AntPath->setText(QStringLiteral("0"));
        }
        // Needed because the disabled branch may have hidden them earlier.
        c.RotorHeading->show();
        c.AntPathlabel->show();
    });
}

}  // namespace TarvelModule
