// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Workspace.h"

#include <QDBusConnection>
#include <QString>
#include <optional>

// The running applications are the session bus's well-known names: every Tarnwick program owns
// its bundle identifier as a name while it runs; unique names (":1.42") stand for programs
// without an identifier. Opening a bundle starts its executable, detached.
class BusWorkspace final : public Workspace {
public:
    explicit BusWorkspace(QDBusConnection connection = QDBusConnection::sessionBus());

    QList<RunningApplication> runningApplications() const override;
    void openApplication(const QString& bundlePath) override;

    // The executable a bundle names in its Info.plist (Contents/bin/<CFBundleExecutable>);
    // nothing when the bundle names none or one outside its bin directory.
    static std::optional<QString> bundleExecutable(const QString& bundlePath);

private:
    QDBusConnection connection_;
};
