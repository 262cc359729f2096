/*
 * Judges what stands at a path before it is written to, and reads regular files whole up to a size
 * bound. The two write-target checks feed lstat or fstat data to writeProblemOf and answer with
 * the end of a sentence, empty when there is no objection. Reading runs from ReadRegularFile
 * through OpenRegularFile, which looks at the path, opens it and looks again at the descriptor.
 * Nothing is kept between calls, so an answer about a path holds only for the moment of the look.
 */
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {
namespace {

// An empty answer means a regular file; callers test for that.
QString kindOf(mode_t mode) {
    if (S_ISREG(mode)) return QString();
    if (S_ISFIFO(mode)) return QStringLiteral("FIFO");
    if (S_ISDIR(mode)) return QStringLiteral("folder");
    if (S_ISSOCK(mode)) return QStringLiteral("socket");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("device");
    return QStringLiteral("special file");
}

// ownOnly: a file of another user's is refused under its only name too.
QString writeProblemOf(const struct stat& st, bool ownOnly) {
    // Tested before kindOf, which has no case for a link and would call it a special file.
    if (S_ISLNK(st.st_mode)) return QStringLiteral("is a symlink, not a file");
    const QString kind = kindOf(st.st_mode);
    if (!kind.isEmpty()) return NotAFileProblem(kind);
    // A file of this user passes whatever its link count, so the tests below see only other users'
    // files.
    if (st.st_uid == ::geteuid()) return QString();
    if (st.st_nlink > 1) return QStringLiteral("is another user's file under a second name");
    return ownOnly ? QStringLiteral("is another user's file") : QString();
}

}  // namespace

QString WriteTargetProblem(const QString& path) {
    struct stat st {};
    // A failed lstat, for a missing file or any other reason, counts as no problem here;
    // OpenedFileProblem reports a failed fstat instead.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return QString();
    return writeProblemOf(st, false);
}

QString OpenedFileProblem(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return QStringLiteral("cannot be read");
    return writeProblemOf(st, true);
}

QString WriteFolderProblem(const QString& folder) {
    // Up to the nearest folder there: a missing one is made inside it.
    QString at = QDir::cleanPath(QDir(folder).absolutePath());
    // Climbs one folder a turn; made turns true after the first step and changes only the wording.
    // With /a/b/c asked for and only /a there, it looks at /a/b/c, /a/b and /a, and another user's
    // /a gives "would be made in /a, another user's folder".
    for (bool made = false;; made = true) {
        const QByteArray native = QFile::encodeName(at);
        struct stat st {};
        if (::stat(native.constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                const QString kind = kindOf(st.st_mode);
                return QStringLiteral("would be made where %1 is a %2, not a folder")
                    .arg(at, kind.isEmpty() ? QStringLiteral("file") : kind);
            }
            if (st.st_uid == ::geteuid()) return QString();
            return (made ? QStringLiteral("would be made in %1") : QStringLiteral("is in %1")).arg(at) +
                   QStringLiteral(", another user's folder");
        }
        // stat failed though the name itself is there, so it is taken for a link without a target.
        // Climbing on would judge the folder holding the link, not the place it leads to.
        if (::lstat(native.constData(), &st) == 0) return QStringLiteral("would be made through %1, a link to nothing").arg(at);
        const QString up = QFileInfo(at).path();
        // The root is its own parent, which ends the climb.
        if (up == at) return QString();
        at = up;
    }
}

QString NotAFileProblem(const QString& kind) { return QStringLiteral("is a %1, not a file").arg(kind); }

QString NonRegularKind(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return QString();
    return kindOf(st.st_mode);
}

FileRead OpenRegularFile(const QString& path, QFile& file, qint64 maxBytes) {
    // Closed first, so that every early return leaves file closed.
    file.close();
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) return errno == ENOENT ? FileRead::Missing : FileRead::Failed;
    // Looked at before the open too, because merely opening a device can have effects.
    if (!S_ISREG(st.st_mode)) return FileRead::NotRegular;
    // Non-blocking, and checked again on what was opened: the file may be
    // swapped between the look and the open.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno == ENOENT ? FileRead::Missing : FileRead::Failed;
    FileRead result = FileRead::Ok;
    // st is filled anew from the descriptor, so type and size now belong to what was really
    // opened.
    if (::fstat(fd, &st) != 0) result = FileRead::Failed;
    else if (!S_ISREG(st.st_mode)) result = FileRead::NotRegular;
    else if (st.st_size > maxBytes) result = FileRead::TooLarge;
    // Once this open succeeds, file owns fd and closes it; on every other way out fd is closed
    // here.
    if (result != FileRead::Ok || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return result == FileRead::Ok ? FileRead::Failed : result;
    }
    return FileRead::Ok;
}

FileRead ReadRegularFile(const QString& path, QByteArray& data, qint64 maxBytes) {
    data.clear();
    QFile file;
    const FileRead opened = OpenRegularFile(path, file, maxBytes);
    if (opened != FileRead::Ok) return opened;
    // In pieces up to the bound: a file that grows while it is read (or a
    // kernel file that says it is empty) still stops there.
    QByteArray read;
    read.reserve(qMin(file.size(), maxBytes) + 1);
    constexpr qint64 kPiece = 64 * 1024;
    while (read.size() <= maxBytes) {
        const qsizetype at = read.size();
        // Asks for at most one byte past the bound, which is enough to prove a file too large.
        // With maxBytes 100000 the full pieces are 65536 and 34465 bytes, 100001 in all; a file of
        // exactly 100000 ends instead with a one-byte request that returns 0.
        read.resize(at + qsizetype(qMin(kPiece, maxBytes + 1 - at)));
        const qint64 n = file.read(read.data() + at, read.size() - at);
        if (n < 0) return FileRead::Failed;
        // Cuts off the part of the piece that a short read left unfilled.
        read.resize(at + qsizetype(n));
        if (n == 0) break;
    }
    if (read.size() > maxBytes) return FileRead::TooLarge;
    // data is filled only here, so a failure halfway leaves it empty.
    data = std::move(read);
    return FileRead::Ok;
}

QString FileReadProblem(FileRead result, const QString& path) {
    switch (result) {
        case FileRead::Ok: return QString();
        case FileRead::Missing: return QStringLiteral("does not exist");
        case FileRead::NotRegular: {
            // The path is looked at afresh, so the kind may have changed since the read; if
            // nothing or a regular file is there now, the general wording serves.
            const QString kind = NonRegularKind(path);
            return NotAFileProblem(kind.isEmpty() ? QStringLiteral("special file") : kind);
        }
        case FileRead::TooLarge: return QStringLiteral("is too large to be read");
        case FileRead::Failed: break;
    }
    return QStringLiteral("cannot be read");
}

}  // namespace Platform
