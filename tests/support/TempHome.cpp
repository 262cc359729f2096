/*
 * Builds a private folder tree and points the process environment at it, so that code reading
 * those variables lands in the temporary directory. The constructor saves the old values, makes
 * the folders and only then sets the variables. The destructor puts the values back before the
 * directory member is destroyed and its files removed.
 */
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <sys/stat.h>

namespace {
const char* const kVars[5] = {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_STATE_HOME", "TARVEL_HOME", "TARVEL_UNATTENDED"};
}

TempHome::TempHome() {
    for (int i = 0; i < 5; ++i) saved_[i] = qgetenv(kVars[i]);
    QDir d(dir_.path());
    d.mkpath("config/Ostrin");
    d.mkpath("run");
    d.mkpath("state");
    d.mkpath("Tarvel/Databases");
    d.mkpath("Tarvel/Maps");
    d.mkpath("Tarvel/Help");
    ::chmod(QFile::encodeName(runtimeFolder()).constData(), 0700);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.path() + "/config"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeFolder()));
    qputenv("XDG_STATE_HOME", QFile::encodeName(dir_.path() + "/state"));
    qputenv("TARVEL_HOME", QFile::encodeName(programFolder()));
    qputenv("TARVEL_UNATTENDED", "1");
}

TempHome::~TempHome() {
    for (int i = 0; i < 5; ++i) {
        // A null value means the variable was not set at all; one set to nothing comes back empty
        // but not null and is set again.
        if (saved_[i].isNull()) qunsetenv(kVars[i]);
        else qputenv(kVars[i], saved_[i]);
    }
}

QString TempHome::programFolder() const { return dir_.path() + "/Tarvel"; }
QString TempHome::configFolder() const { return dir_.path() + "/config/Ostrin"; }
QString TempHome::runtimeFolder() const { return dir_.path() + "/run"; }

bool TempHome::copySeedDatabase() const {
#ifdef TARVEL_OUTPUT_DIR
    const QString src = QStringLiteral(TARVEL_OUTPUT_DIR) + "/Databases/DXCC.mdb";
#else
    const QString src;
#endif
    const QString dst = programFolder() + "/Databases/DXCC.mdb";
    // QFile::copy does not overwrite, so an earlier copy has to go first.
    QFile::remove(dst);
    return QFile::copy(src, dst);
}
