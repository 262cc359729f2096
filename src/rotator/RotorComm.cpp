/*
 * Runs the rotor's serial line through one SerialPort object: a port number is looked up as a
 * device name, opened, written to, then closed or finished. RotorPortOpen is the shared gate, so
 * reads and writes made while it is false do nothing. OpenPort also remembers the number each
 * device was opened under, which FinishPort needs to name the writes that never went out.
 */
#include "rotator/RotorComm.h"

#include "core/Common.h"
#include "core/SettingsLayout.h"
#include "platform/LoadTime.h"
#include "platform/MessageSink.h"
#include "platform/SerialPort.h"

// Numbers outside 1 to 16 give an empty string before any setting is read, and OpenPort takes an
// empty name as no device set.
QString RotorPortDevice(int port) {
    if (port < 1 || port > 16) return QString();
    const SettingsLayout::Key& key = SettingsLayout::Get(SettingsKeys::RotorPortDevice, port);
    return SettingsLayout::Read(key, QStringLiteral("RotorComm.OpenPort")).trimmed();
}

bool RotorSettingsUsable(const QString& settings, QString* reason) {
    Platform::SerialSettings s;
    return Platform::ParseSerialSettings(settings, &s, reason);
}

Platform::WindowSlot<RotorComm>::Steps RotorComm::SlotSteps() { return Steps(&RotorComm::InitializePort, &RotorComm::ClosePort); }

RotorComm::RotorComm() {
    setObjectName(QStringLiteral("RotorComm"));
    port_ = new Platform::SerialPort(this);
    connect(port_, &Platform::SerialPort::readyRead, this, &RotorComm::HandleIncomingCharacters);
    connect(port_, &Platform::SerialPort::lineError, this, &RotorComm::CommError);
    connect(port_, &Platform::SerialPort::vanished, this, [this](const QString& reason) {
        Common::GuardVoid(QStringLiteral("RotorComm.CommControl_OnComm"), [&] {
            // The flag is cleared before the signal goes out, so a slot called directly already
            // sees the port as closed. A loss while the flag was already false is not announced.
            const bool wasOpen = RotorPortOpen;
            RotorPortOpen = false;
            if (wasOpen) Q_EMIT portVanished(portNumber_, port_->Device(), reason);
        });
    });
}

RotorComm::~RotorComm() = default;

void RotorComm::InitializePort() { RotorPortOpen = false; }

bool RotorComm::OpenPort(int port, const QString& settings) {
    // Port 0 returns before anything is touched: no message appears and a port already open stays
    // open.
    if (port == 0) return false;
    Platform::SerialSettings s;
    QString device;
    try {
        // This runs before the checks, so bad settings or a port number such as 17 still leave the
        // previous port closed.
        if (RotorPortOpen) ClosePort();
        QString reason;
        if (!Platform::ParseSerialSettings(settings, &s, &reason)) Common::Raise(Common::kInvalidPropertyValue);
        if (port < 0 || port > 16) Common::Raise(Common::kInvalidPropertyValue);
        device = RotorPortDevice(port);
    } catch (...) {
        Common::ReportCurrentException(QStringLiteral("RotorComm.OpenPort"));
        return false;
    }
    QString error;
    if (device.isEmpty()) error = QStringLiteral("no device is set for this port");
    else if (port_->Open(device, s, &error)) {
        portNumber_ = port;
        // The entry stays after the port is closed, since FinishPort may report writes lost on a
        // device left earlier.
        portOf_.insert(device, port);
        RotorPortOpen = true;
        port_->SetModemLines(true);  // a pseudo-terminal has none: nothing to raise
        return true;
    }
    // The two-argument arg fills %2 and %3 in one pass, so a percent sign in the device name is
    // not taken for a marker. Port 3 with no device reads "Unable to open Com3: : no device is set
    // for this port".
    Platform::MessageSink::Show(QStringLiteral("Unable to open Com%1: %2: %3").arg(port).arg(device, error),
                                QStringLiteral("Tarvel"));
    RotorPortOpen = false;
    port_->Close();
    return false;
}

void RotorComm::ClosePort() {
    Common::GuardVoid(QStringLiteral("RotorComm.ClosePort"), [this] {
        if (!RotorPortOpen) return;
        // The modem lines are lowered while the device is still open, as they cannot be set after
        // Close.
        port_->SetModemLines(false);
        port_->Close();
        RotorPortOpen = false;
    });
}

QByteArray RotorComm::ReadPort() {
    return Common::Guard(QStringLiteral("RotorComm.ReadPort"), [this] {
        return RotorPortOpen ? port_->ReadAll() : QByteArray();
    });
}

void RotorComm::WritePort(const QByteArray& data, RotorCommandKind kind) {
    WritePort(std::vector<QByteArray>{data}, kind);
}

void RotorComm::WritePort(const std::vector<QByteArray>& writes, RotorCommandKind kind, const QString& label) {
    Common::GuardVoid(QStringLiteral("RotorComm.WritePort"), [&] {
        if (!RotorPortOpen) return;
        port_->Write(writes, int(kind), label);
    });
}

void RotorComm::FinishPort() {
    Common::GuardVoid(QStringLiteral("RotorComm.FinishPort"), [this] {
        // Also with the port closed: moves lost on ports left earlier are named too.
        if (RotorPortOpen) port_->SetModemLines(false);
        const std::vector<Platform::SerialPort::Unsent> unsent = port_->Finish(kFinishWaitMs);
        RotorPortOpen = false;
        using Cause = Platform::SerialPort::Unsent::Cause;
        for (const Platform::SerialPort::Unsent& u : unsent) {
            const QString what = u.begun ? QStringLiteral("was cut short") : QStringLiteral("was not sent");
            const QString why = u.cause == Cause::NotTaken   ? QStringLiteral("the device took no more in %1 ms at the end").arg(kFinishWaitMs)
                                : u.cause == Cause::PortLeft ? QStringLiteral("the port was closed before the device took it")
                                                             : QStringLiteral("the device went away before it took it");
            // Without a device name there is no port number to look up, so this message leaves it
            // out.
            if (u.device.isEmpty()) Common::ErrorLog(QStringLiteral("Rotor ports: %1 %2: %3").arg(u.label, what, why));
            else
                Common::ErrorLog(QStringLiteral("Rotor port Com%1 (%2): %3 %4: %5")
                                     .arg(portOf_.value(u.device))
                                     .arg(u.device, u.label, what, why));
        }
    });
}

void RotorComm::WritePortWithLast(RotorCommandKind kind, const QByteArray& data) {
    Common::GuardVoid(QStringLiteral("RotorComm.WritePort"), [&] {
        if (!RotorPortOpen) return;
        port_->Append(int(kind), data);
    });
}

void RotorComm::DropWaitingWrites() { port_->DropWaiting(); }

void RotorComm::HandleIncomingCharacters() {
    // Received bytes are read and dropped here, which keeps the input from piling up.
    Common::GuardVoid(QStringLiteral("RotorComm.HandleIncomingCharacters"), [this] { ReadPort(); });
}

void RotorComm::CommError(Platform::SerialLineError kind) {
    Common::ErrorLog(QStringLiteral("Error on Rotor Comm port: ") + Platform::SerialLineErrorText(kind));
}
