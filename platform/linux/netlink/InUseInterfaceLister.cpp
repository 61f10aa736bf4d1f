// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/netlink/InUseInterfaceLister.h"

#include "platform/linux/netlink/KernelNetworkState.h"
#include "platform/linux/netlink/NetlinkSocket.h"

InUseInterfaceLister::InUseInterfaceLister(InterfaceLister& addresses) : addresses_(addresses) {}

InUseInterfaceLister::~InUseInterfaceLister() = default;

QList<InterfaceAddress> InUseInterfaceLister::listInterfaceAddresses() {
    QList<InterfaceAddress> records = addresses_.listInterfaceAddresses();
    if (!socket_) {
        QString error;
        socket_ = netlink::NetlinkSocket::open(0, &error);
        if (!socket_) {
            return records;
        }
    }
    const std::optional<netlink::InternetRoutesInUse> routes = netlink::readRoutesInUse(*socket_);
    if (!routes) {
        socket_.reset();
        return records;
    }
    markAddressInUse(records, AddressFamily::IPv4, routes->ipv4.interface, routes->ipv4.source);
    markAddressInUse(records, AddressFamily::IPv6, routes->ipv6.interface, routes->ipv6.source);
    return records;
}
