// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/InterfaceLister.h"
#include "platform/linux/system/InterfaceKind.h"

#include <QString>

#include <memory>

namespace netlink {
class NetlinkSocket;
}

// The kernel's addresses read as the monitor reads them (one set of rtnetlink dumps): the same
// records, with each link's kind from sysfs and the addresses the routes to the internet leave
// by marked in use. Empty where the kernel cannot be asked.
class NetlinkInterfaceLister final : public InterfaceLister {
public:
    // sysfsNetRoot is where the interfaces' sysfs folders lie; tests give a fixture tree.
    explicit NetlinkInterfaceLister(QString sysfsNetRoot = defaultSysfsNetRoot());
    ~NetlinkInterfaceLister() override;

    QList<InterfaceAddress> listInterfaceAddresses() override;

private:
    QString sysfsNetRoot_;
    // Opened on first use and again after a failed reading.
    std::unique_ptr<netlink::NetlinkSocket> socket_;
};
