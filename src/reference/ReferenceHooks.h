#pragma once
// Calls from the reference databases and callsign resolution up into later
// subsystems (main window, world map, messaging). The wiring
// (src/app/wiring/) fills them at start-up; this library and its tests run
// without the windows. The configuration window and the editor window are
// called plainly, and so are the configuration window's seams for calls it
// makes too (TarvelConfig::GetHooks(): clearInfo, checkLotW, shownCallsign).
#include <QString>
#include "platform/Seam.h"
#include "platform/TestSeam.h"
#include <memory>
#include <vector>

struct DXCCRecordsets;
namespace Platform {
class Database;
}

namespace Reference {

// One entry of the main window's entity lists: text and item data.
struct EntityListEntry {
    QString text;
    int itemData = 0;
};

struct Hooks {
    // Main window display (TarvelModule.UpdateInfo).
    Platform::Seam<void(DXCCRecordsets& group)> updateInfo{"Reference.updateInfo"};
    // Text of TarvelMain.DXCC (prefix list).
    Platform::Seam<QString()> shownDXCCPrefix{"Reference.shownDXCCPrefix"};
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

    // The open log around a regeneration (TarvelModule.CloseLog / ReOpenProgressTable);
    // the main window's shutdown closes the log with closeLog too.
    Platform::Seam<void()> closeLog{"Reference.closeLog"};
    Platform::Seam<void()> reOpenProgressTable{"Reference.reOpenProgressTable"};
    // TarvelMain.Form_Unload then end of the process with a non-zero status:
    // the DXCC database is held exclusively by another program.
    Platform::Seam<void()> shutdownProgram{"Reference.shutdownProgram"};
    // End the process at once, no unload (DXCC.mdb missing).
    Platform::Seam<void(int status)> endProgram{"Reference.endProgram"};
};

Hooks& GetHooks();
// Every seam and test seam empty again (tests).
void ResetHooks();

// Test seams: the reference tests stand in for the configuration window's
// override table and LotW version label, and open the regeneration's
// connections (the one it writes through, then the reopened one) to make
// them fail; empty in the program.
struct ForTests {
    Platform::TestSeam<QString(const QString& callsign)> overidePrefix;
    Platform::TestSeam<void(const QString& text)> showLotWVersion;
    Platform::TestSeam<std::shared_ptr<Platform::Database>(const QString& path)> openRegeneration;
};
inline ForTests& TestSeams() { return Platform::TestSeamsOf<ForTests>(); }

// The override entity prefix of a callsign in the configuration window, ""
// when there is none or no window.
QString OveridePrefix(const QString& callsign);
// The LotW database version in the configuration window's label.
void ShowLotWVersion(const QString& text);

}  // namespace Reference
