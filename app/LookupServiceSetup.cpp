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
    // One byte more than is read tells whether the file goes on.
    QByteArray text = file.read(kMaxServicesFileSize + 1);
    const bool whole = text.size() <= kMaxServicesFileSize;
    text.truncate(kMaxServicesFileSize);
    const LookupServiceList list = parseLookupServices(text, whole);
    if (!list.services) {
        report(userFile, list.error + QStringLiteral("; ignored"));
        return {};
    }
    if (!list.cut.isEmpty()) {
        report(userFile, list.cut);
    }
    for (const QString& skipped : list.skipped) {
        report(userFile, skipped + QStringLiteral("; left out"));
    }
    return *list.services;
}

}  // namespace

QList<LookupService> lookupServicesForRun(const QUrl& buildUrl, const QString& userFile) {
    QUrl built = buildUrl;
    if (const QString problem = buildUrl.isEmpty() ? QString() : lookupUrlProblem(buildUrl);
        !problem.isEmpty()) {
        qCWarning(lcLookup, "the lookup URL built in: %s; left out", qUtf8Printable(problem));
        built.clear();
    }
    QStringList skipped;
    const QList<LookupService> services =
        lookupServicesInOrder(userServices(userFile), builtInLookupServices(built), &skipped);
    for (const QString& line : skipped) {
        report(userFile, line + QStringLiteral("; left out"));
    }
    return services;
}
