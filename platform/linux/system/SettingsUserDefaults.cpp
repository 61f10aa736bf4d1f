// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/system/SettingsUserDefaults.h"

#include "platform/linux/system/SaveFileLeftovers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <QStringDecoder>

namespace {

Q_LOGGING_CATEGORY(lcSettings, "tarnwick.settings")

// QSettings reads some broken files as empty, and would then overwrite them on the next write:
// the file must be UTF-8 text whose every line is a comment, a [section] or a key=value.
bool isReadableIni(const QString& path) {
    QFile file(path);
    if (!file.exists()) {
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray bytes = file.readAll();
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

// A write killed halfway can leave QSaveFile's linked temporary file beside the settings; what
// such a write left is removed under QSettings' own lock, so a write under way in another
// process is never touched. A held lock (or an empty one a killed writer left, which Qt takes for
// stale only after 30 s) skips this until the next start.
void removeKilledWrites(const QString& path) {
    QLockFile lock(path + QStringLiteral(".lock"));
    if (lock.tryLock(0)) {
        removeSaveFileLeftovers(path);
    }
}

}  // namespace

QString SettingsUserDefaults::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tarnwick/tarnwick.conf");
}

SettingsUserDefaults::SettingsUserDefaults(const QString& path)
    : path_(path), settings_(std::make_unique<QSettings>(path, QSettings::IniFormat)) {
    removeKilledWrites(path);
    if (settings_->status() == QSettings::NoError && isReadableIni(path)) {
        return;
    }
    // A file that cannot be read reads as defaults; it is moved aside, never overwritten,
    // so that what the user stored can still be recovered.
    settings_.reset();
    const QString aside =
        path + QStringLiteral(".unreadable-") +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddThhmmss"));
    if (QFile::rename(path, aside)) {
        setAsidePath_ = aside;
        qCWarning(lcSettings,
                  "the settings file %s could not be read; it was kept as %s and the defaults "
                  "apply",
                  qUtf8Printable(path), qUtf8Printable(aside));
    } else {
        qCWarning(lcSettings,
                  "the settings file %s could not be read; the defaults apply and changes are "
                  "not stored",
                  qUtf8Printable(path));
        return;
    }
    settings_ = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

SettingsUserDefaults::~SettingsUserDefaults() = default;

void SettingsUserDefaults::registerDefaults(const QVariantMap& defaults) {
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        registered_.insert(it.key(), it.value());
    }
}

QVariant SettingsUserDefaults::value(const QString& key) const {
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
    if (!settings_) {
        return;
    }
    settings_->setValue(key, value);
    const SaveFileWriteNote note(path_);
    settings_->sync();
}
