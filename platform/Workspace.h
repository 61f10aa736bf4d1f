// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <optional>

struct RunningApplication {
    std::optional<QString> bundleIdentifier;
};

class Workspace {
public:
    virtual ~Workspace() = default;
    // The applications running for the current user, in the system's order.
    virtual QList<RunningApplication> runningApplications() const = 0;
    // Starts the application bundle at that path; the outcome is not reported.
    virtual void openApplication(const QString& bundlePath) = 0;
};
