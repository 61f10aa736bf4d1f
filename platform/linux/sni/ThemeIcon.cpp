// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/sni/ThemeIcon.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

// Tries the name with .png and then .svg in every size folder of each hicolor directory and stops
// at the first hit.
bool hicolorHasIcon(const QString& name) {
    // A slash would let the name lead out of the apps folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/'))) {
        return false;
    }
    const QStringList dataDirs =
        QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString& dataDir : dataDirs) {
        const QDir hicolor(dataDir + QStringLiteral("/icons/hicolor"));
        // A data directory without a hicolor folder gives an empty list here and is passed over.
        for (const QString& size : hicolor.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            for (const char* suffix : {".png", ".svg"}) {
                if (QFileInfo::exists(hicolor.filePath(size + QStringLiteral("/apps/") + name +
                                                       QLatin1String(suffix)))) {
                    return true;
                }
            }
        }
    }
    return false;
}
