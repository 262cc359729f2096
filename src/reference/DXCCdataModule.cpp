// Opening the DXCC and LotW databases, the cursor groups, the country-code
// index and the database settings.
#include "reference/DXCCdataModule.h"

#include "core/Common.h"
#include "core/CommonWindows.h"
#include "core/SettingsLayout.h"
#include "platform/MessageSink.h"
#include "platform/ProgramFolder.h"
#include "platform/RegularFile.h"
#include "platform/ShutdownHold.h"
#include "reference/DXCCdata.h"
#include "reference/DXIOTAModule.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace DXCCdataModule {

using Platform::CompareOp;
using Platform::DbError;
using Platform::SeekOp;

namespace {

const QString kApp = Platform::AppName();
const QString kPrimaryKey = QStringLiteral("PrimaryKey");

// Keeps the windows answering during a walk of a table. A turn of the event
// loop for every row cost a tenth of the start's walk of the entity table;
// one every few milliseconds answers as well.
void pumpEvents() {
    static QElapsedTimer sinceLast;
    if (!QCoreApplication::instance()) return;
    if (sinceLast.isValid() && sinceLast.elapsed() < 8) return;
    Platform::PumpEvents();
    sinceLast.start();
}

// Written at each start for other programs; never read here.
void writePathname(SettingsKeys::Id key, const QString& pathname) {
    SettingsLayout::Write(SettingsLayout::Get(key), pathname);
}

void editorChanged() {
    DXCCdata::StateChanged();
}

// A rebuild's copy of the database as generated that a program end cut
// short (its journal still beside it) is no copy of anything: it would
// stay until the next rebuild.
void removeCutShortCopy() {
    const QString copy = Platform::DatabasesFolder() + QStringLiteral("/UncompactedDXCC.mdb");
    const QString journal = copy + QStringLiteral("-journal");
    if (!QFileInfo::exists(journal) && !QFileInfo(journal).isSymLink()) return;
    const bool removed = QFile::remove(journal) && (!QFileInfo::exists(copy) || QFile::remove(copy));
    Common::ErrorLog(QStringLiteral("DXCCdataModule.Initialize: ") + copy +
                     (removed ? QStringLiteral(" and its journal, left by a compaction cut short, were removed")
                              : QStringLiteral(", left by a compaction cut short with its journal, cannot be removed")));
}

void showLockedMessage() {
    Common::ErrorLog(QStringLiteral("DXCCdataModule.OpenDXCCDatabase: ") + GetState().dxccPathname +
                     QStringLiteral(" is held exclusively by another program"));
    Platform::MessageSink::Show(QStringLiteral("The DXCC Database is exclusively opened by another application; "
                                               "Tarvel cannot proceed, and will terminate"),
                                kApp);
    GetState().lockedOut = true;
    Reference::GetHooks().shutdownProgram();
}

std::shared_ptr<Platform::Recordset> cloneIndexed(const Platform::Recordset* source) {
    if (!source) throw DbError(Platform::kDbObjectClosed, QStringLiteral("table not open"));
    std::shared_ptr<Platform::Recordset> c = source->Clone();
    c->SetIndex(kPrimaryKey);
    return c;
}

// The Settings table of a connection, as the settings reads use it.
struct SettingsTable {
    std::unique_ptr<Platform::Recordset> recordset;  // null: reads yield ""
    bool present = false;
    bool noValueColumn = false;
    QStringList columnNames;
    int count = 0;
};

// Throws as a read does; a file without the table is no fault.
SettingsTable openSettings(Platform::Database& db) {
    SettingsTable t;
    try {
        // A table, not a dynaset: a dynaset keeps the rows it found at its
        // open, and another program's row, or rows a compaction renumbered,
        // would be missed or misread.
        t.recordset = db.OpenTable(QStringLiteral("Settings"));
    } catch (const DbError& e) {
        if (e.number != Platform::kDbTableNotFound) throw;
        return t;
    }
    t.present = true;
    t.columnNames = t.recordset->FieldNames();
    if (t.columnNames.size() < 2) {
        t.recordset.reset();
        t.noValueColumn = true;
        return t;
    }
    t.count = t.recordset->RecordCount();
    return t;
}

void takeSettings(SettingsTable t) {
    State& s = GetState();
    s.settingsRecordset = std::move(t.recordset);
    s.settingsPresent = t.present;
    s.settingsColumnNames = t.columnNames;
    if (!t.present || !t.noValueColumn) s.editor.settingsCount = t.count;
    editorChanged();
    if (t.noValueColumn)
        Common::ReportError(Common::kSubscriptOutOfRange, QStringLiteral("DXCCdataModule.OpenSettingsRecordset"));
}

// The three tables the lookups read, each on its index, with their counts.
struct DerivedTables {
    std::unique_ptr<Platform::Recordset> dxcc, prefix, location;
    int dxccCount = 0, prefixCount = 0, locationCount = 0;
};

// Throws as a read does.
DerivedTables openDerivedTables(Platform::Database& db) {
    DerivedTables t;
    t.dxcc = OpenIndexed(db, QStringLiteral("DXCC"));
    t.dxccCount = t.dxcc->RecordCount();
    t.prefix = OpenIndexed(db, QStringLiteral("Prefix"));
    t.prefixCount = t.prefix->RecordCount();
    t.location = OpenIndexed(db, QStringLiteral("Location"));
    t.locationCount = t.location->RecordCount();
    return t;
}

void takeDerivedTables(DerivedTables t) {
    State& s = GetState();
    s.dxccTableRecordset = std::move(t.dxcc);
    s.editor.dxccCount = t.dxccCount;
    s.prefixTableRecordset = std::move(t.prefix);
    s.editor.prefixCount = t.prefixCount;
    s.locationTableRecordset = std::move(t.location);
    s.editor.locationCount = t.locationCount;
    editorChanged();
}

// A cursor group of its own over the three tables.
DXCCRecordsets cloneGroup(const Platform::Recordset* dxcc, const Platform::Recordset* location,
                          const Platform::Recordset* prefix) {
    DXCCRecordsets g;
    g.EntityRecordset = cloneIndexed(dxcc);
    g.LocationRecordset = cloneIndexed(location);
    g.PrefixRecordset = cloneIndexed(prefix);
    return g;
}

// The editor's version boxes from the settings just read.
void readEditorVersion() {
    State& s = GetState();
    s.editor.currentVersion = GetDXCCDatabaseSetting(QStringLiteral("version"));
    if (s.editor.newVersion.trimmed().isEmpty()) s.editor.newVersion = s.editor.currentVersion;
    s.editor.versionModified = GetDXCCDatabaseSetting(QStringLiteral("modified")).toLower() != u"n";
    editorChanged();
}

}  // namespace

std::unique_ptr<Platform::Recordset> OpenIndexed(Platform::Database& db, const QString& table) {
    auto rs = db.OpenTable(table);
    rs->SetIndex(kPrimaryKey);
    return rs;
}

State& GetState() {
    static State s;
    return s;
}

void ResetForTests() {
    Terminate();
    GetState() = State{};
    for (DXCCRecordsets* g : {&TarvelModule::LookupRecordsets(), &TarvelModule::SpareRecordsets(),
                              &ADIF::DDERecordsets(), &ADIF::SpareDDERecordsets()})
        *g = DXCCRecordsets{};
}

bool Initialize() {
    State& s = GetState();
    int state = 0;
    try {
        s.dxccRecordsetCount = 0;
        s.lockedOut = false;
        s.dxccPathname = Platform::DatabasesFolder() + QStringLiteral("/DXCC.mdb");
        const QString problem = Platform::Database::FilesProblem(s.dxccPathname);
        if (!problem.isEmpty() || !QFileInfo(s.dxccPathname).isFile()) {
            // A FIFO, folder or device in its place, or where SQLite keeps
            // its journal beside it, is named as such: it is there, and
            // must go before the database can be used.
            const QString& path = s.dxccPathname;
            QString said;
            if (problem.isEmpty())
                said = path + QStringLiteral(" does not exist - download it from ") + DatabaseHelpAddress();
            else if (!Platform::NonRegularKind(path).isEmpty())
                said = problem + QStringLiteral(" - put the database in its place, from ") + DatabaseHelpAddress();
            else
                said = path + QStringLiteral(" cannot be opened: ") + problem +
                       QStringLiteral(" - remove it and start Tarvel again");
            Common::ErrorLog(QStringLiteral("DXCCdataModule.Initialize: ") +
                             (problem.isEmpty() ? path + QStringLiteral(" does not exist") : problem));
            Platform::MessageSink::Show(QStringLiteral("DXCC database ") + said, kApp);
            return false;
        }
        state = 1;
        removeCutShortCopy();
        writePathname(SettingsKeys::DXCCDatabasePathname, s.dxccPathname);
        state = 2;
        OpenDXCCDatabase();
        if (s.lockedOut) return false;
        // A file that opens without its tables would let the program run and
        // find nothing, and one with damaged pages would fail lookup after
        // lookup: either is as good as missing. The quick check of the
        // bundled file costs a few milliseconds.
        QString damage;
        bool unreadable = false;
        if (s.database) {
            try {
                damage = DXCCDatabaseProblem(s.dxccPathname, *s.database, &unreadable);
            } catch (const DbError&) {
                // Only another program's lock comes back from the check: the
                // tables were read, and the file is checked at the next start.
                Common::TraceIgnoredException(QStringLiteral("DXCCdataModule.Initialize, quick check"));
            }
        }
        if (!s.masterPresent || !s.dxccTableRecordset || !s.prefixTableRecordset || !s.locationTableRecordset ||
            !damage.isEmpty()) {
            CloseDXCCDatabase();
            Common::ErrorLog(QStringLiteral("DXCCdataModule.Initialize: ") + s.dxccPathname +
                             QStringLiteral(" is damaged or is no DXCC database") +
                             (damage.isEmpty() ? QString() : QStringLiteral(": ") + damage));
            // A read that failed says nothing of the file: the operator is told that, not to replace it.
            Platform::MessageSink::Show(QStringLiteral("DXCC database ") + s.dxccPathname +
                                            (unreadable ? u' ' + damage
                                                        : QStringLiteral(" is damaged - download it from ") +
                                                              DatabaseHelpAddress()),
                                        kApp);
            return false;
        }
        state = 3;
        InitializeCountryCodePrefixArray();
        state = 4;
        s.lotwPathname = Platform::DatabasesFolder() + QStringLiteral("/LotW.mdb");
        if (!QFileInfo(s.lotwPathname).isFile()) s.lotwPathname.clear();
        writePathname(SettingsKeys::LotWDatabasePathname, s.lotwPathname);
        state = 5;
        s.lotwOpen = false;
        OpenLotWDatabase();
        return true;
    } catch (...) {
        Common::ReportCurrentException(QStringLiteral("DXCCdataModule.Initialize: state = %1").arg(state));
        return false;
    }
}

void Terminate() {
    // A regeneration cut short, its stack never to unwind: closing its
    // connection rolls its transaction back, so no journal stays and the
    // file keeps its stale mark.
    if (const std::shared_ptr<Platform::Database> run = GetState().rebuildConnection.lock()) run->Close();
    GetState().rebuildConnection.reset();
    CloseLotWDatabase();
    CloseDXCCDatabase();
}

void ReadDXCCTables(Platform::Database& db, const std::function<void()>& afterEach) {
    for (const char* t : {"Master", "DXCC", "Location", "Prefix", "Settings"}) {
        if (!db.TableExists(QString::fromLatin1(t))) continue;
        db.ReadTables({QString::fromLatin1(t)});
        if (afterEach) afterEach();
    }
}

void OpenDXCCDatabase() {
    State& s = GetState();
    int state = 3;
    try {
        try {
            // Taken before the open: a change made meanwhile is seen at the first look.
            s.fileMark = Platform::Database::ContentMark(s.dxccPathname);
            s.everyTableCopied = false;
            s.database = Platform::Database::Open(s.dxccPathname, Platform::Database::Mode::Shared);
            s.database->FollowOnlyWhole(true);
            state = 4;
            // Counting reads the table as a copy of it would, and so meets
            // another program's lock here; the sorted copy (a fifth of the
            // load's steps before the first paint) waits for the editor's grid.
            s.editor.masterCount = s.database->OpenTable(QStringLiteral("Master"))->RecordCount();
            s.masterPresent = true;
        } catch (const DbError& e) {
            if (e.number != Platform::kDbTableLocked) throw;
            s.database.reset();
            showLockedMessage();
            return;
        }
        state = 13;
        OpenTables();
        state = 14;
        OpenSettingsRecordset();
        readEditorVersion();
    } catch (...) {
        Common::ReportCurrentException(QStringLiteral("DXCCdataModule.OpenDXCCDatabase: state = %1").arg(state));
    }
}

Platform::Recordset* MasterRecordset() {
    State& s = GetState();
    if (!s.masterRecordset && s.database && s.masterPresent)
        s.masterRecordset = s.database->OpenDynaset(QStringLiteral("Master"), QStringLiteral("DXCCPrefix, DXCCSort"));
    return s.masterRecordset.get();
}

void OpenTables() {
    Common::GuardVoid(QStringLiteral("DXCCdataModule.OpenTables"), [] {
        takeDerivedTables(openDerivedTables(*GetState().database));
        // No turn of the event loop here: a regeneration reopens the tables
        // with every cursor group closed.
    });
}

// One statement: a walk deleting row after row would first read the whole
// table into the connection's copy, in one long step, for nothing.
void ClearTable(Platform::Recordset& recordset) { recordset.DeleteAll(); }

void CloseDXCCDatabase() {
    State& s = GetState();
    CloseSettingsRecordset();
    for (int i = 0; i < s.dxccRecordsetCount; ++i)
        if (s.registeredGroups[size_t(i)]) CloseDXCCRecordsets(*s.registeredGroups[size_t(i)]);
    s.registeredGroups.fill(nullptr);
    s.dxccRecordsetCount = 0;
    // Closing the database closes every recordset still open on it.
    Common::BestEffort(QStringLiteral("DXCCdataModule.CloseDXCCDatabase"), [&] {
        s.masterRecordset.reset();
        s.masterPresent = false;
        s.dxccTableRecordset.reset();
        s.prefixTableRecordset.reset();
        s.locationTableRecordset.reset();
        if (s.database) s.database->Close();
        s.database.reset();
    });
}

void InitializeDXCCRecordsets(DXCCRecordsets& group) {
    Common::GuardVoid(QStringLiteral("DXCCdataModule.InitializeDXCCRecordsets"), [&group] {
        State& s = GetState();
        group = cloneGroup(s.dxccTableRecordset.get(), s.locationTableRecordset.get(), s.prefixTableRecordset.get());
        if (s.dxccRecordsetCount >= kMaxRecordsetGroups) Common::Raise(Common::kSubscriptOutOfRange);
        s.registeredGroups[size_t(s.dxccRecordsetCount)] = &group;
        ++s.dxccRecordsetCount;
    });
}

bool MoveToDatabase(std::shared_ptr<Platform::Database> reopened, const std::vector<DXCCRecordsets*>& groups,
                    QString& reason) {
    State& s = GetState();
    int masterCount = 0;
    DerivedTables tables;
    SettingsTable settings;
    std::vector<DXCCRecordsets> made;
    try {
        if (groups.size() > size_t(kMaxRecordsetGroups)) Common::Raise(Common::kSubscriptOutOfRange);
        masterCount = reopened->OpenTable(QStringLiteral("Master"))->RecordCount();
        tables = openDerivedTables(*reopened);
        settings = openSettings(*reopened);
        for (size_t i = 0; i < groups.size(); ++i)
            made.push_back(cloneGroup(tables.dxcc.get(), tables.location.get(), tables.prefix.get()));
    } catch (...) {
        reason = Platform::ReadError().Text();
        Common::BestEffort(QStringLiteral("DXCCdataModule.MoveToDatabase, close"), [&] { reopened->Close(); });
        return false;
    }
    // Everything made: from here on nothing reads the file before the groups are whole.
    CloseDXCCDatabase();
    s.database = std::move(reopened);
    s.database->FollowOnlyWhole(true);
    s.masterPresent = true;
    s.editor.masterCount = masterCount;
    takeDerivedTables(std::move(tables));
    for (size_t i = 0; i < groups.size(); ++i) {
        *groups[i] = std::move(made[i]);
        s.registeredGroups[i] = groups[i];
    }
    s.dxccRecordsetCount = int(groups.size());
    takeSettings(std::move(settings));
    readEditorVersion();
    InitializeCountryCodePrefixArray();
    return true;
}

void SynchronizeDXCCRecordsets(DXCCRecordsets& group) {
    Common::GuardVoid(QStringLiteral("DXCCdataModule.SynchronizeDXCCRecordsets"), [&group] {
        const QString prefix = group.PrefixRecordset->Text(QStringLiteral("DXCCPrefix"));
        const QString location = group.PrefixRecordset->Text(QStringLiteral("Location"));
        group.EntityRecordset->Seek(SeekOp::Equal, prefix);
        if (group.EntityRecordset->NoMatch())
            Common::ErrorLog(QStringLiteral("failed to find ") + prefix + QStringLiteral(" in DXCC table"));
        group.LocationRecordset->Seek(SeekOp::Equal, location);
        if (group.LocationRecordset->NoMatch())
            Common::ErrorLog(QStringLiteral("failed to find ") + location + QStringLiteral(" in Location table"));
    });
}

void CloseDXCCRecordsets(DXCCRecordsets& group) {
    Common::GuardVoid(QStringLiteral("DXCCdataModule.CloseDXCCRecordsets"), [&group] {
        for (auto* rs : {&group.EntityRecordset, &group.LocationRecordset, &group.PrefixRecordset})
            if (*rs) (*rs)->Close();
    });
}

void InitializeCountryCodePrefixArray() {
    State& s = GetState();
    // Built aside and taken whole at the end: a code looked up from this
    // walk's event pump finds the previous index, not half of this one.
    auto codePrefix = std::make_unique<std::array<QString, kCountryCodes>>();
    std::array<bool, kCountryCodes> codeValid{};
    std::vector<Reference::EntityListEntry> prefixEntries(1), nameEntries(1);
    try {
        auto rs = s.database ? s.database->OpenDynaset(QStringLiteral("DXCC")) : nullptr;
        if (!rs) throw DbError(Platform::kDbObjectClosed, QStringLiteral("DXCC database not open"));
        if (rs->HasCurrent()) rs->MoveFirst();
        while (!rs->Eof()) {
            pumpEvents();
            const QVariant code = rs->Field(QStringLiteral("CountryCode"));
            if (!code.isNull()) {
                bool ok = false;
                const int c = code.toInt(&ok);
                if (!ok || c < 0 || c >= kCountryCodes) Common::Raise(Common::kSubscriptOutOfRange);
                const QVariant prefix = rs->Field(QStringLiteral("DXCCPrefix"));
                const QVariant name = rs->Field(QStringLiteral("DXCCName"));
                if (prefix.isNull() || name.isNull()) Common::Raise(Common::kInvalidUseOfNull);
                (*codePrefix)[size_t(c)] = prefix.toString();
                prefixEntries.push_back({prefix.toString(), c});
                const bool deleted = rs->Text(QStringLiteral("EndDate")).size() > 0;
                if (deleted) nameEntries.push_back({name.toString() + QStringLiteral(" (deleted)"), -c});
                else nameEntries.push_back({name.toString(), c});
                codeValid[size_t(c)] = true;
            }
            rs->MoveNext();
        }
    } catch (...) {
        Common::ReportCurrentException(QStringLiteral("DXCCdataModule.InitializeCountryCodePrefixArray"));
    }
    // The lists are sorted, as the main window's sorted combo boxes show them.
    auto bySortedText = [](const Reference::EntityListEntry& a, const Reference::EntityListEntry& b) {
        return a.text.compare(b.text, Qt::CaseInsensitive) < 0;
    };
    std::stable_sort(prefixEntries.begin(), prefixEntries.end(), bySortedText);
    std::stable_sort(nameEntries.begin(), nameEntries.end(), bySortedText);
    s.countryCodePrefix = std::move(*codePrefix);
    s.countryCodeValid = codeValid;
    s.prefixEntries = std::move(prefixEntries);
    s.nameEntries = std::move(nameEntries);
    Reference::GetHooks().fillEntityLists(s.prefixEntries, s.nameEntries);
}

QString GetCountryCodePrefix(const QString& code) {
    bool ok = false;
    const double d = code.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d)) return QString();
    const double r = std::nearbyint(d);  // rounds half to even, as the 16-bit conversion does
    if (r < 0 || r >= kCountryCodes) return QString();
    const State& s = GetState();
    return s.countryCodeValid[size_t(r)] ? s.countryCodePrefix[size_t(r)] : QString();
}

const std::vector<Reference::EntityListEntry>& PrefixListEntries() { return GetState().prefixEntries; }
const std::vector<Reference::EntityListEntry>& CountryComboEntries() { return GetState().nameEntries; }

void OpenSettingsRecordset() {
    State& s = GetState();
    s.settingsRecordset.reset();
    s.settingsColumnNames.clear();
    try {
        takeSettings(openSettings(*s.database));
    } catch (const DbError& e) {
        s.settingsPresent = true;
        Common::ReportError(e.number, QStringLiteral("DXCCdataModule.OpenSettingsRecordset"));
    } catch (...) {
        s.settingsPresent = true;
        Common::ReportCurrentException(QStringLiteral("DXCCdataModule.OpenSettingsRecordset"));
    }
}

void CloseSettingsRecordset() {
    State& s = GetState();
    Common::BestEffort(QStringLiteral("DXCCdataModule.CloseSettingsRecordset"), [&] {
        if (s.settingsRecordset) s.settingsRecordset->Close();
    });
    s.settingsRecordset.reset();
}

QString GetDXCCDatabaseSetting(const QString& name) {
    const State& s = GetState();
    if (!s.settingsPresent) {
        const QString n = name.toLower();
        if (n == u"version") return QStringLiteral("1.?.?");
        if (n == u"modified") return QStringLiteral("N");
        return QString();
    }
    // A failing search yields "", as a missing setting does.
    return Common::IgnoreOnly<Platform::DbError>(QStringLiteral("DXCCdataModule.GetDXCCDatabaseSetting, ") + name, [&] {
        if (!s.settingsRecordset) return QString();
        s.settingsRecordset->FindFirst(s.settingsColumnNames[0], CompareOp::Equal, name);
        if (s.settingsRecordset->NoMatch()) {
            Common::DebugLog(QStringLiteral("DXCCdataModule.GetDXCCDatabaseSetting") +
                             QStringLiteral(": attempt to query ") + name);
            return QString();
        }
        return s.settingsRecordset->Text(s.settingsColumnNames[1]);
    });
}

bool UpdateDXCCDatabaseSetting(const QString& name, const QString& value) {
    return UpdateDXCCDatabaseSetting(GetState().settingsRecordset.get(), name, value);
}

bool UpdateDXCCDatabaseSetting(Platform::Recordset* settings, const QString& name, const QString& value) {
    return Common::Guard(QStringLiteral("DXCCdataModule.UpdateDXCCDatabaseSetting: ") + name,
                         [&] { return WriteDXCCDatabaseSetting(settings, name, value); });
}

bool WriteDXCCDatabaseSetting(Platform::Recordset* settings, const QString& name, const QString& value) {
    const State& s = GetState();
    if (!s.settingsPresent || !settings || s.settingsColumnNames.size() < 2) return false;
    settings->FindFirst(s.settingsColumnNames[0], CompareOp::Equal, name);
    if (settings->NoMatch()) {
        Common::DebugLog(QStringLiteral("DXCCdataModule.UpdateDXCCDatabaseSetting") +
                         QStringLiteral(": attempt to update ") + name + QStringLiteral(" with ") + value);
        return false;
    }
    settings->Edit();
    try {
        settings->SetField(s.settingsColumnNames[1], value);
        settings->Update();
    } catch (...) {
        // An edit left open would show the unwritten value to every later read.
        if (settings->EditInProgress()) settings->CancelUpdate();
        throw;
    }
    return true;
}

namespace {
const QString kTablesStale = QStringLiteral("TablesStale");
}

void MarkTablesStale(Platform::Database& db, bool stale) {
    State& s = GetState();
    // Where the file has no mark to read back, the program keeps it for the
    // run; only a rebuild that completed takes it away.
    if (stale && (!s.settingsPresent || !s.settingsRecordset || s.settingsColumnNames.size() < 2))
        s.staleUnmarked = true;
    if (!s.settingsPresent) return;
    // A Settings table whose open failed at the start has its columns read
    // from the file here: a save must not leave the tables unmarked unseen.
    const QStringList names =
        s.settingsColumnNames.size() >= 2 ? s.settingsColumnNames : db.ColumnNames(QStringLiteral("Settings"));
    if (names.size() < 2) return;
    // One statement, whether or not the row is there: another program (a
    // second copy's first save) may have made it since this one read the table.
    db.WriteValue(QStringLiteral("Settings"), names[0], kTablesStale, names[1],
                  stale ? QStringLiteral("Y") : QStringLiteral("N"));
}

std::optional<bool> ReadTablesMark() {
    const State& s = GetState();
    if (!s.settingsPresent || !s.settingsRecordset || s.settingsColumnNames.size() < 2) return s.staleUnmarked;
    try {
        s.settingsRecordset->FindFirst(s.settingsColumnNames[0], CompareOp::Equal, kTablesStale);
        return !s.settingsRecordset->NoMatch() &&
               s.settingsRecordset->Text(s.settingsColumnNames[1]).compare(u"Y", Qt::CaseInsensitive) == 0;
    } catch (const DbError&) {
        // Another program holds the file: the mark is read at the next look.
        Common::TraceIgnoredException(QStringLiteral("DXCCdataModule.ReadTablesMark"));
        return std::nullopt;
    }
}

bool TablesMarkedStale() { return ReadTablesMark().value_or(false); }

QString DatabaseHelpAddress() { return Common::HelpAddress(QStringLiteral("Index.htm"), QStringLiteral("databases")); }

QString ReferenceDatabaseProblem(const QString& path, Platform::Database& db, const QStringList& tables,
                                 bool* unreadable) {
    if (unreadable) *unreadable = false;
    if (QFileInfo(path).size() == 0) return QStringLiteral("is empty");
    try {
        // Pages first: a damaged page can hide a table or its rows.
        if (const QString finding = db.QuickCheck(); !finding.isEmpty())
            return QStringLiteral("is damaged (") + finding + u')';
        for (const QString& table : tables)
            if (!db.TableExists(table)) return QStringLiteral("has no table ") + table;
    } catch (const DbError& e) {
        // Another program's hold says nothing of the file: the caller decides.
        if (e.number == Platform::kDbTableLocked) throw;
        const QString problem = UnusableDatabaseProblem(QStringLiteral("cannot be read"));
        if (unreadable) *unreadable = !problem.startsWith(QStringLiteral("is damaged"));
        return problem;
    }
    return QString();
}

QString UnusableDatabaseProblem(const QString& otherwise) {
    const Platform::ErrorReading e = Platform::ReadError();
    try {
        throw;
    } catch (const Platform::DbDamaged&) {
        return QStringLiteral("is damaged (") + e.Text() + u')';
    } catch (...) {
        return otherwise + QStringLiteral(" (") + e.Text() + u')';
    }
}

QString DXCCDatabaseProblem(const QString& path, Platform::Database& db, bool* unreadable) {
    return ReferenceDatabaseProblem(
        path, db, {QStringLiteral("Master"), QStringLiteral("DXCC"), QStringLiteral("Location"), QStringLiteral("Prefix")},
        unreadable);
}

Platform::Recordset* GetDXCCRecordset() { return GetState().dxccTableRecordset.get(); }

QString EntityNameOfPrefix(const QString& prefix) {
    Platform::Recordset* rs = GetDXCCRecordset();
    if (!rs || prefix.isEmpty()) return {};
    // no name to show beside the prefix
    return Common::IgnoreOnly<Platform::DbError>(QStringLiteral("TarvelMain.entityNameOfPrefix"), [&] {
        rs->Seek(Platform::SeekOp::Equal, prefix);
        return rs->NoMatch() ? QString() : rs->Text(QStringLiteral("DXCCName"));
    });
}

std::vector<OverideEntity> DXCCEntities() {
    std::vector<OverideEntity> out;
    Platform::Recordset* rs = GetDXCCRecordset();
    if (!rs) return out;
    Common::IgnoreOnly<Platform::DbError>(QStringLiteral("TarvelConfig.dxccEntities"), [&] {
        for (rs->MoveFirst(); rs->HasCurrent(); rs->MoveNext()) {
            OverideEntity e;
            e.name = rs->Text(QStringLiteral("DXCCName"));
            e.countryCode = rs->Field(QStringLiteral("CountryCode")).toInt();
            const QVariant end = rs->Field(QStringLiteral("EndDate"));
            e.current = end.isNull() || end.toString().isEmpty();
            out.push_back(e);
        }
    });
    return out;
}

void OpenLotWDatabase() {
    State& s = GetState();
    s.lotwOpen = false;
    if (s.lotwPathname.isEmpty() || !QFileInfo(s.lotwPathname).isFile()) return;
    Common::GuardVoid(QStringLiteral("DXCCdataModule.OpenLotWDatabase"), [&s] {
        // A list that cannot be used is named for what is wrong with it, not
        // by the error its first read meets.
        const auto unusable = [&s](const QString& problem) {
            if (s.lotwDatabase) s.lotwDatabase->Close();
            s.lotwDatabase.reset();
            Common::ErrorLog(QStringLiteral("DXCCdataModule.OpenLotWDatabase: the LotW database ") + s.lotwPathname +
                             u' ' + problem + QStringLiteral("; no callsign is shown as a LotW user"));
        };
        s.lotwWatch.mark = Platform::Database::ContentMark(s.lotwPathname);
        try {
            s.lotwDatabase = Platform::Database::Open(s.lotwPathname, Platform::Database::Mode::ReadOnly);
            // Damage that appears meanwhile leaves the list as it was until the watch looks.
            s.lotwDatabase->FollowOnlyWhole(true);
        } catch (const Platform::DbError&) {
            return unusable(UnusableDatabaseProblem(QStringLiteral("cannot be opened")));
        }
        if (const QString problem = ReferenceDatabaseProblem(s.lotwPathname, *s.lotwDatabase,
                                                             {QStringLiteral("Callsigns"), QStringLiteral("Settings")});
            !problem.isEmpty())
            return unusable(problem);
        s.callsignsRecordset = OpenIndexed(*s.lotwDatabase, QStringLiteral("Callsigns"));
        auto settings = s.lotwDatabase->OpenDynaset(QStringLiteral("Settings"));
        settings->FindFirst(QStringLiteral("Name"), CompareOp::Equal, QStringLiteral("LastUpdate"));
        if (!settings->NoMatch())
            Reference::ShowLotWVersion(settings->Text(QStringLiteral("Value")));
        settings->Close();
        s.lotwOpen = true;
    });
}

void CloseLotWDatabase() {
    State& s = GetState();
    if (!s.lotwOpen) return;
    s.lotwOpen = false;
    Common::BestEffort(QStringLiteral("DXCCdataModule.CloseLotWDatabase"), [&] {
        s.callsignsRecordset.reset();
        if (s.lotwDatabase) s.lotwDatabase->Close();
        s.lotwDatabase.reset();
    });
}

bool QSLsViaLotW(const QString& callsign) {
    State& s = GetState();
    if (callsign.isEmpty() || !s.lotwOpen) return false;
    return Common::Guard(QStringLiteral("DXCCdataModule.QSLsViaLotW"), [&] {
        s.callsignsRecordset->Seek(SeekOp::Equal, callsign);
        return !s.callsignsRecordset->NoMatch();
    });
}

void WatchReferenceFiles() {
    State& s = GetState();
    Reference::FollowReferenceFile(
        s.lotwWatch, {.location = QStringLiteral("DXCCdataModule.WatchReferenceFiles"),
                      .what = QStringLiteral("LotW"),
                      .path = s.lotwPathname,
                      .tables = {QStringLiteral("Callsigns"), QStringLiteral("Settings")},
                      .without = QStringLiteral("no callsign is shown as a LotW user"),
                      .isOpen = [&s] { return s.lotwOpen; },
                      .close = CloseLotWDatabase,
                      .open = OpenLotWDatabase,
                      .readsChangeInPlace = {}});  // every sound change is opened anew
    DXIOTAModule::WatchTheFile();
}

QVariant HandleNull(const QVariant& value) {
    if (value.isNull() || !value.isValid()) return QVariant();
    if (value.typeId() == QMetaType::QString && value.toString().isEmpty()) return QVariant();
    return value;
}

}  // namespace DXCCdataModule
