// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Platform.h"

#include <memory>

// The real services that need no display: the network, the lookups, the user's settings and the
// bundle. A command of the command line uses these alone; the program in the status area adds
// the desktop's to them. Made after a QCoreApplication.
class HeadlessPlatform {
public:
    HeadlessPlatform();
    ~HeadlessPlatform();
    HeadlessPlatform(const HeadlessPlatform&) = delete;
    HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;

    // The interface lister, the probe, the monitor factory, the HTTP client, the settings, the
    // bundle, the location database and the address history; the rest are absent.
    const Platform& platform() const { return platform_; }

private:
    struct Services;
    std::unique_ptr<Services> services_;
    Platform platform_;
};
