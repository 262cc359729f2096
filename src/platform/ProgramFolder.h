#pragma once
// Where the program's own files live: $TARVEL_HOME when set, else the folder
// of the running executable.
#include <QString>

namespace Platform {
QString ProgramFolder();
QString DatabasesFolder();   // ProgramFolder()/Databases
QString MapsFolder();        // ProgramFolder()/Maps
QString HelpFolder();        // ProgramFolder()/Help
QString ExecutableName();    // name of the running executable, without folder
// "Tarvel": the program's settings area, bus application and Qt application name.
QString AppName();
bool Unattended();           // tests and TARVEL_UNATTENDED=1: no modal boxes
}
