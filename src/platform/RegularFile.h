#pragma once
// Reading a file the operator or another program may have replaced by
// something that is not a file: a FIFO would hold a plain open for ever (no
// writer ever comes), a device such as /dev/zero would be read without end,
// a folder is not a file to read either. The open never blocks, only a
// regular file is read, and none larger than a bound.
#include <QByteArray>
#include <QString>

class QFile;

namespace Platform {

enum class FileRead { Ok, Missing, NotRegular, TooLarge, Failed };

// Far above any map, picture, list or settings file the program reads whole.
constexpr qint64 kLargestFileRead = 256 * 1024 * 1024;

// Opens the file for reading into file (followed through symlinks); anything
// but Ok leaves file closed. NotRegular for a FIFO, device, socket or folder,
// which is never opened in a way that waits; TooLarge past maxBytes.
FileRead OpenRegularFile(const QString& path, QFile& file, qint64 maxBytes = kLargestFileRead);

// The whole file into data, as OpenRegularFile opens it; data stays empty
// unless the result is Ok.
FileRead ReadRegularFile(const QString& path, QByteArray& data, qint64 maxBytes = kLargestFileRead);

// "FIFO", "folder", "device" or "socket": how a log line names what stands
// at a path instead of a file ("" for a regular file or nothing).
QString NonRegularKind(const QString& path);
// "is a FIFO, not a file": the problem, as the texts below say it, of a path
// where that kind stands instead of a file.
QString NotAFileProblem(const QString& kind);

// What stands at path when it is not followed through a link, for a file
// this program (or SQLite, beside a database) writes: "" when nothing is
// there or a plain file; else the problem as a log line says it: "is a FIFO,
// not a file", "is a symlink, not a file" (a write would go wherever it
// points), "is another user's file under a second name" (a hard link: a
// write would change that user's file; a link to a file of this user is
// allowed).
QString WriteTargetProblem(const QString& path);
// The same for what an open of such a file gave; a file the program keeps
// by itself (the error log) must be this user's too: "is another user's file".
QString OpenedFileProblem(int fd);

// The folder such a file is written in, and made in when it is not there
// yet: "" when it is this user's own (followed through links) or would be
// made inside a folder of this user's; else the problem, as a log line says
// it of the file: "is in <folder>, another user's folder", "would be made
// in <folder>, another user's folder", "would be made through <path>, a link
// to nothing", "would be made where <path> is a FIFO, not a folder". As
// root a write there would change or make a file of any user's.
QString WriteFolderProblem(const QString& folder);

// What a result other than Ok means, for a log line or a message: "does not
// exist", "is a FIFO, not a file", "is too large to be read", "cannot be read".
QString FileReadProblem(FileRead result, const QString& path);

}  // namespace Platform
