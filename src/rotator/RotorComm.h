#pragma once
// The hidden rotator port window: one serial port that the serial rotator
// models are driven over. Tarvel only sends; whatever arrives is read and
// thrown away, and line errors are written to the error log.
//
// Port number N (1..16, "Com N" of the settings) opens the device named in
// Rotor\RotorPortDevice<N>: by default /dev/ttyUSB0-7 for 1-8, /dev/ttyACM0-3
// for 9-12 and /dev/ttyS0-3 for 13-16.
#include "platform/WindowSlot.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <vector>

namespace Platform {
class SerialPort;
enum class SerialLineError;
}

// What a command does, so that a stalled port keeps the newest of each.
enum class RotorCommandKind : int { Other = 0, Motion, Speed, Setup, Options };

class RotorComm : public QObject, public Platform::SingleWindow<RotorComm> {
    Q_OBJECT
public:
    // Load() leaves its port closed; Unload() closes the port and destroys it.

    bool PortOpened() const { return RotorPortOpen; }
    void InitializePort();
    // Opens the port with a settings text such as "9600,N,8,1"; true when
    // open. Port 0 is false at once and silent; a port that cannot be opened
    // shows "Unable to open Com<N>: <device>: <reason>". A settings text the
    // platform cannot do is the caller's to report (RotorSettingsUsable).
    bool OpenPort(int port, const QString& settings);
    void ClosePort();
    QByteArray ReadPort();
    // Hands the bytes to the port while it is open (never waiting on the
    // device); else drops them.
    void WritePort(const QByteArray& data, RotorCommandKind kind = RotorCommandKind::Other);
    // One command of several writes, in order: a port too stalled to keep
    // them all drops them all, and one the line has begun to carry is
    // finished first (a move cut in half would stop the rotator or garble
    // what follows). On a port that stalled full, the newest command of a
    // kind replaces the waiting ones of that kind.
    // label names it in the log should the end leave it unsent.
    void WritePort(const std::vector<QByteArray>& writes, RotorCommandKind kind = RotorCommandKind::Other,
                   const QString& label = QString());
    // The bytes as part of the newest command of the kind still waiting or
    // under way, kept or dropped with it (a move and its delayed execute).
    void WritePortWithLast(RotorCommandKind kind, const QByteArray& data);
    // Forgets the commands still waiting for the line (they were for another
    // model); one under way is finished.
    void DropWaitingWrites();
    // At the end: gives a stalled line up to kFinishWaitMs to take what is
    // kept, closes the port and logs by name each command that never reached
    // its device, on this port and on every port left before.
    void FinishPort();
    static constexpr int kFinishWaitMs = 1500;
    void HandleIncomingCharacters();

    bool RotorPortOpen = false;

Q_SIGNALS:
    // The device went away while open; the port is closed already.
    void portVanished(int port, const QString& device, const QString& reason);

private:
    friend class Platform::SingleWindow<RotorComm>;
    static constexpr char kSlotName[] = "RotorComm";
    static Platform::WindowSlot<RotorComm>::Steps SlotSteps();
    RotorComm();
    ~RotorComm() override;
    void CommError(Platform::SerialLineError kind);

    Platform::SerialPort* port_ = nullptr;
    int portNumber_ = 0;
    QHash<QString, int> portOf_;  // device path -> the port option it was opened as
};

// The device path of port option N from the settings (with its default);
// "" outside 1..16.
QString RotorPortDevice(int port);
// Whether the platform can run a port with these settings; else the reason.
bool RotorSettingsUsable(const QString& settings, QString* reason);
