#pragma once
// The messaging subsystem's entry points. The program's start and end
// (Program::Form_Load / Form_Unload, src/app/Program.cpp) call its start-up
// and shutdown at their steps; the wiring (src/app/wiring/WireMessaging.cpp)
// fills the main window's, the reference subsystem's and the world map's
// calls into this subsystem with them.
//
// Start() and Stop() run the same steps directly (tests, other callers):
// Start = log intake, server, client, peer links, announcements and the
// window topics; Stop = client, then server with the stop announcement.
namespace Messaging {

void Start();
void Stop();

// The window topics "TarvelMain" and "TarvelConfig" (read-only items).
void ServeWindowTopics();
void CloseWindowTopics();
// Reopens the frequency link to the radio program when it dropped (every clock tick).
void KeepFrequencyLink();

}  // namespace Messaging
