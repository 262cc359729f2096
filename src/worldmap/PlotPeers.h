#pragma once
// What plotting and spot activation need of the messaging and rotator
// subsystems, which are built on top of this one: the transceiver's state
// as its links keep it, the commands sent to the transceiver-control and
// soundcard-mode programs, and the band rule of rotator control (which the
// command server and its client use too). The antenna turn is
// MainWindow::PositionSeams::moveRotor and RotorTab::Seams::setAntPath, the
// QSL route request TarvelConfigHooks::requestQSLInfo.
// Filled by the wiring.
#include "platform/Seam.h"

#include <QString>

namespace WorldMap {

struct PlotPeers {
    // DDEClientModule.ServerConnected(0) and the boxes DDEClient.Freq / Mode.
    Platform::Seam<bool()> transceiverConnected{"WorldMap.transceiverConnected"};
    Platform::Seam<QString()> transceiverFrequency{"WorldMap.transceiverFrequency"};
    Platform::Seam<QString()> transceiverMode{"WorldMap.transceiverMode"};
    // TarvelModule.RotorBandIndex: frequency in kHz as text to a BandIndex 0..16.
    Platform::Seam<int(const QString& frequencyKHz)> rotorBandIndex{"WorldMap.rotorBandIndex"};

    // DDEClientModule.SendSoundcardNewEntry: true only when Faldric took it.
    Platform::Seam<bool(const QString& frequency, const QString& split, const QString& mode, const QString& callsign,
                        const QString& logMode, int rotate, const QString& prefix, const QString& grid)>
        sendSoundcardNewEntry{"WorldMap.sendSoundcardNewEntry"};
    Platform::Seam<void(const QString& frequency, const QString& mode)> sendXcvrFreqMode{"WorldMap.sendXcvrFreqMode"};
    Platform::Seam<void(const QString& frequency)> xcvrSplit{"WorldMap.xcvrSplit"};
};

PlotPeers& GetPlotPeers();

}  // namespace WorldMap
