#include "app/wiring/Wiring.h"

#include "core/Common.h"
#include "core/GeodesyState.h"
#include "platform/Controls.h"
#include "mainwindow/ControlColors.h"
#include "mainwindow/DisplayModule.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TarvelMain.h"
#include "reference/CallsignResolution.h"
#include "reference/DXCCRecordsets.h"
#include "reference/DXCCdataModule.h"
#include "reference/ReferenceHooks.h"
#include "settings/TarvelConfig.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QLabel>
#include <QLineEdit>

namespace Wiring {
namespace {

void fillReferenceHooks(TarvelMain* w) {
    Reference::Hooks& h = Reference::GetHooks();
    h.updateInfo = [](DXCCRecordsets& group) { TarvelModule::UpdateInfo(group); };
    h.clearInfo = [] { TarvelModule::ClearInfo(); };
    h.checkLotW = [] { TarvelModule::CheckLotW(); };
    h.shownDXCCPrefix = [w] { return w->controls().DXCC->currentText(); };
    h.shownCallsign = [w] { return w->controls().Prefix->text(); };
    h.selectCallsignText = [w] { w->controls().Prefix->selectAll(); };
    h.setCallsignBlue = [](const QString& text) { TarvelModule::SetCallsignBlue(text); };
    h.fillEntityLists = [w](const std::vector<Reference::EntityListEntry>& prefixes,
                            const std::vector<Reference::EntityListEntry>& names) {
        w->FillEntityLists(prefixes, names);
    };
    h.shutdownProgram = [w] { w->Form_Unload(1); };
    h.holdShutdown = [w](bool hold) { w->HoldShutdown(hold); };
    h.endProgram = [w](int status) {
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
    h.getCallInfo = [](const QString& call) {
        return TarvelModule::GetCallInfo(call, TarvelModule::LookupRecordsets(), true);
    };
    h.countryCodePrefix = [](int code) { return DXCCdataModule::GetCountryCodePrefix(QString::number(code)); };
    h.entityNameOfPrefix = [](const QString& prefix) { return DXCCdataModule::EntityNameOfPrefix(prefix); };
    h.dxccEntities = [] { return DXCCdataModule::DXCCEntities(); };
}

// Text of a box, a label or a frame's caption.
void setControlText(QWidget* control, const QString& text) {
    if (auto* box = qobject_cast<QLineEdit*>(control)) box->setText(text);
    else if (auto* lb = qobject_cast<QLabel*>(control)) lb->setText(text);
    else if (auto* frame = qobject_cast<QGroupBox*>(control)) frame->setTitle(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(control)) b->setText(text);
}

QString controlText(QWidget* control) {
    if (auto* frame = qobject_cast<QGroupBox*>(control)) return frame->title();
    if (auto* b = qobject_cast<QAbstractButton*>(control)) return b->text();
    return control ? Platform::Controls::TextOf(control) : QString();
}

QWidget* configControl(const QString& name) {
    TarvelConfig* config = TarvelConfig::Find();
    return config ? Platform::Controls::Find(config, name) : nullptr;
}

void fillGeodesyHooks(TarvelMain* w) {
    TarvelModule::GeodesyHooks& h = TarvelModule::GetGeodesyHooks();
    h.setMainText = [w](const QString& name, const QString& text) {
        if (QWidget* c = Platform::Controls::Find(w, name)) setControlText(c, text);
    };
    h.mainText = [w](const QString& name) { return controlText(Platform::Controls::Find(w, name)); };
    h.setMainToolTip = [w](const QString& name, const QString& tip) {
        if (QWidget* c = Platform::Controls::Find(w, name)) c->setToolTip(tip);
    };
    h.setMainVisible = [w](const QString& name, bool visible) {
        if (QWidget* c = Platform::Controls::Find(w, name)) c->setVisible(visible);
    };
    h.setConfigText = [](const QString& name, const QString& text) {
        if (QWidget* c = configControl(name)) setControlText(c, text);
    };
    h.configText = [](const QString& name, const QString& fallback) {
        return TarvelConfig::Find() ? controlText(configControl(name)) : fallback;
    };
    h.distanceInMiles = [] {
        const TarvelConfig* config = TarvelConfig::Find();
        return config && config->DistanceUnitsButton[0] && config->DistanceUnitsButton[0]->isChecked();
    };
    h.updateCaption = [] { TarvelModule::UpdateCaption(); };
}

}  // namespace

void WireMainWindow(TarvelMain& window) {
    TarvelMain* w = &window;
    fillReferenceHooks(w);
    fillConfigHooks(w);
    fillGeodesyHooks(w);
    Common::Hooks& common = Common::GetHooks();
    common.errorLogExists = [] { TarvelModule::ErrorLogExists(); };
    common.interopCaption = [] { return TarvelModule::GetInteropCaption(); };
}

}  // namespace Wiring
