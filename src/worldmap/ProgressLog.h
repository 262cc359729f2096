#pragma once
// The open log: the logging program's database, of which only the table
// "Progress" is read (one row per DXCC entity, keyed by "CountryCode"), the
// award goals from the logging program's own settings, and the main window's
// progress grid that shows the displayed entity's status.
//
// A log is always opened read-only and never created: a file that is missing,
// not a regular file, too small to be a database, not a database, without a
// "Progress" table keyed by "CountryCode" with every field, or locked by
// another program leaves no log open, with the reason in the error log.
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

namespace Platform {
class Database;
class Recordset;
}  // namespace Platform

namespace TarvelModule {

struct ProgressLogState {
    bool LogIsOpen = false;
    std::shared_ptr<Platform::Database> ProgressDatabase;
    // Counted at the open; its rows are read by query, never copied whole.
    std::unique_ptr<Platform::Recordset> ProgressRecordset;
    QString LogPathname;      // the last open request, also when it was empty
    QString ProgressCaption;  // "Progress (file)" while open, "Progress " after a close
    std::array<int16_t, 18> AwardGoal{};  // by column; 3..17 read from the logging program
    QString LastFailure;      // why the last open failed, "" when it did not
    // While above 0, OpenProgressTable leaves the report of a failed open to
    // its caller (a peer's "newlog", refused with LastFailure).
    int failureToCaller = 0;
};
ProgressLogState& ProgressLog();
// Closes any open log and forgets everything (tests).
void ResetProgressLogForTests();

// Why the file cannot be a log database, "" when it may be one. Looks at the
// file only; nothing is opened or created.
QString LogFileProblem(const QString& pathname);

void SetLogOpen(bool open);
bool LogOpen();
// Closes the table and the database; the frame and its grid stay as shown.
void CloseLog();
void ReOpenProgressTable();
void OpenPrevLog();
// Switches to the log at pathname; "" closes the log unless "Open most
// recent log" is checked.
void OpenProgressTable(const QString& pathname);
void InitializeProgressGrid();
void UpdateProgressGrid();
// A status sent by the logging program for one entity; a malformed string
// changes nothing and is written to the error log.
void DDEUpdateProgressGrid(const QString& entityNumber, const QString& status);
void LoadAwardGoals();
bool IsAwardGoal(int column);
QString BandFieldName(int column);
QString ModeFieldName(int column);
// The logging program's log filter; accepted, changes nothing.
void UpdateLogFilter(const QString& filter);

}  // namespace TarvelModule
