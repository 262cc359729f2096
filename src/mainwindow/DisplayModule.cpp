// The display module's state. Its start-up and shutdown (TarvelModule::
// Initialize and Terminate) are steps of the program's, in app/Program.cpp.
#include "mainwindow/DisplayModule.h"

namespace TarvelModule {
namespace {

DisplayState& storage() {
    static DisplayState s;
    return s;
}

}  // namespace

DisplayState& GetDisplayState() { return storage(); }
void ResetDisplayStateForTests() { storage() = DisplayState{}; }
int GetPathStep() { return storage().pathStep; }
int GetTerminatorStep() { return storage().terminatorStep; }

}  // namespace TarvelModule
