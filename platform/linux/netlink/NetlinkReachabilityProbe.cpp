#include "platform/linux/netlink/NetlinkReachabilityProbe.h"

#include "platform/linux/netlink/KernelNetworkState.h"
#include "platform/linux/netlink/NetlinkSocket.h"

NetlinkReachabilityProbe::NetlinkReachabilityProbe() = default;

NetlinkReachabilityProbe::~NetlinkReachabilityProbe() = default;

std::optional<ReachabilityFlags> NetlinkReachabilityProbe::readFlags() {
    if (!socket_) {
        QString error;
        socket_ = netlink::NetlinkSocket::open(0, &error);
        if (!socket_) {
            return std::nullopt;
        }
    }
    std::optional<ReachabilityFlags> flags = netlink::readReachabilityFlags(*socket_);
    if (!flags) {
        socket_.reset();
    }
    return flags;
}
