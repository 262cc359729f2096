/*
 * Gives access to the shared Hooks object and passes two calls to the configuration window, each
 * through its test seam.
 */
#include "reference/ReferenceHooks.h"

#include "platform/LoadTime.h"
#include "settings/TarvelConfig.h"

#include <QLabel>

namespace Reference {

Hooks& GetHooks() {
    return Platform::MadeAtLoad<Hooks>::Get();
}

// Assigns into the existing objects, so references already obtained from GetHooks see the emptied
// seams.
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
            // Without a window or label the text is dropped, not kept for later.
            if (TarvelConfig* config = TarvelConfig::Find(); config && config->LotWDatabaseVersion)
                config->LotWDatabaseVersion->setText(version);
        },
        text);
}

}  // namespace Reference
