// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/history/FileAddressHistory.h"

#include "platform/linux/system/SaveFileLeftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

Q_LOGGING_CATEGORY(lcHistory, "tarnwick.history")

// Far more than the bound's worth of lines: a file grown past it by some accident is read from
// its end.
constexpr qint64 kLargestRead = 64LL << 20;

QByteArray readTail(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    if (file.size() <= kLargestRead) {
        return file.readAll();
    }
    file.seek(file.size() - kLargestRead);
    QByteArray bytes = file.read(kLargestRead);
    // The first line is cut where the read began.
    return bytes.mid(bytes.indexOf('\n') + 1);
}

// The entries of the complete lines; a last line without its newline was cut short.
QList<HistoryEntry> parse(const QByteArray& bytes) {
    QList<HistoryEntry> entries;
    qsizetype start = 0;
    for (qsizetype end = bytes.indexOf('\n'); end >= 0; end = bytes.indexOf('\n', start)) {
        if (std::optional<HistoryEntry> entry =
                historyline::fromLine(QByteArrayView(bytes).sliced(start, end - start))) {
            entries.append(std::move(*entry));
        }
        start = end + 1;
    }
    return entries;
}

// Missing folders are made private to the user, as XDG asks of its base folders.
bool makeFolder(const QString& path) {
    if (QFileInfo(path).isDir()) {
        return true;
    }
    const QString parent = QFileInfo(path).path();
    if (parent != path && !makeFolder(parent)) {
        return false;
    }
    return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0 || errno == EEXIST;
}

// A last line without its newline is what a killed write left: it goes, so that the next line
// starts on a line of its own. Gives the size afterwards, or -1.
off_t dropCutLine(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        return -1;
    }
    off_t end = status.st_size;
    char block[4096];
    off_t keep = 0;
    while (end > 0) {
        const off_t start = std::max<off_t>(0, end - static_cast<off_t>(sizeof block));
        const auto wanted = static_cast<size_t>(end - start);
        if (::pread(descriptor, block, wanted, start) != static_cast<ssize_t>(wanted)) {
            return -1;
        }
        const char* newline = nullptr;
        for (size_t i = wanted; i > 0; --i) {
            if (block[i - 1] == '\n') {
                newline = block + i - 1;
                break;
            }
        }
        if (newline) {
            keep = start + (newline - block) + 1;
            break;
        }
        end = start;
    }
    if (keep == status.st_size) {
        return keep;
    }
    return ::ftruncate(descriptor, keep) == 0 ? keep : -1;
}

int familyIndex(const QString& address) {
    return historyline::isIPv6(address) ? 1 : 0;
}

}  // namespace

QString FileAddressHistory::defaultPath() {
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.local/state");
    }
    return base + QStringLiteral("/tarnwick/history.jsonl");
}

FileAddressHistory::FileAddressHistory(QString path, QObject* parent)
    : AddressHistory(parent), path_(std::move(path)) {}

FileAddressHistory::~FileAddressHistory() = default;

QList<HistoryEntry> FileAddressHistory::entries() const {
    return parse(readTail(path_));
}

void FileAddressHistory::refresh() {
    struct stat status {};
    if (::stat(QFile::encodeName(path_).constData(), &status) != 0) {
        seen_.reset();
        count_ = 0;
        latest_ = {};
        return;
    }
    const Identity now{status.st_dev, status.st_ino, status.st_size,
                       status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec};
    if (seen_ == now) {
        return;
    }
    const QList<HistoryEntry> all = entries();
    count_ = static_cast<int>(all.size());
    latest_ = {};
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        QString& latest = latest_.at(familyIndex(it->address));
        if (latest.isEmpty()) {
            latest = it->address;
        }
    }
    seen_ = now;
}

void FileAddressHistory::remember(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        seen_.reset();
        return;
    }
    seen_ = Identity{status.st_dev, status.st_ino, status.st_size,
                     status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec};
}

bool FileAddressHistory::append(const HistoryEntry& entry) {
    if (entry.address.isEmpty()) {
        return false;
    }
    refresh();
    const int family = familyIndex(entry.address);
    if (latest_.at(family) == entry.address) {
        return false;
    }
    if (!leftoversChecked_) {
        // Only this writer ever replaces the file, so what an earlier run left is its own.
        removeSaveFileLeftovers(path_);
        leftoversChecked_ = true;
    }
    if (!makeFolder(QFileInfo(path_).path())) {
        warn("cannot make the folder of", errno);
        return false;
    }
    const int descriptor =
        ::open(QFile::encodeName(path_).constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        warn("cannot open", errno);
        return false;
    }
    const off_t size = dropCutLine(descriptor);
    if (size < 0) {
        warn("cannot read the end of", errno);
        ::close(descriptor);
        return false;
    }
    // One write: the line is whole, or cut short and dropped, never mixed with another.
    const QByteArray line = historyline::toLine(entry) + '\n';
    ssize_t written = 0;
    do {
        written = ::write(descriptor, line.constData(), static_cast<size_t>(line.size()));
    } while (written < 0 && errno == EINTR);
    if (written != line.size()) {
        const int error = written < 0 ? errno : ENOSPC;
        // Part of a line is taken back at once rather than at the next append.
        // Should that fail too, the next append finds the cut line and removes it.
        if (written > 0) {
            [[maybe_unused]] const int truncated = ::ftruncate(descriptor, size);
        }
        ::close(descriptor);
        seen_.reset();
        warn("cannot append to", error);
        return false;
    }
    remember(descriptor);
    ::close(descriptor);
    ++count_;
    latest_.at(family) = entry.address;
    lastWarning_.clear();
    if (count_ > kMaxEntries) {
        compact();
    }
    emit changed();
    return true;
}

bool FileAddressHistory::compact() {
    const QList<HistoryEntry> all = entries();
    if (all.size() <= kMaxEntries) {
        return true;
    }
    QByteArray text;
    for (qsizetype i = all.size() - kMaxEntries; i < all.size(); ++i) {
        text += historyline::toLine(all.at(i)) + '\n';
    }
    {
        const SaveFileWriteNote note(path_);
        QSaveFile file(path_);
        if (!file.open(QIODevice::WriteOnly)) {
            warn("cannot shorten", file.errorString());
            return false;
        }
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write(text);
        // A failed save leaves the old file as it was, longer than the bound until next time.
        if (!file.commit()) {
            warn("cannot shorten", file.errorString());
            return false;
        }
    }
    seen_.reset();
    refresh();
    return true;
}

bool FileAddressHistory::clear() {
    if (::unlink(QFile::encodeName(path_).constData()) != 0 && errno != ENOENT) {
        warn("cannot remove", errno);
        return false;
    }
    seen_.reset();
    count_ = 0;
    latest_ = {};
    emit changed();
    return true;
}

void FileAddressHistory::warn(const char* what, int error) {
    warn(what, QString::fromLocal8Bit(std::strerror(error)));
}

void FileAddressHistory::warn(const char* what, const QString& reason) {
    const QString message =
        QString::fromLatin1(what) + QLatin1Char(' ') + path_ + QStringLiteral(": ") + reason;
    if (message == lastWarning_) {
        return;
    }
    lastWarning_ = message;
    qCWarning(lcHistory, "%s", qUtf8Printable(message));
}
