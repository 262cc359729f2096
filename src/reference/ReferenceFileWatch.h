#pragma once
// The watch of a reference database the program reads while it runs
// (LotW.mdb, IOTA.mdb): looked at again at each clock tick for a change the
// program did not make. A file damaged, cut off or replaced by something that
// is no database is told once and closed until a sound one is put there,
// which is then opened again.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace Reference {

// What the watch keeps of one file between its looks.
struct ReferenceFileWatch {
    QByteArray mark;  // ContentMark when last looked at (set by the file's open too)
    QByteArray told;  // the mark of the file last told to be unusable
    bool closed = false;  // closed by the watch for what it found
};

// One watched file, as its module follows it.
struct WatchedReferenceFile {
    QString location;   // "<module>.<procedure>" before the log lines
    QString what;       // "LotW", "IOTA": "The <what> database <path> ..."
    QString path;       // "" when the program has no such file
    QStringList tables; // the tables a start checks in it
    QString without;    // what goes while it is closed, as the operator is told
    std::function<bool()> isOpen;
    std::function<void()> close;
    std::function<void()> open;
    // True when the open connection reads a sound change as it stands, so it
    // is not opened anew; empty: every sound change is opened anew.
    std::function<bool()> readsChangeInPlace;
};

// One look at the file, when it is open or was closed by the watch (one that
// failed at the start stays off, as it was told then). Changed and unusable
// (ReferenceDatabaseProblem with its tables; a file that is no database,
// missing or a FIFO is named so): closed and told once, box and log.
// Changed and sound: closed and opened again, logged when it was closed. A
// read that fails (the file may be sound) is looked at again at the next
// call, and never told.
void FollowReferenceFile(ReferenceFileWatch& watch, const WatchedReferenceFile& file);

}  // namespace Reference
