// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/geo/LocationDatabaseFiles.h"

#include <QDir>
#include <QStandardPaths>

namespace {

// The file names of one kind of database in the order they are preferred; a name with a '*'
// stands for the newest of the files it matches.
const QStringList kCityNames{QStringLiteral("GeoIP2-City.mmdb"),
                             QStringLiteral("GeoLite2-City.mmdb"),
                             QStringLiteral("dbip-city-lite-*.mmdb")};
const QStringList kCountryNames{QStringLiteral("GeoIP2-Country.mmdb"),
                                QStringLiteral("GeoLite2-Country.mmdb"),
                                QStringLiteral("dbip-country-lite-*.mmdb")};
const QStringList kAsnNames{QStringLiteral("GeoIP2-ISP.mmdb"), QStringLiteral("GeoLite2-ASN.mmdb"),
                            QStringLiteral("dbip-asn-lite-*.mmdb")};

QString fileIn(const QDir& folder, const QString& name) {
    if (!name.contains(QLatin1Char('*'))) {
        return QFileInfo(folder.filePath(name)).isFile() ? folder.absoluteFilePath(name)
                                                         : QString();
    }
    const QStringList matches =
        folder.entryList({name}, QDir::Files | QDir::Readable, QDir::Name | QDir::Reversed);
    return matches.isEmpty() ? QString() : folder.absoluteFilePath(matches.first());
}

QString firstOf(const QStringList& folders, const QStringList& names) {
    for (const QString& path : folders) {
        const QDir folder(path);
        for (const QString& name : names) {
            if (QString file = fileIn(folder, name); !file.isEmpty()) {
                return file;
            }
        }
    }
    return {};
}

}  // namespace

QStringList usualLocationDatabaseFolders() {
    return {QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                QStringLiteral("/tarnwick"),
            QStringLiteral("/usr/share/GeoIP"), QStringLiteral("/var/lib/GeoIP")};
}

QStringList locationDatabaseFiles(const QStringList& folders) {
    QStringList files;
    QString place = firstOf(folders, kCityNames);
    if (place.isEmpty()) {
        place = firstOf(folders, kCountryNames);
    }
    for (const QString& file : {place, firstOf(folders, kAsnNames)}) {
        if (!file.isEmpty()) {
            files.append(file);
        }
    }
    return files;
}
