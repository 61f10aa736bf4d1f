// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/InterfaceLister.h"
#include "platform/ReachabilityFlags.h"
#include "platform/linux/netlink/NetlinkMessages.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>

// A global IPv6 address as the monitor compares it: a change of its flags changes whether and
// how it is shown.
struct IPv6StateAddress {
    QString name;
    QString address;
    bool temporary = false;
    bool deprecated = false;
    bool tentative = false;

    friend bool operator==(const IPv6StateAddress&, const IPv6StateAddress&) = default;
};

// What the monitor compares between readings: the reachability flags, and what the user sees
// change with them (the route's interface and gateway, the machine's addresses). With the
// flags alone a new DHCP address or a VPN coming up would leave stale addresses in the menu.
struct NetworkState {
    std::optional<ReachabilityFlags> flags;  // absent when the state could not be read
    QString routeInterface;                  // empty without a route
    QString gateway;                         // empty for a direct route or none
    QList<std::pair<QString, QString>>
        addresses;  // (interface, address), IPv4, sorted, no loopback
    // The same over IPv6. Link-local addresses are left out: they are never shown, and their
    // duplicate address detection would post a change a second after every link comes up.
    std::optional<ReachabilityFlags> ipv6Flags;  // absent when the IPv6 route could not be read
    QString ipv6RouteInterface;
    QString ipv6Gateway;
    QList<IPv6StateAddress> ipv6Addresses;  // scope global, sorted, no loopback
    // The names, sorted, of the interfaces above that are down or have no carrier: a link
    // going down keeps its IPv4 addresses, and its lines must still change.
    QList<QString> downInterfaces;
    // The addresses in use (see markAddressInUse); empty for none. The route's source can
    // change while its interface stays (two default routes over one link).
    QString inUseAddress;
    QString ipv6InUseAddress;

    friend bool operator==(const NetworkState&, const NetworkState&) = default;
};

namespace netlink {
// What a route lookup found: whether the kernel's answer could be read, and the route, if any.
struct RouteLookup {
    bool readable = false;
    std::optional<Route> route;  // none: no route to the internet
};
}  // namespace netlink

// The flags of the route the kernel picked, given its output interface (null when unknown):
// Reachable for a unicast route through an interface that is up and not loopback,
// ConnectionRequired when that interface has no carrier, IsDirect when there is no gateway.
ReachabilityFlags reachabilityFlags(const netlink::Route& route, const netlink::Link* outputLink);

// The IPv4 and IPv6 addresses as getifaddrs lists them: in the dump's order, each named by its
// label (which names aliases such as eth0:1) else by its link, loopback when its link is. A
// link-local IPv6 address carries its link's name as getnameinfo writes it (fe80::1%eth0).
// IPv6 records carry the kernel's scope and flags. Sysfs tells the kinds, so they are left
// Unknown here.
QList<InterfaceAddress> interfaceAddresses(const QList<netlink::Link>& links,
                                           const QList<netlink::Address>& addresses);
// The same, with the addresses in use of the two routes marked.
QList<InterfaceAddress> interfaceAddresses(const QList<netlink::Link>& links,
                                           const QList<netlink::Address>& addresses,
                                           const std::optional<netlink::Route>& route,
                                           const std::optional<netlink::Route>& ipv6Route);

// Marks among records the one address of family that the route to the internet leaves by: its
// source where the kernel gives one and an address of records has it, else the first address of
// that family on routeInterface (for IPv6 a global one that is usable, else any global one).
// Nothing is marked without a route interface. Marks set before are cleared for that family.
void markAddressInUse(QList<InterfaceAddress>& records, AddressFamily family,
                      const QString& routeInterface, const std::optional<QString>& source);

// The interface a route to the internet leaves by (empty when it leads nowhere usable) and
// the source the kernel picked for it.
struct RouteInUse {
    QString interface;
    std::optional<QString> source;
};
RouteInUse routeInUse(const std::optional<netlink::Route>& route,
                      const QList<netlink::Link>& links);

// The state from the IPv4 route lookup (no route: nothing), the IPv6 one, the links and the
// addresses.
NetworkState makeNetworkState(const std::optional<netlink::Route>& route,
                              const netlink::RouteLookup& ipv6Lookup,
                              const QList<netlink::Link>& links,
                              const QList<netlink::Address>& addresses);
