// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFlags>

// What the netlink monitor reads from the route the internet is reached by.
enum class ReachabilityFlag : unsigned {
    ThroughVpn = 1u << 0,          // ...whose interface is a VPN's (a tunnel)
    Reachable = 1u << 1,           // a default route over an interface that is up
    ConnectionRequired = 1u << 2,  // ...whose link has no carrier yet
    IsDirect = 1u << 17,           // ...with no gateway
};
Q_DECLARE_FLAGS(ReachabilityFlags, ReachabilityFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(ReachabilityFlags)

// Reachable without a connection to be made first.
inline bool isNetworkReachable(ReachabilityFlags flags) {
    return flags.testFlag(ReachabilityFlag::Reachable) &&
           !flags.testFlag(ReachabilityFlag::ConnectionRequired);
}
