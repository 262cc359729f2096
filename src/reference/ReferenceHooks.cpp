#include "reference/ReferenceHooks.h"

#include "settings/TarvelConfig.h"

#include <QLabel>

namespace Reference {

Hooks& GetHooks() {
    static Hooks hooks;
    return hooks;
}
namespace {
// Made at load time, so its seams are registered before the wiring runs.
[[maybe_unused]] Hooks& registered = GetHooks();
}  // namespace

void ResetHooks() {
    GetHooks() = Hooks{};
    TestSeams() = ForTests{};
}

QString OveridePrefix(const QString& callsign) {
    return TestSeams().overidePrefix.Call(
        [](const QString& call) {
            TarvelConfig* config = TarvelConfig::Find();
            return config ? config->GetOveridePrefix(call) : QString();
        },
        callsign);
}

void ShowLotWVersion(const QString& text) {
    TestSeams().showLotWVersion.Call(
        [](const QString& version) {
            if (TarvelConfig* config = TarvelConfig::Find(); config && config->LotWDatabaseVersion)
                config->LotWDatabaseVersion->setText(version);
        },
        text);
}

}  // namespace Reference
