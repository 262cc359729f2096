#pragma once
// The IOTA box of the main window (TarvelModule.SelectIOTATag and the
// status box's neutral look).
#include <QString>

namespace TarvelModule {

// Normalises the typed reference (replacing it, and the IOTA box's text,
// by its normal form), clears the panel and, when IOTA.mdb holds the group,
// shows it and designates the centre of its box. An invalid or unknown
// reference leaves the cleared panel, silently.
void SelectIOTATag(QString& reference);
// The status box back to "IOTA" in black with the database's version tooltip.
void ResetIotaStatus();

}  // namespace TarvelModule
