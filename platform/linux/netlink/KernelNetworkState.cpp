// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/netlink/KernelNetworkState.h"

#include "platform/linux/netlink/NetlinkSocket.h"
#include "platform/linux/system/InterfaceKind.h"

#include <arpa/inet.h>
#include <linux/rtnetlink.h>

#include <array>
#include <cerrno>

namespace netlink {

namespace {

// A public address stands for the internet in general: the kernel's route to it is the one
// traffic to the internet would take, whatever split or policy routes a VPN adds.
constexpr std::uint32_t kInternetHost = 0x08080808;  // 8.8.8.8, host byte order
// 2001:4860:4860::8888, the IPv6 counterpart.
constexpr std::array<unsigned char, 16> kIPv6InternetHost = {
    0x20, 0x01, 0x48, 0x60, 0x48, 0x60, 0, 0, 0, 0, 0, 0, 0, 0, 0x88, 0x88};
// A dump that changes while it runs is read again, a few times at most.
constexpr int kDumpAttempts = 3;

RouteLookup routeFromReply(const NetlinkSocket::Reply& reply) {
    for (const OwnedMessage& message : reply.messages) {
        if (message.type == RTM_NEWROUTE) {
            std::optional<Route> route = parseRoute(message.payload);
            return route ? RouteLookup{true, std::move(route)} : RouteLookup{};
        }
    }
    return {};
}

RouteLookup lookupInternetRoute(NetlinkSocket& socket) {
    const std::uint32_t sequence = socket.nextSequence();
    const NetlinkSocket::Reply reply =
        socket.exchange(routeLookupRequest(sequence, htonl(kInternetHost)), sequence, false);
    switch (reply.error) {
        case 0:
            break;
        // No route, or a blackhole, unreachable or prohibit one.
        case ENETUNREACH:
        case EHOSTUNREACH:
        case EACCES:
        case EINVAL:
            return {true, std::nullopt};
        default:
            return {};
    }
    return routeFromReply(reply);
}

// Many machines have no IPv6 route, or IPv6 switched off (EAFNOSUPPORT), or a kernel that
// answers otherwise: none of that is a failure to read, only a reply that does not parse is.
RouteLookup lookupIPv6InternetRoute(NetlinkSocket& socket) {
    const std::uint32_t sequence = socket.nextSequence();
    const NetlinkSocket::Reply reply =
        socket.exchange(ipv6RouteLookupRequest(sequence, kIPv6InternetHost), sequence, false);
    if (reply.error != 0) {
        return {reply.kernelError, std::nullopt};
    }
    RouteLookup lookup = routeFromReply(reply);
    // Only an IPv6 route answers this question.
    if (lookup.route && lookup.route->family != AF_INET6) {
        return {};
    }
    return lookup;
}

std::optional<ReachabilityFlags> flagsOf(NetlinkSocket& socket, const RouteLookup& lookup) {
    if (!lookup.readable) {
        return std::nullopt;
    }
    if (!lookup.route || lookup.route->type != RTN_UNICAST || !lookup.route->outputInterface) {
        return ReachabilityFlags();
    }
    const std::uint32_t sequence = socket.nextSequence();
    const NetlinkSocket::Reply reply =
        socket.exchange(linkRequest(sequence, *lookup.route->outputInterface), sequence, false);
    if (reply.error != 0 || reply.messages.empty() || reply.messages.front().type != RTM_NEWLINK) {
        return std::nullopt;
    }
    const std::optional<Link> link = parseLink(reply.messages.front().payload);
    if (!link) {
        return std::nullopt;
    }
    return withVpnFlag(reachabilityFlags(*lookup.route, &*link), defaultSysfsNetRoot(), link->name);
}

std::optional<std::vector<OwnedMessage>> dump(NetlinkSocket& socket,
                                              Bytes (*request)(std::uint32_t)) {
    for (int attempt = 1;; ++attempt) {
        const std::uint32_t sequence = socket.nextSequence();
        NetlinkSocket::Reply reply = socket.exchange(request(sequence), sequence, true);
        if (reply.error != 0) {
            return std::nullopt;
        }
        if (!reply.interrupted || attempt == kDumpAttempts) {
            return std::move(reply.messages);
        }
    }
}

std::optional<QList<Link>> readLinks(NetlinkSocket& socket) {
    const auto messages = dump(socket, linkDumpRequest);
    if (!messages) {
        return std::nullopt;
    }
    QList<Link> links;
    for (const OwnedMessage& message : *messages) {
        if (message.type != RTM_NEWLINK) {
            continue;
        }
        std::optional<Link> link = parseLink(message.payload);
        if (!link) {
            return std::nullopt;
        }
        links.append(std::move(*link));
    }
    return links;
}

std::optional<QList<Address>> readAddresses(NetlinkSocket& socket) {
    const auto messages = dump(socket, addressDumpRequest);
    if (!messages) {
        return std::nullopt;
    }
    QList<Address> addresses;
    for (const OwnedMessage& message : *messages) {
        if (message.type != RTM_NEWADDR) {
            continue;
        }
        std::optional<Address> address = parseAddress(message.payload);
        if (!address) {
            return std::nullopt;
        }
        addresses.append(std::move(*address));
    }
    return addresses;
}

}  // namespace

std::optional<ReachabilityFlags> readReachabilityFlags(NetlinkSocket& socket) {
    return flagsOf(socket, lookupInternetRoute(socket));
}

std::optional<ReachabilityFlags> readIPv6ReachabilityFlags(NetlinkSocket& socket) {
    return flagsOf(socket, lookupIPv6InternetRoute(socket));
}

std::optional<InternetRoutesInUse> readRoutesInUse(NetlinkSocket& socket) {
    const RouteLookup lookup = lookupInternetRoute(socket);
    if (!lookup.readable) {
        return std::nullopt;
    }
    const RouteLookup ipv6Lookup = lookupIPv6InternetRoute(socket);
    const std::optional<QList<Link>> links = readLinks(socket);
    if (!links) {
        return std::nullopt;
    }
    return InternetRoutesInUse{routeInUse(lookup.route, *links),
                               routeInUse(ipv6Lookup.route, *links)};
}

NetworkReading readNetwork(NetlinkSocket& socket) {
    const RouteLookup lookup = lookupInternetRoute(socket);
    if (!lookup.readable) {
        return {};
    }
    const RouteLookup ipv6Lookup = lookupIPv6InternetRoute(socket);
    const std::optional<QList<Link>> links = readLinks(socket);
    const std::optional<QList<Address>> addresses = links ? readAddresses(socket) : std::nullopt;
    if (!addresses) {
        return {};
    }
    return {makeNetworkState(lookup.route, ipv6Lookup, *links, *addresses),
            interfaceAddresses(*links, *addresses, lookup.route, ipv6Lookup.route)};
}

}  // namespace netlink
