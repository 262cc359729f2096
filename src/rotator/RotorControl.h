#pragma once
// Rotator control: the procedures that turn the antenna, keep the rotator's
// settings and open and close its link. The configuration window's Rotator
// Control tab holds the live settings (Enabled box, model, port and its
// parameters, speed, offset, Hygain options, rotate bands); these procedures
// set those controls at start-up and read them at every command.
//
// No command is sent while the Enabled box is clear. A heading is sent as
// the azimuth of RotorProtocol::RotorAzimuth (offset applied, 0..359).
#include <QString>
#include <cstdint>

namespace TarvelModule {

struct RotorState {
    int16_t RotorModel = 0;            // 0..12
    int16_t RotorSpeed = 0;            // 0 slow, 1 medium, 2 fast
    QString DelayedRotorCommand;       // sent by the main window's RotorCommandTimer
    int16_t delayedModel = 0;          // the model that queued it: a change drops it
    int16_t RotorPort = 0;             // 0 none, 1..16
    QString RotorPortSpeed = QStringLiteral("1");
    QString RotorPortParity = QStringLiteral("0");
    QString RotorPortWordlen = QStringLiteral("4");
    QString RotorPortStopbits = QStringLiteral("0");
    QString RotorPortSettings;         // "9600,N,8,1"
    bool IgnoreRotorEvents = false;
};
RotorState& GetRotorState();
// Back to the start state; the port window unloaded (tests).
void ResetRotorForTests();

// Start-up and shutdown.
void InitializeRotor();
void TerminateRotor();
void SaveRotorSettings();
bool IgnoreRotorControls();

// The link.
void OpenRotorPort();
void CloseRotorPort();
void SetRotorModel(int model);
void SetRotorPort(int port);
void SetRotorPortSpeed(int index);
void SetRotorPortParity(int index);
void SetRotorPortWordlen(int index);
void SetRotorPortStopbits(int index);
void UpdateRotorPortSettings();

// Commands.
void MoveRotor(int heading);
void StopRotor();
void SetRotorSpeed(int speed);
void SetupRotor();
void SetHygainRotorOptions();
void SendProsistelCommand(const QString& text);
void IssueDelayedRotorCommand();

// The main window's indicator: heading -1 for none; path 0 none, 1 short,
// 2 long; show writes the heading even on a band without rotation.
void SetAntPath(int heading, int path, bool show);

}  // namespace TarvelModule
