// SPDX-License-Identifier: GPL-3.0-or-later
#include "localaddresses/LocalAddressSection.h"
#include "localaddresses/ShownLocalAddresses.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsKeys.h"
#include "tests/unit/StatusItemManagerFixture.h"

#include <QCoreApplication>

namespace {

const ReachabilityFlags kReachable = ReachabilityFlag::Reachable;

// Which address the preference leaves out, by the interface's kind and where the route goes.
TEST(HiddenVirtualAddress, OnlyVirtualOnesOffTheRouteOfTheirFamily) {
    struct Case {
        InterfaceKind kind;
        AddressFamily family;
        RouteInterfaces routes;
        bool hidden;
    };
    const QString br = QStringLiteral("br0");
    const QString eth = QStringLiteral("eth0");
    const Case cases[] = {
        // No route at all: every virtual address goes, nothing else.
        {InterfaceKind::Virtual, AddressFamily::IPv4, {}, true},
        {InterfaceKind::Virtual, AddressFamily::IPv6, {}, true},
        {InterfaceKind::Ethernet, AddressFamily::IPv4, {}, false},
        {InterfaceKind::Wireless, AddressFamily::IPv4, {}, false},
        {InterfaceKind::Tunnel, AddressFamily::IPv4, {}, false},
        {InterfaceKind::Tunnel, AddressFamily::IPv6, {}, false},
        {InterfaceKind::Unknown, AddressFamily::IPv4, {}, false},
        // The bridge carries the route of the address's family: it is the LAN.
        {InterfaceKind::Virtual, AddressFamily::IPv4, {br, {}}, false},
        {InterfaceKind::Virtual, AddressFamily::IPv6, {{}, br}, false},
        {InterfaceKind::Virtual, AddressFamily::IPv4, {br, br}, false},
        // ...of the other family only: this address does not reach the internet.
        {InterfaceKind::Virtual, AddressFamily::IPv6, {br, {}}, true},
        {InterfaceKind::Virtual, AddressFamily::IPv4, {{}, br}, true},
        {InterfaceKind::Virtual, AddressFamily::IPv4, {eth, eth}, true},
        // A VPN is never hidden, wherever the route goes.
        {InterfaceKind::Tunnel, AddressFamily::IPv4, {eth, eth}, false},
    };
    for (const Case& c : cases) {
        InterfaceAddress record{br, c.family, QStringLiteral("192.0.2.1"), false, c.kind};
        EXPECT_EQ(isHiddenVirtualAddress(record, c.routes), c.hidden)
            << "kind " << int(c.kind) << ", family " << int(c.family) << ", routes "
            << qPrintable(c.routes.ipv4) << "/" << qPrintable(c.routes.ipv6);
    }
}

class HideVirtualInterfacesTest : public StatusItemManagerFixture {
protected:
    void SetUp() override {
        fakes.withStatusPublisher = true;
        StatusItemManagerFixture::SetUp();
        fakes.userDefaults.values[settingskeys::kShowIPv6Addresses] = true;
        records = {loopback("lo", "127.0.0.1"),
                   ipv4("enp3s0", "192.0.2.10", InterfaceKind::Ethernet),
                   ipv4("br0", "192.168.122.1", InterfaceKind::Virtual),
                   ipv4("docker0", "172.17.0.1", InterfaceKind::Virtual),
                   ipv4("veth7", "10.200.0.1", InterfaceKind::Virtual),
                   ipv4("wg0", "10.8.0.2", InterfaceKind::Tunnel),
                   ipv4("wlp2s0", "192.0.2.20", InterfaceKind::Wireless),
                   ipv6("br0", "2001:db8::1", true, InterfaceKind::Virtual)};
        fakes.interfaceLister.records = records;
        awake();
    }

    void post(const QString& routeInterface, const QString& ipv6RouteInterface = {}) {
        fakes.lastMonitor->postChange(NetworkSnapshot{kReachable, fakes.interfaceLister.records,
                                                      kReachable, routeInterface,
                                                      ipv6RouteInterface});
    }

    void setHidden(bool hidden) {
        fakes.userDefaults.setValue(settingskeys::kHideVirtualInterfaces, hidden);
    }

    // The address lines, without their detail lines.
    QStringList addressTitles() const {
        QStringList titles;
        for (QAction* action : manager->localAddressItems()) {
            if (!manager->localAddressHiddenItems().contains(action)) {
                titles.append(menuops::itemTitle(*action) +
                              (action->isEnabled() ? QString() : QStringLiteral("#")));
            }
        }
        return titles;
    }

    QStringList scriptAddresses() const {
        QStringList addresses;
        for (const LocalAddressRecord& record : manager->localSection()->addresses()) {
            addresses.append(record.address);
        }
        return addresses;
    }

    QList<InterfaceAddress> records;
};

const QStringList kEverything = {
    "192.0.2.10 (Ethernet)", "192.168.122.1",     "172.17.0.1", "10.200.0.1",
    "10.8.0.2 (VPN)",        "192.0.2.20 (WiFi)", "2001:db8::1"};
const QStringList kEveryAddress = {"192.0.2.10", "192.168.122.1", "172.17.0.1", "10.200.0.1",
                                   "10.8.0.2",   "192.0.2.20",    "2001:db8::1"};

TEST_F(HideVirtualInterfacesTest, OffByDefaultEverythingIsListed) {
    post(QStringLiteral("enp3s0"));
    EXPECT_EQ(addressTitles(), kEverything);
}

TEST_F(HideVirtualInterfacesTest, OnTheMenuKeepsOnlyTheRouteCarryingVirtualInterface) {
    setHidden(true);
    post(QStringLiteral("enp3s0"), QStringLiteral("enp3s0"));
    EXPECT_EQ(addressTitles(),
              (QStringList{"192.0.2.10 (Ethernet)", "10.8.0.2 (VPN)", "192.0.2.20 (WiFi)"}));
    // Each shown address keeps its detail line; the hidden ones leave none behind.
    EXPECT_EQ(manager->localAddressItems().size(), 6);

    // The bridge is the host's LAN: its IPv4 address stays, its IPv6 one (no IPv6 route over
    // it) goes.
    post(QStringLiteral("br0"), QStringLiteral("enp3s0"));
    EXPECT_EQ(addressTitles(), (QStringList{"192.0.2.10 (Ethernet)", "192.168.122.1",
                                            "10.8.0.2 (VPN)", "192.0.2.20 (WiFi)"}));
    post(QStringLiteral("br0"), QStringLiteral("br0"));
    EXPECT_EQ(addressTitles(), (QStringList{"192.0.2.10 (Ethernet)", "192.168.122.1",
                                            "10.8.0.2 (VPN)", "192.0.2.20 (WiFi)", "2001:db8::1"}));

    // A refresh reads the addresses afresh and keeps the route it last heard of.
    manager->refreshInBackground();
    EXPECT_EQ(addressTitles().at(1), QStringLiteral("192.168.122.1"));
}

TEST_F(HideVirtualInterfacesTest, ScriptsAreToldEveryAddressEitherWay) {
    setHidden(true);
    post(QStringLiteral("enp3s0"));
    EXPECT_EQ(scriptAddresses(), kEveryAddress);
    QCoreApplication::processEvents();
    ASSERT_FALSE(fakes.statusPublisher.published.isEmpty());
    QStringList published;
    for (const LocalAddressRecord& record : fakes.statusPublisher.published.last().local) {
        published.append(record.address);
    }
    EXPECT_EQ(published, kEveryAddress);
}

TEST_F(HideVirtualInterfacesTest, TheMenuFollowsTheSettingAtOnceWithoutALookup) {
    post(QStringLiteral("enp3s0"));
    const qsizetype lookups = fakes.httpClient.requested.size();
    const int readings = fakes.interfaceLister.calls;
    setHidden(true);
    EXPECT_EQ(addressTitles(),
              (QStringList{"192.0.2.10 (Ethernet)", "10.8.0.2 (VPN)", "192.0.2.20 (WiFi)"}));
    // The section read the addresses again (the route it kept from the monitor).
    EXPECT_EQ(fakes.interfaceLister.calls, readings + 1);
    setHidden(false);
    EXPECT_EQ(addressTitles(), kEverything);
    EXPECT_EQ(fakes.httpClient.requested.size(), lookups);
}

TEST_F(HideVirtualInterfacesTest, EveryAddressHiddenSaysSoAndNothingAtAllIsNotConnected) {
    fakes.interfaceLister.records = {loopback("lo", "127.0.0.1"),
                                     ipv4("docker0", "172.17.0.1", InterfaceKind::Virtual),
                                     ipv4("virbr0", "192.168.122.1", InterfaceKind::Virtual)};
    setHidden(true);
    post({});
    EXPECT_EQ(addressTitles(), QStringList{"Only virtual interfaces (hidden)#"});
    EXPECT_EQ(scriptAddresses(), (QStringList{"172.17.0.1", "192.168.122.1"}));

    fakes.interfaceLister.records = {loopback("lo", "127.0.0.1")};
    post({});
    EXPECT_EQ(addressTitles(), QStringList{"Not Connected#"});

    // Off again, the same virtual addresses are listed as ever.
    fakes.interfaceLister.records = {ipv4("docker0", "172.17.0.1", InterfaceKind::Virtual)};
    setHidden(false);
    EXPECT_EQ(addressTitles(), QStringList{"172.17.0.1"});
}

}  // namespace
