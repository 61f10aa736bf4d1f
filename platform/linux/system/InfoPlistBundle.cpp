// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/system/InfoPlistBundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

// Reads the bundle's Info.plist once, on construction, and answers lookups from the resulting
// hash, so later changes to the file go unseen. bundlePath_ has to stay declared before info_,
// whose initialiser uses it.
InfoPlistBundle::InfoPlistBundle(QString bundlePath)
    : bundlePath_(std::move(bundlePath)),
      info_(readInfoPlist(bundlePath_ + QStringLiteral("/Contents/Info.plist"))) {}

// For /opt/Name.app/Contents/bin/prog the result is /opt/Name.app. cdUp() stays where it is when
// the parent directory does not exist.
QString InfoPlistBundle::bundlePathOfExecutable(const QString& executablePath) {
    QDir dir = QFileInfo(executablePath).absoluteDir();  // Contents/bin
    dir.cdUp();                                          // Contents
    dir.cdUp();                                          // Name.app
    return dir.absolutePath();
}

std::optional<QString> InfoPlistBundle::objectForInfoDictionaryKey(const QString& key) const {
    const auto it = info_.constFind(key);
    if (it == info_.cend()) {
        return std::nullopt;
    }
    return *it;
}

QHash<QString, QString> InfoPlistBundle::readInfoPlist(const QString& path) {
    QHash<QString, QString> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return entries;
    }
    // Only the top-level dictionary's <key>/<string> pairs matter here.
    QXmlStreamReader xml(&file);
    QString key;
    int depth = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            // The plist element is depth 1, its dict 2 and that dict's entries 3; anything nested
            // deeper is skipped.
            if (depth != 3) {
                continue;
            }
            const auto name = xml.name();
            if (name == QLatin1String("key")) {
                key = xml.readElementText();
                // readElementText() has consumed the end tag, so the EndElement branch will not
                // see it and the depth is lowered here.
                --depth;
            } else if (name == QLatin1String("string") && !key.isNull()) {
                entries.insert(key, xml.readElementText());
                key.clear();
                --depth;
            } else {
                // A value of another type uses up its key, so a later string cannot be paired with
                // it.
                key.clear();
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    if (xml.hasError()) {
        // Malformed XML drops the entries read so far too, rather than giving half a list.
        return {};
    }
    return entries;
}
