#pragma once
// Reading a file the operator or another program may have replaced by
// something that is not a file: a FIFO would hold a plain open for ever (no
// writer ever comes), a device or a folder is not a file to read either.
// The open never blocks, and only a regular file is read.
#include <QByteArray>
#include <QString>

namespace Platform {

enum class FileRead { Ok, Missing, NotRegular, Failed };

// The whole file into data; NotRegular for a FIFO, device, socket or folder
// (followed through symlinks), which is left unopened or unread.
FileRead ReadRegularFile(const QString& path, QByteArray& data);

// "FIFO", "folder", "device" or "socket": how a log line names what stands
// at a path instead of a file ("" for a regular file or nothing).
QString NonRegularKind(const QString& path);

}  // namespace Platform
