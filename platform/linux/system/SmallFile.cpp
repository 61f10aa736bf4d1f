// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/system/SmallFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace {

QString kindOf(mode_t mode) {
    if (S_ISFIFO(mode)) {
        return QStringLiteral("a named pipe");
    }
    if (S_ISCHR(mode)) {
        return QStringLiteral("a character device");
    }
    if (S_ISBLK(mode)) {
        return QStringLiteral("a block device");
    }
    if (S_ISDIR(mode)) {
        return QStringLiteral("a directory");
    }
    if (S_ISSOCK(mode)) {
        return QStringLiteral("a socket");
    }
    return QStringLiteral("not a file");
}

SmallFile unreadable(int error) {
    SmallFile file;
    file.kind = SmallFile::Kind::Unreadable;
    file.what = QString::fromLocal8Bit(std::strerror(error));
    return file;
}

// What stat() found, before anything is opened: opening a device can itself have effects.
SmallFile fromStat(const struct stat& status, qint64 maxBytes) {
    SmallFile file;
    if (!S_ISREG(status.st_mode)) {
        file.kind = SmallFile::Kind::NotAFile;
        file.what = kindOf(status.st_mode);
    } else if (status.st_size > maxBytes) {
        file.kind = SmallFile::Kind::TooLarge;
    } else {
        file.kind = SmallFile::Kind::Regular;
    }
    return file;
}

}  // namespace

SmallFile SmallFile::read(const QString& path, qint64 maxBytes) {
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::stat(name.constData(), &status) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? SmallFile() : unreadable(errno);
    }
    SmallFile found = fromStat(status, maxBytes);
    if (found.kind != Kind::Regular) {
        return found;
    }
    // Without O_NONBLOCK a named pipe put there since the stat() would hold the open until a
    // writer came; the descriptor is checked again, since the name may now lead elsewhere.
    int fd = -1;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return errno == ENOENT ? SmallFile() : unreadable(errno);
    }
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        return unreadable(error);
    }
    found = fromStat(status, maxBytes);
    if (found.kind != Kind::Regular) {
        ::close(fd);
        return found;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return unreadable(EIO);
    }
    // One byte past the cap tells a file that grew since the fstat() from one that fits.
    found.bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        found.kind = Kind::Unreadable;
        found.what = file.errorString();
        found.bytes.clear();
        return found;
    }
    if (found.bytes.size() > maxBytes) {
        found.kind = Kind::TooLarge;
        found.bytes.clear();
        return found;
    }
    found.writable = (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
                     ::access(name.constData(), W_OK) == 0;
    return found;
}
