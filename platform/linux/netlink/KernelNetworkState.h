// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/InterfaceLister.h"
#include "platform/ReachabilityFlags.h"
#include "platform/linux/netlink/NetworkState.h"

#include <QList>
#include <optional>

namespace netlink {

class NetlinkSocket;

// Reads the kernel's state over a request socket (one bound to no groups).

// The flags of the route the kernel would use to reach the internet (what `ip route get`
// asks; nothing is sent) and of its output interface. Nothing when the state cannot be read.
std::optional<ReachabilityFlags> readReachabilityFlags(NetlinkSocket& socket);
// The same over IPv6. No IPv6 route, or no IPv6 at all, is no flags: whatever the kernel
// answers, only a reply that cannot be read gives nothing.
std::optional<ReachabilityFlags> readIPv6ReachabilityFlags(NetlinkSocket& socket);

// One reading of the whole state, from one set of dumps.
struct NetworkReading {
    NetworkState state;  // what the monitor compares; its flags are absent when unreadable
    // As interfaceAddresses gives them; empty when the state is unreadable.
    QList<InterfaceAddress> addresses;
};

NetworkReading readNetwork(NetlinkSocket& socket);

// What the routes to the internet leave by, over IPv4 and IPv6. Nothing when unreadable.
struct InternetRoutesInUse {
    RouteInUse ipv4;
    RouteInUse ipv6;
};
std::optional<InternetRoutesInUse> readRoutesInUse(NetlinkSocket& socket);

}  // namespace netlink
