// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/history/FileAddressHistory.h"

#include "platform/NumericAddress.h"
#include "platform/linux/system/SaveFileLeftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcHistory, "tarnwick.history")

constexpr qint64 kMaxBytes = FileAddressHistory::kMaxBytes;

QString reasonOf(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why a file of this kind cannot be the history, or nothing for a regular file.
QString refusal(const struct stat& status) {
    switch (status.st_mode & S_IFMT) {
        case S_IFREG:
            return {};
        case S_IFLNK:
            return FileAddressHistory::tr(
                "it is a symbolic link, which the history does not follow");
        case S_IFIFO:
            return FileAddressHistory::tr("it is a named pipe (FIFO), not a regular file");
        case S_IFCHR:
        case S_IFBLK:
            return FileAddressHistory::tr("it is a device, not a regular file");
        case S_IFDIR:
            return FileAddressHistory::tr("it is a folder, not a regular file");
        default:
            return FileAddressHistory::tr("it is not a regular file");
    }
}

bool isReadOnly(const struct stat& status) {
    return (status.st_mode & S_IWUSR) == 0;
}

// Closed however the function that opened it returns.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    ~Descriptor() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    Descriptor(Descriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(descriptor_, other.descriptor_);
        return *this;
    }

    int get() const { return descriptor_; }
    explicit operator bool() const { return descriptor_ >= 0; }

private:
    int descriptor_ = -1;
};

// The history file, only when it is a regular file: a link is not followed and a named pipe
// not waited on (both are refused before anything is read or written). Without O_CREAT, a
// missing file is no error: no descriptor and an empty reason.
struct Opened {
    Descriptor file;
    struct stat status {};
    QString error;
};

Opened openHistory(const QString& path, int flags) {
    Opened opened;
    const QByteArray name = QFile::encodeName(path);
    // A device or a pipe is not even opened: opening some has effects of its own.
    if (::lstat(name.constData(), &opened.status) == 0) {
        opened.error = refusal(opened.status);
        if (!opened.error.isEmpty()) {
            return opened;
        }
    } else if (errno != ENOENT) {
        opened.error = reasonOf(errno);
        return opened;
    } else if ((flags & O_CREAT) == 0) {
        return opened;
    }
    int descriptor = -1;
    do {
        descriptor =
            ::open(name.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        if (errno == ELOOP) {
            opened.status.st_mode = S_IFLNK;
            opened.error = refusal(opened.status);
        } else if (errno != ENOENT || (flags & O_CREAT) != 0) {
            opened.error = reasonOf(errno);
        }
        return opened;
    }
    Descriptor file(descriptor);
    // What was opened may have replaced what lstat saw.
    if (::fstat(descriptor, &opened.status) != 0) {
        opened.error = reasonOf(errno);
        return opened;
    }
    opened.error = refusal(opened.status);
    if (opened.error.isEmpty()) {
        opened.file = std::move(file);
    }
    return opened;
}

// Reads exactly length bytes at offset, fewer only at the end of the file; false on an error.
bool readAt(int descriptor, char* into, qint64 length, off_t offset, qint64* got) {
    *got = 0;
    while (*got < length) {
        const ssize_t n = ::pread(descriptor, into + *got, static_cast<size_t>(length - *got),
                                  offset + static_cast<off_t>(*got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            break;
        }
        *got += n;
    }
    return true;
}

// The newest entries of the lines, at most AddressHistory::kMaxEntries. A last line without
// its newline counts only when it is a whole entry (else a killed write cut it short). *more
// tells whether older ones are there too.
QList<HistoryEntry> parseNewest(QByteArrayView bytes, bool* more) {
    QList<HistoryEntry> entries;
    *more = false;
    qsizetype end = bytes.size();
    while (end >= 0) {
        const qsizetype start = end == 0 ? 0 : bytes.first(end).lastIndexOf('\n') + 1;
        if (std::optional<HistoryEntry> entry =
                historyline::fromLine(bytes.sliced(start, end - start))) {
            if (entries.size() == AddressHistory::kMaxEntries) {
                *more = true;
                break;
            }
            entries.append(std::move(*entry));
        }
        end = start - 1;
    }
    std::reverse(entries.begin(), entries.end());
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

// Where the next line goes. A last line without its newline that starts like an entry and is
// no JSON is what a killed write left: it goes (the file is cut back to before it). Anything
// else there (a whole entry missing only its newline, text not ours) stays, and the next line
// starts with a newline of its own. Looks back no further than the longest line written.
struct End {
    off_t size = -1;  // -1: the end could not be read
    bool newlineFirst = false;
};

End prepareEnd(int descriptor, off_t size) {
    if (size == 0) {
        return {0, false};
    }
    const qint64 length = std::min<qint64>(size, kMaxBytes + 1);
    QByteArray tail(length, Qt::Uninitialized);
    qint64 got = 0;
    if (!readAt(descriptor, tail.data(), length, size - static_cast<off_t>(length), &got)) {
        return {};
    }
    if (got != length) {
        errno = EIO;  // shortened meanwhile
        return {};
    }
    if (tail.endsWith('\n')) {
        return {size, false};
    }
    const qsizetype newline = tail.lastIndexOf('\n');
    const bool whole = newline >= 0 || length == size;
    const QByteArray last = tail.mid(newline + 1);
    QJsonParseError error;
    QJsonDocument::fromJson(last, &error);
    if (whole && last.startsWith('{') && error.error != QJsonParseError::NoError) {
        const off_t keep = size - static_cast<off_t>(last.size());
        return {::ftruncate(descriptor, keep) == 0 ? keep : -1, false};
    }
    return {size, true};
}

int familyIndex(const QString& address) {
    return isNumericIPv6Address(address) ? 1 : 0;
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

FileAddressHistory::Identity FileAddressHistory::identityOf(const struct stat& status) {
    return {status.st_dev, status.st_ino, status.st_size,
            status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec};
}

FileAddressHistory::Tail FileAddressHistory::readTail() const {
    Tail tail;
    const Opened opened = openHistory(path_, O_RDONLY);
    if (!opened.file) {
        if (!opened.error.isEmpty()) {
            tail.error = tr("cannot read %1: %2").arg(path_, opened.error);
        }
        return tail;
    }
    tail.identity = identityOf(opened.status);
    // From one byte before the bound's worth, so that a line starting right at it is whole.
    const off_t size = opened.status.st_size;
    const off_t from = size > kMaxBytes ? size - static_cast<off_t>(kMaxBytes) - 1 : 0;
    QByteArray bytes(static_cast<qsizetype>(size - from), Qt::Uninitialized);
    qint64 got = 0;
    if (!readAt(opened.file.get(), bytes.data(), bytes.size(), from, &got)) {
        tail.error = tr("cannot read %1: %2").arg(path_, reasonOf(errno));
        return tail;
    }
    bytes.truncate(got);
    QByteArrayView view(bytes);
    if (from > 0) {
        // The line the read began in is older than the bound holds.
        const qsizetype newline = view.indexOf('\n');
        view = newline < 0 ? QByteArrayView() : view.sliced(newline + 1);
    }
    tail.entries = parseNewest(view, &tail.beyondBounds);
    tail.beyondBounds = tail.beyondBounds || size > kMaxBytes;
    return tail;
}

AddressHistory::Contents FileAddressHistory::read() const {
    Tail tail = readTail();
    return {std::move(tail.entries), std::move(tail.error)};
}

QString FileAddressHistory::refresh() {
    struct stat status {};
    const bool found = ::lstat(QFile::encodeName(path_).constData(), &status) == 0;
    if (!found && errno == ENOENT) {
        seen_.reset();
        count_ = 0;
        latest_ = {};
        return {};
    }
    if (found && S_ISREG(status.st_mode) && seen_ == identityOf(status)) {
        return {};
    }
    seen_.reset();
    count_ = 0;
    latest_ = {};
    Tail tail = readTail();
    if (!tail.error.isEmpty()) {
        return tail.error;
    }
    count_ = static_cast<int>(tail.entries.size()) + (tail.beyondBounds ? 1 : 0);
    for (auto it = tail.entries.crbegin(); it != tail.entries.crend(); ++it) {
        QString& latest = latest_.at(familyIndex(it->address));
        if (latest.isEmpty()) {
            latest = it->address;
        }
    }
    seen_ = tail.identity;
    return {};
}

bool FileAddressHistory::append(const HistoryEntry& entry) {
    if (entry.address.isEmpty()) {
        return false;
    }
    if (const QString error = refresh(); !error.isEmpty()) {
        warn(error);
        return false;
    }
    const int family = familyIndex(entry.address);
    if (latest_.at(family) == entry.address) {
        return false;
    }
    QByteArray line = historyline::toLine(entry) + '\n';
    if (line.size() > kMaxBytes) {
        warn("cannot append to", tr("the entry is larger than the history's bound"));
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
    const Opened opened = openHistory(path_, O_RDWR | O_APPEND | O_CREAT);
    if (!opened.file) {
        warn("cannot open", opened.error);
        return false;
    }
    if (isReadOnly(opened.status)) {
        warn("cannot append to", tr("the file is read-only"));
        return false;
    }
    const int descriptor = opened.file.get();
    const End end = prepareEnd(descriptor, opened.status.st_size);
    if (end.size < 0) {
        warn("cannot read the end of", errno);
        return false;
    }
    if (end.newlineFirst) {
        line.prepend('\n');
    }
    // One write: the line is whole, or cut short and dropped, never mixed with another.
    ssize_t written = 0;
    do {
        written = ::write(descriptor, line.constData(), static_cast<size_t>(line.size()));
    } while (written < 0 && errno == EINTR);
    if (written != line.size()) {
        const int error = written < 0 ? errno : ENOSPC;
        // Part of a line is taken back at once rather than at the next append.
        // Should that fail too, the next append finds the cut line and removes it.
        if (written > 0) {
            [[maybe_unused]] const int truncated = ::ftruncate(descriptor, end.size);
        }
        seen_.reset();
        warn("cannot append to", error);
        return false;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) == 0) {
        seen_ = identityOf(status);
    } else {
        seen_.reset();
    }
    ++count_;
    latest_.at(family) = entry.address;
    lastWarning_.clear();
    if (count_ > kMaxEntries || !seen_ || seen_->size > kMaxBytes) {
        compact();
    }
    emit changed();
    return true;
}

bool FileAddressHistory::compact() {
    const Tail tail = readTail();
    if (!tail.error.isEmpty()) {
        warn(tail.error);
        return false;
    }
    if (!tail.beyondBounds) {
        return true;
    }
    // The newest lines that fit both bounds, oldest first.
    QList<QByteArray> lines;
    qint64 bytes = 0;
    for (auto it = tail.entries.crbegin(); it != tail.entries.crend(); ++it) {
        const QByteArray line = historyline::toLine(*it) + '\n';
        if (bytes + line.size() > kMaxBytes) {
            break;
        }
        bytes += line.size();
        lines.append(line);
    }
    QByteArray text;
    text.reserve(bytes);
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        text += *it;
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
    struct stat status {};
    const QByteArray name = QFile::encodeName(path_);
    if (::lstat(name.constData(), &status) == 0) {
        // Clearing removes our file, not the link, pipe or folder someone put in its place.
        if (const QString why = refusal(status); !why.isEmpty()) {
            warn("cannot remove", why);
            return false;
        }
        if (isReadOnly(status)) {
            warn("cannot remove", tr("the file is read-only"));
            return false;
        }
        if (::unlink(name.constData()) != 0 && errno != ENOENT) {
            warn("cannot remove", errno);
            return false;
        }
    } else if (errno != ENOENT) {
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
    warn(what, reasonOf(error));
}

void FileAddressHistory::warn(const char* what, const QString& reason) {
    warn(QString::fromLatin1(what) + QLatin1Char(' ') + path_ + QStringLiteral(": ") + reason);
}

void FileAddressHistory::warn(const QString& message) {
    if (message == lastWarning_) {
        return;
    }
    lastWarning_ = message;
    qCWarning(lcHistory, "%s", qUtf8Printable(message));
}
