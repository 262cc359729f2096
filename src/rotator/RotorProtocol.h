#pragma once
// The command bytes of each rotator model. Pure functions: the rotator
// procedures decide when to send, these say what. Every element of a result
// is one write to the port, in order; an empty result sends nothing.
//
// Azimuths are 0..359 (RotorAzimuth gives them). *ddd* below is three digits
// with leading zeros, *d* the number without.
#include <QByteArray>
#include <QString>
#include <vector>

namespace RotorProtocol {

enum Model : int {
    kNone = 0,
    kHygain = 1,
    kM2RC2800PA = 2,
    kYaesu = 3,
    kARSWIN = 4,
    kHeath = 5,
    kSARtek = 6,
    kTIC = 7,
    kAlfaSpid = 8,
    kM2RC2800PX = 9,
    kLPRotor = 10,
    kProsistel = 11,
    kTrackBox = 12,
};

using Writes = std::vector<QByteArray>;

// The two models that are outside programs reached by bus pokes.
bool IsProgramModel(int model);
// The caption of the model's option ("Hygain", ...), "" outside 1..12.
QString ModelCaption(int model);

// The azimuth sent for a heading: the offset box's text as a whole number
// (regional format, rounded; 0 when it does not read or exceeds 16 bits)
// reduced to 0..359, added to the heading, and the sum reduced to 0..359,
// so a negative heading never reaches a rotator.
int RotorAzimuth(int heading, const QString& offsetText);

Writes Move(int model, int azimuth);
// The command sent 500 ms after a move ("AM1;" for Hygain), "" for none.
QByteArray DelayedAfterMove(int model);
Writes Stop(int model);
// Speed 0 slow, 1 medium, 2 fast; other values send nothing.
Writes Speed(int model, int speed);
// What SetupRotor sends after opening, besides the Hygain options (model 1),
// which come from HygainOptions.
Writes Setup(int model);
Writes HygainOptions(bool endpoint, bool overshoot, bool unstick);
// STX "A" text CR, as one write.
QByteArray ProsistelFrame(const QString& text);

// The texts poked to the outside programs' AZIMUTH item.
QString ProgramMove(int azimuth);  // "GA:" + d
QString ProgramStop();             // "AR:0"

}  // namespace RotorProtocol
