// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/InterfaceLister.h"

#include <memory>

namespace netlink {
class NetlinkSocket;
}

// Another lister's addresses, with the ones the routes to the internet leave by marked in use,
// as the monitor marks them. Where the routes cannot be read, none is marked.
class InUseInterfaceLister final : public InterfaceLister {
public:
    explicit InUseInterfaceLister(InterfaceLister& addresses);
    ~InUseInterfaceLister() override;

    QList<InterfaceAddress> listInterfaceAddresses() override;

private:
    InterfaceLister& addresses_;
    // Opened on first use and again after a failed reading.
    std::unique_ptr<netlink::NetlinkSocket> socket_;
};
