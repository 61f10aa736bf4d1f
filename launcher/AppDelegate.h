// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BuildConfig.h"

#include <QObject>
#include <QString>

class BundleInfo;
class Workspace;

namespace tarnwicklauncher {

// The main application's bundle identifier; the launcher's own is this followed by "Launcher".
inline const QString mainApplicationBundleIdentifier =
    QString::fromLatin1(buildconfig::kBundleIdentifier);

// The launcher's delegate: once launching has finished, opens the main application unless it
// already runs. Nothing else; the launcher then idles until it is stopped.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    // ownBundle is the launcher's bundle. Both must outlive the delegate.
    AppDelegate(Workspace& workspace, const BundleInfo& ownBundle, QObject* parent = nullptr);

    void start();

    bool isMainApplicationRunning() const;
    // The main bundle: four path components above the launcher's own bundle.
    QString mainApplicationBundlePath() const;

private:
    Workspace& workspace_;
    const BundleInfo& ownBundle_;
};

}  // namespace tarnwicklauncher
