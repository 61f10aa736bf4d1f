// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/netlink/NetlinkReachabilityProbe.h"

#include "platform/linux/netlink/KernelNetworkState.h"
#include "platform/linux/netlink/NetlinkSocket.h"

// Answers each reachability query with a fresh reading over a netlink socket that both queries
// share. The IPv4 and IPv6 calls differ only in the reader function they hand to read(), which
// opens the socket when there is none.
NetlinkReachabilityProbe::NetlinkReachabilityProbe() = default;

NetlinkReachabilityProbe::~NetlinkReachabilityProbe() = default;

std::optional<ReachabilityFlags> NetlinkReachabilityProbe::readFlags() {
    return read(netlink::readReachabilityFlags);
}

std::optional<ReachabilityFlags> NetlinkReachabilityProbe::readIPv6Flags() {
    return read(netlink::readIPv6ReachabilityFlags);
}

std::optional<ReachabilityFlags> NetlinkReachabilityProbe::read(
    std::optional<ReachabilityFlags> (*reader)(netlink::NetlinkSocket&)) {
    if (!socket_) {
        QString error;
        socket_ = netlink::NetlinkSocket::open(0, &error);
        if (!socket_) {
            return std::nullopt;
        }
    }
    std::optional<ReachabilityFlags> flags = reader(*socket_);
    // After a failure a late reply may still be queued on this socket, so the next call starts on
    // a new one.
    if (!flags) {
        socket_.reset();
    }
    return flags;
}
