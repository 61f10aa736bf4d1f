// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QObject;

class Updater {
public:
    virtual ~Updater() = default;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    // A check the user asked for: it always tells the user its outcome.
    virtual void checkForUpdates(QObject* sender) = 0;
};
