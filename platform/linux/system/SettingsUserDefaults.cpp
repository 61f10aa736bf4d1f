// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/system/SettingsUserDefaults.h"

#include "platform/linux/system/SaveFileLeftovers.h"
#include "platform/linux/system/SmallFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QStringDecoder>

#include <fcntl.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

Q_LOGGING_CATEGORY(lcSettings, "tarnwick.settings")

// QSettings reads some broken files as empty, and would then overwrite them on the next write:
// the file must be UTF-8 text whose every line is a comment, a [section] or a key=value.
bool isReadableIni(const QByteArray& bytes) {
    if (bytes.contains('\0')) {
        return false;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        return false;
    }
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& rawLine : lines) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        const bool section = line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'));
        if (!section && !line.contains(QLatin1Char('='))) {
            return false;
        }
    }
    return true;
}

// QLockFile reads a lock file it finds, to tell whether it is stale: a named pipe there would
// hold it, and a huge one fill memory. Its own hold a process id and two names.
constexpr qint64 kMaxLockBytes = 4096;

QString lockPathOf(const QString& path) {
    return path + QStringLiteral(".lock");
}

SmallFile lockOf(const QString& path) {
    return SmallFile::read(lockPathOf(path), kMaxLockBytes);
}

bool isUsableLock(const SmallFile& lock) {
    return lock.kind == SmallFile::Kind::Missing || lock.kind == SmallFile::Kind::Regular;
}

// A write killed halfway can leave QSaveFile's linked temporary file beside the settings; what
// such a write left is removed under QSettings' own lock, so a write under way in another
// process is never touched. A held lock (or an empty one a killed writer left, which Qt takes for
// stale only after 30 s) skips this until the next start.
void removeKilledWrites(const QString& path) {
    if (!isUsableLock(lockOf(path))) {
        return;
    }
    QLockFile lock(lockPathOf(path));
    if (lock.tryLock(0)) {
        removeSaveFileLeftovers(path);
    }
}

// Never replaces a file: two files set aside within the same second keep both.
bool renameWithoutReplacing(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // A file system without the flag.
    if (QFileInfo::exists(to)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(source.constData(), target.constData()) == 0;
}

}  // namespace

QString SettingsUserDefaults::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tarnwick/tarnwick.conf");
}

SettingsUserDefaults::SettingsUserDefaults(const QString& path) : path_(path) {
    removeKilledWrites(path);
    follow(SmallFile::read(path, kMaxFileBytes));
}

void SettingsUserDefaults::follow(const SmallFile& file) {
    switch (file.kind) {
        case SmallFile::Kind::Missing:
            break;
        case SmallFile::Kind::Regular:
            if (!isReadableIni(file.bytes)) {
                setAside(QStringLiteral("could not be read"));
                return;
            }
            readOnly_ = !file.writable;
            break;
        case SmallFile::Kind::NotAFile:
            // What the user put there is theirs: a link to /dev/null may be meant to keep
            // settings from being stored, and a pipe may be fed by a program of theirs.
            keepInMemory(
                QStringLiteral("the settings file %1 is %2, not a file; it is left as it is%3")
                    .arg(path_, file.what,
                         settings_ ? QString() : QStringLiteral(" and the defaults apply")));
            return;
        case SmallFile::Kind::TooLarge:
            setAside(QStringLiteral("is larger than %1 KiB").arg(kMaxFileBytes / 1024));
            return;
        case SmallFile::Kind::Unreadable:
            setAside(QStringLiteral("could not be read (%1)").arg(file.what));
            return;
    }
    if (!settings_) {
        settings_ = std::make_unique<QSettings>(path_, QSettings::IniFormat);
        if (settings_->status() != QSettings::NoError) {
            setAside(QStringLiteral("could not be read"));
        }
    }
}

void SettingsUserDefaults::setAside(const QString& why) {
    // A file that cannot be read reads as defaults; it is moved aside, never overwritten,
    // so that what the user stored can still be recovered. Renamed, not copied: a huge file
    // costs nothing.
    settings_.reset();
    readOnly_ = false;
    const QString aside =
        path_ + QStringLiteral(".unreadable-") +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddThhmmss"));
    if (!renameWithoutReplacing(path_, aside)) {
        keepInMemory(QStringLiteral("the settings file %1 %2 and could not be moved aside (%3); "
                                    "the defaults apply")
                         .arg(path_, why, QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    setAsidePath_ = aside;
    qCWarning(lcSettings, "the settings file %s %s; it was kept as %s and the defaults apply",
              qUtf8Printable(path_), qUtf8Printable(why), qUtf8Printable(aside));
    settings_ = std::make_unique<QSettings>(path_, QSettings::IniFormat);
}

void SettingsUserDefaults::keepInMemory(const QString& why) {
    if (inMemory_) {
        return;
    }
    inMemory_ = true;
    qCWarning(lcSettings, "%s; changes last only until Tarnwick quits", qUtf8Printable(why));
}

SettingsUserDefaults::~SettingsUserDefaults() = default;

void SettingsUserDefaults::registerDefaults(const QVariantMap& defaults) {
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        registered_.insert(it.key(), it.value());
    }
}

QVariant SettingsUserDefaults::value(const QString& key) const {
    const auto unstored = unstored_.constFind(key);
    if (unstored != unstored_.cend()) {
        return unstored.value();
    }
    if (settings_ && settings_->contains(key)) {
        return settings_->value(key);
    }
    return registered_.value(key);
}

bool SettingsUserDefaults::boolValue(const QString& key) const {
    const QVariant stored = value(key);
    if (stored.typeId() == QMetaType::Bool) {
        return stored.toBool();
    }
    // The INI file holds text: only a clear yes or a non-zero number counts as true.
    const QString text = stored.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("yes")) {
        return true;
    }
    bool isNumber = false;
    const double number = text.toDouble(&isNumber);
    return isNumber && number != 0;
}

void SettingsUserDefaults::store(const QString& key, const QVariant& value) {
    if (!inMemory_) {
        // QSettings reads the file again before it writes when it has changed: what is there
        // now is checked as at the start.
        follow(SmallFile::read(path_, kMaxFileBytes));
    }
    if (!inMemory_ && readOnly_) {
        keepInMemory(QStringLiteral("the settings file %1 is read-only").arg(path_));
    }
    if (!inMemory_) {
        const SmallFile lock = lockOf(path_);
        if (!isUsableLock(lock)) {
            keepInMemory(
                QStringLiteral("the settings file's lock %1 is %2")
                    .arg(lockPathOf(path_), lock.kind == SmallFile::Kind::NotAFile
                                                ? lock.what
                                                : QStringLiteral("not one QSettings wrote")));
        }
    }
    if (inMemory_) {
        unstored_.insert(key, value);
        return;
    }
    settings_->setValue(key, value);
    const SaveFileWriteNote note(path_);
    settings_->sync();
    if (settings_->status() != QSettings::NoError) {
        keepInMemory(QStringLiteral("the settings file %1 could not be written").arg(path_));
        unstored_.insert(key, value);
    }
}
