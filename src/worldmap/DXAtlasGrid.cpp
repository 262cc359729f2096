#include "worldmap/DXAtlasGrid.h"

#include "core/Common.h"
#include "platform/FileSteps.h"
#include "platform/RegularFile.h"
#include "worldmap/OuterMap.h"

#include <QDir>
#include <QSaveFile>
#include <cerrno>

namespace DXAtlasModule {
namespace {

GridFileState& storage() {
    static GridFileState s;
    return s;
}

// Each file call of a grid file's write, for the tests' fault sweeps.
Platform::FileSteps& fileSteps() {
    static Platform::FileSteps steps;
    return steps;
}

// What a grid file holds, to append to; a missing one holds nothing. The open
// never blocks (a FIFO put there would hold a plain open for ever): what is
// no file, or cannot be read, is logged and counts as empty, and the next
// write puts a file in its place.
QByteArray readForAppending(const QString& path) {
    QByteArray data;
    const Platform::FileRead read = Platform::ReadRegularFile(path, data);
    if (read == Platform::FileRead::Ok) return data;
    if (read != Platform::FileRead::Missing)
        Common::ErrorLog(path + QLatin1Char(' ') + Platform::FileReadProblem(read, path) +
                         QStringLiteral("; the squares it held are not kept"));
    return {};
}

void appendSquare(QByteArray& lines, const QString& gridSquare) {
    lines += gridSquare.left(2).toUtf8() + "\r\n" + gridSquare.left(4).toUtf8() + "\r\n";
}

// Why the last WriteFileAtomically that returned false failed: a full disk
// as one (its words name the file), anything else 75 with the file.
Platform::NumberedError& lastWriteFailure() {
    static Platform::NumberedError failure(Common::kPathAccessError);
    return failure;
}
bool failWrite(const QString& path, const QFileDevice& file) {
    lastWriteFailure() =
        file.error() == QFileDevice::ResourceError
            ? Platform::SystemError(ENOSPC, path)
            : Platform::NumberedError(Common::kPathAccessError, Common::ErrorDescription(Common::kPathAccessError), path);
    return false;
}

// "Closes" the two files: each is written whole, atomically.
void writeOpenFiles() {
    GridFileState& s = storage();
    if (!WriteFileAtomically(s.WorkedFilePath, s.worked) || !WriteFileAtomically(s.ConfirmedFilePath, s.confirmed))
        throw lastWriteFailure();
}

}  // namespace

GridFileState& GridFiles() { return storage(); }
void FailFileStepForTests(int n, bool persistent) { fileSteps().FailAfter(n, persistent); }
bool FileStepFailedForTests() { return fileSteps().Fired(); }
void ResetGridFiles() { storage() = GridFileState{}; }

bool WriteFileAtomically(const QString& path, const QByteArray& data) {
    if (path.isEmpty()) {
        // Said as itself, never as the failure of another file before it.
        lastWriteFailure() = Platform::NumberedError(Common::kPathAccessError, Common::ErrorDescription(Common::kPathAccessError),
                                                     QStringLiteral("no grid file is named"));
        return false;
    }
    QSaveFile file(path);  // a temporary file beside the target, renamed over it on commit
    if (!fileSteps().Ok() || !file.open(QIODevice::WriteOnly)) return failWrite(path, file);
    const bool writeFails = !fileSteps().Ok();
    if (writeFails) file.write(data.left(data.size() / 2));
    // The commit is a step of its own: one that fails leaves the old file.
    if (writeFails || file.write(data) != data.size() || !fileSteps().Ok()) {
        failWrite(path, file);
        file.cancelWriting();
        return false;
    }
    return file.commit() || failWrite(path, file);
}

bool InitializeGridFiles(const QString& programFolder) {
    return Common::Guard(QStringLiteral("DXAtlasModule.Initialize"), [&] {
        GridFileState& s = storage();
        const QString folder = programFolder + QStringLiteral("/DXAtlas");
        const QString clear = folder + QStringLiteral("/Clear");
        // As root, a folder of another user's there would take root's files.
        if (const QString problem = Platform::WriteFolderProblem(folder); !problem.isEmpty()) {
            Common::ErrorLog(clear + u' ' + problem + QStringLiteral("; the grid files are not written"));
            Common::Raise(Common::kPathAccessError);
        }
        if (!QDir().mkpath(folder)) Common::Raise(Common::kPathAccessError);
        s.AtlasFolder = folder;
        s.ClearFilePath = clear;
        if (!WriteFileAtomically(s.ClearFilePath, QByteArrayLiteral("\r\n"))) throw lastWriteFailure();
        s.WorkedFilePath = folder + QStringLiteral("/Grid.wkd");
        s.ConfirmedFilePath = folder + QStringLiteral("/Grid.cfm");
        s.GridFilesOpen = false;
        return true;
    }, false);
}

void CreateGridFiles() {
    Common::GuardVoid(QStringLiteral("DXAtlasModule.CreateGridFiles"), [] {
        Common::DebugLog(QStringLiteral("DXAtlasModule.CreateGridFiles"));
        GridFileState& s = storage();
        // Not installed: no folder, so nothing is deleted or created.
        if (s.WorkedFilePath.isEmpty()) Common::Raise(Common::kFileNotFound);
        s.worked.clear();
        s.confirmed.clear();
        // Held open before the write: one that fails leaves the next update
        // to write the fresh plot, where reading the files would bring back
        // the old plot's squares.
        s.GridFilesOpen = true;
        writeOpenFiles();
    });
}

void RecordGridProgress(const QString& gridSquare, const QString& status) {
    Common::GuardVoid(QStringLiteral("DXAtlasModule.RecordGridProgress"), [&] {
        Common::DebugLog(QStringLiteral("DXAtlasModule.RecordGridProgress"));
        if (!Module().Shown()) return;
        GridFileState& s = storage();
        if (!s.GridFilesOpen) {
            // Opened for appending: the squares of an earlier plot stay.
            s.worked = readForAppending(s.WorkedFilePath);
            s.confirmed = readForAppending(s.ConfirmedFilePath);
            s.GridFilesOpen = true;
        }
        if (status == QLatin1String("W") || status == QLatin1String("R")) appendSquare(s.worked, gridSquare);
        else if (status == QLatin1String("C") || status == QLatin1String("V")) appendSquare(s.confirmed, gridSquare);
    });
}

void UpdateGridProgress() {
    Common::GuardVoid(QStringLiteral("DXAtlasModule.UpdateGridProgress"), [] {
        Common::DebugLog(QStringLiteral("DXAtlasModule.UpdateGridProgress"));
        if (!Module().Shown()) return;
        GridFileState& s = storage();
        if (s.GridFilesOpen) writeOpenFiles();
        s.GridFilesOpen = false;
        Module().LoadSquares(s.WorkedFilePath);
        Module().LoadSquares(s.ConfirmedFilePath);
    });
}

void ClearGrid() {
    Common::GuardVoid(QStringLiteral("DXAtlasModule.ClearGrid"), [] {
        Common::DebugLog(QStringLiteral("DXAtlasModule.ClearGrid"));
        if (!Module().Shown()) return;
        Module().LoadSquares(storage().ClearFilePath);
    });
}

}  // namespace DXAtlasModule
