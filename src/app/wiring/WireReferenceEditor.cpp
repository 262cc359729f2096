// The DXCC database editor, the IOTA database and the online callbook:
// their calls into the main window, the configuration window and the bus
// client.
#include "app/wiring/Wiring.h"

#include "core/Common.h"
#include "mainwindow/DisplayModule.h"
#include "mainwindow/PositionSelection.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TarvelMain.h"
#include "messaging/DDEClient.h"
#include "reference/CallbookAccess.h"
#include "reference/DXCCdata.h"
#include "reference/DXIOTAModule.h"
#include "settings/TarvelConfig.h"

#include <QLabel>
#include <QLineEdit>

namespace Wiring {
namespace {

void wireEditor() {
    DXCCdata::Links& e = DXCCdata::GetLinks();
    // Latitude comes before longitude on both sides. Both are doubles, so swapping them would
    // still compile and show the wrong place.
    e.displayInfo = [](const QString& prefix, const QString& name, const QString& location, double latitude,
                       double longitude) { TarvelModule::DisplayInfo(prefix, name, location, latitude, longitude); };
}

void wireIota() {
    DXIOTAModule::GetLinks().showVersion = [](const QString& version, const QString& toolTip) {
        // The two windows are looked up separately at each call: without a configuration window
        // the version text is dropped, but the main window still gets its tool tip.
        if (TarvelConfig* config = TarvelConfig::Find()) config->IOTADatabaseVersion->setText(version);
        if (TarvelMain* m = TarvelMain::Find()) m->controls().IOTAStatus->setToolTip(toolTip);
    };
}

void wireCallbook() {
    // The callbook code reaches the bus client only through these links. refreshResult and
    // resultText hand a value back to the caller; the others just pass the call on. The timer
    // belongs to the client module, and the callbook side starts and stops it here.
    CallbookAccess::Links& c = CallbookAccess::GetLinks();
    c.openResult = [] { DDEClientModule::ReopenCallbookResult(); };
    c.clearResult = [] { DDEClientModule::ClearCallbookResult(); };
    c.requestCallbookInfo = [](const QString& book, const QString& callsign) {
        DDEClientModule::RequestCallbookInfo(book, callsign);
    };
    c.refreshResult = [] { return DDEClientModule::CallbookResultNow(); };
    c.resultText = [] { return DDEClientModule::CallbookResultText(); };
    c.startTimer = [] { DDEClientModule::StartCallbookTimer(); };
    c.stopTimer = [] { DDEClientModule::StopCallbookTimer(); };
}

}  // namespace

// The three calls fill separate Links structs, so their order does not matter.
void WireReferenceEditor() {
    wireEditor();
    wireIota();
    wireCallbook();
}

}  // namespace Wiring
