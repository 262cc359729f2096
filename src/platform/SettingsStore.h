#pragma once
// The per-user settings store: application, section, key -> text.
//
// One INI file per application at $XDG_CONFIG_HOME/Ostrin/<App>.ini
// (default ~/.config). Sections and keys compare without case. Every read
// names its default. Every write goes through a temp file, fsync and rename,
// so a crash leaves the old file or the new one, never half of either. CR, LF
// and backslash in values are escaped so one value can never become two keys.
// The files of sibling programs (Corvath, Brindle, ...) are read, never
// written. Lines that cannot be parsed read as absent and are kept verbatim
// until a key of the file is saved. A save goes only to a file and a folder
// of the user who runs the program: a symlinked file is written through to
// its target when that and its folder are this user's; a link to another
// user's file or to nothing, another user's file or folder (the settings
// folder a link to one included, or to be made in one) is left alone. A read-only file is never
// replaced, nor is one too large to be settings (it is never read). Each such
// save fails, and the refusal is logged once. Temp files left by a save that
// died before its rename are removed from this user's folders when the store
// first reads Tarvel's file. A FIFO, folder or device where a file belongs is
// neither read (an open would wait for ever) nor replaced: it reads as an
// empty file and saves to it fail, logged once. Two copies of the program
// on one file lose no save of either: a save reads the file again, changes
// it and renames its new one over it holding a lock on "<file>.lock" beside
// it (a lock file of this user's, made once and kept). A save never waits for
// that lock: held by another program, the save is kept (reads see it, the log
// says so once) and written with the next save or a retry on the event loop
// once the lock is free. A save that finds no room on the disk for the file
// is kept the same way (the log names the file and the system's words) and
// written once there is room again.
#include <QStringList>
#include <optional>
#include "platform/Error.h"

#include <QList>
#include <QPair>
#include <QString>
#include <cerrno>

namespace Platform::SettingsStore {

QString Get(const QString& app, const QString& section, const QString& key, const QString& defaultValue);
// Creates or replaces one key; false when the application is read-only or
// the file could not be written (the old file is then left as it was). A
// value the file holds already is not written again.
bool Save(const QString& app, const QString& section, const QString& key, const QString& value);
// Several keys of one section in one write of the file.
bool SaveMany(const QString& app, const QString& section, const QList<QPair<QString, QString>>& values);
// A save at close: only the values that differ from what this copy read for
// the key (its first Get) or last saved to it, so a value it never changed
// leaves what another copy on the file saved meanwhile. A default it read
// for a key the file lacked is written while the file still lacks it.
bool SaveChanged(const QString& app, const QString& section, const QList<QPair<QString, QString>>& values);
// The stored value (or one waiting to be saved), nullopt when absent; unlike
// Get it does not count as this copy's read of the key.
std::optional<QString> Peek(const QString& app, const QString& section, const QString& key);
// At the end: waits up to waitMs for the lock that kept saves back (a full
// disk is tried once), writes them, and logs the ones still not written
// with the cause, which it returns as "Section\Key=value".
QStringList FinishPendingSaves(int waitMs = 3000);
void DropPendingForTests();

// A name as the store compares it, without regard to case: equal for two
// names that differ only in case.
QString FoldedName(const QString& name);

bool IsWritable(const QString& app);   // only Tarvel's own file is written
// The application's file is one the store never replaces (read-only, too
// large, a FIFO or folder, another user's file or folder, a link to one or
// to nothing): every save fails, and the store says so once in the log.
bool SavesRefused(const QString& app);
// Why the last save that returned false failed: 70 the file may not be
// written (read-only, another user's), 57 a device error, 75 anything else;
// the detail names the file and the system's reason. (A full disk, 61, keeps
// the save for later instead: the last write that met one, its words naming
// the file.)
NumberedError LastSaveFailure();
QString FilePath(const QString& app);  // where the application's file lives
// Forget what was read (and the values SaveChanged compares with), so the
// next Get reads the files again (tests, and after another program may have
// changed a sibling's file).
void DropCache();

// Fault injection: the n-th step of the write path from now (1 = the next;
// the steps are create temp, write, fsync, rename) fails with errno error,
// once or from then on; n = 0 switches it off. With crash the temp file is
// left behind, as a crash would leave it.
constexpr int kWriteSteps = 4;
void FailWriteStepForTests(int n, bool persistent = false, bool crash = false, int error = EIO);
// A step failed so since the last FailWriteStepForTests.
bool WriteStepFailedForTests();

}  // namespace Platform::SettingsStore
