#pragma once

#include "platform/InterfaceLister.h"
#include "platform/ReachabilityFlags.h"
#include "platform/linux/netlink/NetlinkMessages.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>

// What the monitor compares between readings: the reachability flags, and what the user sees
// change with them (the route's interface and gateway, the machine's IPv4 addresses). With the
// flags alone a new DHCP address or a VPN coming up would leave stale addresses in the menu.
struct NetworkState {
    std::optional<ReachabilityFlags> flags;        // absent when the state could not be read
    QString routeInterface;                        // empty without a route
    QString gateway;                               // empty for a direct route or none
    QList<std::pair<QString, QString>> addresses;  // (interface, address), sorted, no loopback

    friend bool operator==(const NetworkState&, const NetworkState&) = default;
};

// The flags of the route the kernel picked, given its output interface (null when unknown):
// Reachable for a unicast route through an interface that is up and not loopback,
// ConnectionRequired when that interface has no carrier, IsDirect when there is no gateway.
ReachabilityFlags reachabilityFlags(const netlink::Route& route, const netlink::Link* outputLink);

// The IPv4 addresses as getifaddrs lists them: in the dump's order, each named by its label
// (which names aliases such as eth0:1) else by its link, loopback when its link is. Sysfs tells
// the kinds, so they are left Unknown here.
QList<InterfaceAddress> ipv4InterfaceAddresses(const QList<netlink::Link>& links,
                                               const QList<netlink::Address>& addresses);

// The state from a route lookup (no route: nothing), the links and the IPv4 addresses.
NetworkState makeNetworkState(const std::optional<netlink::Route>& route,
                              const QList<netlink::Link>& links,
                              const QList<netlink::Address>& addresses);
