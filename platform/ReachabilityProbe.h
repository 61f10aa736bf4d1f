// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ReachabilityFlags.h"

#include <optional>

// One synchronous reading of the internet's reachability.
class ReachabilityProbe {
public:
    virtual ~ReachabilityProbe() = default;
    // Over IPv4. Nothing when the state cannot be read.
    virtual std::optional<ReachabilityFlags> readFlags() = 0;
    // The same over IPv6.
    virtual std::optional<ReachabilityFlags> readIPv6Flags() = 0;
};
