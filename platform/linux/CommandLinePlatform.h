// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Platform.h"

#include <memory>

class RunningInstance;

// The real services a command of the command line uses: the network, the lookups, the user's
// settings and the running program over the session bus. Nothing that needs a display; made
// after a QCoreApplication.
class CommandLinePlatform {
public:
    CommandLinePlatform();
    ~CommandLinePlatform();
    CommandLinePlatform(const CommandLinePlatform&) = delete;
    CommandLinePlatform& operator=(const CommandLinePlatform&) = delete;

    // The interface lister, the probe, the monitor factory, the HTTP client, the settings and
    // the bundle; the rest are absent.
    const Platform& platform() const { return platform_; }
    RunningInstance& runningInstance();

private:
    struct Services;
    std::unique_ptr<Services> services_;
    Platform platform_;
};
