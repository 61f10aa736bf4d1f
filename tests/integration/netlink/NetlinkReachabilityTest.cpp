// SPDX-License-Identifier: GPL-3.0-or-later
// The rtnetlink probe and monitor against the real kernel, each test in a namespace of its own.

#include "platform/linux/netlink/KernelNetworkState.h"
#include "platform/linux/netlink/NetlinkInterfaceLister.h"
#include "platform/linux/netlink/NetlinkReachabilityMonitor.h"
#include "platform/linux/netlink/NetlinkReachabilityProbe.h"
#include "platform/linux/netlink/NetlinkSocket.h"
#include "tests/integration/netlink/NetworkNamespace.h"
#include "tests/integration/netlink/Printers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <ostream>

namespace {

using Flag = ReachabilityFlag;
using Pairs = QList<std::pair<QString, QString>>;

std::unique_ptr<NetlinkReachabilityMonitor> makeMonitor(
    NetlinkReachabilityMonitor::Options options = {}) {
    QString error;
    auto monitor = NetlinkReachabilityMonitor::create(&error, options);
    EXPECT_TRUE(monitor) << qPrintable(error);
    return monitor;
}

// A reading of the whole state on a socket of its own, to compare the monitor against.
NetworkState freshState() {
    QString error;
    auto socket = netlink::NetlinkSocket::open(0, &error);
    EXPECT_TRUE(socket) << qPrintable(error);
    return socket ? netlink::readNetwork(*socket).state : NetworkState{};
}

// The state of a namespace whose IPv6 has no route and no global address.
NetworkState ipv4State(ReachabilityFlags flags, const QString& routeInterface,
                       const QString& gateway, const Pairs& addresses,
                       const QString& inUseAddress = {}) {
    NetworkState state;
    state.inUseAddress = inUseAddress;
    state.flags = flags;
    state.routeInterface = routeInterface;
    state.gateway = gateway;
    state.addresses = addresses;
    state.ipv6Flags = ReachabilityFlags();
    return state;
}

QList<InterfaceAddress> ofFamily(const QList<InterfaceAddress>& records, AddressFamily family) {
    QList<InterfaceAddress> chosen;
    for (const InterfaceAddress& record : records) {
        if (record.family == family) {
            chosen.append(record);
        }
    }
    return chosen;
}

// The IPv4 records of a fresh listing, marked as the program's lister marks them: what the
// monitor's snapshot has to match. (The IPv6 ones of links that just came up change as their
// duplicate address detection ends.)
QList<InterfaceAddress> listedIPv4() {
    return ofFamily(NetlinkInterfaceLister().listInterfaceAddresses(), AddressFamily::IPv4);
}

QStringList addressTexts(const QList<InterfaceAddress>& records) {
    QStringList texts;
    for (const InterfaceAddress& record : records) {
        texts.append(record.address.value_or(QStringLiteral("<none>")));
    }
    return texts;
}

class NetlinkReachabilityTest : public NetworkNamespaceTest {};

TEST_F(NetlinkReachabilityTest, ProbeFlagsFollowTheKernelsRoute) {
    struct Case {
        const char* name;
        bool carrier;
        QStringList setup;
        std::optional<ReachabilityFlags> expected;
    };
    const ReachabilityFlags none;
    const QList<Case> cases{
        {"no route", true, {}, none},
        {"route through a gateway", true, {"route add default via 10.2.0.1"}, Flag::Reachable},
        {"route straight out of the link",
         true,
         {"route add default dev v0"},
         Flag::Reachable | Flag::IsDirect},
        {"blackhole", true, {"route add blackhole default"}, none},
        {"unreachable", true, {"route add unreachable default"}, none},
        {"prohibit", true, {"route add prohibit default"}, none},
        {"link without carrier",
         false,
         {"route add default via 10.2.0.1 dev v0"},
         Flag::Reachable | Flag::ConnectionRequired},
        {"the destination is a local address (loopback)",
         true,
         {"route add default via 10.2.0.1", "addr add 8.8.8.8/32 dev v0"},
         none},
        {"split routes of a VPN win over the default route",
         true,
         {"route add default via 10.2.0.1", "link add v1 type veth peer name v1peer",
          "link set v1 up", "link set v1peer up", "addr add 10.3.0.2/24 dev v1",
          "route add 0.0.0.0/1 dev v1", "route add 128.0.0.0/1 dev v1"},
         Flag::Reachable | Flag::IsDirect},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enterFreshNamespace();
        addVethPair("v0", "v0peer", c.carrier);
        ipBatch(QStringList{"addr add 10.2.0.2/24 dev v0"} + c.setup);

        NetlinkReachabilityProbe probe;
        const std::optional<ReachabilityFlags> flags = probe.readFlags();
        EXPECT_EQ(bits(flags), bits(c.expected));
        // Read again on the same socket: the same answer.
        EXPECT_EQ(bits(probe.readFlags()), bits(flags));
    }
}

TEST_F(NetlinkReachabilityTest, MonitorFollowsRouteAndCarrierWithOneNotificationPerChange) {
    addVethPair("v0", "v0peer");
    NetlinkReachabilityProbe probe;
    EXPECT_EQ(bits(probe.readFlags()), bits(ReachabilityFlags()));

    auto monitor = makeMonitor();
    ASSERT_TRUE(monitor);
    NotificationRecorder recorder(*monitor);
    ASSERT_TRUE(monitor->start());
    ASSERT_TRUE(notificationsSettleAt(recorder, 1));
    EXPECT_EQ(monitor->lastPostedState(), ipv4State(ReachabilityFlags(), {}, {}, {}));

    ipBatch({"addr add 10.1.0.2/24 dev v0", "route add default via 10.1.0.1"});
    ASSERT_TRUE(notificationsSettleAt(recorder, 2));
    EXPECT_EQ(bits(probe.readFlags()), bits(Flag::Reachable));
    EXPECT_EQ(monitor->lastPostedState(),
              ipv4State(Flag::Reachable, "v0", "10.1.0.1", {{"v0", "10.1.0.2"}}, "10.1.0.2"));

    // The peer going down takes the carrier away: the route stays but needs a connection.
    ip({"link", "set", "v0peer", "down"});
    ASSERT_TRUE(notificationsSettleAt(recorder, 3));
    const std::optional<ReachabilityFlags> withoutCarrier = probe.readFlags();
    EXPECT_EQ(bits(withoutCarrier), bits(Flag::Reachable | Flag::ConnectionRequired));
    EXPECT_FALSE(isNetworkReachable(*withoutCarrier));
    EXPECT_EQ(bits(monitor->lastPostedState().flags), bits(withoutCarrier));

    ip({"link", "set", "v0peer", "up"});
    ASSERT_TRUE(notificationsSettleAt(recorder, 4));
    EXPECT_EQ(bits(probe.readFlags()), bits(Flag::Reachable));

    ip({"route", "del", "default"});
    ASSERT_TRUE(notificationsSettleAt(recorder, 5));
    EXPECT_EQ(bits(probe.readFlags()), bits(ReachabilityFlags()));
    EXPECT_EQ(monitor->lastPostedState(),
              ipv4State(ReachabilityFlags(), {}, {}, {{"v0", "10.1.0.2"}}));
}

// A route out of a VPN's interface says so, to the probe and to the monitor alike, for IPv4 and
// for IPv6.
TEST_F(NetlinkReachabilityTest, ARouteThroughAVpnsInterfaceIsMarked) {
    addVethPair("v0", "v0peer");
    ipBatch({"addr add 10.2.0.2/24 dev v0", "route add default via 10.2.0.1"});
    const int tun = openTun("t0");
    if (tun < 0) {
        GTEST_SKIP() << "this kernel has no tun device";
    }
    ipBatch({"link set t0 up", "addr add 10.8.0.2/24 dev t0"});
    NetlinkReachabilityProbe probe;
    EXPECT_EQ(bits(probe.readFlags()), bits(Flag::Reachable));

    auto monitor = makeMonitor();
    ASSERT_TRUE(monitor);
    NotificationRecorder recorder(*monitor);
    ASSERT_TRUE(monitor->start());
    ASSERT_TRUE(notificationsSettleAt(recorder, 1));
    EXPECT_EQ(bits(recorder.last.flags), bits(Flag::Reachable));

    ipBatch({"route add 0.0.0.0/1 dev t0", "route add 128.0.0.0/1 dev t0",
             "addr add 2001:db8:8::2/64 dev t0 nodad", "route add ::/0 dev t0"});
    const ReachabilityFlags throughTunnel = Flag::Reachable | Flag::IsDirect | Flag::ThroughVpn;
    EXPECT_EQ(bits(probe.readFlags()), bits(throughTunnel));
    EXPECT_EQ(bits(probe.readIPv6Flags()), bits(throughTunnel));
    ASSERT_TRUE(notificationsSettleAt(recorder, 2));
    EXPECT_EQ(bits(recorder.last.flags), bits(throughTunnel));
    EXPECT_EQ(bits(recorder.last.ipv6Flags), bits(throughTunnel));
    ::close(tun);
}

TEST_F(NetlinkReachabilityTest, SnapshotHoldsWhatTheListerGivesAndFollowsChanges) {
    // The veth pair comes first, so the kernel's order (by link index) is not the names' order.
    addVethPair("v0", "v0peer");
    // Not every kernel has dummy links: an empty bridge stands in. Its first address is the
    // primary one; the others follow in the order they came, which is not the sorted one.
    ipBatch({"link add b0 type bridge", "addr add 10.20.0.9/24 dev b0",
             "addr add 10.20.0.1/24 dev b0", "addr add 10.20.0.2/24 dev b0 label b0:1",
             "addr add 10.21.0.2/24 dev v0", "route add default via 10.21.0.1",
             "addr add 127.0.0.5/8 dev lo label lo:x"});
    const bool tun =
        testsupport::runCommand("ip", {"tuntap", "add", "dev", "t0", "mode", "tun"}).exitCode == 0;
    if (tun) {
        ip({"addr", "add", "10.22.0.1/24", "dev", "t0"});
    }

    // What the lister gives here, spelled out, so the comparison below cannot pass on two
    // lists that are both wrong in the same way (or both empty).
    const auto record = [](const char* name, const char* address, bool loopback, InterfaceKind kind,
                           bool up) {
        InterfaceAddress made{QString::fromLatin1(name), AddressFamily::IPv4,
                              QString::fromLatin1(address), loopback, kind};
        made.up = up;
        return made;
    };
    QList<InterfaceAddress> expected{
        // A loopback's operational state is unknown, which counts as up.
        record("lo", "127.0.0.1", true, InterfaceKind::Loopback, true),
        // An alias names no sysfs folder; it is loopback because its link is.
        record("lo:x", "127.0.0.5", true, InterfaceKind::Unknown, true),
        record("v0", "10.21.0.2", false, InterfaceKind::Virtual, true),
        // A bridge with no port has no carrier; its alias shares its link's state.
        record("b0", "10.20.0.9", false, InterfaceKind::Virtual, false),
        record("b0", "10.20.0.1", false, InterfaceKind::Virtual, false),
        record("b0:1", "10.20.0.2", false, InterfaceKind::Unknown, false),
    };
    if (tun) {
        // Down, and nobody holds it open.
        expected.append(record("t0", "10.22.0.1", false, InterfaceKind::Tunnel, false));
    }
    // The default route leaves by v0, from its one address.
    expected[2].inUse = true;
    ASSERT_EQ(listedIPv4(), expected);

    auto monitor = makeMonitor();
    ASSERT_TRUE(monitor);
    NotificationRecorder recorder(*monitor);
    ASSERT_TRUE(monitor->start());
    ASSERT_TRUE(notificationsSettleAt(recorder, 1));
    EXPECT_EQ(bits(recorder.last.flags), bits(Flag::Reachable));
    EXPECT_EQ(ofFamily(recorder.last.addresses, AddressFamily::IPv4), expected);
    EXPECT_EQ(monitor->lastPostedSnapshot(), recorder.last);

    // One address comes, one goes; the new one goes last among its link's.
    ipBatch({"addr add 10.21.0.7/24 dev v0", "addr del 10.20.0.1/24 dev b0"});
    ASSERT_TRUE(notificationsSettleAt(recorder, 2));
    const QList<InterfaceAddress> after = listedIPv4();
    QStringList afterTexts{"127.0.0.1", "127.0.0.5", "10.21.0.2",
                           "10.21.0.7", "10.20.0.9", "10.20.0.2"};
    if (tun) {
        afterTexts.append("10.22.0.1");
    }
    ASSERT_EQ(addressTexts(after), afterTexts);
    EXPECT_EQ(ofFamily(recorder.last.addresses, AddressFamily::IPv4), after);
    EXPECT_EQ(bits(recorder.last.flags), bits(Flag::Reachable));
    EXPECT_EQ(monitor->lastPostedState(), freshState());
}

// getifaddrs and the monitor's reading tell the same links as up: administratively up with a
// carrier, or a loopback.
TEST_F(NetlinkReachabilityTest, BothListersAgreeOnWhichLinksAreUp) {
    addVethPair("v0", "v0peer");
    addVethPair("v1", "v1peer", false);  // up, without a carrier
    const int held = openTun("t0");
    if (held < 0) {
        GTEST_SKIP() << "this kernel has no tun device";
    }
    ipBatch({"link add v2 type veth peer name v2peer", "link set v2peer up",  // v2 left down
             "tuntap add dev t1 mode tun",                                    // nobody holds it
             "link set t0 up", "link set t1 up", "addr add 10.30.0.1/24 dev v0",
             "addr add 2001:db8::30/64 dev v0 nodad", "addr add 10.31.0.1/24 dev v1",
             "addr add 10.32.0.1/24 dev v2", "addr add 10.33.0.1/24 dev t0",
             "addr add 10.34.0.1/24 dev t1 label t1:vpn"});

    // Link-local IPv6 addresses are left out: their duplicate address detection may end
    // between two readings.
    const auto compared = [](QList<InterfaceAddress> records) {
        records.removeIf([](const InterfaceAddress& record) {
            return record.family == AddressFamily::IPv6 && !record.globalScope;
        });
        return records;
    };
    const QList<InterfaceAddress> listed =
        compared(NetlinkInterfaceLister().listInterfaceAddresses());
    QMap<QString, bool> up;
    for (const InterfaceAddress& record : listed) {
        if (record.family == AddressFamily::IPv4) {
            up.insert(record.name, record.up);
        }
    }
    EXPECT_EQ(up, (QMap<QString, bool>{{"lo", true},
                                       {"v0", true},
                                       {"v1", false},
                                       {"v2", false},
                                       {"t0", true},
                                       {"t1:vpn", false}}));

    QString error;
    auto socket = netlink::NetlinkSocket::open(0, &error);
    ASSERT_TRUE(socket) << qPrintable(error);
    netlink::NetworkReading reading = netlink::readNetwork(*socket);
    readInterfaceKinds(reading.addresses, defaultSysfsNetRoot());
    EXPECT_EQ(compared(reading.addresses), listed);
    EXPECT_EQ(reading.state.downInterfaces, (QList<QString>{"t1:vpn", "v1", "v2"}));

    auto monitor = makeMonitor();
    ASSERT_TRUE(monitor);
    NotificationRecorder recorder(*monitor);
    ASSERT_TRUE(monitor->start());
    ASSERT_TRUE(notificationsSettleAt(recorder, 1));
    EXPECT_EQ(compared(recorder.last.addresses), listed);
    ::close(held);
}

// A link going down keeps its IPv4 address, and nothing but its state changes: that alone is
// posted, and so is its coming back.
TEST_F(NetlinkReachabilityTest, ALinkStateChangeAloneIsPosted) {
    const int tun = openTun("tun0");
    if (tun < 0) {
        GTEST_SKIP() << "this kernel has no tun device";
    }
    ipBatch({"link set tun0 up", "addr add 10.8.0.2/24 dev tun0"});
    auto monitor = makeMonitor();
    ASSERT_TRUE(monitor);
    NotificationRecorder recorder(*monitor);
    ASSERT_TRUE(monitor->start());
    ASSERT_TRUE(notificationsSettleAt(recorder, 1));
    const auto tunnelUp = [&recorder]() -> std::optional<bool> {
        for (const InterfaceAddress& record : recorder.last.addresses) {
            if (record.name == QLatin1String("tun0") && record.family == AddressFamily::IPv4) {
                return record.up;
            }
        }
        return std::nullopt;
    };
    EXPECT_EQ(tunnelUp(), std::optional(true));

    ip({"link", "set", "tun0", "down"});
    ASSERT_TRUE(notificationsSettleAt(recorder, 2));
    EXPECT_EQ(tunnelUp(), std::optional(false));
    EXPECT_EQ(monitor->lastPostedState().addresses, (Pairs{{"tun0", "10.8.0.2"}}));
    EXPECT_EQ(monitor->lastPostedState().downInterfaces, QList<QString>{"tun0"});

    ip({"link", "set", "tun0", "up"});
    ASSERT_TRUE(notificationsSettleAt(recorder, 3));
    EXPECT_EQ(tunnelUp(), std::optional(true));
    EXPECT_EQ(monitor->lastPostedState(), freshState());
    ::close(tun);
}

TEST_F(NetlinkReachabilityTest, NewAddressNotifiesAndAQuietNetworkDoesNot) {
    addVethPair("v0", "v0peer");
    ipBatch({"addr add 10.4.0.2/24 dev v0", "route add default via 10.4.0.1"});
    auto monitor = makeMonitor();
    ASSERT_TRUE(monitor);
    NotificationRecorder recorder(*monitor);
    ASSERT_TRUE(monitor->start());
    ASSERT_TRUE(testsupport::waitUntil([&] { return recorder.count == 1; }));

    testsupport::serveEventsFor(std::chrono::seconds(1));
    EXPECT_EQ(recorder.count, 1);

    // The flags stay the same; the addresses the user sees do not.
    ip({"addr", "add", "10.4.0.3/24", "dev", "v0"});
    ASSERT_TRUE(notificationsSettleAt(recorder, 2));
    // The route's source stays the first address.
    EXPECT_EQ(monitor->lastPostedState(),
              ipv4State(Flag::Reachable, "v0", "10.4.0.1", {{"v0", "10.4.0.2"}, {"v0", "10.4.0.3"}},
                        "10.4.0.2"));

    // Addresses on loopback are not the user's concern.
    ip({"addr", "add", "127.0.0.2/8", "dev", "lo"});
    testsupport::serveEventsFor(std::chrono::milliseconds(500));
    EXPECT_EQ(recorder.count, 2);
}

TEST_F(NetlinkReachabilityTest, RouteFlapIsCoalescedAndEndsInTheFinalState) {
    addVethPair("v0", "v0peer");
    ip({"addr", "add", "10.5.0.2/24", "dev", "v0"});
    auto monitor = makeMonitor();
    ASSERT_TRUE(monitor);
    NotificationRecorder recorder(*monitor);
    ASSERT_TRUE(monitor->start());
    ASSERT_TRUE(testsupport::waitUntil([&] { return recorder.count == 1; }));

    constexpr int kPairs = 200;
    QStringList flap;
    for (int i = 0; i < kPairs; ++i) {
        flap << "route add default via 10.5.0.1"
             << "route del default";
    }
    flap << "route add default via 10.5.0.1";
    ipBatch(flap);

    const NetworkState final = freshState();
    EXPECT_EQ(final.gateway, "10.5.0.1");
    ASSERT_TRUE(testsupport::waitUntil([&] { return monitor->lastPostedState() == final; }));
    testsupport::serveEventsFor(std::chrono::milliseconds(500));
    EXPECT_EQ(monitor->lastPostedState(), final);
    // At least one kernel message per change; far fewer notifications.
    const int changes = 2 * kPairs + 1;
    EXPECT_LT(recorder.count - 1, changes / 10) << recorder.count << " notifications";

    // Still watching afterwards.
    const int before = recorder.count;
    ip({"route", "del", "default"});
    ASSERT_TRUE(notificationsSettleAt(recorder, before + 1));
    EXPECT_EQ(bits(monitor->lastPostedState().flags), bits(ReachabilityFlags()));
}

TEST_F(NetlinkReachabilityTest, BurstThatEndsWhereItStartedPostsNothing) {
    addVethPair("v0", "v0peer");
    ip({"addr", "add", "10.5.0.2/24", "dev", "v0"});
    auto monitor = makeMonitor();
    ASSERT_TRUE(monitor);
    NotificationRecorder recorder(*monitor);
    ASSERT_TRUE(monitor->start());
    ASSERT_TRUE(testsupport::waitUntil([&] { return recorder.count == 1; }));

    // The state is compared once the burst has settled, not while it runs.
    QStringList flap;
    for (int i = 0; i < 50; ++i) {
        flap << "route add default via 10.5.0.1"
             << "route del default";
    }
    ipBatch(flap);
    EXPECT_TRUE(notificationsSettleAt(recorder, 1));
}

TEST_F(NetlinkReachabilityTest, OverrunLeadsToAFullReading) {
    addVethPair("v0", "v0peer");
    ip({"addr", "add", "10.6.0.2/24", "dev", "v0"});
    // A tiny buffer and no thread reading it yet: the kernel has to drop messages.
    auto monitor = makeMonitor({.receiveBufferBytes = 4096});
    ASSERT_TRUE(monitor);
    QStringList flap;
    for (int i = 0; i < 100; ++i) {
        flap << "route add default via 10.6.0.1"
             << "route del default";
    }
    flap << "route add default via 10.6.0.1";
    ipBatch(flap);

    NotificationRecorder recorder(*monitor);
    ASSERT_TRUE(monitor->start());
    ASSERT_TRUE(notificationsSettleAt(recorder, 1));
    EXPECT_GT(monitor->overruns(), 0u);
    EXPECT_EQ(monitor->lastPostedState(), freshState());
    EXPECT_EQ(monitor->lastPostedState().gateway, "10.6.0.1");

    ip({"route", "del", "default"});
    ASSERT_TRUE(notificationsSettleAt(recorder, 2));
    EXPECT_EQ(bits(monitor->lastPostedState().flags), bits(ReachabilityFlags()));
}

TEST_F(NetlinkReachabilityTest, NotificationsArriveOnTheMainThreadAfterStartReturns) {
    addVethPair("v0", "v0peer");
    auto monitor = makeMonitor();
    ASSERT_TRUE(monitor);
    NotificationRecorder recorder(*monitor);
    ASSERT_TRUE(monitor->start());
    // Queued, never delivered from within start().
    EXPECT_EQ(recorder.count, 0);
    EXPECT_FALSE(monitor->start());

    ASSERT_TRUE(testsupport::waitUntil([&] { return recorder.count == 1; }));
    ipBatch({"addr add 10.7.0.2/24 dev v0", "route add default via 10.7.0.1"});
    ASSERT_TRUE(testsupport::waitUntil([&] { return recorder.count == 2; }));

    QThread* const mainThread = QCoreApplication::instance()->thread();
    ASSERT_EQ(recorder.threads.size(), 2);
    for (QThread* thread : std::as_const(recorder.threads)) {
        EXPECT_EQ(thread, mainThread);
    }
}

// Threads of this process named as the monitor names its own.
int monitorThreads() {
    const QDir tasks(QStringLiteral("/proc/self/task"));
    int count = 0;
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "netlink-monitor") {
            ++count;
        }
    }
    return count;
}

TEST_F(NetlinkReachabilityTest, ThreadEndsWhenTheMonitorGoesEvenMidBurst) {
    addVethPair("v0", "v0peer");
    ip({"addr", "add", "10.8.0.2/24", "dev", "v0"});
    auto monitor = makeMonitor();
    ASSERT_TRUE(monitor);
    NotificationRecorder recorder(*monitor);
    ASSERT_TRUE(monitor->start());
    ASSERT_TRUE(testsupport::waitUntil([&] { return recorder.count == 1; }));
    EXPECT_EQ(monitorThreads(), 1);

    // The thread is waiting for the burst to settle when it is told to stop.
    ip({"route", "add", "default", "via", "10.8.0.1"});
    monitor.reset();
    EXPECT_EQ(monitorThreads(), 0);
}

}  // namespace
