#pragma once
// The program's start and end, each in order and as plain calls into every
// layer. main() runs the start; the main window's unload reaches the end
// through its seam MainWindow.programEnd (the wiring fills it). The window
// keeps its own part, the rest of the sequence is here.
class TarvelMain;

namespace Program {

// The start-up: the main window's own first state (TarvelMain::Form_Load),
// then the rest, once. Each step sets the window's progress number first
// (21: the start ran to its end); a failing step ends the start there,
// reported with that number.
void Form_Load(TarvelMain& window);
// The shutdown's steps, each ignoring its errors; the main window decided
// it runs now and ends the process after it.
void Form_Unload(TarvelMain& window);

}  // namespace Program

namespace TarvelModule {

// The display module's start-up, a step of Form_Load; Terminate, a step of
// Form_Unload, saves only what Initialize read.
void Initialize();
void Terminate();

}  // namespace TarvelModule
