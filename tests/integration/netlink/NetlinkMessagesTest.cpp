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

void pad(Bytes& out) {
    out.resize((out.size() + 3) & ~std::size_t{3}, 0);
}

// An attribute; `length` overrides rta_len to make it lie.
Bytes attribute(std::uint16_t type, const Bytes& data, std::optional<std::uint16_t> length = {}) {
    rtattr header{};
    header.rta_len = length.value_or(static_cast<std::uint16_t>(sizeof header + data.size()));
    header.rta_type = type;
    Bytes out = bytesOf(header);
    out.insert(out.end(), data.begin(), data.end());
    pad(out);
    return out;
}

template <typename FamilyHeader>
Bytes payload(const FamilyHeader& family, std::initializer_list<Bytes> attributes = {}) {
    Bytes out = bytesOf(family);
    pad(out);
    for (const Bytes& a : attributes) {
        out.insert(out.end(), a.begin(), a.end());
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
    out.insert(out.end(), body.begin(), body.end());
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

Bytes addressBody(int index, std::initializer_list<Bytes> attributes,
                  std::uint8_t family = AF_INET) {
    ifaddrmsg address{};
    address.ifa_family = family;
    address.ifa_index = static_cast<std::uint32_t>(index);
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

    struct Case {
        const char* name;
        Bytes body;
    };
    const QList<Case> malformed{
        {"header cut short", Bytes(8, 0)},
        {"not IPv4", routeBody({}, AF_INET6)},
        {"gateway of three bytes", routeBody({attribute(RTA_GATEWAY, Bytes(3, 1))})},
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

    const Bytes dumpRequest = netlink::ipv4AddressDumpRequest(3);
    const auto dump = netlink::splitMessages(dumpRequest);
    ASSERT_TRUE(dump);
    EXPECT_EQ(dump->front().flags, NLM_F_REQUEST | NLM_F_DUMP);
    ifaddrmsg address{};
    std::memcpy(&address, dump->front().payload.data(), sizeof address);
    EXPECT_EQ(address.ifa_family, AF_INET);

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
         ENETUNREACH},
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
         EINTR},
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
    const netlink::Link eth{2, IFF_UP | IFF_LOWER_UP, "eth0", false};
    const netlink::Link noCarrier{3, IFF_UP, "eth1", false};
    const netlink::Link down{4, 0, "eth2", false};
    const netlink::Link lo{1, IFF_UP | IFF_LOWER_UP | IFF_LOOPBACK, "lo", false};
    const auto route = [](int oif, std::optional<QString> gateway,
                          std::uint8_t type = RTN_UNICAST) {
        return netlink::Route{type, oif, std::move(gateway)};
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
    };
    const NetworkState state = makeNetworkState(route(2, "192.0.2.1"), links, readings);
    EXPECT_EQ(state.flags, ReachabilityFlags(Flag::Reachable));
    EXPECT_EQ(state.routeInterface, "eth0");
    EXPECT_EQ(state.gateway, "192.0.2.1");
    const QList<std::pair<QString, QString>> expected{
        {"eth0", "192.0.2.9"}, {"eth1:alias", "10.0.0.2"}, {"ghost0", "10.9.9.9"}};
    EXPECT_EQ(state.addresses, expected);

    // As getifaddrs lists them: in the dump's order, duplicates kept, loopback by the link's
    // flags and not by its name.
    const auto record = [](const char* name, const char* text, bool loopback) {
        return InterfaceAddress{QString::fromLatin1(name), AddressFamily::IPv4,
                                QString::fromLatin1(text), loopback, InterfaceKind::Unknown};
    };
    const QList<InterfaceAddress> records{
        record("eth0", "192.0.2.9", false),      record("lo", "127.0.0.1", true),
        record("eth1:alias", "10.0.0.2", false), record("eth0", "192.0.2.9", false),
        record("lo:x", "127.0.0.5", true),       record("ghost0", "10.9.9.9", false),
    };
    EXPECT_EQ(ipv4InterfaceAddresses(links, readings), records);

    const NetworkState noRoute = makeNetworkState(std::nullopt, {eth}, {});
    EXPECT_EQ(noRoute.flags, ReachabilityFlags());
    EXPECT_TRUE(noRoute.routeInterface.isEmpty());
}

}  // namespace
