// SPDX-License-Identifier: GPL-3.0-or-later
// "Show IPv6 addresses": the local section's IPv6 lines, and the IPv6 lookup beside the IPv4
// one, on fakes and a real offscreen menu.
#include "externaladdress/ExternalAddressLookup.h"
#include "externaladdress/LookupService.h"
#include "settings/SettingsKeys.h"
#include "tests/unit/StatusItemManagerFixture.h"

#include <gtest/gtest.h>

namespace {

const QUrl kIPv4Url(QStringLiteral("https://v4.lookup.test/"));
const QUrl kIPv6Url(QStringLiteral("https://v6.lookup.test/"));
const ReachabilityFlags kReachable = ReachabilityFlag::Reachable;

class IPv6AddressesTest : public StatusItemManagerFixture {
protected:
    void SetUp() override {
        StatusItemManagerFixture::SetUp();
        LookupService v4 = LookupService::inLookupFormat(QStringLiteral("four"), kIPv4Url);
        LookupService v6 = LookupService::inLookupFormat(QStringLiteral("six"), kIPv6Url);
        v6.family = ServiceFamily::ipv6;
        manager = std::make_unique<StatusItemManager>(fakes.platform(), QList{v4, v6});
        manager->setMenu(menu.get());
        fakes.interfaceLister.records = {
            ipv4(QStringLiteral("eth0"), QStringLiteral("192.0.2.10"), InterfaceKind::Ethernet)};
        fakes.reachabilityProbe.ipv6Flags = kReachable;
    }

    void setShowIPv6(bool on) { fakes.userDefaults.values[settingskeys::kShowIPv6Addresses] = on; }

    QStringList localTitles() const {
        return menuTitles().mid(1, manager->localAddressItems().size());
    }
    QStringList externalTitles() const {
        const QList<QAction*> items = manager->externalAddressItems();
        return items.isEmpty() ? QStringList()
                               : menuTitles().mid(indexOf(items.first()), items.size());
    }

    // Answers the pending request for the given URL.
    void answer(const QUrl& url, const QByteArray& body) {
        for (std::size_t i = 0; i < fakes.httpClient.pending.size(); ++i) {
            if (fakes.httpClient.pending[i].url == url) {
                fakes.httpClient.replyBody(body, 200, i);
                return;
            }
        }
        ADD_FAILURE() << "no request pending for " << url.toString().toStdString();
    }
    QList<IpFamily> pendingFamilies() const {
        QList<IpFamily> families;
        for (const auto& request : fakes.httpClient.pending) {
            families.append(request.family);
        }
        return families;
    }
};

TEST_F(IPv6AddressesTest, TheLocalSectionListsOnlyTheGlobalIPv6AddressesInUse) {
    InterfaceAddress tentative = ipv6("eth0", "2001:db8::5");
    tentative.tentative = true;
    InterfaceAddress oldPrivacy = ipv6("wlan0", "2001:db8:1::aaaa");
    oldPrivacy.temporary = true;
    oldPrivacy.deprecated = true;
    InterfaceAddress privacy = ipv6("wlan0", "2001:db8:1::bbbb", true, InterfaceKind::Wireless);
    privacy.temporary = true;
    InterfaceAddress deprecatedStable =
        ipv6("wlan0", "2001:db8:1::1", true, InterfaceKind::Wireless);
    deprecatedStable.deprecated = true;
    InterfaceAddress loopback6 = ipv6("lo", "::1", false, InterfaceKind::Loopback);
    loopback6.loopback = true;
    fakes.interfaceLister.records = {
        ipv6("eth0", "fe80::1", false),
        ipv6("eth0", "2001:db8::10", true, InterfaceKind::Ethernet),
        tentative,
        ipv4("eth0", "192.0.2.10", InterfaceKind::Ethernet),
        oldPrivacy,
        privacy,
        deprecatedStable,
        loopback6,
        ipv6("wg0", "fd00:8::6", true, InterfaceKind::Tunnel),
        ipv4("wg0", "10.8.0.6", InterfaceKind::Tunnel),
    };

    manager->updateLocalAddresses();
    const QStringList withoutIPv6{"192.0.2.10 (Ethernet)", "~Interface Name: eth0#",
                                  "10.8.0.6 (VPN)", "~Interface Name: wg0#"};
    EXPECT_EQ(localTitles(), withoutIPv6) << "off: as without the setting";

    setShowIPv6(true);
    manager->updateLocalAddresses();
    EXPECT_EQ(localTitles(),
              withoutIPv6 + (QStringList{"2001:db8::10 (Ethernet)", "~Interface Name: eth0#",
                                         "2001:db8:1::bbbb (WiFi)", "~Interface Name: wlan0#",
                                         "2001:db8:1::1 (WiFi)", "~Interface Name: wlan0#",
                                         "fd00:8::6 (VPN)", "~Interface Name: wg0#"}))
        << "the IPv4 lines first, as they stand without IPv6";
    const QList<QAction*> items = manager->localAddressItems();
    EXPECT_EQ(menuops::representedObject(*items[4]), QStringLiteral("2001:db8::10"));
}

TEST_F(IPv6AddressesTest, OnlyIPv6AddressesMeanNoPlaceholderWhenShown) {
    fakes.interfaceLister.records = {ipv6("eth0", "2001:db8::10"), ipv6("eth0", "fe80::1", false)};
    manager->updateLocalAddresses();
    EXPECT_EQ(localTitles(), QStringList{"Not Connected#"});
    setShowIPv6(true);
    manager->updateLocalAddresses();
    EXPECT_EQ(localTitles(), (QStringList{"2001:db8::10", "~Interface Name: eth0#"}));
}

TEST_F(IPv6AddressesTest, OffAsksOnlyTheIPv4ServicesWithoutChoosingAFamily) {
    awake();
    manager->updateExternalAddress();
    ASSERT_EQ(fakes.httpClient.requested, QList<QUrl>{kIPv4Url});
    EXPECT_EQ(pendingFamilies(), QList<IpFamily>{IpFamily::Any});
    // Whatever the system connected over, the answer is the address.
    answer(kIPv4Url, R"({"ip":"2001:db8::7"})");
    EXPECT_EQ(externalTitles(), QStringList{"2001:db8::7"});
}

TEST_F(IPv6AddressesTest, OnAsksBothFamiliesAndShowsTheIPv6AddressSecond) {
    setShowIPv6(true);
    awake();
    manager->updateExternalAddress();
    EXPECT_EQ(pendingFamilies(), (QList<IpFamily>{IpFamily::IPv4, IpFamily::IPv6}))
        << "one request in flight per family";
    EXPECT_EQ(fakes.httpClient.requested, (QList<QUrl>{kIPv4Url, kIPv6Url}));

    answer(kIPv6Url, R"({"ip":"2001:db8::7","organisation":"Six Networks"})");
    answer(kIPv4Url, R"({"ip":"203.0.113.7","organisation":"Four Networks","city":"Leeds"})");

    EXPECT_EQ(externalTitles(), (QStringList{"203.0.113.7", "2001:db8::7",
                                             "~Organisation: Four Networks#", "~Location: Leeds#"}))
        << "the details are the IPv4 answer's";
    const QList<QAction*> items = manager->externalAddressItems();
    EXPECT_TRUE(items[1]->isEnabled());
    items[1]->trigger();
    EXPECT_EQ(fakes.pasteboard.contents, QStringLiteral("2001:db8::7"));
    EXPECT_EQ(item->toolTip, QStringLiteral("203.0.113.7")) << "the tooltip follows IPv4";
    EXPECT_EQ(manager->externalAddress(), QStringLiteral("203.0.113.7"));
    EXPECT_EQ(manager->externalIPv6Address(), QStringLiteral("2001:db8::7"));
    EXPECT_EQ(manager->answeringService(), QStringLiteral("four"));

    // Another opening joins both lookups in flight, or starts one of each.
    manager->onMenuAboutToShow();
    manager->onMenuAboutToShow();
    EXPECT_EQ(pendingFamilies(), (QList<IpFamily>{IpFamily::IPv4, IpFamily::IPv6}));
}

TEST_F(IPv6AddressesTest, WithoutAnIPv4RouteTheIPv6AnswerTakesThePanelAndTheTooltip) {
    setShowIPv6(true);
    fakes.userDefaults.values[settingskeys::kShowIpAddress] = true;
    fakes.reachabilityProbe.flags = ReachabilityFlags();
    awake();
    manager->updateExternalAddress();
    ASSERT_EQ(fakes.httpClient.requested, QList<QUrl>{kIPv6Url}) << "IPv4 is not asked";

    answer(kIPv6Url, R"({"ip":"2001:db8::7","city":"Leeds"})");
    EXPECT_EQ(externalTitles(), (QStringList{"2001:db8::7", "~Location: Leeds#"}));
    EXPECT_EQ(item->title, QStringLiteral("2001:db8::7"));
    EXPECT_EQ(item->toolTip, QStringLiteral("Leeds"));

    // Neither family routed: "Not Connected", as without IPv6.
    fakes.reachabilityProbe.ipv6Flags = ReachabilityFlags();
    manager->updateExternalAddress();
    EXPECT_EQ(externalTitles(), QStringList{"Not Connected#"});
    EXPECT_TRUE(fakes.httpClient.pending.empty());
}

TEST_F(IPv6AddressesTest, NotificationsFollowTheIPv4AnswerAndTheIPv6OneWhenIPv4Goes) {
    setShowIPv6(true);
    fakes.userDefaults.values[settingskeys::kDisplayNotifications] = true;
    awake();
    manager->updateExternalAddress();
    answer(kIPv4Url, R"({"ip":"203.0.113.7"})");
    answer(kIPv6Url, R"({"ip":"2001:db8::7"})");
    manager->updateExternalAddress();
    answer(kIPv6Url, R"({"ip":"2001:db8::8"})");
    answer(kIPv4Url, R"({"ip":"203.0.113.7"})");
    EXPECT_TRUE(fakes.notificationCenter.requests.isEmpty())
        << "a new IPv6 address beside the same IPv4 one is no change of the address";
    EXPECT_EQ(externalTitles(), (QStringList{"203.0.113.7", "2001:db8::8"}));

    // The IPv4 route goes: its line goes at once, and the IPv6 address is the address now.
    fakes.reachabilityProbe.flags = ReachabilityFlags();
    manager->updateExternalAddress();
    EXPECT_EQ(externalTitles(), QStringList{"2001:db8::8"});
    ASSERT_EQ(fakes.notificationCenter.requests.size(), 1);
    EXPECT_EQ(fakes.notificationCenter.requests[0].content.body,
              QStringLiteral("Your IP address is now 2001:db8::8. It was previously 203.0.113.7."));
}

TEST_F(IPv6AddressesTest, EachFamilyFailsOnItsOwn) {
    setShowIPv6(true);
    awake();
    manager->updateExternalAddress();
    answer(kIPv4Url, R"({"ip":"203.0.113.7"})");
    // An endpoint that answered over IPv4 after all gives no IPv6 address.
    answer(kIPv6Url, R"({"ip":"203.0.113.7"})");
    EXPECT_EQ(externalTitles(), QStringList{"203.0.113.7"});
    EXPECT_EQ(manager->externalIPv6Address(), std::nullopt);

    manager->updateExternalAddress();
    answer(kIPv6Url, R"({"ip":"2001:db8::7"})");
    answer(kIPv4Url, R"({"ip":"2001:db8::9"})");
    EXPECT_EQ(externalTitles(), QStringList{"2001:db8::7"})
        << "the IPv4 lookup failed: its line goes, the IPv6 answer stays";

    manager->updateExternalAddress();
    answer(kIPv4Url, "not json");
    answer(kIPv6Url, "not json");
    EXPECT_EQ(externalTitles(), QStringList{"No answer from the lookup services#"})
        << "both failed: no address is current";
    EXPECT_EQ(manager->externalAddress(), QStringLiteral("2001:db8::7")) << "and keeps the address";
}

TEST_F(IPv6AddressesTest, TurningTheSettingOnAndOffFollowsAtOnce) {
    fakes.interfaceLister.records.append(ipv6("eth0", "2001:db8::10"));
    awake();
    manager->updateExternalAddress();
    answer(kIPv4Url, R"({"ip":"203.0.113.7"})");
    ASSERT_EQ(localTitles().size(), 2);

    setShowIPv6(true);
    manager->showIPv6AddressesChanged();
    EXPECT_EQ(localTitles().mid(2), (QStringList{"2001:db8::10", "~Interface Name: eth0#"}));
    EXPECT_EQ(pendingFamilies(), (QList<IpFamily>{IpFamily::IPv4, IpFamily::IPv6}))
        << "the IPv4 answer may have come over IPv6: it is asked again, over IPv4";
    answer(kIPv4Url, R"({"ip":"203.0.113.7"})");
    answer(kIPv6Url, R"({"ip":"2001:db8::7"})");
    EXPECT_EQ(externalTitles(), (QStringList{"203.0.113.7", "2001:db8::7"}));

    setShowIPv6(false);
    manager->showIPv6AddressesChanged();
    EXPECT_EQ(localTitles().size(), 2);
    EXPECT_EQ(pendingFamilies(), QList<IpFamily>{IpFamily::Any});
    EXPECT_EQ(externalTitles(), QStringList{"203.0.113.7"}) << "the IPv6 line goes at once";
}

// Off, IPv6's comings and goings are not network changes: no lookup starts for them.
TEST_F(IPv6AddressesTest, ChangesOnlyToIPv6CountOnlyWhenShown) {
    awake();
    const QList<InterfaceAddress> ipv4Only = fakes.interfaceLister.records;
    const auto post = [this](const QList<InterfaceAddress>& records,
                             std::optional<ReachabilityFlags> ipv6Flags) {
        fakes.lastMonitor->postChange(NetworkSnapshot{kReachable, records, ipv6Flags});
    };
    post(ipv4Only, ReachabilityFlags());
    ASSERT_EQ(fakes.httpClient.requested.size(), 1);
    answer(kIPv4Url, R"({"ip":"203.0.113.7"})");

    post(ipv4Only + QList{ipv6("eth0", "2001:db8::10")}, kReachable);
    EXPECT_EQ(fakes.httpClient.requested.size(), 1);
    post(ipv4Only, ReachabilityFlags());
    EXPECT_EQ(fakes.httpClient.requested.size(), 1);

    setShowIPv6(true);
    manager->showIPv6AddressesChanged();
    answer(kIPv4Url, R"({"ip":"203.0.113.7"})");
    answer(kIPv6Url, R"({"ip":"2001:db8::7"})");
    const qsizetype before = fakes.httpClient.requested.size();
    post(ipv4Only + QList{ipv6("eth0", "2001:db8::10")}, kReachable);
    EXPECT_EQ(fakes.httpClient.requested.size(), before + 2);
    EXPECT_EQ(localTitles().mid(2), (QStringList{"2001:db8::10", "~Interface Name: eth0#"}));
}

}  // namespace
