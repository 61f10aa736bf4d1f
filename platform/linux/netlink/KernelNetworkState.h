#pragma once

#include "platform/ReachabilityFlags.h"
#include "platform/linux/netlink/NetworkState.h"

#include <optional>

namespace netlink {

class NetlinkSocket;

// Reads the kernel's state over a request socket (one bound to no groups).

// The flags of the route the kernel would use to reach the internet (what `ip route get`
// asks; nothing is sent) and of its output interface. Nothing when the state cannot be read.
std::optional<ReachabilityFlags> readReachabilityFlags(NetlinkSocket& socket);

// The whole state the monitor compares; its flags are absent when it cannot be read.
NetworkState readNetworkState(NetlinkSocket& socket);

}  // namespace netlink
