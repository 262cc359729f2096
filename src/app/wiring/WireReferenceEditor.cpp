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
#include <QPointer>
#include <QTimer>

namespace Wiring {
namespace {

QLineEdit* callbookBox() {
    DDEClient* client = DDEClient::Find();
    return client ? client->TessalyCallbookResult : nullptr;
}

// The client window is made during start-up, after the wiring: its result
// box is joined to the waiting lookup when a lookup first needs it.
void joinCallbookBox() {
    static QPointer<QLineEdit> joined;
    QLineEdit* box = callbookBox();
    if (!box || box == joined) return;
    QObject::connect(box, &QLineEdit::textChanged, box, [] { CallbookAccess::ResultChanged(); });
    joined = box;
}

void wireEditor() {
    DXCCdata::Links& e = DXCCdata::GetLinks();
    e.updateCaption = [] { TarvelModule::UpdateCaption(); };
    e.displayInfo = [](const QString& prefix, const QString& name, const QString& location, double latitude,
                       double longitude) { TarvelModule::DisplayInfo(prefix, name, location, latitude, longitude); };
}

void wireIota() {
    DXIOTAModule::GetLinks().showVersion = [](const QString& version, const QString& toolTip) {
        if (TarvelConfig* config = TarvelConfig::Find()) config->IOTADatabaseVersion->setText(version);
        if (TarvelMain* m = TarvelMain::Find()) m->controls().IOTAStatus->setToolTip(toolTip);
    };
}

void wireCallbook() {
    CallbookAccess::Links& c = CallbookAccess::GetLinks();
    c.openResult = [] {
        if (DDEClient::Find()) DDEClientModule::ReopenCallbookResult();
    };
    c.clearResult = [] {
        joinCallbookBox();
        if (QLineEdit* box = callbookBox()) box->clear();
    };
    c.requestCallbookInfo = [](const QString& book, const QString& callsign) {
        DDEClientModule::RequestCallbookInfo(book, callsign);
    };
    c.refreshResult = [] { return DDEClient::Find() ? DDEClientModule::CallbookResultNow() : QString(); };
    c.resultText = [] {
        QLineEdit* box = callbookBox();
        return box ? box->text() : QString();
    };
    c.startTimer = [] {
        if (DDEClient* client = DDEClient::Find()) client->StartInternetCallbookTimer();
    };
    c.stopTimer = [] {
        if (DDEClient* client = DDEClient::Find()) client->InternetCallbookTimer->stop();
    };
}

}  // namespace

void WireReferenceEditor() {
    wireEditor();
    wireIota();
    wireCallbook();
}

}  // namespace Wiring
