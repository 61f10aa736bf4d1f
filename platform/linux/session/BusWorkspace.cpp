// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/session/BusWorkspace.h"

#include "platform/linux/system/InfoPlistBundle.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QFileInfo>
#include <QProcess>

// Presents the names on the session bus as the running applications and launches bundles by the
// executable their Info.plist names. The list is asked for afresh on each call, and comes back
// empty when the bus is not connected or does not answer.
BusWorkspace::BusWorkspace(QDBusConnection connection) : connection_(std::move(connection)) {}

QList<RunningApplication> BusWorkspace::runningApplications() const {
    QList<RunningApplication> applications;
    QDBusConnectionInterface* bus = connection_.isConnected() ? connection_.interface() : nullptr;
    if (!bus) {
        return applications;
    }
    const QDBusReply<QStringList> names = bus->registeredServiceNames();
    if (!names.isValid()) {
        return applications;
    }
    for (const QString& name : names.value()) {
        // Unique names still yield an entry each, only without an identifier.
        if (name.startsWith(u':')) {
            applications.append(RunningApplication{std::nullopt});
        } else {
            applications.append(RunningApplication{name});
        }
    }
    return applications;
}

std::optional<QString> BusWorkspace::bundleExecutable(const QString& bundlePath) {
    const QString name =
        InfoPlistBundle::readInfoPlist(bundlePath + QStringLiteral("/Contents/Info.plist"))
            .value(QStringLiteral("CFBundleExecutable"));
    // The name must be a single path component: "tool" is accepted, while "../tool" fails on its
    // slash and ".." on the last test. A missing key gives an empty name and ends here too.
    if (name.isEmpty() || name.contains(u'/') || name == QLatin1String(".") ||
        name == QLatin1String("..")) {
        return std::nullopt;
    }
    return bundlePath + QStringLiteral("/Contents/bin/") + name;
}

void BusWorkspace::openApplication(const QString& bundlePath) {
    const std::optional<QString> executable = bundleExecutable(bundlePath);
    if (!executable || !QFileInfo(*executable).isExecutable()) {
        return;
    }
    // The path is run directly, without a shell or arguments, so spaces in it need no quoting.
    QProcess::startDetached(*executable, {});
}
