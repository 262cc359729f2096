#pragma once
// Fault sweeps: an operation run again and again with fault point n armed,
// n = 1, 2, ..., until a run in which no fault fired, each run's result
// checked. The points are whatever the hooks count (a file call of SQLite,
// a step of the settings store's write).
#include <QString>
#include <functional>
#include <string>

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

// The file layer under every database connection of the process: a write,
// sync or truncation fails as an I/O error (once) or as a full disk (from
// then on, as a full disk stays full).
FaultHooks DatabaseFileFaults();
// The text gives SQLite's reason for such a fault.
bool NamesFileFault(const QString& text);

// The database file as a reader after the fault finds it: SQLite's quick
// check, the schema and every row of every table (rows sorted), one line each.
std::string DatabaseDump(const QString& path);
