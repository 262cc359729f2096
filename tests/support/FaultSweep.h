#pragma once
// Fault sweeps: an operation run again and again with fault point n armed,
// n = 1, 2, ..., until a run in which no fault fired, each run's result
// checked. The points are whatever the hooks count (a file call of SQLite,
// a step of the settings store's write).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// How a test arms, disarms and asks about one kind of fault point.
struct FaultHooks {
    std::function<void(int n, bool persistent)> arm;  // the n-th point from now (1 = the next), once or from then on
    std::function<void()> disarm;
    std::function<bool()> fired;  // since the last arm
};

// Runs body with point n armed for n = 1, 2, ..., then check(fired) with
// the hooks disarmed, under a trace naming n and the mode; ends after a run
// in which nothing fired, or at a fatal failure. Returns the number of runs
// in which a fault fired.
int SweepFaults(const FaultHooks& hooks, bool persistent, const std::function<void()>& body,
                const std::function<void(bool fired)>& check);
// The same with prep run before every run (before the point is armed): it
// puts back what the run starts from, so each run meets the same files.
int SweepFaults(const FaultHooks& hooks, bool persistent, const std::function<void()>& prep,
                const std::function<void()>& body, const std::function<void(bool fired)>& check);

// One kind of fault at the file layer under every database connection of
// the process: the calls it fails (a set of
// Platform::Database::FileCall) and whether a write or open fails as on a
// full disk rather than as an I/O error.
struct FileFault {
    unsigned calls;
    bool diskFull;
    const char* name;
};
FaultHooks DatabaseFileFaults(const FileFault& fault);
// Every kind among calls: reads, writes (with syncs and truncations), opens,
// deletions, locks taken, looks for a file, sizes asked and locks released,
// each alone; writes and opens also as a full disk.
std::vector<FileFault> EveryFileFault(unsigned calls = ~0u);
// SweepFaults for each fault, once and then from then on, under a trace
// naming it; prep before every run. Returns the runs in which one fired.
int SweepEveryFileFault(const std::vector<FileFault>& faults, const std::function<void()>& prep,
                        const std::function<void()>& body, const std::function<void(bool fired)>& check);

// Files as they are now, put back by Restore: each with its bytes, or
// removed when it was not there (a journal left by the run before).
class FileSnapshot {
public:
    explicit FileSnapshot(const QStringList& paths);
    void Restore() const;

private:
    std::vector<std::pair<QString, std::optional<QByteArray>>> files_;
};

// The database at path and its journal as a writer killed in the middle of
// its transaction leaves them: change, a script run under a page cache too
// small to hold it (so pages of it reach the file and the journal is hot),
// taken before the transaction ends. The files themselves are left as they were.
FileSnapshot CrashImage(const QString& path, const char* change);
// The text gives SQLite's reason for such a fault.
bool NamesFileFault(const QString& text);

// The database file as a reader after the fault finds it: SQLite's quick
// check, the schema and every row of every table (rows sorted), one line each.
std::string DatabaseDump(const QString& path);
