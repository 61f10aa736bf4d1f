// SPDX-License-Identifier: GPL-3.0-or-later
// "Hide virtual interfaces" on the kernel's own links: the kinds the real lister reads, and the
// lines the menu keeps as the real monitor reports the route.

#include "platform/UserDefaults.h"
#include "platform/linux/netlink/NetlinkInterfaceLister.h"
#include "platform/linux/netlink/NetlinkReachabilityMonitor.h"
#include "platform/linux/netlink/NetlinkReachabilityProbe.h"
#include "settings/SettingsKeys.h"
#include "statusitem/StatusItemManager.h"
#include "statusmenu/MenuOperations.h"
#include "tests/fakes/Fakes.h"
#include "tests/integration/netlink/NetworkNamespace.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include <ostream>

#include <unistd.h>

namespace {

enum class Link { Bridge, Veth, Dummy, Tun };

const char* linkName(Link link) {
    switch (link) {
        case Link::Bridge:
            return "bridge";
        case Link::Veth:
            return "veth";
        case Link::Dummy:
            return "dummy";
        case Link::Tun:
            return "tun";
    }
    return "?";
}

class HideVirtualInterfacesNetlinkTest : public NetworkNamespaceTest {
protected:
    void TearDown() override {
        manager.reset();
        // Lines the sections dropped are deleted later; later is now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const int fd : tunFds) {
            ::close(fd);
        }
    }

    // Makes the link, up with a carrier, holding address/24. False where this kernel has no
    // such links.
    bool addLink(Link link, const QString& name, const QString& address) {
        switch (link) {
            case Link::Bridge:
                // A port whose peer is up gives the bridge its carrier.
                ipBatch({"link add " + name + " type bridge",
                         "link add " + name + "p0 type veth peer name " + name + "p1",
                         "link set " + name + "p0 master " + name, "link set " + name + "p0 up",
                         "link set " + name + "p1 up", "link set " + name + " up"});
                break;
            case Link::Veth:
                addVethPair(name, name + QStringLiteral("p"));
                break;
            case Link::Dummy:
                if (testsupport::runCommand(QStringLiteral("ip"),
                                            {"link", "add", name, "type", "dummy"})
                        .exitCode != 0) {
                    return false;
                }
                ip({"link", "set", name, "up"});
                break;
            case Link::Tun: {
                const int fd = openTun(name.toLatin1().constData());
                if (fd < 0) {
                    return false;
                }
                tunFds.append(fd);
                ip({"link", "set", name, "up"});
                break;
            }
        }
        ip({"addr", "add", address + QStringLiteral("/24"), "dev", name});
        return true;
    }

    InterfaceKind listedKind(const QString& name) {
        for (const InterfaceAddress& record : lister.listInterfaceAddresses()) {
            if (record.name == name && record.family == AddressFamily::IPv4) {
                return record.kind;
            }
        }
        return InterfaceKind::Unknown;
    }

    // The manager on the namespace's real lister, probe and monitor, once the monitor's first
    // reading has come.
    void startManager(bool hideVirtual) {
        fakes.withStatusPublisher = true;
        fakes.userDefaults.values[settingskeys::kHideVirtualInterfaces] = hideVirtual;
        Platform platform = fakes.platform();
        platform.interfaceLister = &lister;
        platform.reachabilityProbe = &probe;
        platform.makeReachabilityMonitor =
            [](QString* error) -> std::unique_ptr<ReachabilityMonitor> {
            return NetlinkReachabilityMonitor::create(error);
        };
        menu.addAction(QStringLiteral("Local IP Addresses"));
        menu.addSeparator();
        menu.addAction(QStringLiteral("External IP Address"));
        manager = std::make_unique<StatusItemManager>(platform, QUrl("https://lookup.test/"));
        manager->setMenu(&menu);
        manager->start();
        // The external section is filled from the first notification only.
        ASSERT_TRUE(
            testsupport::waitUntil([&] { return !manager->externalAddressItems().isEmpty(); }));
    }

    void setHidden(bool hidden) {
        fakes.userDefaults.setValue(settingskeys::kHideVirtualInterfaces, hidden);
    }

    // The local section's address lines as the menu shows them.
    QStringList addressTitles() const {
        QStringList titles;
        for (const QAction* item : manager->localAddressItems()) {
            if (!menuops::representedObject(*item).isEmpty()) {
                titles.append(menuops::itemTitle(*item));
            }
        }
        return titles;
    }

    ::testing::AssertionResult linesSettleAt(const QStringList& titles) {
        testsupport::waitUntil([&] { return addressTitles() == titles; });
        if (addressTitles() != titles) {
            return ::testing::AssertionFailure()
                   << "lines: " << qPrintable(addressTitles().join(QStringLiteral(" | ")));
        }
        return ::testing::AssertionSuccess();
    }

    QStringList publishedAddresses() {
        QCoreApplication::processEvents();
        QStringList addresses;
        if (!fakes.statusPublisher.published.isEmpty()) {
            for (const LocalAddressRecord& record : fakes.statusPublisher.published.last().local) {
                addresses.append(record.address);
            }
        }
        return addresses;
    }

    FakePlatform fakes;
    NetlinkInterfaceLister lister;
    NetlinkReachabilityProbe probe;
    QMenu menu;
    std::unique_ptr<StatusItemManager> manager;
    QList<int> tunFds;
};

// One row of the table: a link of that kind, the route to the internet over it or not.
struct Row {
    Link link;
    bool routeOverIt;
    InterfaceKind kind;    // as the real lister reads it
    bool shownWhenHidden;  // with "Hide virtual interfaces" on
    const char* title;     // its address line
};

void PrintTo(const Row& row, std::ostream* os) {
    *os << linkName(row.link) << (row.routeOverIt ? ", the route over it" : ", no route over it");
}

class VirtualInterfaceRow : public HideVirtualInterfacesNetlinkTest,
                            public ::testing::WithParamInterface<Row> {};

TEST_P(VirtualInterfaceRow, KindAndLineFollowTheTable) {
    const Row& row = GetParam();
    const QString name = QStringLiteral("x0");
    if (!addLink(row.link, name, QStringLiteral("10.40.0.2"))) {
        GTEST_SKIP() << "this kernel has no " << linkName(row.link) << " links";
    }
    if (row.routeOverIt) {
        ip({"route", "add", "default", "dev", name});
    }
    EXPECT_EQ(listedKind(name), row.kind);

    startManager(true);
    const QStringList shown{QString::fromLatin1(row.title)};
    EXPECT_TRUE(linesSettleAt(row.shownWhenHidden ? shown : QStringList()));
    EXPECT_EQ(publishedAddresses(), QStringList{"10.40.0.2"});

    // At run time: off lists it whatever it is, on again follows the table once more.
    setHidden(false);
    EXPECT_EQ(addressTitles(), shown);
    setHidden(true);
    EXPECT_EQ(addressTitles(), row.shownWhenHidden ? shown : QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Kernel, VirtualInterfaceRow,
    ::testing::Values(Row{Link::Bridge, true, InterfaceKind::Virtual, true, "10.40.0.2"},
                      Row{Link::Bridge, false, InterfaceKind::Virtual, false, "10.40.0.2"},
                      Row{Link::Veth, true, InterfaceKind::Virtual, true, "10.40.0.2"},
                      Row{Link::Veth, false, InterfaceKind::Virtual, false, "10.40.0.2"},
                      Row{Link::Dummy, false, InterfaceKind::Virtual, false, "10.40.0.2"},
                      Row{Link::Dummy, true, InterfaceKind::Virtual, true, "10.40.0.2"},
                      Row{Link::Tun, false, InterfaceKind::Tunnel, true, "10.40.0.2 (VPN)"},
                      Row{Link::Tun, true, InterfaceKind::Tunnel, true, "10.40.0.2 (VPN)"}),
    [](const ::testing::TestParamInfo<Row>& param) {
        return std::string(linkName(param.param.link)) +
               (param.param.routeOverIt ? "WithTheRoute" : "WithoutTheRoute");
    });

// All of them at once, the route moving off the bridge that carried it.
TEST_F(HideVirtualInterfacesNetlinkTest, TheRouteCarryingBridgeIsKeptUntilTheRouteLeavesIt) {
    ASSERT_TRUE(addLink(Link::Bridge, QStringLiteral("br0"), QStringLiteral("192.168.50.2")));
    ASSERT_TRUE(addLink(Link::Veth, QStringLiteral("v0"), QStringLiteral("10.20.0.1")));
    // The dummy's own row above says when this kernel has none.
    const bool dummy = addLink(Link::Dummy, QStringLiteral("d0"), QStringLiteral("10.30.0.1"));
    ASSERT_TRUE(addLink(Link::Tun, QStringLiteral("tun0"), QStringLiteral("10.8.0.2")));
    ip({"route", "add", "default", "dev", "br0"});

    startManager(true);
    EXPECT_TRUE(linesSettleAt({"192.168.50.2", "10.8.0.2 (VPN)"}));
    QStringList everything{"192.168.50.2", "10.20.0.1", "10.8.0.2"};
    if (dummy) {
        everything.insert(2, QStringLiteral("10.30.0.1"));
    }
    EXPECT_EQ(publishedAddresses(), everything);

    ip({"route", "replace", "default", "dev", "tun0"});
    EXPECT_TRUE(linesSettleAt({"10.8.0.2 (VPN)"}));
    EXPECT_EQ(publishedAddresses(), everything);

    setHidden(false);
    QStringList titles = everything;
    titles.last() += QStringLiteral(" (VPN)");
    EXPECT_EQ(addressTitles(), titles);
}

}  // namespace
