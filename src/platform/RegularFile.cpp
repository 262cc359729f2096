#include "platform/RegularFile.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {
namespace {

QString kindOf(mode_t mode) {
    if (S_ISREG(mode)) return QString();
    if (S_ISFIFO(mode)) return QStringLiteral("FIFO");
    if (S_ISDIR(mode)) return QStringLiteral("folder");
    if (S_ISSOCK(mode)) return QStringLiteral("socket");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("device");
    return QStringLiteral("special file");
}

}  // namespace

QString NonRegularKind(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return QString();
    return kindOf(st.st_mode);
}

FileRead ReadRegularFile(const QString& path, QByteArray& data) {
    data.clear();
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) return errno == ENOENT ? FileRead::Missing : FileRead::Failed;
    if (!S_ISREG(st.st_mode)) return FileRead::NotRegular;
    // Non-blocking, and checked again on what was opened: the file may be
    // swapped between the look and the open.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno == ENOENT ? FileRead::Missing : FileRead::Failed;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return FileRead::NotRegular;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return FileRead::Failed;
    }
    data = file.readAll();
    return file.error() == QFileDevice::NoError ? FileRead::Ok : FileRead::Failed;
}

}  // namespace Platform
