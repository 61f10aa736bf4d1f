// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Platform.h"

#include <memory>

class SingleInstance;

// Owns the real Linux implementation of every platform service and hands them out as a
// Platform. Made once, by the entry point, after the QApplication.
class LinuxPlatform {
public:
    // instance: the program's single-instance claim, which the status item waits for; it must
    // outlive the platform.
    explicit LinuxPlatform(const SingleInstance* instance = nullptr);
    ~LinuxPlatform();
    LinuxPlatform(const LinuxPlatform&) = delete;
    LinuxPlatform& operator=(const LinuxPlatform&) = delete;

    const Platform& platform() const { return platform_; }

private:
    struct Services;
    std::unique_ptr<Services> services_;
    Platform platform_;
};
