// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/AddressStatus.h"
#include "platform/InterfaceLister.h"

#include <QList>
#include <QString>

// The local addresses as the menu lists them, in its order: every IPv4 address, then, with
// IPv6 shown, the global IPv6 ones; never a loopback address or one that could not be rendered.
QList<InterfaceAddress> shownLocalAddresses(const QList<InterfaceAddress>& records, bool ipv6Shown);
// The same addresses as scripts are told them.
QList<LocalAddressRecord> localAddressRecords(const QList<InterfaceAddress>& shown);

// The interfaces the route to the internet leaves by, per family; empty without a route.
struct RouteInterfaces {
    QString ipv4;
    QString ipv6;

    friend bool operator==(const RouteInterfaces&, const RouteInterfaces&) = default;
};

// Whether "Hide virtual interfaces" leaves the address out of the menu: one on an interface the
// system calls virtual (a bridge, veth, dummy, a container's or a virtual machine's network),
// unless that interface carries the route to the internet for the address's family (a bridge is
// often the real LAN interface of a virtual-machine host). Tunnels are never virtual.
bool isHiddenVirtualAddress(const InterfaceAddress& record, const RouteInterfaces& routes);
// The shown addresses, those left out.
QList<InterfaceAddress> withoutVirtualAddresses(const QList<InterfaceAddress>& shown,
                                                const RouteInterfaces& routes);
