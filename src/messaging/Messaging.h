#pragma once
// The messaging subsystem's entry points. InstallHooks() fills the main
// window's and the reference subsystem's calls into this subsystem
// (MainWindow::Hooks: initializeLogIntake, loadDDEServer, loadDDEClient,
// connectPeers, announceStart, terminateDDEClient, terminateDDEServer,
// doLog, setMainWindowState, requestQSLInfo, sendProgressFilter,
// executeOnLogger, encodeField, keepFrequencyLink; Reference::Hooks:
// fillReplyItems, doLookup; the world map's plot-queue count, rotation and
// prediction links), so TarvelMain::Form_Load / Form_Unload run the
// subsystem's start-up and shutdown at their steps. Call it once, before
// the main window's load.
//
// Start() and Stop() run the same steps directly (tests, other callers):
// Start = log intake, server, client, peer links, announcements and the
// window topics; Stop = client, then server with the stop announcement.
namespace Messaging {

void InstallHooks();
void Start();
void Stop();

// The window topics "TarvelMain" and "TarvelConfig" (read-only items).
void ServeWindowTopics();
void CloseWindowTopics();

}  // namespace Messaging
