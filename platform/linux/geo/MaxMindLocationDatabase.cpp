// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/geo/MaxMindLocationDatabase.h"

#include "platform/BoundedText.h"
#include "platform/linux/geo/GeoLog.h"
#include "platform/linux/geo/LocationDatabaseFiles.h"
#include "platform/linux/geo/MappedReadGuard.h"

#include <QFileInfo>

#include <maxminddb.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

// A UTF-8 string at path below the entry, cut as a service's text is; nothing when the entry
// has none or another type.
std::optional<QString> stringAt(MMDB_entry_s entry, const char* const* path) {
    MMDB_entry_data_s data{};
    if (MMDB_aget_value(&entry, &data, path) != MMDB_SUCCESS || !data.has_data ||
        data.type != MMDB_DATA_TYPE_UTF8_STRING || data.data_size == 0) {
        return std::nullopt;
    }
    return boundedtext::fromUtf8(data.utf8_string, static_cast<qsizetype>(data.data_size));
}

void fillFrom(MMDB_entry_s entry, Location* location) {
    static const char* const kOrganisation[] = {"autonomous_system_organization", nullptr};
    static const char* const kCity[] = {"city", "names", "en", nullptr};
    static const char* const kCountry[] = {"country", "names", "en", nullptr};
    static const char* const kCountryCode[] = {"country", "iso_code", nullptr};
    // The first database that knows a part gives it.
    if (!location->organisation) {
        location->organisation = stringAt(entry, kOrganisation);
    }
    if (!location->city) {
        location->city = stringAt(entry, kCity);
    }
    if (!location->country) {
        location->country = stringAt(entry, kCountry);
    }
    if (!location->countryCode) {
        location->countryCode = stringAt(entry, kCountryCode);
    }
}

}  // namespace

class MaxMindLocationDatabase::File {
public:
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() { MMDB_close(&mmdb_); }

    // Nothing, with the reason, when the file is no database libmaxminddb can read.
    static std::unique_ptr<File> open(const QString& path, QString* reason) {
        std::unique_ptr<File> file(new File(path));
        errno = 0;
        int status = MMDB_SUCCESS;
        bool cutShort = false;
        {
            // Opening reads the file's end: it may be cut short meanwhile too.
            const MappedReadGuard guard(nullptr, 0);
            status = MMDB_open(QFile::encodeName(path).constData(), MMDB_MODE_MMAP, &file->mmdb_);
            cutShort = guard.faulted();
        }
        if (status == MMDB_SUCCESS && !cutShort) {
            return file;
        }
        if (cutShort) {
            *reason = MaxMindLocationDatabase::tr("the file changed while it was read");
            return nullptr;
        }
        const int error = errno;
        *reason = QString::fromUtf8(MMDB_strerror(status));
        // Opening and reading fail for the system's reasons; those say more.
        if ((status == MMDB_FILE_OPEN_ERROR || status == MMDB_IO_ERROR) && error != 0) {
            *reason += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(error)));
        }
        return nullptr;
    }

    const QString& path() const { return path_; }

    // Adds what the database knows of the address to location; fails with the reason when the
    // database is damaged. False when the file was cut short under the read: then nothing is
    // added, and this mapping is of no more use.
    bool fill(const QString& address, Location* location, QString* problem) const {
        const MappedReadGuard guard(mmdb_.file_content, static_cast<std::size_t>(mmdb_.file_size));
        Location found = *location;
        if (const std::optional<MMDB_entry_s> entry = find(address, problem)) {
            fillFrom(*entry, &found);
        }
        if (guard.faulted()) {
            problem->clear();
            return false;
        }
        *location = std::move(found);
        return true;
    }

private:
    explicit File(QString path) : path_(std::move(path)) {}

    // The entry for the address; nothing when the database does not hold it. Fails with the
    // reason when the database is damaged.
    std::optional<MMDB_entry_s> find(const QString& address, QString* problem) const {
        int addressError = 0;
        int databaseError = MMDB_SUCCESS;
        const MMDB_lookup_result_s result = MMDB_lookup_string(
            &mmdb_, address.toLatin1().constData(), &addressError, &databaseError);
        if (addressError != 0) {
            return std::nullopt;
        }
        // An IPv6 address asked of an IPv4 database is one it does not hold.
        if (databaseError != MMDB_SUCCESS &&
            databaseError != MMDB_IPV6_LOOKUP_IN_IPV4_DATABASE_ERROR) {
            *problem = QString::fromUtf8(MMDB_strerror(databaseError));
            return std::nullopt;
        }
        if (databaseError != MMDB_SUCCESS || !result.found_entry) {
            return std::nullopt;
        }
        return result.entry;
    }

    QString path_;
    MMDB_s mmdb_{};
};

std::optional<MaxMindLocationDatabase::Stamp> MaxMindLocationDatabase::stampOf(
    const QString& path) {
    struct stat status {};
    if (stat(QFile::encodeName(path).constData(), &status) != 0) {
        return std::nullopt;
    }
    return Stamp{static_cast<quint64>(status.st_dev), static_cast<quint64>(status.st_ino),
                 static_cast<qint64>(status.st_size), static_cast<qint64>(status.st_mtim.tv_sec),
                 static_cast<qint64>(status.st_mtim.tv_nsec)};
}

MaxMindLocationDatabase::MaxMindLocationDatabase(QStringList searchFolders, QObject* parent)
    : LocationDatabase(parent), searchFolders_(std::move(searchFolders)) {}

MaxMindLocationDatabase::~MaxMindLocationDatabase() = default;

QString MaxMindLocationDatabase::fail(const QString& error) {
    open_.clear();
    error_ = error;
    if (!reported_.contains(error)) {
        reported_.insert(error);
        qCWarning(lcGeo, "%s", qUtf8Printable(error));
    }
    emit changed();
    return error;
}

QString MaxMindLocationDatabase::open(const QString& path) {
    open_.clear();
    openedPath_ = path;
    lookedAt_.clear();
    QStringList candidates;
    if (path.isEmpty()) {
        candidates = locationDatabaseFiles(searchFolders_);
        if (candidates.isEmpty()) {
            return fail(tr("No location database found in %1")
                            .arg(searchFolders_.join(QStringLiteral(", "))));
        }
    } else {
        const QFileInfo info(path);
        if (!info.exists()) {
            lookedAt_.emplace_back(path, std::nullopt);
            return fail(tr("Cannot open %1: %2").arg(path, tr("no such file or folder")));
        }
        if (info.isDir()) {
            candidates = locationDatabaseFiles({path});
            if (candidates.isEmpty()) {
                return fail(tr("No location database found in %1").arg(path));
            }
        } else {
            candidates = {path};
        }
    }
    std::vector<std::unique_ptr<File>> opened;
    for (const QString& candidate : candidates) {
        // Before the file is opened: a change after this is seen at the next lookup.
        lookedAt_.emplace_back(candidate, stampOf(candidate));
        QString reason;
        std::unique_ptr<File> file = File::open(candidate, &reason);
        if (!file) {
            return fail(tr("Cannot open %1: %2").arg(candidate, reason));
        }
        opened.push_back(std::move(file));
    }
    open_ = std::move(opened);
    error_.clear();
    emit changed();
    return {};
}

void MaxMindLocationDatabase::close() {
    open_.clear();
    openedPath_.reset();
    lookedAt_.clear();
    error_.clear();
    emit changed();
}

QStringList MaxMindLocationDatabase::files() const {
    QStringList paths;
    for (const std::unique_ptr<File>& file : open_) {
        paths.append(file->path());
    }
    return paths;
}

bool MaxMindLocationDatabase::reopenIfChanged() {
    if (!openedPath_) {
        return false;
    }
    for (const auto& [path, stamp] : lookedAt_) {
        if (stampOf(path) != stamp) {
            open(*openedPath_);
            return true;
        }
    }
    return false;
}

bool MaxMindLocationDatabase::readInto(const QString& address, Location* location) {
    for (const std::unique_ptr<File>& file : open_) {
        QString problem;
        if (!file->fill(address, location, &problem)) {
            return false;
        }
        if (!problem.isEmpty()) {
            const QString line = tr("Cannot read %1: %2").arg(file->path(), problem);
            if (!reported_.contains(line)) {
                reported_.insert(line);
                qCWarning(lcGeo, "%s", qUtf8Printable(line));
            }
        }
    }
    return true;
}

Location MaxMindLocationDatabase::locate(const QString& address) {
    reopenIfChanged();
    Location location;
    if (readInto(address, &location)) {
        return location;
    }
    // Cut short between the check and the read: opened again, it is whole by now, or it is no
    // database and says why.
    open(*openedPath_);
    location = Location();
    return readInto(address, &location) ? location : Location();
}
