#pragma once

#include "platform/Platform.h"

#include <memory>

// Owns the real Linux implementation of every platform service and hands them out as a
// Platform. Made once, by the entry point, after the QApplication.
class LinuxPlatform {
public:
    LinuxPlatform();
    ~LinuxPlatform();
    LinuxPlatform(const LinuxPlatform&) = delete;
    LinuxPlatform& operator=(const LinuxPlatform&) = delete;

    const Platform& platform() const { return platform_; }

private:
    struct Services;
    std::unique_ptr<Services> services_;
    Platform platform_;
};
