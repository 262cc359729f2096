#pragma once
// Calls from the reference databases and callsign resolution up into later
// subsystems (main window, world map, messaging) and into the configuration
// window. The wiring (src/app/wiring/) fills them at start-up; this library
// and its tests run without the windows.
#include <QString>
#include "platform/Seam.h"
#include <vector>

struct DXCCRecordsets;

namespace Reference {

// One entry of the main window's entity lists: text and item data.
struct EntityListEntry {
    QString text;
    int itemData = 0;
};

struct Hooks {
    // TarvelConfig.GetOveridePrefix: the override entity prefix of a callsign, or "".
    Platform::Seam<QString(const QString& callsign)> getOveridePrefix{"Reference.getOveridePrefix"};

    // Main window display (TarvelModule.UpdateInfo / ClearInfo / CheckLotW).
    Platform::Seam<void(DXCCRecordsets& group)> updateInfo{"Reference.updateInfo"};
    Platform::Seam<void()> clearInfo{"Reference.clearInfo"};
    Platform::Seam<void()> checkLotW{"Reference.checkLotW"};
    // Texts of TarvelMain.DXCC (prefix list) and TarvelMain.Prefix (callsign box).
    Platform::Seam<QString()> shownDXCCPrefix{"Reference.shownDXCCPrefix"};
    Platform::Seam<QString()> shownCallsign{"Reference.shownCallsign"};
    // Select the whole text of the callsign box.
    Platform::Seam<void()> selectCallsignText{"Reference.selectCallsignText"};
    // Put text into the callsign box in blue ("" empties it).
    Platform::Seam<void(const QString& text)> setCallsignBlue{"Reference.setCallsignBlue"};
    // Fill the DDE server's reply items for this DXCC prefix (DXCCPrefix, and
    // DXCCID, Cont, CQ, ITU, IOTA copied from the main window).
    Platform::Seam<void(const QString& dxccPrefix)> fillReplyItems{"Reference.fillReplyItems"};
    // DDEServerModule.DoLookup: resolve through the DDE server's own group.
    Platform::Seam<void(const QString& callsign)> doLookup{"Reference.doLookup"};

    // The entity lists TarvelMain.DXCC and TarvelMain.CountryCombo, each with
    // its leading blank entry, sorted as the lists show them.
    Platform::Seam<void(const std::vector<EntityListEntry>& prefixes,
                       const std::vector<EntityListEntry>& names)> fillEntityLists{"Reference.fillEntityLists"};
    // TarvelConfig.LotWDatabaseVersion label.
    Platform::Seam<void(const QString& text)> showLotWVersion{"Reference.showLotWVersion"};

    // The open log around a regeneration (TarvelModule.CloseLog / ReOpenProgressTable);
    // the main window's shutdown closes the log with closeLog too.
    Platform::Seam<void()> closeLog{"Reference.closeLog"};
    Platform::Seam<void()> reOpenProgressTable{"Reference.reOpenProgressTable"};
    // A regeneration begins (true) or ends (false). It pumps events while
    // it uses the databases: a close or SIGTERM served meanwhile waits for
    // the end of the outermost one, then shuts down.
    Platform::Seam<void(bool hold)> holdShutdown{"Reference.holdShutdown"};
    // Hourglass on the editor window while a regeneration runs.
    Platform::Seam<void(bool busy)> hourglass{"Reference.hourglass"};
    // The editor's grid to Master row n (1 = first, editor order).
    Platform::Seam<void(int masterRecord)> showMasterRow{"Reference.showMasterRow"};

    // TarvelMain.Form_Unload then end of the process with a non-zero status:
    // the DXCC database is held exclusively by another program.
    Platform::Seam<void()> shutdownProgram{"Reference.shutdownProgram"};
    // End the process at once, no unload (DXCC.mdb missing).
    Platform::Seam<void(int status)> endProgram{"Reference.endProgram"};
};

Hooks& GetHooks();
// Every seam empty again (tests).
void ResetHooks();

// holdShutdown for the lifetime of the object.
struct ShutdownHold {
    ShutdownHold() { GetHooks().holdShutdown(true); }
    ~ShutdownHold() { GetHooks().holdShutdown(false); }
    ShutdownHold(const ShutdownHold&) = delete;
    ShutdownHold& operator=(const ShutdownHold&) = delete;
};

}  // namespace Reference
