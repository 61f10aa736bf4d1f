// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/LookupServiceSetup.h"

#include "externaladdress/LookupLog.h"

#include <QFile>
#include <QFileInfo>

namespace {

void report(const QString& userFile, const QString& problem) {
    qCWarning(lcLookup, "%s: %s", qUtf8Printable(userFile), qUtf8Printable(problem));
}

QList<LookupService> userServices(const QString& userFile) {
    if (!QFileInfo::exists(userFile)) {
        return {};
    }
    QFile file(userFile);
    if (!file.open(QIODevice::ReadOnly)) {
        report(userFile, QStringLiteral("cannot be read (%1); ignored").arg(file.errorString()));
        return {};
    }
    const LookupServiceList list = parseLookupServices(file.readAll());
    if (!list.services) {
        report(userFile, list.error + QStringLiteral("; ignored"));
        return {};
    }
    for (const QString& skipped : list.skipped) {
        report(userFile, skipped + QStringLiteral("; left out"));
    }
    return *list.services;
}

}  // namespace

QList<LookupService> lookupServicesForRun(const QUrl& buildUrl, const QString& userFile) {
    QStringList skipped;
    const QList<LookupService> services =
        lookupServicesInOrder(userServices(userFile), builtInLookupServices(buildUrl), &skipped);
    for (const QString& line : skipped) {
        report(userFile, line + QStringLiteral("; left out"));
    }
    return services;
}
