#include "reference/ReferenceFileWatch.h"

#include "core/Common.h"
#include "platform/MessageSink.h"
#include "platform/ProgramFolder.h"
#include "platform/Recordset.h"
#include "reference/DXCCdataModule.h"

namespace Reference {
namespace {

// A mark no file has: ContentMark gives "dev:ino/..." or, for nothing there, "".
const QByteArray kNoMarkKnown = QByteArrayLiteral("?");

// What a look at a watched file found.
struct ReferenceFileLook {
    bool changed = false;  // not as at the last look
    QString problem;       // after the path: why the changed file cannot be used ("" when it can)
    bool tell = false;     // a problem the operator has not been told of yet
};

// Looks at path: when it changed since the watch's last look, checks it as
// a start would.
ReferenceFileLook LookAtReferenceFile(ReferenceFileWatch& watch, const QString& path, const QStringList& tables) {
    ReferenceFileLook look;
    const QByteArray mark = Platform::Database::ContentMark(path);
    if (mark == watch.mark) return look;
    look.changed = true;
    watch.mark = mark;
    if (mark.isEmpty()) {
        look.problem = QStringLiteral("does not exist");
    } else if (const QString problem = Platform::Database::FilesProblem(path); !problem.isEmpty()) {
        look.problem = problem.startsWith(path + u' ') ? problem.mid(path.size() + 1) : problem;
    } else {
        bool unreadable = false;
        try {
            auto db = Platform::Database::Open(path, Platform::Database::Mode::ReadOnly);
            look.problem = DXCCdataModule::ReferenceDatabaseProblem(path, *db, tables, &unreadable);
            db->Close();
        } catch (const Platform::DbError& e) {
            if (e.number == Platform::kDbNotADatabase) {
                look.problem = QStringLiteral("is no database");
            } else {
                look.problem = DXCCdataModule::UnusableDatabaseProblem(QStringLiteral("cannot be opened"));
                unreadable = !look.problem.startsWith(QStringLiteral("is damaged"));
            }
        }
        if (unreadable) {
            // Nothing is known of the file: looked at again next time, as
            // changed whatever stands there then (a file gone has an empty mark).
            watch.mark = kNoMarkKnown;
            look.changed = false;
            look.problem.clear();
            return look;
        }
    }
    look.tell = !look.problem.isEmpty() && watch.told != mark;
    if (look.tell) watch.told = mark;
    if (look.problem.isEmpty()) watch.told.clear();
    return look;
}

// The operator's words for a watched file, "The <what> database <path> ...":
// its problem told once (box and log) with what goes without it.
void TellReferenceFileProblem(const ReferenceFileLook& look, const WatchedReferenceFile& file) {
    if (!look.tell) return;
    const QString said = QStringLiteral("The %1 database %2 %3; %4 until a sound %1 database is put there")
                             .arg(file.what, file.path, look.problem, file.without);
    Common::ErrorLog(file.location + QStringLiteral(": ") + said);
    Platform::MessageSink::Show(said, Platform::AppName());
}

void LogReferenceFileBack(const WatchedReferenceFile& file) {
    Common::ErrorLog(QStringLiteral("%1: the %2 database %3 is sound again; Tarvel reads it again")
                         .arg(file.location, file.what, file.path));
}

}  // namespace

void FollowReferenceFile(ReferenceFileWatch& watch, const WatchedReferenceFile& file) {
    // A file that failed at the start stays off, as it was told then.
    if (file.path.isEmpty() || (!file.isOpen() && !watch.closed)) return;
    const ReferenceFileLook look = LookAtReferenceFile(watch, file.path, file.tables);
    if (!look.changed) return;
    if (!look.problem.isEmpty()) {
        file.close();
        watch.closed = true;
        TellReferenceFileProblem(look, file);
        return;
    }
    if (file.readsChangeInPlace && file.readsChangeInPlace()) return;
    // Sound: read anew, whatever the connection made of the change.
    const bool wasClosed = watch.closed;
    file.close();
    file.open();
    watch.closed = !file.isOpen();
    if (wasClosed && !watch.closed) LogReferenceFileBack(file);
}

}  // namespace Reference
