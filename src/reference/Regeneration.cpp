// Regeneration of the derived tables DXCC, Location and Prefix from Master.
//
// The whole walk runs in one transaction: a run that stops (invalid value,
// failed write) rolls back, so the old derived tables and version stay. The
// version is stamped inside the same transaction, just before the commit.
// Its changes stay in memory until that commit, so another program reading
// the file is waited for only there, briefly; when it stays, the run rolls
// back and says so.
// Compaction runs in place under SQLite's locking (never a new file renamed
// over one that a sibling program may hold open); a regeneration that finds
// the file busy changes nothing.
// From its start to the reopening, the program's connection holds the
// copies of its tables as it read them before the run, so a lookup served
// from the event loop meanwhile answers from them, whatever the run or
// another program does to the file. The reopened connection reads its
// tables before it takes the old one's place, in one step with the cursor
// groups, so no lookup meets a half-closed group or a table it cannot read.
#include "reference/DXCCdata.h"
#include "reference/DXCCdataModule.h"
#include "reference/DXCCSchema.h"
#include "reference/PrefixExpansion.h"

#include "core/Common.h"
#include "platform/Error.h"
#include "platform/MessageSink.h"
#include "platform/ProgramFolder.h"
#include "platform/Recordset.h"
#include "platform/ShutdownHold.h"
#include "reference/ReferenceHooks.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <cmath>
#include <cstdio>
#include <exception>
#include <functional>
#include <optional>

namespace DXCCdataModule {

using Platform::DbError;
using Platform::Recordset;
using Platform::SeekOp;

namespace {

const QString kApp = Platform::AppName();
const QString kReplacedDuringRun = QStringLiteral("DXCC.mdb was replaced while the tables were rebuilt");

// Why a run stopped: the message box was shown (reason empty), or the step
// error's line written, which the operator is then told.
struct Stop {
    QString reason;
};

struct Run {
    Recordset* dxcc = nullptr;
    Recordset* location = nullptr;
    Recordset* prefix = nullptr;
    int prefixFieldSize = kPrefixFieldSize;
    RebuildResult result;
    // The DXCC row of the entity being walked.
    qint64 entityRow = 0;
};

QString text(const Recordset& rs, const char* field) { return rs.Text(QString::fromLatin1(field)); }

// The windows and peers are served between the run's steps.
void turnEventLoop() {
    Platform::PumpEvents();
}

bool isContinent(const QString& c) {
    static const QStringList known = {"NA", "SA", "EU", "AF", "AS", "OC", "AN"};
    return known.contains(c);
}

// "01-Jan-1945": a day of that month, an English month abbreviation in any
// case and a four-digit year.
bool isMasterDate(const QString& text) {
    static const QRegularExpression shape(QStringLiteral("^(\\d\\d)-([A-Za-z]{3})-(\\d{4})$"));
    static const QStringList months = {"jan", "feb", "mar", "apr", "may", "jun",
                                       "jul", "aug", "sep", "oct", "nov", "dec"};
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch()) return false;
    const qsizetype month = months.indexOf(m.captured(2).toLower());
    return month >= 0 && QDate(m.captured(3).toInt(), int(month) + 1, m.captured(1).toInt()).isValid();
}

[[noreturn]] void invalidValue(const QString& what, const QString& value) {
    Platform::MessageSink::Show(QStringLiteral("Master record contains an invalid ") + what + QStringLiteral(": ") +
                                    value + QStringLiteral(" that prevents tables from being rebuilt"),
                                kApp);
    throw Stop{};
}

[[noreturn]] void stepError(const QString& subject) {
    const Platform::ErrorReading e = Platform::ReadError();
    const QString line = QStringLiteral("Rebuild error in ") + subject + QStringLiteral(" - ") +
                         QString::number(e.number) + QStringLiteral(": ") + e.Text();
    Common::ErrorLog(line);
    throw Stop{line};
}

// One step of the walk for a Master row: an unexpected error becomes the
// step's error line, naming what subject() gives, and stops the run.
template <class Step, class Subject>
void runStep(Step&& step, Subject&& subject) {
    try {
        step();
    } catch (const Stop&) {
        throw;
    } catch (...) {
        stepError(subject());
    }
}

void addPrefix(Run& run, const Recordset& master, const QString& prefix, int masterRecord) {
    State& s = GetState();
    if (prefix.size() > run.prefixFieldSize) {
        Platform::MessageSink::Show(QStringLiteral("Unable to add prefix ") + prefix +
                                        QStringLiteral(" - too many characters"),
                                    kApp);
        ++run.result.refusedPrefixes;
        return;
    }
    run.prefix->Seek(SeekOp::Equal, prefix);
    if (!run.prefix->NoMatch()) {
        // The first definition wins. KG4 is defined twice on purpose.
        if (prefix.toUpper() != u"KG4") {
            Platform::MessageSink::Show(
                QStringLiteral("Ignoring attempt to define multiple associations for the prefix ") + prefix, kApp);
            ++run.result.refusedPrefixes;
        }
        return;
    }
    run.prefix->AddNew();
    run.prefix->SetField(QStringLiteral("Prefix"), prefix);
    run.prefix->SetField(QStringLiteral("DXCCPrefix"), master.Field(QStringLiteral("DXCCPrefix")));
    run.prefix->SetField(QStringLiteral("Location"), master.Field(QStringLiteral("Location")));
    run.prefix->SetField(QStringLiteral("MasterRecord"), masterRecord);
    run.prefix->Update();
    ++s.editor.prefixCount;
}

void entityStep(Run& run, Recordset& m) {
    m.Edit();
    for (const char* f : {"DXCCPrefix", "DXCCSearch", "Continent", "Iota"}) {
        const QVariant v = m.Field(QString::fromLatin1(f));
        if (!v.isNull()) m.SetField(QString::fromLatin1(f), v.toString().toUpper());
    }
    m.Update();
    const QString prefix = text(m, "DXCCPrefix");
    run.dxcc->Seek(SeekOp::Equal, prefix);
    if (!run.dxcc->NoMatch()) {
        run.entityRow = run.dxcc->Bookmark();
        return;
    }
    run.dxcc->AddNew();
    for (const char* f : {"DXCCPrefix", "DXCCSearch", "DXCCMap", "CountryCode", "DXCCName", "StartDate", "EndDate"})
        run.dxcc->SetField(QString::fromLatin1(f), m.Field(QString::fromLatin1(f)));
    run.dxcc->SetField(QStringLiteral("PrimeLocation"), QString(""));
    run.dxcc->Update();
    run.entityRow = run.dxcc->LastModified();
    ++GetState().editor.dxccCount;
}

void locationStep(Run& run, const Recordset& m) {
    const QString location = text(m, "Location");
    run.location->Seek(SeekOp::Equal, location);
    if (!run.location->NoMatch()) return;
    run.location->AddNew();
    run.location->SetField(QStringLiteral("DXCCPrefix"), m.Field(QStringLiteral("DXCCPrefix")));
    run.location->SetField(QStringLiteral("Location"), location);
    for (const char* f : {"Continent", "CQZone", "ITUZone", "Iota", "TimeZone", "Latitude", "Longitude"})
        run.location->SetField(QString::fromLatin1(f), HandleNull(m.Field(QString::fromLatin1(f))));
    run.location->Update();
    ++GetState().editor.locationCount;
    run.dxcc->SetBookmark(run.entityRow);
    if (run.dxcc->Text(QStringLiteral("PrimeLocation")).isEmpty()) {
        run.dxcc->Edit();
        run.dxcc->SetField(QStringLiteral("PrimeLocation"), location);
        run.dxcc->Update();
    }
}

void prefixStep(Run& run, const Recordset& m, int masterRecord, QString& piece) {
    for (const QString& p : CutPrefixList(text(m, "PrefixList"))) {
        piece = p;
        switch (ClassifyPiece(p)) {
            case PieceKind::Ignored:
            case PieceKind::Invalid: continue;  // an invalid piece stopped the run at the row's check
            case PieceKind::Prefix: break;
        }
        for (const QString& concrete : ExpandPiece(p)) {
            piece = concrete;
            addPrefix(run, m, concrete, masterRecord);
        }
    }
}

// The walk; throws Stop when the run must not be committed.
void walk(Run& run, Platform::Database& db) {
    State& s = GetState();
    // Master row numbers in the editor's usual order, and the entities
    // (DXCCPrefix) of each entity number.
    QHash<qint64, int> numbers;
    QHash<qint64, QStringList> entitiesOfCode;
    {
        auto usual = db.OpenDynaset(QStringLiteral("Master"), QStringLiteral("DXCCPrefix, DXCCSort"));
        int n = 0;
        for (; usual->HasCurrent() && !usual->Eof(); usual->MoveNext()) {
            numbers.insert(usual->Bookmark(), ++n);
            bool whole = false;
            const qint64 code = usual->Field(QStringLiteral("CountryCode")).toLongLong(&whole);
            QStringList& entities = entitiesOfCode[code];
            const QString prefix = text(*usual, "DXCCPrefix");
            if (whole && !entities.contains(prefix, Qt::CaseInsensitive)) entities << prefix;
        }
    }
    const auto otherEntity = [&](const QVariant& code, const QString& prefix) {
        for (const QString& p : entitiesOfCode.value(code.toLongLong()))
            if (p.compare(prefix, Qt::CaseInsensitive) != 0) return p;
        return QString();
    };
    auto m = db.OpenDynaset(QStringLiteral("Master"), QStringLiteral("DXCCPrefix DESC, DXCCSort"));
    if (!m->HasCurrent()) Common::Raise(Platform::kDbNoCurrentRecord);  // empty Master
    m->MoveFirst();
    while (!m->Eof()) {
        turnEventLoop();
        ++run.result.masterRows;
        const MasterFault fault = MasterRowFault([&](const QString& f) { return m->Field(f); },
                                                 [&](const QString& f) { return m->FieldSize(f); }, otherEntity);
        if (!fault.invalid.isEmpty()) invalidValue(fault.invalid, fault.value);
        if (!fault.reason.isEmpty()) {
            Common::ErrorLog(QStringLiteral("Rebuild skipped Master row ") + text(*m, "DXCCPrefix") +
                             QStringLiteral(" / ") + text(*m, "Location") + QStringLiteral(": ") + fault.reason);
            ++run.result.skippedRows;
            m->MoveNext();
            continue;
        }
        runStep([&] { entityStep(run, *m); }, [&] { return text(*m, "DXCCPrefix"); });
        runStep([&] { locationStep(run, *m); }, [&] { return text(*m, "Location"); });
        QString piece;
        runStep(
            [&] {
                prefixStep(run, *m, numbers.value(m->Bookmark()), piece);
                m->MoveNext();
            },
            [&] { return text(*m, "PrefixList") + QStringLiteral(" for ") + piece; });
        DXCCdata::StateChanged();
    }
    (void)s;
}

// The editor's counts of the tables as these views see them: the run's own
// while it runs, the program's afterwards.
void setCounts(Recordset* dxcc, Recordset* location, Recordset* prefix) {
    State& s = GetState();
    s.editor.dxccCount = dxcc ? dxcc->RecordCount() : 0;
    s.editor.locationCount = location ? location->RecordCount() : 0;
    s.editor.prefixCount = prefix ? prefix->RecordCount() : 0;
    DXCCdata::StateChanged();
}
void setCommittedCounts() {
    State& s = GetState();
    setCounts(s.dxccTableRecordset.get(), s.locationTableRecordset.get(), s.prefixTableRecordset.get());
}

// The run's own connection to the file and its views of the tables it writes.
struct RunConnection {
    std::shared_ptr<Platform::Database> db;
    std::unique_ptr<Recordset> dxcc, location, prefix, settings;
    // The run's transaction, declared after the connection it is on: it ends
    // (rolled back unless committed) before that closes, whichever way the
    // run leaves.
    std::optional<Platform::Transaction> transaction;
    void close() {
        transaction.reset();
        dxcc.reset();
        location.reset();
        prefix.reset();
        settings.reset();
        if (db) db->Close();
        db.reset();
        GetState().rebuildConnection.reset();
    }
};

// Compacts DXCC.mdb in place, after keeping a copy of the database as
// generated in UncompactedDXCC.mdb, when DXCC.mdb is still the file landed
// (the run's commit went to). The file itself is never moved or
// replaced: a sibling program that has it open keeps reading the same file.
// Its failure (the file then stays as generated) is logged with its reason;
// the text returned tells it: another program's hold on the file by the
// usual words, any other cause by its own. "" when it was compacted.
// The event loop turns between the copy and the compaction.
QString compact(const QString& pathname, const QByteArray& landed) {
    const QString uncompacted = QFileInfo(pathname).absolutePath() + QStringLiteral("/UncompactedDXCC.mdb");
    bool copied = false;
    try {
        auto db = Platform::Database::Open(pathname, Platform::Database::Mode::Shared);
        // Another file moved there since the commit is not the one generated.
        if (Platform::Database::FileIdentity(pathname) != landed)
            throw DbError(Platform::kDbInvalidArgument, QStringLiteral("DXCC.mdb was replaced after the tables were "
                                                                       "rebuilt"));
        QFile::remove(uncompacted);
        db->CompactInto(uncompacted);
        copied = true;
        turnEventLoop();
        db->Compact();
        db->Close();
        return QString();
    } catch (...) {
        // A copy cut short is no copy of the database as generated.
        if (!copied) QFile::remove(uncompacted);
        const Platform::ErrorReading e = Platform::ReadError();
        const QString reason = e.Text();
        Common::ErrorLog(QStringLiteral("DXCCdataModule.RebuildTables: the generated DXCC database is not compacted: ") +
                         reason);
        if (e.kind == Platform::ErrorKind::DatabaseLocked)
            return QStringLiteral("Can't compact the generated DXCC Database because another application - perhaps "
                                  "Brindle or Corvath -- has the DXCC database open; the generated DXCC database is "
                                  "not compacted");
        return QStringLiteral("Can't compact the generated DXCC Database (") + reason +
               QStringLiteral("); the generated DXCC database is not compacted");
    }
}

struct BusyGuard {
    BusyGuard() {
        GetState().rebuilding = true;
        if (DXCCdata* editor = DXCCdata::Find()) editor->SetBusy(true);
    }
    ~BusyGuard() {
        GetState().rebuilding = false;
        if (DXCCdata* editor = DXCCdata::Find()) editor->SetBusy(false);
    }
    // Released after the body above: a shutdown asked for meanwhile runs last.
    const Platform::ShutdownHold hold;
};

// The program's connection answers from its copies of the tables, as read
// when the run began, until the reopened one takes its place (Keep: also
// afterwards, when none could be read). One held since an earlier run
// stays held.
class HeldTables {
public:
    explicit HeldTables(std::shared_ptr<Platform::Database> db)
        : db_(std::move(db)), heldBefore_(db_->CopiesHeld()) {
        ReadDXCCTables(*db_);
        db_->HoldCopies(true);
    }
    ~HeldTables() {
        if (db_ && db_->IsOpen()) db_->HoldCopies(heldBefore_);
    }
    HeldTables(const HeldTables&) = delete;
    HeldTables& operator=(const HeldTables&) = delete;
    void Keep() { db_.reset(); }

private:
    std::shared_ptr<Platform::Database> db_;
    const bool heldBefore_;
};

// A connection of the run's own (its writes, then the reopening).
std::shared_ptr<Platform::Database> openShared(const QString& pathname) {
    return Reference::TestSeams().openRegeneration.Call(
        [](const QString& path) { return Platform::Database::Open(path, Platform::Database::Mode::Shared); },
        pathname);
}

// DXCC.mdb opened anew, and the file's mark as it was just before.
struct ReadAgain {
    std::shared_ptr<Platform::Database> db;
    QByteArray mark;
};

// DXCC.mdb opened anew, passed by the start's check, with its tables read
// (the event loop turning between them: the connection is not in use yet),
// or no connection and the reason; unsound when the start would refuse the
// file itself, not merely find it busy or gone.
// (Without readTables, the connection only passed the check.)
ReadAgain openReadAgain(QString& reason, bool* unsound = nullptr, bool readTables = true) {
    const QString& path = GetState().dxccPathname;
    ReadAgain read{nullptr, Platform::Database::ContentMark(path)};
    try {
        auto db = openShared(path);
        bool unreadable = false;
        if (const QString problem = DXCCDatabaseProblem(path, *db, &unreadable); !problem.isEmpty()) {
            db->Close();
            reason = path + u' ' + problem;
            if (unsound) *unsound = !unreadable;
            return read;
        }
        if (readTables) ReadDXCCTables(*db, turnEventLoop);
        read.db = std::move(db);
    } catch (const Platform::DbDamaged&) {
        reason = path + u' ' + UnusableDatabaseProblem(QString());
        if (unsound) *unsound = true;
    } catch (const Platform::DbNotAFile& e) {
        // A folder, a FIFO, a device (a link to /dev/zero): never a database.
        reason = e.description;
        if (unsound) *unsound = true;
    } catch (const DbError& e) {
        if (e.number == Platform::kDbNotADatabase) {
            reason = path + QStringLiteral(" is no database");
            if (unsound) *unsound = true;
        } else {
            reason = Platform::ReadError().Text();
        }
    } catch (...) {
        reason = Platform::ReadError().Text();
    }
    return read;
}

// Everything that rests on the open database moves to a connection opened
// and read anew, or nothing does. Nothing from the old groups' close to the
// new ones' return turns the event loop.
bool takeOver(ReadAgain reopened, QString& reason) {
    if (!MoveToDatabase(std::move(reopened.db),
                        {&TarvelModule::LookupRecordsets(), &TarvelModule::SpareRecordsets(), &ADIF::DDERecordsets(),
                         &ADIF::SpareDDERecordsets()},
                        reason))
        return false;
    // The file as it was read: a change since then is seen at the next look.
    GetState().fileMark = reopened.mark;
    GetState().everyTableCopied = true;
    return true;
}

// What the operator is told of a run that changed nothing.
QString notRebuilt(const QString& reason) {
    return reason.isEmpty() ? QStringLiteral("The DXCC tables were not rebuilt; they are as they were")
                            : QStringLiteral("The DXCC tables were not rebuilt (") + reason +
                                  QStringLiteral("); they are as they were");
}

}  // namespace

MasterFault MasterRowFault(const std::function<QVariant(const QString&)>& value,
                           const std::function<int(const QString&)>& declaredSize,
                           const std::function<QString(const QVariant&, const QString&)>& otherEntity) {
    const auto textOf = [&](const char* f) { return value(QString::fromLatin1(f)).toString(); };
    const auto absent = [](const QVariant& v) {
        return v.isNull() || !v.isValid() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
    };
    // A zone, coordinate, offset or number: Null or empty passes; else a number in range.
    const auto inRange = [&](const char* f, double lo, double hi) {
        const QVariant v = value(QString::fromLatin1(f));
        if (absent(v)) return true;
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok && d >= lo && d <= hi;
    };
    // A sort, entity number or zone counts: Null or empty passes; else no fraction.
    const auto whole = [&](const char* f) {
        const QVariant v = value(QString::fromLatin1(f));
        if (absent(v)) return true;
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok && std::isfinite(d) && std::floor(d) == d;
    };
    const auto fault = [](const char* f, const QString& reason) {
        return MasterFault{QString::fromLatin1(f), reason, {}, {}};
    };

    // A text longer than its field would stop the walk at its first write.
    for (const char* f : {"DXCCPrefix", "DXCCSearch", "DXCCMap", "DXCCName", "Location", "Continent", "Iota",
                          "StartDate", "EndDate"}) {
        const QVariant v = value(QString::fromLatin1(f));
        const int size = declaredSize(QString::fromLatin1(f));
        if (size > 0 && v.typeId() == QMetaType::QString && v.toString().size() > size)
            return fault(f, QString::fromLatin1(f) + QStringLiteral(" longer than %1 characters").arg(size));
    }
    if (textOf("DXCCPrefix").trimmed().isEmpty()) return fault("DXCCPrefix", QStringLiteral("empty DXCCPrefix"));
    if (textOf("Location").trimmed().isEmpty()) return fault("Location", QStringLiteral("empty Location"));
    const QString cont = textOf("Continent").toUpper();
    if (!cont.isEmpty() && !isContinent(cont)) return fault("Continent", QStringLiteral("unknown continent ") + cont);
    for (const auto& [f, what] : {std::pair{"DXCCSort", "sort"}, std::pair{"CountryCode", "entity number"},
                                  std::pair{"CQZone", "CQ zone"}, std::pair{"ITUZone", "ITU zone"}})
        if (!whole(f)) return fault(f, QString::fromLatin1(what) + QStringLiteral(" not a whole number"));
    if (!inRange("CQZone", 1, 40)) return fault("CQZone", QStringLiteral("CQ zone out of range"));
    if (!inRange("ITUZone", 1, 90)) return fault("ITUZone", QStringLiteral("ITU zone out of range"));
    // Hours west of UTC: from UTC+14 (-14) to UTC-12 (12).
    if (!inRange("TimeZone", -14, 12)) return fault("TimeZone", QStringLiteral("UTC offset out of range"));
    if (!inRange("Latitude", -90, 90)) return fault("Latitude", QStringLiteral("latitude out of range"));
    if (!inRange("Longitude", -180, 180)) return fault("Longitude", QStringLiteral("longitude out of range"));
    if (!inRange("CountryCode", 0, kCountryCodes - 1))
        return fault("CountryCode", QStringLiteral("entity number out of range"));
    // A date is empty or DD-MMM-YYYY: any other text in EndDate would list
    // the entity as deleted.
    for (const char* f : {"StartDate", "EndDate"}) {
        const QVariant v = value(QString::fromLatin1(f));
        const QString date = v.isNull() || !v.isValid() ? QString() : v.toString();
        if (!date.isEmpty() && !isMasterDate(date))
            return fault(f, QString::fromLatin1(f) + QStringLiteral(" \"") + date +
                                QStringLiteral("\" not a date DD-MMM-YYYY"));
    }
    const QVariant list = value(QStringLiteral("PrefixList"));
    if (list.isNull() || !list.isValid()) return fault("PrefixList", QStringLiteral("no prefix list"));
    // A pattern, or "=" and a whole callsign (no wildcards, no empty part).
    static const QRegularExpression piece(
        QStringLiteral("^(?:[A-Za-z0-9/?!#$%&-]+|=[A-Za-z0-9]+(?:/[A-Za-z0-9]+)*)$"));
    for (const QString& p : CutPrefixList(list.toString()))
        if (ClassifyPiece(p) == PieceKind::Prefix && !piece.match(p).hasMatch())
            return fault("PrefixList", QStringLiteral("malformed prefix ") + p);
    // Values at which the walk stops the whole run rather than skip the row.
    const auto invalid = [](const char* f, const char* what, const QString& v) {
        return MasterFault{QString::fromLatin1(f), QStringLiteral("invalid ") + QString::fromLatin1(what) +
                                                       QLatin1Char(' ') + v,
                           QString::fromLatin1(what), v};
    };
    if (textOf("DXCCPrefix").contains(u'\'')) return invalid("DXCCPrefix", "DXCC prefix", textOf("DXCCPrefix"));
    if (textOf("Location").contains(u'\'')) return invalid("Location", "Location", textOf("Location"));
    for (const QString& p : CutPrefixList(list.toString()))
        if (ClassifyPiece(p) == PieceKind::Invalid) return invalid("PrefixList", "prefix", p);
    // Two entities of one number would be one in the country-code index,
    // and the other would vanish from it, whichever row a skip left out.
    if (const QVariant code = value(QStringLiteral("CountryCode")); otherEntity && !absent(code)) {
        const QString other = otherEntity(code, textOf("DXCCPrefix"));
        if (!other.isEmpty())
            return invalid("CountryCode", "entity number",
                           code.toString() + QStringLiteral(" of ") + textOf("DXCCPrefix") +
                               QStringLiteral(", also that of ") + other);
    }
    return {};
}

CodeHolder OtherEntityWithCode(Platform::Database& db, const QVariant& code, const QString& dxccPrefix,
                               qint64 exceptBookmark) {
    CodeHolder holder;
    if (code.isNull() || !code.isValid()) return holder;
    auto rows = db.OpenDynaset(QStringLiteral("Master"));
    for (rows->FindFirst(QStringLiteral("CountryCode"), Platform::CompareOp::Equal, code); !rows->NoMatch();
         rows->FindNext(QStringLiteral("CountryCode"), Platform::CompareOp::Equal, code)) {
        if (rows->Bookmark() == exceptBookmark) continue;
        const QString prefix = text(*rows, "DXCCPrefix");
        if (prefix.compare(dxccPrefix, Qt::CaseInsensitive) == 0) continue;
        holder.found = true;
        holder.dxccPrefix = prefix;
        holder.dxccName = text(*rows, "DXCCName");
        break;
    }
    return holder;
}

RebuildResult RebuildTables(const QString& newVersion, bool flagModified) {
    State& s = GetState();
    RebuildResult failed;
    if (s.rebuilding) {
        failed.message = QStringLiteral("A regeneration is already running");
        return failed;
    }
    BusyGuard busy;
    Run run;
    // The run writes through a connection of its own: until it commits, the
    // program's connection, and with it every cursor group, the country-code
    // index and the editor, reads the tables as last committed, so a lookup
    // served from the walk's event pump answers as before the run.
    RunConnection own;
    std::optional<HeldTables> held;
    bool started = false;
    QByteArray landed;  // the file the commit went to, while DXCC.mdb is that file
    // The file under the run's write lock, until the commit: any change from
    // there is the file overwritten in place, which the commit would mix
    // with the run's pages.
    std::optional<QByteArray> markAtBegin;
    const auto rewrittenDuringRun = [&] {
        return markAtBegin && Platform::Database::ContentMark(s.dxccPathname) != *markAtBegin;
    };
    try {
        if (!s.database || !s.dxccTableRecordset || !s.locationTableRecordset || !s.prefixTableRecordset)
            throw DbError(Platform::kDbObjectClosed, QStringLiteral("DXCC database not open"));
        held.emplace(s.database);
        own.db = openShared(s.dxccPathname);
        s.rebuildConnection = own.db;
        own.dxcc = OpenIndexed(*own.db, QStringLiteral("DXCC"));
        own.location = OpenIndexed(*own.db, QStringLiteral("Location"));
        own.prefix = OpenIndexed(*own.db, QStringLiteral("Prefix"));
        if (s.settingsPresent) own.settings = own.db->OpenTable(QStringLiteral("Settings"));
        run.dxcc = own.dxcc.get();
        run.location = own.location.get();
        run.prefix = own.prefix.get();
        run.prefixFieldSize = own.db->FieldSize(QStringLiteral("Prefix"), QStringLiteral("Prefix"));
        if (run.prefixFieldSize <= 0) run.prefixFieldSize = kPrefixFieldSize;
        own.transaction.emplace(*own.db);
        started = true;
        // Under the run's write lock no program that writes through SQLite
        // changes the file.
        markAtBegin = Platform::Database::ContentMark(s.dxccPathname);
        ClearTable(*run.dxcc);
        ClearTable(*run.location);
        ClearTable(*run.prefix);
        setCounts(run.dxcc, run.location, run.prefix);
        try {
            walk(run, *own.db);
        } catch (const Stop& stop) {
            started = false;
            own.close();
            setCommittedCounts();
            run.result.message = notRebuilt(stop.reason);
            if (!stop.reason.isEmpty()) Platform::MessageSink::Show(run.result.message, kApp);
            return run.result;
        }
        // Fresh tables clear the mark a save set, in the same commit.
        MarkTablesStale(*own.db, false);
        if (!newVersion.isEmpty()) {
            Recordset* settings = own.settings.get();
            const bool stamped =
                UpdateDXCCDatabaseSetting(settings, QStringLiteral("version"), newVersion) &&
                UpdateDXCCDatabaseSetting(settings, QStringLiteral("modified"),
                                          flagModified ? QStringLiteral("Y") : QStringLiteral("N"));
            if (!stamped) {
                Common::ErrorLog(QStringLiteral("DXCCdataModule.RebuildTables: the version ") + newVersion +
                                 QStringLiteral(" could not be stamped on the DXCC database"));
                run.result.versionLost = true;
            }
        }
        // A file moved over DXCC.mdb during the run would take none of it:
        // the commit would land in the file the name no longer leads to.
        if (own.db->FileReplaced() || rewrittenDuringRun()) {
            started = false;
            own.close();
            setCommittedCounts();
            run.result.message = notRebuilt(kReplacedDuringRun);
            Common::ErrorLog(QStringLiteral("DXCCdataModule.RebuildTables: ") + run.result.message);
            Platform::MessageSink::Show(run.result.message, kApp);
            return run.result;
        }
        // From here the run's own writes change the file.
        markAtBegin.reset();
        own.transaction->Commit();
        started = false;
        landed = Platform::Database::FileIdentity(s.dxccPathname);
        if (own.db->FileReplaced()) landed.clear();
    } catch (...) {
        const Platform::ErrorReading failure = Platform::ReadError();
        const bool busyFile = failure.kind == Platform::ErrorKind::DatabaseLocked;
        // SQLite refuses writes to a file moved away ("readonly"): the cause is the move.
        const bool replaced =
            !busyFile && own.db && own.db->IsOpen() && (own.db->FileReplaced() || rewrittenDuringRun());
        if (replaced) {
            Common::ErrorLog(QStringLiteral("DXCCdataModule.RebuildTables: ") + kReplacedDuringRun + QStringLiteral(": ") +
                             failure.Text());
        } else if (busyFile) {
            // Another program reads or writes the file: not this program's fault.
            Common::ErrorLog(QStringLiteral("DXCCdataModule.RebuildTables: the DXCC database is in use by another "
                                            "application: ") +
                             failure.Text());
        } else {
            Common::ReportCurrentException(QStringLiteral("DXCCdataModule.RebuildTables"));
        }
        own.close();
        // The program's tables never changed. Refused before it began
        // (another program holds the file), they may not even be readable
        // now: the counts stay as they are.
        if (started) Common::GuardVoid(QStringLiteral("DXCCdataModule.RebuildTables"), [] { setCommittedCounts(); });
        run.result.busy = busyFile;
        // Another program is writing (or reading through) the file: nothing was changed.
        run.result.message = busyFile ? QStringLiteral("The DXCC database is in use by another application; the "
                                                       "tables were not rebuilt, and nothing was changed")
                                      : notRebuilt(replaced ? kReplacedDuringRun : failure.Text());
        Platform::MessageSink::Show(run.result.message, kApp);
        return run.result;
    }

    // Committed: close, compact, reopen everything that rests on the
    // database, with a turn of the event loop between the steps. Lookups
    // meanwhile read the held copies.
    own.close();
    if (landed.isEmpty()) {
        // Replaced between the look and the commit: the run is in a file no
        // one reads, so nothing is compacted or copied, and DXCC.mdb keeps
        // its tables as they are (its mark, if set, with them).
        run.result.message = QStringLiteral("The DXCC tables were rebuilt in a file that is no longer DXCC.mdb (") +
                             kReplacedDuringRun + QStringLiteral("); the tables of DXCC.mdb were not rebuilt");
        Common::ErrorLog(QStringLiteral("DXCCdataModule.RebuildTables: ") + run.result.message);
        Platform::MessageSink::Show(run.result.message, kApp);
        return run.result;
    }
    turnEventLoop();
    Reference::GetHooks().closeLog();
    turnEventLoop();
    const QString notCompacted = compact(s.dxccPathname, landed);
    turnEventLoop();
    QString unreadable;
    ReadAgain reopened = openReadAgain(unreadable);
    turnEventLoop();
    if (reopened.db && takeOver(std::move(reopened), unreadable)) {
        // Every group now reads the rebuilt file.
    } else {
        // Another program took the file between the compaction and now. The
        // held copies keep answering (and refuse writes, which could meet
        // rows the compaction renumbered) until the file can be read again
        // (FollowTheFile).
        Common::ErrorLog(QStringLiteral("DXCCdataModule.RebuildTables: the rebuilt DXCC database cannot be read "
                                        "again: ") +
                         unreadable);
        held->Keep();
    }
    if (!notCompacted.isEmpty()) Platform::MessageSink::Show(notCompacted, kApp);
    Reference::GetHooks().reOpenProgressTable();
    run.result.completed = true;
    s.staleUnmarked = false;
    run.result.message = QStringLiteral("The DXCC tables were rebuilt from %1 Master rows").arg(run.result.masterRows);
    if (run.result.skippedRows > 0)
        run.result.message += QStringLiteral("; %1 rows with bad values were skipped (see ErrorLog.txt)")
                                  .arg(run.result.skippedRows);
    if (run.result.versionLost)
        run.result.message += QStringLiteral("; the new version could not be stamped on the database (see ErrorLog.txt)");
    if (!unreadable.isEmpty())
        run.result.message += QStringLiteral("; the DXCC database cannot be read again (") + unreadable +
                              QStringLiteral("), so Tarvel answers from the tables as they were until it can "
                                             "read it");
    if (run.result.skippedRows > 0 || run.result.versionLost || !unreadable.isEmpty())
        Platform::MessageSink::Show(run.result.message, kApp);
    return run.result;
}

OffTheFile FollowTheFile(bool dropAnEdit) {
    State& s = GetState();
    OffTheFile off;
    if (s.rebuilding || !s.database || !s.database->IsOpen()) return off;
    const QString changedInPlace = QStringLiteral("DXCC.mdb was changed in place while Tarvel ran");
    const QByteArray mark = Platform::Database::ContentMark(s.dxccPathname);
    // The program's own writes (a save, a setting) leave the file as the
    // connection reads it; a change since the last of them is another's.
    if (const QByteArray own = s.database->OwnWriteMark(); !own.isEmpty() && own != s.ownWriteSeen) {
        s.ownWriteSeen = own;
        s.fileMark = own;
    }
    if (s.database->FileReplaced()) {
        off.cause = QStringLiteral("DXCC.mdb was replaced while Tarvel ran");
    } else if (!s.database->HeldBecause().isEmpty()) {
        off.cause = changedInPlace;
    } else if (s.database->CopiesHeld()) {
        off.cause = QStringLiteral("another application held the DXCC database when its tables were rebuilt");
    } else if (mark == s.fileMark) {
        // In step with the file: every table copied, so that a change that
        // cannot be followed finds the tables whole to go on with.
        if (!s.everyTableCopied)
            s.everyTableCopied = Common::IgnoreOnly<DbError>(QStringLiteral("DXCCdataModule.FollowTheFile, copies"), [&] {
                ReadDXCCTables(*s.database);
                return true;
            });
        return off;
    } else if (!Platform::Database::SameChangeCount(mark, s.fileMark)) {
        // SQLite counted the change (a commit, or another database copied
        // over this one): the connection follows it whole, or holds its
        // copies when the file cannot be used now.
        try {
            s.database->FollowChangesNow();
        } catch (const DbError&) {
            // A lock or a failed read: looked at again at the next tick.
            return off;
        }
        if (!s.database->CopiesHeld()) {
            // Followed, or nothing SQLite reads changed: the file is checked
            // as the start checks it, before it counts as in step.
            QString problem;
            bool unsound = false;
            if (const std::shared_ptr<Platform::Database> checked = openReadAgain(problem, &unsound, false).db) {
                checked->Close();
                s.fileMark = mark;
                return off;
            }
            if (!unsound) return off;
            s.database->HoldCopies(true, problem);
        }
        off.cause = changedInPlace;
    } else {
        // Changed behind SQLite, which reads the file as unchanged and would
        // mix its new pages with the old ones it holds (a cp over it, or a
        // journal another program played back): a sound file is read anew
        // under the same connection, so an edit in the editor stays; the
        // tables stay as they were while the file cannot be used.
        QString problem;
        bool unsound = false;
        if (const std::shared_ptr<Platform::Database> checked = openReadAgain(problem, &unsound, false).db) {
            checked->Close();
            try {
                if (s.database->ReadFileAgain()) {
                    s.fileMark = mark;
                    return off;
                }
            } catch (const DbError&) {
                return off;  // a lock or a failed read: looked at again at the next tick
            }
        } else if (!unsound) {
            return off;
        } else {
            s.database->HoldCopies(true, problem);
        }
        off.cause = changedInPlace;
    }
    DXCCdata* editor = DXCCdata::Find();
    if (editor && editor->RecordModified() && !dropAnEdit) {
        off.reason = QStringLiteral("the editor holds an unsaved edit");
        return off;
    }
    // The same file refused once, unchanged, is not opened and checked again
    // at every tick, nor told again.
    const QByteArray key = Platform::Database::ContentMark(s.dxccPathname);
    if (!key.isEmpty() && key == s.refusedFile) {
        off.reason = s.refusedReason;
        return off;
    }
    bool unsound = false;
    ReadAgain reopened = openReadAgain(off.reason, &unsound);
    if (!reopened.db) {
        if (unsound) {
            // The tables stay as they were; the operator hears of this file once.
            s.refusedFile = key;
            s.refusedReason = off.reason;
            const QString said = QStringLiteral("The DXCC database ") + off.reason +
                                 QStringLiteral("; Tarvel goes on with the tables as they were until a sound DXCC "
                                                "database is put there");
            Common::ErrorLog(QStringLiteral("DXCCdataModule.FollowTheFile: ") + off.cause + u';' + u' ' + said);
            Platform::MessageSink::Show(said, kApp);
        }
        return off;
    }
    s.refusedFile.clear();
    s.refusedReason.clear();
    if (!takeOver(std::move(reopened), off.reason)) return off;
    if (editor && editor->IsLoaded()) editor->FileReadAgain();
    Common::ErrorLog(QStringLiteral("DXCCdataModule.FollowTheFile: ") + off.cause +
                     QStringLiteral("; Tarvel reads it again"));
    off.cameBack = true;
    return off;
}

}  // namespace DXCCdataModule
