// SPDX-License-Identifier: GPL-3.0-or-later
// Whatever the kernel (or anyone else on the socket) sends: the rtnetlink parsers and the reply
// collector never read outside a datagram, keep only the request's own messages, and the state
// built from what they give holds only well-formed addresses.
//
// Input: datagrams, each as [control byte][u16 length, little endian][bytes]; control bit 0
// marks a sender other than the kernel. They answer, in turn, the requests the state reader
// makes: a route lookup (sequence 1), one link (2), the link dump (3), the address dump of both
// families (4), the IPv6 route lookup (5) and its link (6), all from port kPort. A request takes
// datagrams until its reply is complete or failed.
#include "fuzz/FuzzInput.h"
#include "platform/linux/netlink/NetlinkMessages.h"
#include "platform/linux/netlink/NetworkState.h"

#include <arpa/inet.h>
#include <linux/if.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <tuple>
#include <vector>

namespace {

using netlink::ByteView;
using netlink::ReplyCollector;
using Status = ReplyCollector::Status;

constexpr std::uint32_t kPort = 4242;
constexpr std::uint32_t kStrangerPort = 4343;

bool within(ByteView part, ByteView whole) {
    return part.empty() || (part.data() >= whole.data() &&
                            part.data() + part.size() <= whole.data() + whole.size());
}

bool isNumericAddress(int family, const QString& text) {
    unsigned char buffer[sizeof(in6_addr)];
    return inet_pton(family, text.toLatin1().constData(), buffer) == 1;
}

bool isControlType(std::uint16_t type) {
    return type == NLMSG_NOOP || type == NLMSG_ERROR || type == NLMSG_DONE || type == NLMSG_OVERRUN;
}

void checkAttributes(ByteView region) {
    const auto attributes = netlink::splitAttributes(region);
    if (!attributes) {
        return;
    }
    for (const netlink::Attribute& attribute : *attributes) {
        FUZZ_CHECK(within(attribute.data, region));
    }
}

// Every parser on every payload, whatever its type says: none may trust the type.
void checkPayload(ByteView payload) {
    checkAttributes(payload);
    if (const auto route = netlink::parseRoute(payload); route && route->gateway) {
        FUZZ_CHECK(isNumericAddress(AF_INET, *route->gateway) ||
                   isNumericAddress(AF_INET6, *route->gateway));
    }
    if (const auto link = netlink::parseLink(payload)) {
        FUZZ_CHECK(!link->name.contains(QChar(0)));
    }
    if (const auto address = netlink::parseAddress(payload)) {
        FUZZ_CHECK(!address->label.contains(QChar(0)));
        if (address->address) {
            FUZZ_CHECK(address->family == AF_INET || address->family == AF_INET6);
            FUZZ_CHECK(isNumericAddress(address->family, *address->address));
        }
    }
    if (const auto error = netlink::parseError(payload)) {
        FUZZ_CHECK(*error >= 0);
    }
}

void checkDatagram(ByteView datagram) {
    const auto messages = netlink::splitMessages(datagram);
    if (messages) {
        const unsigned char* previous = datagram.data();
        for (const netlink::Message& message : *messages) {
            FUZZ_CHECK(within(message.payload, datagram));
            FUZZ_CHECK(message.payload.data() >= previous);
            previous = message.payload.data() + message.payload.size();
            checkPayload(message.payload);
        }
    }
    // Unreadable input counts as a change.
    if (!messages) {
        FUZZ_CHECK(netlink::announcesStateChange(datagram));
    }
}

// One request's collector, and what it may legitimately keep.
struct Exchange {
    Exchange(std::uint32_t sequence, bool dump)
        : sequence(sequence), dump(dump), collector(sequence, kPort, dump) {}

    void feed(ByteView datagram, std::uint32_t senderPort) {
        const Status before = collector.status();
        const int errorBefore = collector.error();
        if (before == Status::NeedMore && senderPort == 0) {
            if (const auto messages = netlink::splitMessages(datagram)) {
                for (const netlink::Message& message : *messages) {
                    if (message.sequence == sequence && message.port == kPort &&
                        !isControlType(message.type)) {
                        candidates.emplace_back(message.payload.begin(), message.payload.end());
                        interruptible |= (message.flags & NLM_F_DUMP_INTR) != 0;
                    }
                }
            }
        }
        const Status after = collector.feed(datagram, senderPort);
        FUZZ_CHECK(after == collector.status());
        if (before != Status::NeedMore || senderPort != 0) {
            // Finished, or not the kernel: nothing changes.
            FUZZ_CHECK(after == before && collector.error() == errorBefore);
        }
        FUZZ_CHECK((after == Status::Failed) == (collector.error() != 0));
        if (after == Status::Failed) {
            FUZZ_CHECK(collector.error() > 0);
        }
    }

    // The messages kept: only the request's own, and for a single request at most one.
    std::vector<netlink::OwnedMessage> finish() {
        std::vector<netlink::OwnedMessage> messages = collector.takeMessages();
        if (collector.status() == Status::Failed) {
            FUZZ_CHECK(messages.empty());
        }
        if (!dump) {
            FUZZ_CHECK(messages.size() <= 1);
        }
        FUZZ_CHECK(!collector.interrupted() || interruptible);
        for (const netlink::OwnedMessage& message : messages) {
            FUZZ_CHECK(!isControlType(message.type));
            FUZZ_CHECK(std::find(candidates.begin(), candidates.end(), message.payload) !=
                       candidates.end());
        }
        return messages;
    }

    std::uint32_t sequence;
    bool dump;
    ReplyCollector collector;
    std::vector<netlink::Bytes> candidates;
    bool interruptible = false;
};

void checkFlags(ReachabilityFlags flags, const std::optional<netlink::Route>& route) {
    if (!flags) {
        return;
    }
    FUZZ_CHECK(flags.testFlag(ReachabilityFlag::Reachable));
    FUZZ_CHECK(route && route->type == RTN_UNICAST);
    FUZZ_CHECK(flags.testFlag(ReachabilityFlag::IsDirect) == !route->gateway);
    const ReachabilityFlags known = ReachabilityFlag::Reachable |
                                    ReachabilityFlag::ConnectionRequired |
                                    ReachabilityFlag::IsDirect;
    FUZZ_CHECK((flags & ~known) == ReachabilityFlags());
}

// An IPv6 record's text: the address, and for a link-local one "%" and its link.
bool isIPv6RecordText(const QString& text) {
    return isNumericAddress(AF_INET6, text.section(QLatin1Char('%'), 0, 0));
}

void checkRecords(const QList<netlink::Link>& links, const QList<netlink::Address>& addresses) {
    const QList<InterfaceAddress> records = interfaceAddresses(links, addresses);
    FUZZ_CHECK(records.size() <= addresses.size());
    for (const InterfaceAddress& record : records) {
        FUZZ_CHECK(record.address.has_value());
        if (record.family == AddressFamily::IPv4) {
            FUZZ_CHECK(isNumericAddress(AF_INET, *record.address));
            // The IPv6 facts stay as they are on IPv4 records.
            FUZZ_CHECK(!record.globalScope && !record.temporary && !record.deprecated &&
                       !record.tentative);
        } else {
            FUZZ_CHECK(record.family == AddressFamily::IPv6);
            FUZZ_CHECK(isIPv6RecordText(*record.address));
        }
    }
}

void checkState(const std::optional<netlink::Route>& route, const netlink::RouteLookup& ipv6,
                const QList<netlink::Link>& links, const QList<netlink::Address>& addresses) {
    const NetworkState state = makeNetworkState(route, ipv6, links, addresses);
    FUZZ_CHECK(state.flags.has_value());
    checkFlags(*state.flags, route);
    FUZZ_CHECK(state.ipv6Flags.has_value() == ipv6.readable);
    if (state.ipv6Flags) {
        checkFlags(*state.ipv6Flags, ipv6.route);
    }
    FUZZ_CHECK(ipv6.route || (state.ipv6RouteInterface.isEmpty() && state.ipv6Gateway.isEmpty()));
    const auto key = [](const IPv6StateAddress& a) {
        return std::tie(a.name, a.address, a.temporary, a.deprecated, a.tentative);
    };
    FUZZ_CHECK(std::is_sorted(
        state.ipv6Addresses.begin(), state.ipv6Addresses.end(),
        [&key](const IPv6StateAddress& a, const IPv6StateAddress& b) { return key(a) < key(b); }));
    FUZZ_CHECK(std::adjacent_find(state.ipv6Addresses.begin(), state.ipv6Addresses.end()) ==
               state.ipv6Addresses.end());
    FUZZ_CHECK(state.addresses.size() + state.ipv6Addresses.size() <= addresses.size());
    // Each down interface once, and only those that name a compared address.
    FUZZ_CHECK(std::is_sorted(state.downInterfaces.begin(), state.downInterfaces.end()));
    FUZZ_CHECK(std::adjacent_find(state.downInterfaces.begin(), state.downInterfaces.end()) ==
               state.downInterfaces.end());
    for (const QString& name : state.downInterfaces) {
        FUZZ_CHECK(std::any_of(state.addresses.begin(), state.addresses.end(),
                               [&name](const auto& entry) { return entry.first == name; }) ||
                   std::any_of(state.ipv6Addresses.begin(), state.ipv6Addresses.end(),
                               [&name](const IPv6StateAddress& a) { return a.name == name; }));
    }
    for (const IPv6StateAddress& entry : state.ipv6Addresses) {
        FUZZ_CHECK(isIPv6RecordText(entry.address));
    }
    checkRecords(links, addresses);
    FUZZ_CHECK(route || (state.routeInterface.isEmpty() && state.gateway.isEmpty()));
    if (route) {
        FUZZ_CHECK(state.gateway == route->gateway.value_or(QString()));
    }
    FUZZ_CHECK(std::is_sorted(state.addresses.begin(), state.addresses.end()));
    FUZZ_CHECK(std::adjacent_find(state.addresses.begin(), state.addresses.end()) ==
               state.addresses.end());
    FUZZ_CHECK(state.addresses.size() <= addresses.size());
    for (const std::pair<QString, QString>& entry : state.addresses) {
        const QString& address = entry.second;
        FUZZ_CHECK(isNumericAddress(AF_INET, address));
        // It came from one of the readings, and not from a loopback link.
        const bool known =
            std::any_of(addresses.begin(), addresses.end(), [&](const netlink::Address& reading) {
                if (reading.address != address) {
                    return false;
                }
                const auto link = std::find_if(
                    links.begin(), links.end(),
                    [&](const netlink::Link& l) { return l.index == reading.interfaceIndex; });
                return link == links.end() || (link->flags & IFF_LOOPBACK) == 0;
            });
        FUZZ_CHECK(known);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    std::array<Exchange, 6> exchanges{Exchange(1, false), Exchange(2, false), Exchange(3, true),
                                      Exchange(4, true),  Exchange(5, false), Exchange(6, false)};
    std::size_t current = 0;
    while (!input.atEnd()) {
        const std::uint8_t control = input.u8();
        // Owned copies: a view into one must not outlive it, and ASan sees any overread.
        const QByteArray bytes = input.bytes(input.u16());
        const ByteView datagram(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                static_cast<std::size_t>(bytes.size()));
        checkDatagram(datagram);
        if (current < exchanges.size()) {
            exchanges[current].feed(datagram, (control & 1u) != 0 ? kStrangerPort : 0);
            if (exchanges[current].collector.status() != Status::NeedMore) {
                ++current;
            }
        }
    }

    std::array<std::vector<netlink::OwnedMessage>, 6> replies;
    for (std::size_t i = 0; i < exchanges.size(); ++i) {
        replies[i] = exchanges[i].finish();
        for (const netlink::OwnedMessage& message : replies[i]) {
            checkPayload(ByteView(message.payload));
        }
    }

    // As the state reader reads them: the first route, the link, the links and the addresses.
    std::optional<netlink::Route> route;
    for (const netlink::OwnedMessage& message : replies[0]) {
        if (message.type == RTM_NEWROUTE) {
            route = netlink::parseRoute(message.payload);
            break;
        }
    }
    if (route && !replies[1].empty()) {
        const auto link = netlink::parseLink(replies[1].front().payload);
        if (link) {
            checkFlags(reachabilityFlags(*route, &*link), route);
        }
    }
    QList<netlink::Link> links;
    for (const netlink::OwnedMessage& message : replies[2]) {
        if (auto link =
                message.type == RTM_NEWLINK ? netlink::parseLink(message.payload) : std::nullopt) {
            links.append(std::move(*link));
        }
    }
    QList<netlink::Address> addresses;
    for (const netlink::OwnedMessage& message : replies[3]) {
        if (auto address = message.type == RTM_NEWADDR ? netlink::parseAddress(message.payload)
                                                       : std::nullopt) {
            addresses.append(std::move(*address));
        }
    }
    // As the IPv6 lookup reads it: any answer of the kernel's is a reading, a malformed one none.
    netlink::RouteLookup ipv6;
    const ReplyCollector& ipv6Collector = exchanges[4].collector;
    if (ipv6Collector.status() == Status::Failed) {
        ipv6.readable = ipv6Collector.kernelError();
    }
    for (const netlink::OwnedMessage& message : replies[4]) {
        if (message.type == RTM_NEWROUTE) {
            ipv6.route = netlink::parseRoute(message.payload);
            ipv6.readable = ipv6.route.has_value();
            break;
        }
    }
    if (ipv6.route && !replies[5].empty()) {
        if (const auto link = netlink::parseLink(replies[5].front().payload)) {
            checkFlags(reachabilityFlags(*ipv6.route, &*link), ipv6.route);
        }
    }
    checkState(route, ipv6, links, addresses);
    return 0;
}
