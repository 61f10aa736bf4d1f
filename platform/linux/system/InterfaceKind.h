// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/InterfaceLister.h"
#include "platform/ReachabilityFlags.h"

#include <QList>
#include <QString>

// Where the interfaces' sysfs folders lie; tests give a fixture tree instead.
inline QString defaultSysfsNetRoot() {
    return QStringLiteral("/sys/class/net");
}

// What sysfs says the named interface is. A name with no folder there (an address label such
// as eth0:1, an interface that has gone) is Unknown.
InterfaceKind interfaceKind(const QString& sysfsNetRoot, const QString& name);

// Sets every record's kind from its name, reading sysfs once per name.
void readInterfaceKinds(QList<InterfaceAddress>& records, const QString& sysfsNetRoot);

// The flags of a route over the named interface, with ThroughVpn added when the route is
// reachable through a VPN's interface.
ReachabilityFlags withVpnFlag(ReachabilityFlags flags, const QString& sysfsNetRoot,
                              const QString& interface);
