#include "platform/linux/netlink/NetworkState.h"

#include <linux/if.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <algorithm>

namespace {

const netlink::Link* findLink(const QList<netlink::Link>& links, int index) {
    const auto it = std::find_if(links.cbegin(), links.cend(), [index](const netlink::Link& link) {
        return link.index == index;
    });
    return it == links.cend() ? nullptr : &*it;
}

}  // namespace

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

QList<InterfaceAddress> ipv4InterfaceAddresses(const QList<netlink::Link>& links,
                                               const QList<netlink::Address>& addresses) {
    QList<InterfaceAddress> records;
    for (const netlink::Address& address : addresses) {
        if (address.family != AF_INET || !address.address) {
            continue;
        }
        const netlink::Link* link = findLink(links, address.interfaceIndex);
        InterfaceAddress record;
        record.name = address.label;
        if (record.name.isEmpty() && link) {
            record.name = link->name;
        }
        record.family = AddressFamily::IPv4;
        record.address = address.address;
        record.loopback = link && (link->flags & IFF_LOOPBACK) != 0;
        records.append(std::move(record));
    }
    return records;
}

NetworkState makeNetworkState(const std::optional<netlink::Route>& route,
                              const QList<netlink::Link>& links,
                              const QList<netlink::Address>& addresses) {
    NetworkState state;
    state.flags = ReachabilityFlags();
    if (route) {
        const netlink::Link* outputLink =
            route->outputInterface ? findLink(links, *route->outputInterface) : nullptr;
        state.flags = reachabilityFlags(*route, outputLink);
        if (outputLink) {
            state.routeInterface = outputLink->name;
        }
        state.gateway = route->gateway.value_or(QString());
    }
    for (const InterfaceAddress& record : ipv4InterfaceAddresses(links, addresses)) {
        if (!record.loopback) {
            state.addresses.append({record.name, *record.address});
        }
    }
    std::sort(state.addresses.begin(), state.addresses.end());
    state.addresses.erase(std::unique(state.addresses.begin(), state.addresses.end()),
                          state.addresses.end());
    return state;
}
