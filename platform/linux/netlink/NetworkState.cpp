// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/netlink/NetworkState.h"

#include "platform/linux/system/LinkState.h"

#include <arpa/inet.h>
#include <linux/if.h>
#include <linux/if_addr.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <tuple>

namespace {

const netlink::Link* findLink(const QList<netlink::Link>& links, int index) {
    const auto it = std::find_if(links.cbegin(), links.cend(), [index](const netlink::Link& link) {
        return link.index == index;
    });
    return it == links.cend() ? nullptr : &*it;
}

// getifaddrs gives these a scope id, which getnameinfo writes as the link's name.
bool needsScope(const QString& text) {
    in6_addr address{};
    if (inet_pton(AF_INET6, text.toLatin1().constData(), &address) != 1) {
        return false;
    }
    return IN6_IS_ADDR_LINKLOCAL(&address) || IN6_IS_ADDR_MC_LINKLOCAL(&address);
}

void applyRoute(const std::optional<netlink::Route>& route, const QList<netlink::Link>& links,
                ReachabilityFlags* flags, QString* routeInterface, QString* gateway) {
    *flags = ReachabilityFlags();
    if (!route) {
        return;
    }
    const netlink::Link* outputLink =
        route->outputInterface ? findLink(links, *route->outputInterface) : nullptr;
    *flags = reachabilityFlags(*route, outputLink);
    if (outputLink) {
        *routeInterface = outputLink->name;
    }
    *gateway = route->gateway.value_or(QString());
}

bool usableIPv6(const InterfaceAddress& record) {
    return record.globalScope && !record.tentative && !record.deprecated;
}

}  // namespace

void markAddressInUse(QList<InterfaceAddress>& records, AddressFamily family,
                      const QString& routeInterface, const std::optional<QString>& source) {
    InterfaceAddress* chosen = nullptr;
    InterfaceAddress* firstOnRoute = nullptr;
    InterfaceAddress* firstUsableOnRoute = nullptr;
    for (InterfaceAddress& record : records) {
        if (record.family != family) {
            continue;
        }
        record.inUse = false;
        if (routeInterface.isEmpty() || record.loopback || !record.address) {
            continue;
        }
        // By the address alone: an alias (eth0:1) is named by its label, not its link.
        if (!chosen && source && *record.address == *source) {
            chosen = &record;
        }
        if (record.name != routeInterface ||
            (family == AddressFamily::IPv6 && !record.globalScope)) {
            continue;
        }
        if (!firstOnRoute) {
            firstOnRoute = &record;
        }
        if (!firstUsableOnRoute && (family == AddressFamily::IPv4 || usableIPv6(record))) {
            firstUsableOnRoute = &record;
        }
    }
    if (!chosen) {
        chosen = firstUsableOnRoute ? firstUsableOnRoute : firstOnRoute;
    }
    if (chosen) {
        chosen->inUse = true;
    }
}

RouteInUse routeInUse(const std::optional<netlink::Route>& route,
                      const QList<netlink::Link>& links) {
    if (!route || !route->outputInterface) {
        return {};
    }
    const netlink::Link* link = findLink(links, *route->outputInterface);
    if (!link || !reachabilityFlags(*route, link).testFlag(ReachabilityFlag::Reachable)) {
        return {};
    }
    return {link->name, route->preferredSource};
}

ReachabilityFlags reachabilityFlags(const netlink::Route& route, const netlink::Link* outputLink) {
    if (route.type != RTN_UNICAST || !outputLink) {
        return {};
    }
    const std::uint32_t linkFlags = outputLink->flags;
    if ((linkFlags & IFF_UP) == 0 || (linkFlags & IFF_LOOPBACK) != 0) {
        return {};
    }
    ReachabilityFlags flags = ReachabilityFlag::Reachable;
    if ((linkFlags & IFF_LOWER_UP) == 0) {
        flags |= ReachabilityFlag::ConnectionRequired;
    }
    if (!route.gateway) {
        flags |= ReachabilityFlag::IsDirect;
    }
    return flags;
}

QList<InterfaceAddress> interfaceAddresses(const QList<netlink::Link>& links,
                                           const QList<netlink::Address>& addresses) {
    QList<InterfaceAddress> records;
    for (const netlink::Address& address : addresses) {
        const bool ipv6 = address.family == AF_INET6;
        if ((address.family != AF_INET && !ipv6) || !address.address) {
            continue;
        }
        const netlink::Link* link = findLink(links, address.interfaceIndex);
        InterfaceAddress record;
        record.name = address.label;
        if (record.name.isEmpty() && link) {
            record.name = link->name;
        }
        record.family = ipv6 ? AddressFamily::IPv6 : AddressFamily::IPv4;
        record.address = address.address;
        record.loopback = link && (link->flags & IFF_LOOPBACK) != 0;
        // An address whose link the dump missed (one that came between the two dumps) keeps
        // the default, up: the next reading tells.
        record.up = !link || linkIsUp(link->flags);
        if (ipv6) {
            if (needsScope(*address.address)) {
                // getnameinfo falls back to the number when the index names no link.
                *record.address += QLatin1Char('%') +
                                   (link ? link->name : QString::number(address.interfaceIndex));
            }
            record.globalScope = address.scope == RT_SCOPE_UNIVERSE;
            record.temporary = (address.flags & IFA_F_TEMPORARY) != 0;
            record.deprecated = (address.flags & IFA_F_DEPRECATED) != 0;
            record.tentative = (address.flags & (IFA_F_TENTATIVE | IFA_F_DADFAILED)) != 0;
        }
        records.append(std::move(record));
    }
    return records;
}

QList<InterfaceAddress> interfaceAddresses(const QList<netlink::Link>& links,
                                           const QList<netlink::Address>& addresses,
                                           const std::optional<netlink::Route>& route,
                                           const std::optional<netlink::Route>& ipv6Route) {
    QList<InterfaceAddress> records = interfaceAddresses(links, addresses);
    const RouteInUse ipv4 = routeInUse(route, links);
    markAddressInUse(records, AddressFamily::IPv4, ipv4.interface, ipv4.source);
    const RouteInUse ipv6 = routeInUse(ipv6Route, links);
    markAddressInUse(records, AddressFamily::IPv6, ipv6.interface, ipv6.source);
    return records;
}

NetworkState makeNetworkState(const std::optional<netlink::Route>& route,
                              const netlink::RouteLookup& ipv6Lookup,
                              const QList<netlink::Link>& links,
                              const QList<netlink::Address>& addresses) {
    NetworkState state;
    state.flags = ReachabilityFlags();
    applyRoute(route, links, &*state.flags, &state.routeInterface, &state.gateway);
    if (ipv6Lookup.readable) {
        state.ipv6Flags = ReachabilityFlags();
        applyRoute(ipv6Lookup.route, links, &*state.ipv6Flags, &state.ipv6RouteInterface,
                   &state.ipv6Gateway);
    }
    for (const InterfaceAddress& record :
         interfaceAddresses(links, addresses, route, ipv6Lookup.route)) {
        if (record.loopback) {
            continue;
        }
        if (record.inUse) {
            (record.family == AddressFamily::IPv4 ? state.inUseAddress : state.ipv6InUseAddress) =
                *record.address;
        }
        if (record.family == AddressFamily::IPv4) {
            state.addresses.append({record.name, *record.address});
        } else if (record.globalScope) {
            state.ipv6Addresses.append({record.name, *record.address, record.temporary,
                                        record.deprecated, record.tentative});
        } else {
            continue;
        }
        if (!record.up) {
            state.downInterfaces.append(record.name);
        }
    }
    std::sort(state.downInterfaces.begin(), state.downInterfaces.end());
    state.downInterfaces.erase(
        std::unique(state.downInterfaces.begin(), state.downInterfaces.end()),
        state.downInterfaces.end());
    std::sort(state.addresses.begin(), state.addresses.end());
    state.addresses.erase(std::unique(state.addresses.begin(), state.addresses.end()),
                          state.addresses.end());
    const auto key = [](const IPv6StateAddress& a) {
        return std::tie(a.name, a.address, a.temporary, a.deprecated, a.tentative);
    };
    std::sort(
        state.ipv6Addresses.begin(), state.ipv6Addresses.end(),
        [&key](const IPv6StateAddress& a, const IPv6StateAddress& b) { return key(a) < key(b); });
    state.ipv6Addresses.erase(std::unique(state.ipv6Addresses.begin(), state.ipv6Addresses.end()),
                              state.ipv6Addresses.end());
    return state;
}
