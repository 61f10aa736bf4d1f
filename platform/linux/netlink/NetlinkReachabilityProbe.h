// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ReachabilityProbe.h"

#include <memory>

namespace netlink {
class NetlinkSocket;
}

// Reads the kernel's route to the internet once per call, synchronously, over rtnetlink.
// Its socket belongs to the network namespace of the first call.
class NetlinkReachabilityProbe final : public ReachabilityProbe {
public:
    NetlinkReachabilityProbe();
    ~NetlinkReachabilityProbe() override;

    std::optional<ReachabilityFlags> readFlags() override;
    std::optional<ReachabilityFlags> readIPv6Flags() override;

private:
    std::optional<ReachabilityFlags> read(
        std::optional<ReachabilityFlags> (*reader)(netlink::NetlinkSocket&));

    // Opened on first use and again after a failed reading.
    std::unique_ptr<netlink::NetlinkSocket> socket_;
};
