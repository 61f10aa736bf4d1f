#pragma once

#include <QFlags>

// The flags keep the values the other desktop platform gives them, so the rule that reads them
// stays the same everywhere.
enum class ReachabilityFlag : unsigned {
    TransientConnection = 1u << 0,
    Reachable = 1u << 1,
    ConnectionRequired = 1u << 2,
    ConnectionOnTraffic = 1u << 3,
    InterventionRequired = 1u << 4,
    ConnectionOnDemand = 1u << 5,
    IsLocalAddress = 1u << 16,
    IsDirect = 1u << 17,
};
Q_DECLARE_FLAGS(ReachabilityFlags, ReachabilityFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(ReachabilityFlags)

// Reachable, and either no connection needs to be made first or one is made without the user.
inline bool isNetworkReachable(ReachabilityFlags flags) {
    if (!flags.testFlag(ReachabilityFlag::Reachable)) {
        return false;
    }
    if (!flags.testFlag(ReachabilityFlag::ConnectionRequired)) {
        return true;
    }
    const bool automatic = flags.testFlag(ReachabilityFlag::ConnectionOnTraffic) ||
                           flags.testFlag(ReachabilityFlag::ConnectionOnDemand);
    return automatic && !flags.testFlag(ReachabilityFlag::InterventionRequired);
}
