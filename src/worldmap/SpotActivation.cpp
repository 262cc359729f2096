/*
 * Takes the visible spot nearest a map point and passes that one record through a fixed chain:
 * main window subject, tooltip, tuning and logging, then the antenna. ActivateSpot holds the
 * order, and an error raised in one step leaves the later steps undone. The tuning step offers the
 * spot to Faldric for certain modes and settings, and drives the transceiver, logger and callbook
 * program itself when that hand-off was not made or not taken. The antenna step works from the
 * main window's heading boxes and not from the spot, so it comes last.
 */
#include "worldmap/SpotActivation.h"

#include "core/Common.h"
#include "core/Frequency.h"
#include "mainwindow/DisplayModule.h"
#include "mainwindow/PositionSelection.h"
#include "mainwindow/TarvelMain.h"
#include "platform/Bus.h"
#include "platform/Vb.h"
#include "reference/CallsignResolution.h"
#include "reference/DXCCRecordsets.h"
#include "reference/ReferenceHooks.h"
#include "settings/RotorTabSeams.h"
#include "settings/TarvelConfig.h"
#include "worldmap/DXEarth.h"
#include "worldmap/EarthMapPicture.h"
#include "worldmap/PlainText.h"
#include "worldmap/PlotPeers.h"
#include "worldmap/SpotTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace TarvelModule {
namespace {

// A button that does not exist counts as not ticked, so callers can pass the configuration's
// pointers untested.
bool checked(QAbstractButton* b) { return b && b->isChecked(); }

bool nativeMapChosen(TarvelConfig* c) { return checked(c->WorldMapNativeButton); }

void setMapTip(const QString& tip) {
    if (DXEarth* map = DXEarth::Find()) map->EarthMap->setToolTip(WorldMap::PlainToolTip(tip));
}

// The main window's heading box as a whole number; 0 when it is none.
int headingOf(QLineEdit* box) {
    // A missing box reads as empty text, which is not numeric and so gives 0.
    const QString text = box ? box->text().trimmed() : QString();
    if (!Platform::Vb::IsNumeric(text)) return 0;
    // beyond 16 bits: no heading
    return Common::IgnoreOnly<Platform::Vb::Error>(QStringLiteral("TarvelModule.ActivateSpot, heading ") + text,
                                                   [&] { return int(Platform::Vb::CInt(text)); }, 0);
}

// The spot's station as the main window's subject.
void showStation(const SpotRecord& s) {
    // The DXCC box gets the spot's own prefix, while the lookup prefers the override configured
    // for this callsign and falls back to the spot's prefix when there is none. A failed lookup
    // clears the station information, so that of the previous subject does not stay.
    TarvelMain* m = TarvelMain::Find();
    if (!m) return;
    TarvelModule::SetCallsignBlue(s.SpotCall);
    m->SetComboNoClick(m->controls().DXCC, s.DXCCPrefix);
    QString p = TarvelConfig::Load()->GetOveridePrefix(s.SpotCall);
    if (p.isEmpty()) p = s.DXCCPrefix;
    if (SelectDXCCPrefix(s.SpotCall, p, LookupRecordsets(), true, false, false)) CheckLotW();
    else ClearInfo();
}

// A dated CW spot gives "call   14025.0   CW   1830Z   SP: 45"; without a readable time the
// "1830Z" part drops out.
QString activationTip(const SpotRecord& s, const QString& mode) {
    const QString gap = QStringLiteral("   ");
    QString tip = s.SpotCall + gap + s.Frequency + gap + mode;
    if (s.Dated) {
        tip += gap + Platform::Vb::FormatDate(s.SpotDate, QStringLiteral("hhnn")) + QStringLiteral("Z   SP: ");
    } else {
        tip += QStringLiteral("   SP: ");
    }
    return tip + QString::number(s.ShortPathBearing);
}

// Tunes through Faldric or the transceiver, then the logger and the callbook
// program when Faldric did not take it.
void retune(const SpotRecord& s, const QString& mode, TarvelConfig* c) {
    // Two mode names part ways here: xcvrMode is what the transceiver is set to, logMode what the
    // log entry carries. Both start as the spot's mode.
    WorldMap::PlotPeers& peers = WorldMap::GetPlotPeers();
    // The peers get the kHz as plain decimal text: "." before the decimals, no grouping.
    const std::optional<double> kHz = ReadFrequencyKHz(s.Frequency);
    const QString freq = FrequencyPeerText(s.Frequency);
    const QString qsx = FrequencyPeerText(s.QSXFrequency);
    QString xcvrMode = mode;
    QString logMode = mode;
    bool handed = false;
    // Captures by reference, so it sends the two modes as they stand at the call; a branch that
    // changes one must do so before calling it.
    const auto handOff = [&] {
        return peers.sendSoundcardNewEntry(freq, qsx, xcvrMode, s.SpotCall, logMode, 0, s.DXCCPrefix, s.Grid);
    };
    static const QStringList kSoundcardModes = {QStringLiteral("PSK63"), QStringLiteral("PSK31"), QStringLiteral("PKT"),
                                                QStringLiteral("THRB"),  QStringLiteral("MT63"),  QStringLiteral("HELL"),
                                                QStringLiteral("SSTV"),  QStringLiteral("MFSK16"), QStringLiteral("TOR")};
    if (mode == QLatin1String("SSB")) {
        // A frequency that is not a number ends the activation here (error 13).
        if (!kHz) Common::Raise(Common::kTypeMismatch);
        // The sideband follows the frequency: 14200 gives USB, 7100 gives LSB, and exactly 10000
        // still LSB.
        xcvrMode = *kHz > 10000 ? QStringLiteral("USB") : QStringLiteral("LSB");
        if (checked(c->SSBviaFDCheck)) handed = handOff();
    } else if (mode == QLatin1String("AM")) {
        if (checked(c->AMviaFDCheck)) handed = handOff();
    } else if (mode == QLatin1String("FM")) {
        if (checked(c->FMviaFDCheck)) handed = handOff();
    } else if (mode == QLatin1String("CW")) {
        if (checked(c->CWMode[0])) xcvrMode = QStringLiteral("CW");
        else if (checked(c->CWMode[1])) xcvrMode = QStringLiteral("CWR");
        else if (checked(c->CWMode[2])) {
            handed = handOff();
            if (!handed) xcvrMode = QStringLiteral("CW");
        }
    } else if (mode == QLatin1String("RTTY")) {
        // Offered to Faldric whatever RTTY setting is ticked; the settings decide the
        // transceiver's mode only after a refusal.
        handed = handOff();
        if (!handed) {
            if (checked(c->RTTYMode[0])) xcvrMode = QStringLiteral("RTTY");
            else if (checked(c->RTTYMode[1])) xcvrMode = QStringLiteral("RTTYR");
            else if (checked(c->RTTYMode[4])) xcvrMode = QStringLiteral("PKT");
            else if (checked(c->RTTYMode[2])) xcvrMode = QStringLiteral("USB");
            else xcvrMode = QStringLiteral("LSB");
        }
    } else if (mode == QLatin1String("FSK31")) {
        // Set ahead of the hand-off, so Faldric and the log entry both get RTTY as the logged
        // mode.
        logMode = QStringLiteral("RTTY");
        handed = handOff();
    } else if (kSoundcardModes.contains(mode)) {
        handed = handOff();
    }
    if (handed) return;  // Faldric tunes and logs

    peers.sendXcvrFreqMode(freq, xcvrMode);
    // Split is set after the main frequency, and only for a split frequency above zero; "" or 0
    // means the spot has none.
    if (FrequencyKHz(s.QSXFrequency) > 0 && checked(c->XcvrSplitCheck)) peers.xcvrSplit(qsx);
    // MHz with four decimals, in the invariant form the logging program reads.
    const QString entryFreq =
        kHz ? Platform::Vb::FormatInvariant(*kHz / 1000, QStringLiteral("###0.0000")) : QStringLiteral("0");
    // 14025.5 kHz is logged as 14.0255; a frequency that is no number, possible outside SSB, is
    // logged as "0".
    if (TarvelMain* m = TarvelMain::Find()) m->LogTheEntry(s.SpotCall, entryFreq, logMode, 0, s.DXCCPrefix, s.Grid);
    TarvelConfig::GetHooks().requestQSLInfo(s.SpotCall);
}

// Takes shift 2 or 4 exactly; another value, such as 6 for both keys together, turns nothing.
void rotate(int shift) {
    TarvelMain* m = TarvelMain::Find();
    if (!m || (shift != 2 && shift != 4)) return;
    const bool shortPath = shift == 2;
    const int heading = headingOf(shortPath ? m->controls().ShortPath : m->controls().Longpath);
    RotorTab::GetSeams().setAntPath(heading, shortPath ? 1 : 2, false);
    MainWindow::GetPositionSeams().moveRotor(heading);
}

}  // namespace

void ActivateSpot(const MapCoord& coord, int shift) {
    Common::GuardVoid(QStringLiteral("TarvelModule.ActivateSpot"), [&] {
        Common::DebugLog(QStringLiteral("TarvelModule.ActivateSpot, x = %1, y = %2, shift = %3")
                             .arg(coord.Xoffset)
                             .arg(coord.Yoffset)
                             .arg(shift));
        TarvelConfig* c = TarvelConfig::Load();
        if (!checked(c->PlotKind[0])) return;
        // A copy, so the steps below keep the same spot even if its slot in the ring is written
        // over meanwhile.
        const SpotRecord s = GetClosestVisibleSpot(coord);
        Common::DebugLog(QStringLiteral("TarvelModule.ActivateSpot, spot = ") + Platform::Bus::Printable(s.SpotCall));
        if (!s.InUse) {
            // No spot near the point: the tip of an earlier activation is taken away.
            if (nativeMapChosen(c)) setMapTip(QString());
        } else {
            showStation(s);
            const QString mode = GetModeString(s.ModeIndex);
            if (nativeMapChosen(c)) setMapTip(activationTip(s, mode));
            retune(s, mode, c);
        }
        // Runs without a spot too; the antenna then goes to the heading the main window already
        // shows.
        rotate(shift);
    });
}

}  // namespace TarvelModule
