// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/system/XdgEnvironment.h"

#include <QDir>
#include <QStandardPaths>
#include <QStringList>
#include <QtGlobal>

// Cleans the environment one variable at a time: a single path is dropped when it is relative,
// while a search list is rewritten without its relative entries. tarnwickConfigPath builds on the
// location that QStandardPaths derives from the same environment, so its result depends on the
// cleaning having run first.
void ignoreRelativeXdgPaths() {
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME",
                             "XDG_RUNTIME_DIR"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty() && QDir::isRelativePath(value)) {
            qunsetenv(name);
        }
    }
    // The search lists keep their absolute entries.
    for (const char* name : {"XDG_CONFIG_DIRS", "XDG_DATA_DIRS"}) {
        if (!qEnvironmentVariableIsSet(name)) {
            continue;
        }
        const QStringList entries =
            qEnvironmentVariable(name).split(QLatin1Char(':'), Qt::SkipEmptyParts);
        QStringList absolute;
        for (const QString& entry : entries) {
            if (QDir::isAbsolutePath(entry)) {
                absolute.append(entry);
            }
        }
        // Empty entries were already dropped by the split, so they alone cause no rewrite.
        if (absolute.size() == entries.size()) {
            continue;
        }
        // "etc:/opt/xdg" becomes "/opt/xdg"; "etc" alone leaves nothing, and the variable is
        // removed.
        if (absolute.isEmpty()) {
            qunsetenv(name);
        } else {
            qputenv(name, absolute.join(QLatin1Char(':')).toLocal8Bit());
        }
    }
}

QString tarnwickConfigPath(const QString& name) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tarnwick/") + name;
}
