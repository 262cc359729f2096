#pragma once
// Small stand-ins for the rotator controllers, one per protocol family, that
// read the bytes a controller would receive and say what it would do. They
// are written from the controllers' command descriptions, not from the
// program's encoder, so a test can check both the exact bytes and their
// meaning.
//
//   CR lines  (M2 RC2800P-A, Yaesu, Heath, M2 RC2800PX, Prosistel, TrackBox)
//   Hygain    (";"-ended commands and one-letter options)
//   binary    (SARtek, TIC, AlfaSpid: fixed-length frames)
#include <QByteArray>
#include <QString>
#include <QStringList>

struct SimulatedRotor {
    int azimuth = -1;     // where it was last told to go
    int moves = 0;        // movements started
    int stops = 0;
    int speed = -1;       // 0 slow .. 2 fast, as the model's speed command says
    QString options;      // Hygain option letters in arrival order
    bool armed = false;   // Hygain: a preset waits for its move command
    QStringList setups;   // set-up commands understood
    QStringList unknown;  // anything the controller would not understand
};

// Feeds everything received to the simulator of the model (1..12).
SimulatedRotor Simulate(int model, const QByteArray& received);
