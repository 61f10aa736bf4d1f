// SPDX-License-Identifier: GPL-3.0-or-later
// rtnetlink parsing on crafted buffers: every length the kernel sends is checked before use.

#include "platform/linux/netlink/NetlinkMessages.h"
#include "platform/linux/netlink/NetworkState.h"
#include "tests/integration/netlink/Printers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/if.h>
#include <linux/if_addr.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>

namespace {

using netlink::Bytes;
using netlink::ByteView;
using Status = netlink::ReplyCollector::Status;

constexpr std::uint32_t kPort = 4242;

template <typename T>
Bytes bytesOf(const T& value) {
    Bytes out(sizeof value);
    std::memcpy(out.data(), &value, sizeof value);
    return out;
}

Bytes ipv4(const char* text) {
    in_addr address{};
    inet_pton(AF_INET, text, &address);
    return bytesOf(address);
}

Bytes ipv6(const char* text) {
    in6_addr address{};
    inet_pton(AF_INET6, text, &address);
    return bytesOf(address);
}

// In place: vector::insert's reallocating path gives GCC 12 a false -Warray-bounds here.
void append(Bytes& out, const Bytes& more) {
    const std::size_t at = out.size();
    out.resize(at + more.size());
    std::copy(more.begin(), more.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
}

void pad(Bytes& out) {
    out.resize((out.size() + 3) & ~std::size_t{3}, 0);
}

// An attribute; `length` overrides rta_len to make it lie.
Bytes attribute(std::uint16_t type, const Bytes& data, std::optional<std::uint16_t> length = {}) {
    rtattr header{};
    header.rta_len = length.value_or(static_cast<std::uint16_t>(sizeof header + data.size()));
    header.rta_type = type;
    Bytes out = bytesOf(header);
    append(out, data);
    pad(out);
    return out;
}

template <typename FamilyHeader>
Bytes payload(const FamilyHeader& family, std::initializer_list<Bytes> attributes = {}) {
    Bytes out = bytesOf(family);
    pad(out);
    for (const Bytes& a : attributes) {
        append(out, a);
    }
    return out;
}

struct Header {
    std::uint16_t type = RTM_NEWROUTE;
    std::uint32_t sequence = 1;
    std::uint32_t port = kPort;
    std::uint16_t flags = 0;
    std::optional<std::uint32_t> length = std::nullopt;  // overrides nlmsg_len to make it lie
};

Bytes message(const Header& h, const Bytes& body) {
    nlmsghdr header{};
    header.nlmsg_len = h.length.value_or(static_cast<std::uint32_t>(sizeof header + body.size()));
    header.nlmsg_type = h.type;
    header.nlmsg_flags = h.flags;
    header.nlmsg_seq = h.sequence;
    header.nlmsg_pid = h.port;
    Bytes out = bytesOf(header);
    append(out, body);
    pad(out);
    return out;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

Bytes errorBody(int error) {
    nlmsgerr body{};
    body.error = error;
    return bytesOf(body);
}

Bytes routeBody(std::initializer_list<Bytes> attributes, std::uint8_t family = AF_INET) {
    rtmsg route{};
    route.rtm_family = family;
    route.rtm_type = RTN_UNICAST;
    return payload(route, attributes);
}

Bytes linkBody(int index, unsigned flags, std::initializer_list<Bytes> attributes) {
    ifinfomsg link{};
    link.ifi_index = index;
    link.ifi_flags = flags;
    return payload(link, attributes);
}

Bytes addressBody(int index, std::initializer_list<Bytes> attributes, std::uint8_t family = AF_INET,
                  std::uint8_t scope = RT_SCOPE_UNIVERSE, std::uint8_t flags = 0) {
    ifaddrmsg address{};
    address.ifa_family = family;
    address.ifa_index = static_cast<std::uint32_t>(index);
    address.ifa_scope = scope;
    address.ifa_flags = flags;
    return payload(address, attributes);
}

Bytes text(const char* s, bool terminated = true) {
    return Bytes(s, s + std::strlen(s) + (terminated ? 1 : 0));
}

TEST(NetlinkMessages, SplitMessagesChecksEveryHeaderLength) {
    const Bytes good = message({}, Bytes(5, 0xaa));  // unaligned length, padded
    struct Case {
        const char* name;
        Bytes datagram;
        std::optional<std::size_t> messages;  // none: rejected
    };
    const QList<Case> cases{
        {"empty", {}, 0},
        {"one message", good, 1},
        {"two messages, the first unaligned", join({good, message({}, {})}), 2},
        {"tail shorter than a header is ignored", join({good, Bytes(8, 0)}), 1},
        {"length below the header", message({.length = 8}, {}), std::nullopt},
        {"length zero", message({.length = 0}, Bytes(16, 0)), std::nullopt},
        {"length past the end", message({.length = 64}, Bytes(8, 0)), std::nullopt},
        {"good, then one past the end", join({good, message({.length = 200}, {})}), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto messages = netlink::splitMessages(c.datagram);
        ASSERT_EQ(messages.has_value(), c.messages.has_value());
        if (messages) {
            EXPECT_EQ(messages->size(), *c.messages);
        }
    }
    const auto one = netlink::splitMessages(good);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->front().payload.size(), 5u);
    EXPECT_EQ(one->front().port, kPort);
}

TEST(NetlinkMessages, SplitAttributesChecksEveryAttributeLength) {
    struct Case {
        const char* name;
        Bytes region;
        std::optional<std::size_t> attributes;
    };
    const QList<Case> cases{
        {"two, the first unaligned", join({attribute(1, Bytes(3, 1)), attribute(2, Bytes(4, 2))}),
         2},
        {"tail shorter than a header is ignored", join({attribute(1, {}), Bytes(2, 0)}), 1},
        {"length zero", attribute(1, Bytes(4, 0), 0), std::nullopt},
        {"length below the header", attribute(1, Bytes(4, 0), 2), std::nullopt},
        {"length past the end", attribute(1, Bytes(4, 0), 40), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto attributes = netlink::splitAttributes(c.region);
        ASSERT_EQ(attributes.has_value(), c.attributes.has_value());
        if (attributes) {
            EXPECT_EQ(attributes->size(), *c.attributes);
        }
    }
}

TEST(NetlinkMessages, ParsesRoutesAndRejectsMalformedOnes) {
    const std::uint32_t oif = 7;
    const auto route = netlink::parseRoute(
        routeBody({attribute(RTA_OIF, bytesOf(oif)), attribute(RTA_GATEWAY, ipv4("192.0.2.1"))}));
    ASSERT_TRUE(route);
    EXPECT_EQ(route->type, RTN_UNICAST);
    EXPECT_EQ(route->outputInterface, 7);
    EXPECT_EQ(route->gateway, QStringLiteral("192.0.2.1"));
    EXPECT_FALSE(route->preferredSource);

    const auto withSource = netlink::parseRoute(
        routeBody({attribute(RTA_OIF, bytesOf(oif)), attribute(RTA_PREFSRC, ipv4("192.0.2.10"))}));
    ASSERT_TRUE(withSource);
    EXPECT_EQ(withSource->preferredSource, QStringLiteral("192.0.2.10"));
    // A source that does not read leaves the route, without a source.
    const auto badSource = netlink::parseRoute(
        routeBody({attribute(RTA_OIF, bytesOf(oif)), attribute(RTA_PREFSRC, Bytes(3, 1))}));
    ASSERT_TRUE(badSource);
    EXPECT_EQ(badSource->outputInterface, 7);
    EXPECT_FALSE(badSource->preferredSource);

    in6_addr v6{};
    inet_pton(AF_INET6, "fe80::1", &v6);
    const std::uint16_t inet6 = AF_INET6;
    const auto via =
        netlink::parseRoute(routeBody({attribute(RTA_VIA, join({bytesOf(inet6), bytesOf(v6)}))}));
    ASSERT_TRUE(via);
    EXPECT_EQ(via->gateway, QStringLiteral("fe80::1"));

    const auto direct = netlink::parseRoute(routeBody({attribute(RTA_OIF, bytesOf(oif))}));
    ASSERT_TRUE(direct);
    EXPECT_FALSE(direct->gateway);
    EXPECT_EQ(direct->family, AF_INET);

    const auto overIPv6 = netlink::parseRoute(routeBody(
        {attribute(RTA_OIF, bytesOf(oif)), attribute(RTA_GATEWAY, ipv6("fe80::1"))}, AF_INET6));
    ASSERT_TRUE(overIPv6);
    EXPECT_EQ(overIPv6->family, AF_INET6);
    EXPECT_EQ(overIPv6->outputInterface, 7);
    EXPECT_EQ(overIPv6->gateway, QStringLiteral("fe80::1"));

    struct Case {
        const char* name;
        Bytes body;
    };
    const QList<Case> malformed{
        {"header cut short", Bytes(8, 0)},
        {"neither IPv4 nor IPv6", routeBody({}, AF_BRIDGE)},
        {"gateway of three bytes", routeBody({attribute(RTA_GATEWAY, Bytes(3, 1))})},
        {"IPv4 gateway on an IPv6 route",
         routeBody({attribute(RTA_GATEWAY, ipv4("192.0.2.1"))}, AF_INET6)},
        {"IPv6 gateway on an IPv4 route", routeBody({attribute(RTA_GATEWAY, ipv6("fe80::1"))})},
        {"interface index of two bytes", routeBody({attribute(RTA_OIF, Bytes(2, 1))})},
        {"via without an address", routeBody({attribute(RTA_VIA, bytesOf(inet6))})},
        {"attribute past the end", routeBody({attribute(RTA_OIF, bytesOf(oif), 64)})},
    };
    for (const Case& c : malformed) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(netlink::parseRoute(c.body));
    }
}

TEST(NetlinkMessages, ParsesLinksAndAddresses) {
    const auto link = netlink::parseLink(
        linkBody(3, IFF_UP | IFF_LOWER_UP, {attribute(IFLA_IFNAME, text("eth0", false))}));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->index, 3);
    EXPECT_EQ(link->flags, unsigned{IFF_UP | IFF_LOWER_UP});
    EXPECT_EQ(link->name, QStringLiteral("eth0")) << "a name need not end in NUL";
    EXPECT_FALSE(link->wirelessEvent);
    const auto radio = netlink::parseLink(linkBody(
        4, IFF_UP, {attribute(IFLA_IFNAME, text("wlan0")), attribute(IFLA_WIRELESS, Bytes(8, 0))}));
    ASSERT_TRUE(radio);
    EXPECT_TRUE(radio->wirelessEvent);
    EXPECT_FALSE(netlink::parseLink(Bytes(10, 0)));

    // On a point-to-point link the local address is ours, not the far end's.
    const auto address = netlink::parseAddress(addressBody(
        5, {attribute(IFA_ADDRESS, ipv4("10.8.0.1")), attribute(IFA_LOCAL, ipv4("10.8.0.2")),
            attribute(IFA_LABEL, text("tun0"))}));
    ASSERT_TRUE(address);
    EXPECT_EQ(address->interfaceIndex, 5);
    EXPECT_EQ(address->address, QStringLiteral("10.8.0.2"));
    EXPECT_EQ(address->label, QStringLiteral("tun0"));
    const auto plain =
        netlink::parseAddress(addressBody(5, {attribute(IFA_ADDRESS, ipv4("10.0.0.9"))}));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->address, QStringLiteral("10.0.0.9"));
    EXPECT_FALSE(netlink::parseAddress(addressBody(5, {attribute(IFA_LOCAL, Bytes(16, 0))})));
    EXPECT_FALSE(netlink::parseAddress(Bytes(4, 0)));
}

TEST(NetlinkMessages, ParsesIPv6AddressesWithTheirScopeAndFlags) {
    const auto u32 = [](std::uint32_t value) { return bytesOf(value); };
    struct Case {
        const char* name;
        Bytes body;
        QString address;
        std::uint8_t scope;
        std::uint32_t flags;
    };
    const QList<Case> cases{
        {"ifa_flags alone",
         addressBody(2, {attribute(IFA_ADDRESS, ipv6("2001:db8::1"))}, AF_INET6, RT_SCOPE_UNIVERSE,
                     IFA_F_TEMPORARY | IFA_F_DEPRECATED),
         "2001:db8::1", RT_SCOPE_UNIVERSE, IFA_F_TEMPORARY | IFA_F_DEPRECATED},
        // The kernel sends both; only the attribute has room for the flags above eight bits.
        {"IFA_FLAGS wins over ifa_flags",
         addressBody(2,
                     {attribute(IFA_ADDRESS, ipv6("2001:db8::2")),
                      attribute(IFA_FLAGS, u32(IFA_F_TENTATIVE | IFA_F_MANAGETEMPADDR))},
                     AF_INET6, RT_SCOPE_UNIVERSE, IFA_F_DEPRECATED),
         "2001:db8::2", RT_SCOPE_UNIVERSE, IFA_F_TENTATIVE | IFA_F_MANAGETEMPADDR},
        {"IFA_FLAGS before the address, no flags at all",
         addressBody(2, {attribute(IFA_FLAGS, u32(0)), attribute(IFA_ADDRESS, ipv6("fe80::5"))},
                     AF_INET6, RT_SCOPE_LINK, IFA_F_PERMANENT),
         "fe80::5", RT_SCOPE_LINK, 0},
        {"the local address of a point-to-point link is ours",
         addressBody(3,
                     {attribute(IFA_ADDRESS, ipv6("2001:db8::ff")),
                      attribute(IFA_LOCAL, ipv6("2001:db8::fe"))},
                     AF_INET6),
         "2001:db8::fe", RT_SCOPE_UNIVERSE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto address = netlink::parseAddress(c.body);
        ASSERT_TRUE(address);
        EXPECT_EQ(address->family, AF_INET6);
        EXPECT_EQ(address->address, c.address);
        EXPECT_EQ(address->scope, c.scope);
        EXPECT_EQ(address->flags, c.flags);
    }

    const QList<std::pair<const char*, Bytes>> malformed{
        {"IPv6 address of four bytes",
         addressBody(2, {attribute(IFA_ADDRESS, ipv4("192.0.2.1"))}, AF_INET6)},
        {"IPv6 address of fifteen bytes",
         addressBody(2, {attribute(IFA_ADDRESS, Bytes(15, 1))}, AF_INET6)},
        {"IPv6 address of seventeen bytes",
         addressBody(2, {attribute(IFA_LOCAL, Bytes(17, 1))}, AF_INET6)},
        {"empty IPv6 address", addressBody(2, {attribute(IFA_ADDRESS, {})}, AF_INET6)},
        {"IFA_FLAGS of two bytes",
         addressBody(2, {attribute(IFA_ADDRESS, ipv6("2001:db8::1")), attribute(IFA_FLAGS, {1, 0})},
                     AF_INET6)},
        {"IFA_FLAGS of eight bytes",
         addressBody(
             2, {attribute(IFA_ADDRESS, ipv6("2001:db8::1")), attribute(IFA_FLAGS, Bytes(8, 0))},
             AF_INET6)},
        {"IFA_FLAGS past the end", addressBody(2, {attribute(IFA_FLAGS, u32(0), 40)}, AF_INET6)},
    };
    for (const auto& [name, body] : malformed) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(netlink::parseAddress(body));
    }

    // Families other than these two carry no address we could render.
    const auto other =
        netlink::parseAddress(addressBody(2, {attribute(IFA_ADDRESS, Bytes(3, 1))}, 45));
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->address);
}

TEST(NetlinkMessages, RequestsCarryWhatTheKernelNeeds) {
    const Bytes request = netlink::routeLookupRequest(77, inet_addr("8.8.8.8"));
    const auto messages = netlink::splitMessages(request);
    ASSERT_TRUE(messages);
    ASSERT_EQ(messages->size(), 1u);
    const netlink::Message& m = messages->front();
    EXPECT_EQ(m.type, RTM_GETROUTE);
    EXPECT_EQ(m.flags, NLM_F_REQUEST);
    EXPECT_EQ(m.sequence, 77u);
    rtmsg route{};
    std::memcpy(&route, m.payload.data(), sizeof route);
    EXPECT_EQ(route.rtm_family, AF_INET);
    EXPECT_EQ(route.rtm_dst_len, 32);
    const auto attributes = netlink::splitAttributes(m.payload.subspan(sizeof route));
    ASSERT_TRUE(attributes);
    ASSERT_EQ(attributes->size(), 1u);
    EXPECT_EQ(attributes->front().type, RTA_DST);
    EXPECT_EQ(Bytes(attributes->front().data.begin(), attributes->front().data.end()),
              ipv4("8.8.8.8"));

    std::array<unsigned char, 16> host{};
    const Bytes hostBytes = ipv6("2001:4860:4860::8888");
    std::copy(hostBytes.begin(), hostBytes.end(), host.begin());
    const Bytes v6Request = netlink::ipv6RouteLookupRequest(78, host);
    const auto v6 = netlink::splitMessages(v6Request);
    ASSERT_TRUE(v6);
    ASSERT_EQ(v6->size(), 1u);
    EXPECT_EQ(v6->front().type, RTM_GETROUTE);
    EXPECT_EQ(v6->front().sequence, 78u);
    std::memcpy(&route, v6->front().payload.data(), sizeof route);
    EXPECT_EQ(route.rtm_family, AF_INET6);
    EXPECT_EQ(route.rtm_dst_len, 128);
    const auto v6Attributes = netlink::splitAttributes(v6->front().payload.subspan(sizeof route));
    ASSERT_TRUE(v6Attributes);
    ASSERT_EQ(v6Attributes->size(), 1u);
    EXPECT_EQ(v6Attributes->front().type, RTA_DST);
    EXPECT_EQ(Bytes(v6Attributes->front().data.begin(), v6Attributes->front().data.end()),
              hostBytes);

    // Both families in one dump, as getifaddrs asks.
    const Bytes dumpRequest = netlink::addressDumpRequest(3);
    const auto dump = netlink::splitMessages(dumpRequest);
    ASSERT_TRUE(dump);
    EXPECT_EQ(dump->front().flags, NLM_F_REQUEST | NLM_F_DUMP);
    ifaddrmsg address{};
    std::memcpy(&address, dump->front().payload.data(), sizeof address);
    EXPECT_EQ(address.ifa_family, AF_UNSPEC);

    const Bytes linkRequest = netlink::linkRequest(4, 9);
    const auto link = netlink::splitMessages(linkRequest);
    ASSERT_TRUE(link);
    ifinfomsg info{};
    std::memcpy(&info, link->front().payload.data(), sizeof info);
    EXPECT_EQ(info.ifi_index, 9);
}

TEST(NetlinkMessages, ReplyCollectorBelievesOnlyTheKernelsAnswerToThisRequest) {
    const Bytes route = routeBody({});
    struct Feed {
        Bytes datagram;
        std::uint32_t sender = 0;
    };
    struct Case {
        const char* name;
        bool dump;
        QList<Feed> feeds;
        Status status;
        int error = 0;
        std::size_t messages = 0;
        bool interrupted = false;
        bool kernelError = false;
    };
    const QList<Case> cases{
        {"answer", false, {{message({}, route)}}, Status::Complete, 0, 1},
        {"stale sequence skipped",
         false,
         {{join({message({.sequence = 0}, route), message({}, route)})}},
         Status::Complete,
         0,
         1},
        {"other port skipped", false, {{message({.port = 99}, route)}}, Status::NeedMore},
        {"not from the kernel", false, {{message({}, route), 1234}}, Status::NeedMore},
        {"no route",
         false,
         {{message({.type = NLMSG_ERROR}, errorBody(-ENETUNREACH))}},
         Status::Failed,
         ENETUNREACH,
         0,
         false,
         true},
        {"error cut short",
         false,
         {{message({.type = NLMSG_ERROR}, Bytes(2, 0))}},
         Status::Failed,
         EBADMSG},
        {"error with a positive code",
         false,
         {{message({.type = NLMSG_ERROR}, errorBody(5))}},
         Status::Failed,
         EBADMSG},
        {"error beyond any errno",
         false,
         {{message({.type = NLMSG_ERROR}, errorBody(std::numeric_limits<int>::min()))}},
         Status::Failed,
         EBADMSG},
        {"malformed datagram", false, {{message({.length = 300}, route)}}, Status::Failed, EBADMSG},
        {"dump in parts",
         true,
         {{join({message({.flags = NLM_F_MULTI}, route), message({.flags = NLM_F_MULTI}, route)})},
          {message({.type = NLMSG_DONE, .flags = NLM_F_MULTI}, bytesOf(0))}},
         Status::Complete,
         0,
         2},
        {"dump without its end",
         true,
         {{message({.flags = NLM_F_MULTI}, route)}},
         Status::NeedMore,
         0,
         1},
        {"dump interrupted",
         true,
         {{join({message({.flags = NLM_F_MULTI | NLM_F_DUMP_INTR}, route),
                 message({.type = NLMSG_DONE}, bytesOf(0))})}},
         Status::Complete,
         0,
         1,
         true},
        {"dump that failed",
         true,
         {{join({message({}, route), message({.type = NLMSG_DONE}, bytesOf(-EINTR))})}},
         Status::Failed,
         EINTR,
         0,
         false,
         true},
        {"dump that failed beyond any errno",
         true,
         {{join({message({}, route),
                 message({.type = NLMSG_DONE}, bytesOf(std::numeric_limits<int>::min()))})}},
         Status::Failed,
         EBADMSG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        netlink::ReplyCollector collector(1, kPort, c.dump);
        for (const Feed& feed : c.feeds) {
            collector.feed(feed.datagram, feed.sender);
        }
        EXPECT_EQ(collector.status(), c.status);
        EXPECT_EQ(collector.error(), c.error);
        EXPECT_EQ(collector.interrupted(), c.interrupted);
        EXPECT_EQ(collector.kernelError(), c.kernelError);
        EXPECT_EQ(collector.takeMessages().size(), c.messages);
    }
}

TEST(NetlinkMessages, RadioEventsAreNotStateChanges) {
    const Bytes radio = message({.type = RTM_NEWLINK},
                                linkBody(4, IFF_UP, {attribute(IFLA_WIRELESS, Bytes(8, 0))}));
    const Bytes link = message({.type = RTM_NEWLINK}, linkBody(4, IFF_UP, {}));
    const Bytes address = message({.type = RTM_NEWADDR}, addressBody(4, {}));
    EXPECT_FALSE(netlink::announcesStateChange(radio));
    EXPECT_FALSE(netlink::announcesStateChange(join({radio, radio})));
    EXPECT_TRUE(netlink::announcesStateChange(link));
    EXPECT_TRUE(netlink::announcesStateChange(join({radio, address})));
    EXPECT_TRUE(netlink::announcesStateChange(message({.length = 99}, {})))
        << "what cannot be read is read again in full";
}

TEST(NetworkState, FlagsAndStateFromRouteLinksAndAddresses) {
    const netlink::Link eth{2, IFF_UP | IFF_LOWER_UP | IFF_RUNNING, "eth0", false};
    const netlink::Link noCarrier{3, IFF_UP, "eth1", false};
    const netlink::Link down{4, 0, "eth2", false};
    const netlink::Link lo{1, IFF_UP | IFF_LOWER_UP | IFF_RUNNING | IFF_LOOPBACK, "lo", false};
    const auto route = [](int oif, std::optional<QString> gateway,
                          std::uint8_t type = RTN_UNICAST) {
        return netlink::Route{AF_INET, type, oif, std::move(gateway)};
    };
    using Flag = ReachabilityFlag;
    struct Case {
        const char* name;
        netlink::Route route;
        const netlink::Link* link;
        ReachabilityFlags expected;
    };
    const QList<Case> cases{
        {"gateway", route(2, "192.0.2.1"), &eth, Flag::Reachable},
        {"direct", route(2, std::nullopt), &eth, Flag::Reachable | Flag::IsDirect},
        {"no carrier", route(3, "192.0.2.1"), &noCarrier,
         Flag::Reachable | Flag::ConnectionRequired},
        {"interface down", route(4, "192.0.2.1"), &down, {}},
        {"loopback", route(1, std::nullopt, RTN_LOCAL), &lo, {}},
        {"unicast through loopback", route(1, std::nullopt), &lo, {}},
        {"unknown interface", route(9, "192.0.2.1"), nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reachabilityFlags(c.route, c.link).toInt(), c.expected.toInt());
    }

    const auto address = [](int index, const char* text, const char* label = "") {
        return netlink::Address{AF_INET, index, QString::fromLatin1(text),
                                QString::fromLatin1(label)};
    };
    const auto ipv6Address = [](int index, const char* text, std::uint8_t scope,
                                std::uint32_t flags) {
        return netlink::Address{AF_INET6, index, QString::fromLatin1(text), {}, scope, flags};
    };
    const QList<netlink::Link> links{lo, eth, noCarrier};
    const QList<netlink::Address> readings{
        address(2, "192.0.2.9"),
        address(1, "127.0.0.1"),
        address(3, "10.0.0.2", "eth1:alias"),
        address(2, "192.0.2.9"),
        netlink::Address{AF_INET6, 2, std::nullopt, {}},
        netlink::Address{AF_INET, 2, std::nullopt, {}},
        address(1, "127.0.0.5", "lo:x"),
        // A link that came after the link dump: its label still names it.
        address(9, "10.9.9.9", "ghost0"),
        ipv6Address(2, "2001:db8::9", RT_SCOPE_UNIVERSE, IFA_F_TEMPORARY | IFA_F_DEPRECATED),
        ipv6Address(2, "fe80::1", RT_SCOPE_LINK, IFA_F_PERMANENT),
        ipv6Address(1, "::1", RT_SCOPE_HOST, IFA_F_PERMANENT),
        ipv6Address(3, "2001:db8::4", RT_SCOPE_UNIVERSE, IFA_F_DADFAILED),
        ipv6Address(3, "2001:db8::3", RT_SCOPE_UNIVERSE, IFA_F_TENTATIVE | IFA_F_NODAD),
        ipv6Address(9, "fe80::9", RT_SCOPE_LINK, 0),
        ipv6Address(2, "2001:db8::9", RT_SCOPE_UNIVERSE, IFA_F_TEMPORARY | IFA_F_DEPRECATED),
        ipv6Address(3, "fec0::3", RT_SCOPE_SITE, 0),
    };
    const netlink::RouteLookup ipv6Route{
        true, netlink::Route{AF_INET6, RTN_UNICAST, 3, QStringLiteral("fe80::1")}};
    const NetworkState state = makeNetworkState(route(2, "192.0.2.1"), ipv6Route, links, readings);
    EXPECT_EQ(state.flags, ReachabilityFlags(Flag::Reachable));
    EXPECT_EQ(state.routeInterface, "eth0");
    EXPECT_EQ(state.gateway, "192.0.2.1");
    const QList<std::pair<QString, QString>> expected{
        {"eth0", "192.0.2.9"}, {"eth1:alias", "10.0.0.2"}, {"ghost0", "10.9.9.9"}};
    EXPECT_EQ(state.addresses, expected);
    // Global ones only, sorted, each once; a change of flags is a change of state.
    EXPECT_EQ(bits(state.ipv6Flags), bits(Flag::ConnectionRequired | Flag::Reachable));
    EXPECT_EQ(state.ipv6RouteInterface, "eth1");
    EXPECT_EQ(state.ipv6Gateway, "fe80::1");
    const QList<IPv6StateAddress> expectedIPv6{
        {"eth0", "2001:db8::9", true, true, false},
        {"eth1", "2001:db8::3", false, false, true},
        {"eth1", "2001:db8::4", false, false, true},
    };
    EXPECT_EQ(state.ipv6Addresses, expectedIPv6);

    // As getifaddrs lists them: in the dump's order, duplicates kept, loopback by the link's
    // flags and not by its name; a link-local address names its link as getnameinfo does.
    const auto record = [](const char* name, const char* text, bool loopback) {
        return InterfaceAddress{QString::fromLatin1(name), AddressFamily::IPv4,
                                QString::fromLatin1(text), loopback, InterfaceKind::Unknown};
    };
    struct Facts {
        bool global = false;
        bool temporary = false;
        bool deprecated = false;
        bool tentative = false;
    };
    const auto v6record = [](const char* name, const char* text, bool loopback, Facts facts) {
        return InterfaceAddress{QString::fromLatin1(name),
                                AddressFamily::IPv6,
                                QString::fromLatin1(text),
                                loopback,
                                InterfaceKind::Unknown,
                                facts.global,
                                facts.temporary,
                                facts.deprecated,
                                facts.tentative};
    };
    QList<InterfaceAddress> records{
        record("eth0", "192.0.2.9", false),
        record("lo", "127.0.0.1", true),
        record("eth1:alias", "10.0.0.2", false),
        record("eth0", "192.0.2.9", false),
        record("lo:x", "127.0.0.5", true),
        record("ghost0", "10.9.9.9", false),
        v6record("eth0", "2001:db8::9", false, {true, true, true, false}),
        v6record("eth0", "fe80::1%eth0", false, {}),
        v6record("lo", "::1", true, {}),
        v6record("eth1", "2001:db8::4", false, {true, false, false, true}),
        v6record("eth1", "2001:db8::3", false, {true, false, false, true}),
        v6record("", "fe80::9%9", false, {}),
        v6record("eth0", "2001:db8::9", false, {true, true, true, false}),
        v6record("eth1", "fec0::3", false, {}),
    };
    // eth1 has no carrier: its addresses are listed as down. ghost0's link is not known.
    for (InterfaceAddress& r : records) {
        r.up = !r.name.startsWith(QLatin1String("eth1"));
    }
    EXPECT_EQ(interfaceAddresses(links, readings), records);

    const NetworkState noRoute = makeNetworkState(std::nullopt, {true, std::nullopt}, {eth}, {});
    EXPECT_EQ(noRoute.flags, ReachabilityFlags());
    EXPECT_EQ(noRoute.ipv6Flags, ReachabilityFlags());
    EXPECT_TRUE(noRoute.routeInterface.isEmpty());
    EXPECT_TRUE(noRoute.ipv6RouteInterface.isEmpty());
    // An IPv6 route that could not be read leaves the IPv4 state as it is.
    const NetworkState ipv6Unreadable =
        makeNetworkState(route(2, "192.0.2.1"), netlink::RouteLookup{}, links, readings);
    EXPECT_FALSE(ipv6Unreadable.ipv6Flags);
    EXPECT_EQ(ipv6Unreadable.flags, state.flags);
    EXPECT_EQ(ipv6Unreadable.addresses, state.addresses);
}

TEST(NetworkState, TheAddressInUseIsTheRoutesSourceElseItsInterfacesFirst) {
    const auto v4 = [](const char* name, const char* text, bool loopback = false) {
        return InterfaceAddress{QString::fromLatin1(name), AddressFamily::IPv4,
                                QString::fromLatin1(text), loopback};
    };
    const auto v6 = [](const char* name, const char* text, bool global, bool deprecated = false) {
        InterfaceAddress record{QString::fromLatin1(name), AddressFamily::IPv6,
                                QString::fromLatin1(text)};
        record.globalScope = global;
        record.deprecated = deprecated;
        return record;
    };
    // Every record marked beforehand: a marking clears its own family's marks only.
    QList<InterfaceAddress> records{
        v4("lo", "127.0.0.1", true),       v4("eth0", "192.0.2.9"),
        v4("eth0:1", "192.0.2.10"),        v4("wlan0", "10.0.0.2"),
        v6("eth0", "fe80::1%eth0", false), v6("eth0", "2001:db8::9", true, true),
        v6("eth0", "2001:db8::10", true),  v6("wlan0", "2001:db8:1::2", true),
    };
    for (InterfaceAddress& record : records) {
        record.inUse = true;
    }
    struct Case {
        const char* name;
        AddressFamily family;
        const char* routeInterface;
        std::optional<QString> source;
        const char* expected;  // "" for none
    };
    const QList<Case> cases{
        {"the source, on an alias", AddressFamily::IPv4, "eth0", "192.0.2.10", "192.0.2.10"},
        {"no source: the link's first", AddressFamily::IPv4, "eth0", std::nullopt, "192.0.2.9"},
        {"a source nobody holds", AddressFamily::IPv4, "eth0", "203.0.113.1", "192.0.2.9"},
        {"another link", AddressFamily::IPv4, "wlan0", std::nullopt, "10.0.0.2"},
        {"no route", AddressFamily::IPv4, "", "192.0.2.9", ""},
        {"never loopback", AddressFamily::IPv4, "lo", "127.0.0.1", ""},
        {"IPv6: global and not deprecated first", AddressFamily::IPv6, "eth0", std::nullopt,
         "2001:db8::10"},
        {"IPv6: the source, even deprecated", AddressFamily::IPv6, "eth0", "2001:db8::9",
         "2001:db8::9"},
        {"IPv6: a link without global addresses", AddressFamily::IPv6, "lo", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<InterfaceAddress> marked = records;
        markAddressInUse(marked, c.family, QString::fromLatin1(c.routeInterface), c.source);
        for (const InterfaceAddress& record : marked) {
            const bool expected =
                record.family == c.family ? *record.address == QLatin1String(c.expected) : true;
            EXPECT_EQ(record.inUse, expected) << qPrintable(*record.address);
        }
    }

    // From the kernel's route: its source when it has one, none when its link is down.
    const netlink::Link eth{2, IFF_UP | IFF_LOWER_UP | IFF_RUNNING, "eth0", false};
    const netlink::Link down{3, 0, "eth1", false};
    const QList<netlink::Address> readings{
        netlink::Address{AF_INET, 2, QStringLiteral("192.0.2.9"), {}},
        netlink::Address{AF_INET, 2, QStringLiteral("192.0.2.10"), {}},
        netlink::Address{AF_INET, 3, QStringLiteral("10.0.0.2"), {}}};
    netlink::Route route{AF_INET, RTN_UNICAST, 2, QStringLiteral("192.0.2.1")};
    const netlink::RouteLookup noIPv6{true, std::nullopt};
    EXPECT_EQ(makeNetworkState(route, noIPv6, {eth, down}, readings).inUseAddress, "192.0.2.9");
    route.preferredSource = QStringLiteral("192.0.2.10");
    EXPECT_EQ(makeNetworkState(route, noIPv6, {eth, down}, readings).inUseAddress, "192.0.2.10");
    const QList<InterfaceAddress> listed =
        interfaceAddresses({eth, down}, readings, route, std::nullopt);
    ASSERT_EQ(listed.size(), 3);
    EXPECT_EQ((QList<bool>{listed[0].inUse, listed[1].inUse, listed[2].inUse}),
              (QList<bool>{false, true, false}));
    route.outputInterface = 3;
    route.preferredSource.reset();
    EXPECT_TRUE(makeNetworkState(route, noIPv6, {eth, down}, readings).inUseAddress.isEmpty());
}

}  // namespace
