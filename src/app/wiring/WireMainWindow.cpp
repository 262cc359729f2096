/*
 * Lends the main window's boxes and the display module to the reference databases, the
 * configuration window, the geodesy code and the shared services. The lambdas store no results:
 * they run when called and forward to the window passed in, to statics of the window classes or to
 * module functions. Fields are assigned one at a time, because other wiring functions fill further
 * fields of the same structs, such as closeLog and requestQSLInfo.
 */
#include "app/wiring/Wiring.h"

#include "core/Common.h"
#include "core/GeodesyState.h"
#include "mainwindow/ControlColors.h"
#include "mainwindow/DisplayModule.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TarvelMain.h"
#include "reference/CallsignResolution.h"
#include "reference/DXCCRecordsets.h"
#include "reference/DXCCdataModule.h"
#include "reference/ReferenceHooks.h"
#include "settings/TarvelConfig.h"

#include <QComboBox>
#include <QLineEdit>

namespace Wiring {
namespace {

void fillReferenceHooks(TarvelMain* w) {
    Reference::Hooks& h = Reference::GetHooks();
    h.updateInfo = [](DXCCRecordsets& group) { TarvelModule::UpdateInfo(group); };
    // The entity a lookup showed: the list's text can be a beacon's prefix
    // over the boxes of the entity before.
    h.shownDXCCPrefix = [] {
        // With shown false the answer is empty, whatever dxccPrefix still holds.
        const TarvelModule::ShownEntity& e = TarvelModule::LastShownEntity();
        return e.shown ? e.dxccPrefix : QString();
    };
    h.selectCallsignText = [w] { w->controls().Prefix->selectAll(); };
    h.setCallsignBlue = [](const QString& text) { TarvelModule::SetCallsignBlue(text); };
    h.fillEntityLists = [w](const std::vector<Reference::EntityListEntry>& prefixes,
                            const std::vector<Reference::EntityListEntry>& names) {
        w->FillEntityLists(prefixes, names);
    };
    // Runs the unload handler directly, with no close() before it; main() passes the same 1 when
    // the display connection breaks.
    h.shutdownProgram = [w] { w->Form_Unload(1); };
    h.endProgram = [w](int status) {
        // The reason is logged first, since the next call ends the process. A status of 0 is
        // raised to 1, so a stopped start does not report success; a status of 3 stays 3.
        Common::ErrorLog(QStringLiteral("Tarvel start stopped: the DXCC database cannot be used"));
        w->EndProcess(status == 0 ? 1 : status);
    };
}

void fillConfigHooks(TarvelMain* w) {
    TarvelConfigHooks& h = TarvelConfig::GetHooks();
    h.resetLotW = [] { TarvelModule::ResetLotW(); };
    h.shownCallsign = [w] { return w->controls().Prefix->text(); };
    h.markCallsignLookedUp = [w] { ControlColors::SetTextColor(w->controls().Prefix, ControlColors::kLookedUp); };
    h.clearInfo = [] { TarvelModule::ClearInfo(); };
    h.checkLotW = [] { TarvelModule::CheckLotW(); };
    h.getCallInfo = [](const QString& call) {
        return TarvelModule::GetCallInfo(call, TarvelModule::LookupRecordsets(), true);
    };
    // The code is handed over as decimal text: 291 becomes "291".
    h.countryCodePrefix = [](int code) { return DXCCdataModule::GetCountryCodePrefix(QString::number(code)); };
    h.entityNameOfPrefix = [](const QString& prefix) { return DXCCdataModule::EntityNameOfPrefix(prefix); };
    h.dxccEntities = [] { return DXCCdataModule::DXCCEntities(); };
}

void fillGeodesyHooks() {
    TarvelModule::GeodesyHooks& h = TarvelModule::GetGeodesyHooks();
    h.setMainText = [](MainBoxes::Id box, const QString& text) { TarvelMain::SetShownText(box, text); };
    h.mainText = [](MainBoxes::Id box) { return TarvelMain::ShownText(box); };
    // Box() can give null; the tip is then dropped, and setMainVisible below follows the same
    // rule.
    h.setMainToolTip = [](MainBoxes::Id box, const QString& tip) {
        if (QWidget* c = TarvelMain::Box(box)) c->setToolTip(tip);
    };
    h.setMainVisible = [](MainBoxes::Id box, bool visible) {
        if (QWidget* c = TarvelMain::Box(box)) c->setVisible(visible);
    };
    h.setConfigText = [](ConfigBoxes::Id box, const QString& text) { TarvelConfig::SetControlText(box, text); };
    h.configText = [](ConfigBoxes::Id box, const QString& fallback) { return TarvelConfig::ControlText(box, fallback); };
    h.distanceInMiles = [] { return TarvelConfig::DistanceInMiles(); };
    h.updateCaption = [] { TarvelModule::UpdateCaption(); };
}

}  // namespace

void WireMainWindow(TarvelMain& window) {
    // The hooks keep this pointer after the function returns, so the window must outlive every
    // call made through them.
    TarvelMain* w = &window;
    fillReferenceHooks(w);
    fillConfigHooks(w);
    fillGeodesyHooks();
    Common::Hooks& common = Common::GetHooks();
    common.errorLogExists = [] { TarvelModule::ErrorLogExists(); };
    common.interopCaption = [] { return TarvelModule::GetInteropCaption(); };
}

}  // namespace Wiring
