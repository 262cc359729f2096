#pragma once
// Calls from the reference databases and callsign resolution up into later
// subsystems (main window, world map, messaging) and into the configuration
// window. Each is set by its owner at start-up and does nothing until then,
// so this library and its tests run without the windows.
#include <QString>
#include <functional>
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
    std::function<QString(const QString& callsign)> getOveridePrefix;

    // Main window display (TarvelModule.UpdateInfo / ClearInfo / CheckLotW).
    std::function<void(DXCCRecordsets& group)> updateInfo;
    std::function<void()> clearInfo;
    std::function<void()> checkLotW;
    // Texts of TarvelMain.DXCC (prefix list) and TarvelMain.Prefix (callsign box).
    std::function<QString()> shownDXCCPrefix;
    std::function<QString()> shownCallsign;
    // Select the whole text of the callsign box.
    std::function<void()> selectCallsignText;
    // Put text into the callsign box in blue ("" empties it).
    std::function<void(const QString& text)> setCallsignBlue;
    // Fill the DDE server's reply items for this DXCC prefix (DXCCPrefix, and
    // DXCCID, Cont, CQ, ITU, IOTA copied from the main window).
    std::function<void(const QString& dxccPrefix)> fillReplyItems;
    // DDEServerModule.DoLookup: resolve through the DDE server's own group.
    std::function<void(const QString& callsign)> doLookup;

    // The entity lists TarvelMain.DXCC and TarvelMain.CountryCombo, each with
    // its leading blank entry, sorted as the lists show them.
    std::function<void(const std::vector<EntityListEntry>& prefixes,
                       const std::vector<EntityListEntry>& names)> fillEntityLists;
    // TarvelConfig.LotWDatabaseVersion label.
    std::function<void(const QString& text)> showLotWVersion;

    // The open log around a regeneration (TarvelModule.CloseLog / ReOpenProgressTable).
    std::function<void()> closeLog;
    std::function<void()> reOpenProgressTable;
    // Hourglass on the editor window while a regeneration runs.
    std::function<void(bool busy)> hourglass;
    // The editor's grid to Master row n (1 = first, editor order).
    std::function<void(int masterRecord)> showMasterRow;
    // The editor's count labels and version boxes changed (DXCCdata refreshes).
    std::function<void()> editorStateChanged;

    // IOTA database (its own module), opened after LotW and closed before it.
    std::function<void()> openIotaDatabase;
    std::function<void()> closeIotaDatabase;

    // TarvelMain.Form_Unload then end of the process with a non-zero status:
    // the DXCC database is held exclusively by another program.
    std::function<void()> shutdownProgram;
    // End the process at once, no unload (DXCC.mdb missing).
    std::function<void(int status)> endProgram;
};

Hooks& GetHooks();
// Back to no-ops (tests).
void ResetHooks();

}  // namespace Reference
