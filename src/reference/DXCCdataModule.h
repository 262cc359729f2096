#pragma once
// The DXCC reference database: opening DXCC.mdb and LotW.mdb, the lookup
// cursor groups, the country-code index behind the main window's entity
// lists, the database version settings, the LotW membership test and the
// regeneration of the derived tables (DXCC, Location, Prefix) from Master.
//
// Every procedure reports an unexpected failure through Common::ReportError
// with "DXCCdataModule.<name>" and returns what it has.
#include "platform/Recordset.h"
#include "reference/DXCCRecordsets.h"
#include "reference/ReferenceFileWatch.h"
#include "reference/ReferenceHooks.h"
#include "settings/ConfigHooks.h"

#include <QString>
#include <QVariant>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace DXCCdataModule {

constexpr int kCountryCodes = 1024;   // codes 0..1023
constexpr int kMaxRecordsetGroups = 5;

// What the editor window shows of the database (labels and version boxes).
struct EditorState {
    int masterCount = 0;
    int dxccCount = 0;
    int prefixCount = 0;
    int locationCount = 0;
    int settingsCount = 0;
    QString currentVersion;
    QString newVersion;
    bool versionModified = false;
};

// Result of one regeneration.
struct RebuildResult {
    bool completed = false;   // committed and reopened
    int masterRows = 0;       // rows walked
    int skippedRows = 0;      // bad rows left out (one log line each)
    int refusedPrefixes = 0;  // repeated or too long prefixes
    bool busy = false;        // refused: another program kept the file busy; nothing changed
    bool versionLost = false; // committed, but the new version could not be written (logged)
    QString message;          // what the operator is told at the end
};

// LotW.mdb and IOTA.mdb, at each clock tick: a file damaged, cut off or
// replaced by something that is no database is told once and not used (no
// callsign is a LotW user, no IOTA group is found) until a sound one is put
// there, which is then opened again.
void WatchReferenceFiles();

// Module state, one instance for the run.
struct State {
    QString dxccPathname;
    QString lotwPathname;
    std::shared_ptr<Platform::Database> database;
    // Sorted "DXCCPrefix, DXCCSort"; made by MasterRecordset() when the
    // editor's grid is first bound. The open only counts the table's rows.
    std::unique_ptr<Platform::Recordset> masterRecordset;
    bool masterPresent = false;
    std::unique_ptr<Platform::Recordset> dxccTableRecordset;
    std::unique_ptr<Platform::Recordset> prefixTableRecordset;
    std::unique_ptr<Platform::Recordset> locationTableRecordset;
    std::array<DXCCRecordsets*, kMaxRecordsetGroups> registeredGroups{};
    int dxccRecordsetCount = 0;
    std::unique_ptr<Platform::Recordset> settingsRecordset;
    bool settingsPresent = false;
    QStringList settingsColumnNames;
    std::array<QString, kCountryCodes> countryCodePrefix;
    std::array<bool, kCountryCodes> countryCodeValid{};
    std::vector<Reference::EntityListEntry> prefixEntries;  // TarvelMain.DXCC
    std::vector<Reference::EntityListEntry> nameEntries;    // TarvelMain.CountryCombo
    std::shared_ptr<Platform::Database> lotwDatabase;
    std::unique_ptr<Platform::Recordset> callsignsRecordset;
    bool lotwOpen = false;
    bool lockedOut = false;     // DXCC.mdb held exclusively by another program
    bool rebuilding = false;    // a regeneration is running (no re-entry)
    // The regeneration's own connection while it is open: a shutdown that
    // cannot wait for the run (the display gone) rolls it back.
    std::weak_ptr<Platform::Database> rebuildConnection;
    // A file put in DXCC.mdb's place that the start's check refused, and why.
    QByteArray refusedFile;
    QString refusedReason;
    // DXCC.mdb as the program's connection last followed it (ContentMark):
    // any other mark at a look is a change the program has yet to follow.
    QByteArray fileMark;
    QByteArray ownWriteSeen;  // the connection's OwnWriteMark at the last look
    bool everyTableCopied = false;  // the connection holds a copy of each table
    // Master changed since the tables were rebuilt, in a file without a
    // Settings table to keep the mark (lost when the program ends).
    bool staleUnmarked = false;
    Reference::ReferenceFileWatch lotwWatch;
    EditorState editor;
};
State& GetState();
// Closes everything and forgets all state (tests).
void ResetForTests();

// Start-up: false when DXCC.mdb is missing (after its message) or start-up
// itself failed; the editor window's load then ends the program.
bool Initialize();
void Terminate();
void OpenDXCCDatabase();
// Reads the copies of every table of DXCC.mdb that the program uses (Master,
// DXCC, Location, Prefix, Settings where present), calling afterEach after
// each; throws as a read does.
void ReadDXCCTables(Platform::Database& db, const std::function<void()>& afterEach = {});
// The Master table in the editor's order, made at the first call; null
// without an open database.
Platform::Recordset* MasterRecordset();
void CloseDXCCDatabase();
void OpenTables();
void ClearTable(Platform::Recordset& recordset);
// A table of the connection, on its index "PrimaryKey".
std::unique_ptr<Platform::Recordset> OpenIndexed(Platform::Database& db, const QString& table);

void InitializeDXCCRecordsets(DXCCRecordsets& group);
// Moves everything that rests on the open DXCC database (its tables, the
// settings, the country-code index and the given cursor groups, registered
// anew in that order) to a connection opened and read anew (ReadDXCCTables),
// or moves nothing: every new recordset is made before the first old one
// closes. False, with the read's reason, when one could not be made; the
// reopened connection is then closed and the old one serves on.
bool MoveToDatabase(std::shared_ptr<Platform::Database> reopened, const std::vector<DXCCRecordsets*>& groups,
                    QString& reason);
void SynchronizeDXCCRecordsets(DXCCRecordsets& group);
void CloseDXCCRecordsets(DXCCRecordsets& group);

void InitializeCountryCodePrefixArray();
// The DXCCPrefix of the entity with that country code, "" when the text is not
// a whole number 0..1023 or no entity has it. Never reports.
QString GetCountryCodePrefix(const QString& code);
const std::vector<Reference::EntityListEntry>& PrefixListEntries();
const std::vector<Reference::EntityListEntry>& CountryComboEntries();

void OpenSettingsRecordset();
void CloseSettingsRecordset();
QString GetDXCCDatabaseSetting(const QString& name);
// False when the value was not written (no such setting, or a failure, reported).
bool UpdateDXCCDatabaseSetting(const QString& name, const QString& value);
// The same through another view of the Settings table (the regeneration's
// own connection); false without one.
bool UpdateDXCCDatabaseSetting(Platform::Recordset* settings, const QString& name, const QString& value);
// The write itself: false, with nothing written, when there is no such
// setting; a failing write throws and leaves the setting as it was.
bool WriteDXCCDatabaseSetting(Platform::Recordset* settings, const QString& name, const QString& value);
// The file's own mark that Master changed since the tables were last
// rebuilt: set by a save in the save's transaction, cleared by a rebuild in
// its commit, so a run that ends in any way between them leaves it set for
// the next start. Throws as a write does; nothing without a Settings table.
void MarkTablesStale(Platform::Database& db, bool stale);
bool TablesMarkedStale();
// The mark as the file holds it now; none while the file cannot be read.
std::optional<bool> ReadTablesMark();
// Where the operator reads how to get a database back or make one: a place
// in the program's own help, which ships with it (there is no download site).
QString DatabaseHelpAddress();
// What makes an opened reference database (IOTA.mdb, LotW.mdb) unusable,
// after its path: "is empty" (0 bytes, a copy cut off), "has no table
// Location", "is damaged (<the quick check's finding>)"; "" when each table
// is there and the pages are sound.
// A read the check cannot make is "cannot be read (…)", or "is damaged
// (…)" when SQLite finds the pages malformed; another program's lock throws.
// unreadable, when given, tells a problem that is a read failing (the file
// may be sound) from one of the file's own.
QString ReferenceDatabaseProblem(const QString& path, Platform::Database& db, const QStringList& tables,
                                 bool* unreadable = nullptr);
// Inside a catch: the failure to open or read a reference database in the
// same words, after its path: "is damaged (…)" for pages SQLite finds
// malformed, otherwise "<otherwise> (…)" ("cannot be opened").
QString UnusableDatabaseProblem(const QString& otherwise);
// The start's check of DXCC.mdb: ReferenceDatabaseProblem with the tables
// Master, DXCC, Location and Prefix. A file that fails it is never used.
QString DXCCDatabaseProblem(const QString& path, Platform::Database& db, bool* unreadable = nullptr);
// DXCCTableRecordset; callers may move and seek it, no group follows it.
Platform::Recordset* GetDXCCRecordset();
// The DXCCName of the entity with that DXCCPrefix on DXCCTableRecordset, ""
// when there is none or it cannot be read (traced, never reported).
QString EntityNameOfPrefix(const QString& prefix);
// The DXCC table, first row to last, as the override lists need it; what
// was read before a failure (traced, never reported).
std::vector<OverideEntity> DXCCEntities();

void OpenLotWDatabase();
void CloseLotWDatabase();
bool QSLsViaLotW(const QString& callsign);

// Regenerates DXCC, Location and Prefix from Master in one transaction,
// stamps version (when given) and the modified flag ("Y" when flagModified)
// only after success, compacts the file in place, and reopens the database,
// the entity lists, the four cursor groups and the open log. A run that
// fails (another program keeps the file busy, a write refused) changes
// nothing and tells the operator why; the tables' stale mark then stays.
RebuildResult RebuildTables(const QString& newVersion = QString(), bool flagModified = false);
// The program off the file DXCC.mdb is: another file moved over it (the
// program reads the one it opened, which nobody else sees, and cannot write
// it), or it holds the tables as they were since a rebuild could not read
// the file again. FollowTheFile then reads the file anew and moves
// everything onto it, as a rebuild's end does, and rebinds the editor;
// while the editor holds an unsaved edit it waits, unless dropAnEdit.
struct OffTheFile {
    QString cause;          // "" when the program reads the file as it is
    bool cameBack = false;  // it does again now
    QString reason;         // why it could not
};
OffTheFile FollowTheFile(bool dropAnEdit = false);
// Null for text of length zero, the value otherwise.
QVariant HandleNull(const QVariant& value);

// The first value of a Master row that the regeneration cannot use, which
// makes it skip the row: a text longer than its field, an empty DXCCPrefix
// or Location, an unknown continent, a sort, entity number or zone with a
// fraction, a CQ zone outside 1..40, an ITU zone outside 1..90, a UTC offset
// outside -14..12 hours west, a latitude or longitude beyond +-90 or +-180,
// an entity number outside 0..1023, a start or end date that is not
// DD-MMM-YYYY, no prefix list or a malformed prefix in it. After those, an
// apostrophe in DXCCPrefix, Location or a prefix piece: at such a value the
// regeneration stops instead (invalid names it). The editor refuses to save
// every one of them. value gives a field by name (Null or an invalid
// QVariant for none), declaredSize a text field's size; an empty reason when
// the row is sound. Given otherEntity (the DXCCPrefix of another entity that
// holds an entity number, "" when none does), an entity number another
// entity holds stops the regeneration too; the editor checks that under the
// save's lock (OtherEntityWithCode).
struct MasterFault {
    QString field;    // the Master field at fault
    QString reason;   // "CQ zone out of range"
    QString invalid;  // the regeneration's words for a value it stops at ("prefix"), else ""
    QString value;    // that value ("AB'C")
};
MasterFault MasterRowFault(const std::function<QVariant(const QString&)>& value,
                           const std::function<int(const QString&)>& declaredSize,
                           const std::function<QString(const QVariant& code, const QString& dxccPrefix)>&
                               otherEntity = {});
// A Master row of db, as it stands now, of another entity (another
// DXCCPrefix, without regard to case) than dxccPrefix that holds the entity
// number code, other than the row at exceptBookmark; found is false when none
// does or code is Null. Throws the database's error.
// Two entities of one number would be one in the country-code index, and
// the other would vanish from it.
struct CodeHolder {
    bool found = false;
    QString dxccPrefix;
    QString dxccName;
};
CodeHolder OtherEntityWithCode(Platform::Database& db, const QVariant& code, const QString& dxccPrefix,
                               qint64 exceptBookmark);

}  // namespace DXCCdataModule
