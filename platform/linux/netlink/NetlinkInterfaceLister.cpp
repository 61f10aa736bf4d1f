// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/netlink/NetlinkInterfaceLister.h"

#include "platform/linux/netlink/KernelNetworkState.h"
#include "platform/linux/netlink/NetlinkSocket.h"

NetlinkInterfaceLister::NetlinkInterfaceLister(QString sysfsNetRoot)
    : sysfsNetRoot_(std::move(sysfsNetRoot)) {}

NetlinkInterfaceLister::~NetlinkInterfaceLister() = default;

QList<InterfaceAddress> NetlinkInterfaceLister::listInterfaceAddresses() {
    if (!socket_) {
        QString error;
        socket_ = netlink::NetlinkSocket::open(0, &error);
        if (!socket_) {
            return {};
        }
    }
    netlink::NetworkReading reading = netlink::readNetwork(*socket_);
    if (!reading.state.flags) {
        socket_.reset();
        return {};
    }
    readInterfaceKinds(reading.addresses, sysfsNetRoot_);
    return std::move(reading.addresses);
}
