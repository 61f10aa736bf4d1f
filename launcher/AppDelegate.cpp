// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/AppDelegate.h"

#include "platform/BundleInfo.h"
#include "platform/Workspace.h"

#include <QDir>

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
    // Up from the launcher bundle, LoginItems, Library and Contents.
    return QDir::cleanPath(ownBundle_.bundlePath() + QStringLiteral("/../../../.."));
}

}  // namespace tarnwicklauncher
