// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/InterfaceLister.h"
#include "platform/linux/system/InterfaceKind.h"

#include <QString>

// getifaddrs and getnameinfo(NI_NUMERICHOST), with the interface's kind read from sysfs and
// an IPv6 address's scope and flags from /proc.
class GetifaddrsInterfaceLister final : public InterfaceLister {
public:
    // sysfsNetRoot is where the interfaces' sysfs folders lie; tests give a fixture tree.
    explicit GetifaddrsInterfaceLister(QString sysfsNetRoot = defaultSysfsNetRoot());
    QList<InterfaceAddress> listInterfaceAddresses() override;

private:
    QString sysfsNetRoot_;
};
