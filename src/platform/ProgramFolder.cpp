/*
 * Works out the program's folders and names from environment variables and Linux's link to the
 * running executable; paths are only put together, with no check that they exist.
 */
#include "platform/ProgramFolder.h"

#include <QFileInfo>

namespace Platform {

QString ProgramFolder() {
    const QString home = qEnvironmentVariable("TARVEL_HOME");
    if (!home.isEmpty()) return QFileInfo(home).absoluteFilePath();
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
}

QString DatabasesFolder() { return ProgramFolder() + QStringLiteral("/Databases"); }
QString MapsFolder() { return ProgramFolder() + QStringLiteral("/Maps"); }
QString HelpFolder() { return ProgramFolder() + QStringLiteral("/Help"); }

QString ExecutableName() {
    // Only the last suffix goes: tarvel.bin gives tarvel, and tarvel.2.bin gives tarvel.2.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).completeBaseName();
}

bool Unattended() { return qEnvironmentVariable("TARVEL_UNATTENDED") == QLatin1String("1"); }

QString AppName() { return QStringLiteral("Tarvel"); }

}  // namespace Platform
