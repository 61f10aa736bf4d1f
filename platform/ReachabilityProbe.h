#pragma once

#include "platform/ReachabilityFlags.h"

#include <optional>

// One synchronous reading of the internet's reachability.
class ReachabilityProbe {
public:
    virtual ~ReachabilityProbe() = default;
    // Nothing when the state cannot be read.
    virtual std::optional<ReachabilityFlags> readFlags() = 0;
};
