// SPDX-License-Identifier: GPL-3.0-or-later
// IPv6 against the real kernel: addresses with their scope and flags as the lister and the
// monitor give them, and reachability over IPv6 beside IPv4. Each test in a namespace of its own.

#include "platform/linux/netlink/KernelNetworkState.h"
#include "platform/linux/netlink/NetlinkInterfaceLister.h"
#include "platform/linux/netlink/NetlinkReachabilityMonitor.h"
#include "platform/linux/netlink/NetlinkReachabilityProbe.h"
#include "platform/linux/netlink/NetlinkSocket.h"
#include "tests/integration/netlink/NetworkNamespace.h"
#include "tests/integration/netlink/Printers.h"

#include <algorithm>

namespace {

using Flag = ReachabilityFlag;

QList<InterfaceAddress> ipv6Of(const QList<InterfaceAddress>& records) {
    QList<InterfaceAddress> chosen;
    std::copy_if(records.begin(), records.end(), std::back_inserter(chosen),
                 [](const InterfaceAddress& r) { return r.family == AddressFamily::IPv6; });
    return chosen;
}

const InterfaceAddress* find(const QList<InterfaceAddress>& records, const QString& name,
                             const QString& address) {
    const auto it = std::find_if(records.begin(), records.end(), [&](const InterfaceAddress& r) {
        return r.name == name && r.address == address;
    });
    return it == records.end() ? nullptr : &*it;
}

std::unique_ptr<NetlinkReachabilityMonitor> makeMonitor() {
    QString error;
    auto monitor = NetlinkReachabilityMonitor::create(&error);
    EXPECT_TRUE(monitor) << qPrintable(error);
    return monitor;
}

NetworkState freshState() {
    QString error;
    auto socket = netlink::NetlinkSocket::open(0, &error);
    EXPECT_TRUE(socket) << qPrintable(error);
    return socket ? netlink::readNetwork(*socket).state : NetworkState{};
}

class IPv6NetlinkTest : public NetworkNamespaceTest {
protected:
    // Without the automatic link-local addresses, whose duplicate address detection would
    // change their flags while a test compares readings.
    static void addQuietVethPair(bool peerUp = true) {
        QStringList lines{"link add v0 type veth peer name v0p", "link set v0 addrgenmode none",
                          "link set v0p addrgenmode none", "link set v0 up"};
        if (peerUp) {
            lines.append("link set v0p up");
        }
        ipBatch(lines);
    }
};

TEST_F(IPv6NetlinkTest, ListerAndMonitorGiveTheKernelsScopeAndFlags) {
    addQuietVethPair();
    ipBatch({
        "addr add 192.0.2.5/24 dev v0",
        "addr add 2001:db8::10/64 dev v0 nodad",
        "addr add fe80::99/64 dev v0 nodad",
        "addr add 2001:db8::20/64 dev v0 nodad preferred_lft 0",
        // The peer holds this one already: its detection on v0 fails, and it stays tentative.
        "addr add 2001:db8::40/64 dev v0p nodad",
        "addr add 2001:db8::40/64 dev v0",
    });

    struct Expected {
        const char* name;
        const char* address;
        bool loopback, global, temporary, deprecated, tentative;
    };
    const Expected expected[] = {
        {"lo", "::1", true, false, false, false, false},
        {"v0", "2001:db8::10", false, true, false, false, false},
        {"v0", "fe80::99%v0", false, false, false, false, false},
        {"v0", "2001:db8::20", false, true, false, true, false},
        {"v0", "2001:db8::40", false, true, false, false, true},
        {"v0p", "2001:db8::40", false, true, false, false, false},
    };
    const QList<InterfaceAddress> listed = NetlinkInterfaceLister().listInterfaceAddresses();
    const QList<InterfaceAddress> listedIPv6 = ipv6Of(listed);
    EXPECT_EQ(listedIPv6.size(), qsizetype(std::size(expected)));
    for (const Expected& e : expected) {
        SCOPED_TRACE(std::string(e.name) + " " + e.address);
        const InterfaceAddress* record =
            find(listedIPv6, QString::fromLatin1(e.name), QString::fromLatin1(e.address));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->loopback, e.loopback);
        EXPECT_EQ(record->globalScope, e.global);
        EXPECT_EQ(record->temporary, e.temporary);
        EXPECT_EQ(record->deprecated, e.deprecated);
        EXPECT_EQ(record->tentative, e.tentative);
    }
    // IPv4 records keep none of these facts.
    const InterfaceAddress* ipv4 = find(listed, "v0", "192.0.2.5");
    ASSERT_TRUE(ipv4);
    EXPECT_EQ(*ipv4, (InterfaceAddress{"v0", AddressFamily::IPv4, "192.0.2.5", false,
                                       InterfaceKind::Virtual}));

    // The monitor reads the same from rtnetlink, in the same order.
    auto monitor = makeMonitor();
    ASSERT_TRUE(monitor);
    NotificationRecorder recorder(*monitor);
    ASSERT_TRUE(monitor->start());
    ASSERT_TRUE(notificationsSettleAt(recorder, 1));
    EXPECT_EQ(recorder.last.addresses, NetlinkInterfaceLister().listInterfaceAddresses());
    const QList<IPv6StateAddress> compared{
        {"v0", "2001:db8::10", false, false, false},
        {"v0", "2001:db8::20", false, true, false},
        {"v0", "2001:db8::40", false, false, true},
        {"v0p", "2001:db8::40", false, false, false},
    };
    EXPECT_EQ(monitor->lastPostedState().ipv6Addresses, compared);
}

TEST_F(IPv6NetlinkTest, ReachabilityOverIPv6FollowsItsOwnRoute) {
    struct Case {
        const char* name;
        bool carrier;
        QStringList setup;
        ReachabilityFlags ipv4;
        ReachabilityFlags ipv6;
    };
    const ReachabilityFlags none;
    const QList<Case> cases{
        {"no route at all", true, {}, none, none},
        {"IPv6 only", true, {"route add default via 2001:db8:1::1"}, none, Flag::Reachable},
        {"IPv4 only", true, {"route add default via 10.2.0.1"}, Flag::Reachable, none},
        {"both",
         true,
         {"route add default via 10.2.0.1", "route add ::/0 dev v0"},
         Flag::Reachable,
         Flag::Reachable | Flag::IsDirect},
        {"IPv6 without carrier",
         false,
         {"route add default via 2001:db8:1::1 dev v0"},
         none,
         Flag::Reachable | Flag::ConnectionRequired},
        {"IPv6 unreachable route", true, {"route add unreachable ::/0"}, none, none},
        {"IPv6 blackhole", true, {"route add blackhole ::/0"}, none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enterFreshNamespace();
        addQuietVethPair(c.carrier);
        ipBatch(
            QStringList{"addr add 10.2.0.2/24 dev v0", "addr add 2001:db8:1::2/64 dev v0 nodad"} +
            c.setup);

        NetlinkReachabilityProbe probe;
        EXPECT_EQ(bits(probe.readIPv6Flags()), bits(c.ipv6));
        EXPECT_EQ(bits(probe.readFlags()), bits(c.ipv4));
        const NetworkState state = freshState();
        EXPECT_EQ(bits(state.ipv6Flags), bits(c.ipv6));
        EXPECT_EQ(bits(state.flags), bits(c.ipv4));
    }
}

TEST_F(IPv6NetlinkTest, IPv6SwitchedOffIsUnreachableAndLeavesIPv4Alone) {
    addQuietVethPair();
    ipBatch({"addr add 10.2.0.2/24 dev v0", "route add default via 10.2.0.1"});
    testsupport::runChecked("sysctl", {"-q", "-w", "net.ipv6.conf.all.disable_ipv6=1"});
    NetlinkReachabilityProbe probe;
    EXPECT_EQ(bits(probe.readIPv6Flags()), bits(ReachabilityFlags()));
    EXPECT_EQ(bits(probe.readFlags()), bits(Flag::Reachable));
    const NetworkState state = freshState();
    EXPECT_EQ(bits(state.flags), bits(Flag::Reachable));
    EXPECT_EQ(bits(state.ipv6Flags), bits(ReachabilityFlags()));
    EXPECT_EQ(state.routeInterface, "v0");
    EXPECT_TRUE(state.ipv6Addresses.isEmpty());
}

TEST_F(IPv6NetlinkTest, MonitorPostsIPv6AddressesFlagsAndRoutes) {
    addQuietVethPair();
    ipBatch({"addr add 10.2.0.2/24 dev v0", "route add default via 10.2.0.1"});
    auto monitor = makeMonitor();
    ASSERT_TRUE(monitor);
    NotificationRecorder recorder(*monitor);
    ASSERT_TRUE(monitor->start());
    ASSERT_TRUE(notificationsSettleAt(recorder, 1));
    EXPECT_EQ(bits(recorder.last.ipv6Flags), bits(ReachabilityFlags()));

    ip({"-6", "addr", "add", "2001:db8::5/64", "dev", "v0", "nodad"});
    ASSERT_TRUE(notificationsSettleAt(recorder, 2));
    const InterfaceAddress* added = find(recorder.last.addresses, "v0", "2001:db8::5");
    ASSERT_TRUE(added);
    EXPECT_TRUE(added->globalScope);
    EXPECT_FALSE(added->deprecated);

    // Only its flags change: what is shown does too.
    ip({"-6", "addr", "change", "2001:db8::5/64", "dev", "v0", "nodad", "preferred_lft", "0"});
    ASSERT_TRUE(notificationsSettleAt(recorder, 3));
    added = find(recorder.last.addresses, "v0", "2001:db8::5");
    ASSERT_TRUE(added);
    EXPECT_TRUE(added->deprecated);

    // A link-local address is never shown: nothing to post.
    ip({"-6", "addr", "add", "fe80::7/64", "dev", "v0", "nodad"});
    EXPECT_TRUE(notificationsSettleAt(recorder, 3));

    ip({"-6", "route", "add", "default", "via", "2001:db8::1"});
    ASSERT_TRUE(notificationsSettleAt(recorder, 4));
    EXPECT_EQ(bits(recorder.last.ipv6Flags), bits(Flag::Reachable));
    EXPECT_EQ(bits(recorder.last.flags), bits(Flag::Reachable));
    EXPECT_EQ(monitor->lastPostedState().ipv6RouteInterface, "v0");
    EXPECT_EQ(monitor->lastPostedState().ipv6Gateway, "2001:db8::1");
    EXPECT_EQ(monitor->lastPostedState(), freshState());

    ip({"-6", "route", "del", "default"});
    ASSERT_TRUE(notificationsSettleAt(recorder, 5));
    EXPECT_EQ(bits(recorder.last.ipv6Flags), bits(ReachabilityFlags()));
}

}  // namespace
