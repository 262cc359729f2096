#include "reference/DXCCdata.h"

#include "platform/MessageSink.h"
#include "reference/DXCCdataModule.h"
#include "reference/ReferenceHooks.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace {
template <class W>
W* named(QWidget* parent, const char* name) {
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}
}  // namespace

DXCCdata::DXCCdata(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DXCCdata"));
    setWindowTitle(QStringLiteral("DXCC Database"));
    auto* form = new QFormLayout(this);
    masterCount_ = named<QLabel>(this, "MasterCount");
    dxccCount_ = named<QLabel>(this, "DXCCCount");
    prefixCount_ = named<QLabel>(this, "PrefixCount");
    locationCount_ = named<QLabel>(this, "LocationCount");
    settingsCount_ = named<QLabel>(this, "SettingsCount");
    currentVersion_ = named<QLineEdit>(this, "CurrentVersion");
    currentVersion_->setReadOnly(true);
    newVersion_ = named<QLineEdit>(this, "NewVersion");
    versionModifiedCheck_ = named<QCheckBox>(this, "VersionModifiedCheck");
    form->addRow(QStringLiteral("Master"), masterCount_);
    form->addRow(QStringLiteral("DXCC"), dxccCount_);
    form->addRow(QStringLiteral("Prefix"), prefixCount_);
    form->addRow(QStringLiteral("Location"), locationCount_);
    form->addRow(QStringLiteral("Settings"), settingsCount_);
    form->addRow(QStringLiteral("Current version"), currentVersion_);
    form->addRow(QStringLiteral("New version"), newVersion_);
    form->addRow(QStringLiteral("Modified"), versionModifiedCheck_);
    for (QLabel* l : {masterCount_, dxccCount_, prefixCount_, locationCount_, settingsCount_})
        l->setTextFormat(Qt::PlainText);
    hide();
}

namespace {
DXCCdata*& loadedWindow() {
    static DXCCdata* w = nullptr;
    return w;
}
}  // namespace

DXCCdata::~DXCCdata() {
    if (loadedWindow() == this) loadedWindow() = nullptr;
}

void DXCCdata::StateChanged() {
    if (DXCCdata* w = loadedWindow()) w->RefreshLabels();
}

DXCCdata::LoadResult DXCCdata::Load() {
    Reference::Hooks& hooks = Reference::GetHooks();
    loadedWindow() = this;
    loaded_ = true;
    if (!DXCCdataModule::Initialize()) {
        if (DXCCdataModule::GetState().lockedOut) return LoadResult::Locked;  // shutdown already run
        Platform::MessageSink::Show(QStringLiteral("Tarvel is terminating"), QStringLiteral("Tarvel"));
        hooks.endProgram(1);
        return LoadResult::Missing;
    }
    hooks.openIotaDatabase();
    RefreshLabels();
    return LoadResult::Ok;
}

void DXCCdata::Unload() {
    if (!loaded_) return;
    Reference::Hooks& hooks = Reference::GetHooks();
    hooks.closeIotaDatabase();
    DXCCdataModule::Terminate();
    if (loadedWindow() == this) loadedWindow() = nullptr;
    loaded_ = false;
}

void DXCCdata::RefreshLabels() {
    const DXCCdataModule::EditorState& e = DXCCdataModule::GetState().editor;
    masterCount_->setText(QString::number(e.masterCount));
    dxccCount_->setText(QString::number(e.dxccCount));
    prefixCount_->setText(QString::number(e.prefixCount));
    locationCount_->setText(QString::number(e.locationCount));
    settingsCount_->setText(QString::number(e.settingsCount));
    currentVersion_->setText(e.currentVersion);
    if (newVersion_->text().trimmed().isEmpty()) newVersion_->setText(e.newVersion);
    versionModifiedCheck_->setChecked(e.versionModified);
}
