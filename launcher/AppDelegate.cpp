// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/AppDelegate.h"

#include "platform/BundleInfo.h"
#include "platform/Workspace.h"

namespace tarnwicklauncher {

AppDelegate::AppDelegate(Workspace& workspace, const BundleInfo& ownBundle, QObject* parent)
    : QObject(parent), workspace_(workspace), ownBundle_(ownBundle) {}

void AppDelegate::start() {
    if (isMainApplicationRunning()) {
        return;
    }
    // The outcome is not reported; the launcher stays running either way.
    workspace_.openApplication(mainApplicationBundlePath());
}

bool AppDelegate::isMainApplicationRunning() const {
    for (const RunningApplication& application : workspace_.runningApplications()) {
        if (application.bundleIdentifier &&
            *application.bundleIdentifier == mainApplicationBundleIdentifier) {
            return true;
        }
    }
    return false;
}

QString AppDelegate::mainApplicationBundlePath() const {
    // The launcher bundle, LoginItems, Library and Contents.
    QString path = ownBundle_.bundlePath();
    for (int i = 0; i < 4; ++i) {
        path = deletingLastPathComponent(path);
    }
    return path;
}

QString deletingLastPathComponent(const QString& path) {
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/')) {
        trimmed.chop(1);
    }
    if (trimmed == QLatin1String("/")) {
        return trimmed;
    }
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    if (slash < 0) {
        return {};
    }
    if (slash == 0) {
        return QStringLiteral("/");
    }
    QString parent = trimmed.left(slash);
    while (parent.size() > 1 && parent.endsWith(u'/')) {
        parent.chop(1);
    }
    return parent;
}

}  // namespace tarnwicklauncher
