// SPDX-License-Identifier: GPL-3.0-or-later
// The IPv6 addresses end to end: a network namespace whose only default route is an IPv6 one,
// the real lister, probe, monitor and fetch program, and the test server answering over ::1.
#include "externaladdress/ExternalAddressLookup.h"
#include "externaladdress/LookupService.h"
#include "platform/linux/http/FetchProcessHttpClient.h"
#include "platform/linux/netlink/NetlinkInterfaceLister.h"
#include "platform/linux/netlink/NetlinkReachabilityMonitor.h"
#include "platform/linux/netlink/NetlinkReachabilityProbe.h"
#include "settings/SettingsKeys.h"
#include "statusitem/StatusItemManager.h"
#include "statusmenu/MenuOperations.h"
#include "tests/fakes/Fakes.h"
#include "tests/integration/http/LookupServer.h"
#include "tests/integration/http/MainShapedMenu.h"
#include "tests/integration/http/TestClient.h"
#include "tests/support/Commands.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>

#include <memory>

namespace {

using namespace std::chrono_literals;
using testsupport::LookupServer;

class IPv6RouteOnlyTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString why;
        ASSERT_TRUE(testsupport::enterNewNetworkNamespace(&why)) << qPrintable(why);
        // A wired link with a global IPv6 address and a default route over IPv6 alone.
        for (const QStringList& command :
             {QStringList{"link", "add", "v0", "type", "veth", "peer", "name", "v0p"},
              QStringList{"link", "set", "v0", "up"}, QStringList{"link", "set", "v0p", "up"},
              QStringList{"-6", "addr", "add", "2001:db8:1::2/64", "dev", "v0", "nodad"},
              // The gateway is on the link; nothing needs to answer there.
              QStringList{"-6", "route", "add", "default", "via", "2001:db8:1::1", "dev", "v0"}}) {
            testsupport::runChecked(QStringLiteral("ip"), command);
        }
        ASSERT_TRUE(server.start(&why)) << qPrintable(why);
        ASSERT_NE(server.dualStackPort(), 0) << "::1 could not be had";

        client = std::make_unique<FetchProcessHttpClient>(
            testsupport::testClientOptions(server, 5s, 10s));

        Platform platform = fakes.platform();
        platform.httpClient = client.get();
        platform.interfaceLister = &lister;
        platform.reachabilityProbe = &probe;
        platform.makeReachabilityMonitor =
            [](QString* error) -> std::unique_ptr<ReachabilityMonitor> {
            return NetlinkReachabilityMonitor::create(error);
        };
        LookupService four = LookupService::inLookupFormat(QStringLiteral("four"),
                                                           server.url(QStringLiteral("/lookup")));
        // The server echoes the address it was reached from: ::1 when asked over IPv6.
        LookupService six = LookupService::inLookupFormat(
            QStringLiteral("six"), QUrl(QStringLiteral("https://localhost:%1/client-address.json")
                                            .arg(server.dualStackPort())));
        six.family = ServiceFamily::ipv6;
        menu = testsupport::mainShapedMenu();
        manager = std::make_unique<StatusItemManager>(platform, QList{four, six});
        manager->setMenu(menu.get());
    }

    void TearDown() override {
        manager.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Stored as the preferences window stores it: the controller follows the setting.
    void setShowIPv6(bool on) { fakes.userDefaults.setValue(settingskeys::kShowIPv6Addresses, on); }

    LookupServer server;
    FakePlatform fakes;
    NetlinkInterfaceLister lister;
    NetlinkReachabilityProbe probe;
    std::unique_ptr<FetchProcessHttpClient> client;
    std::unique_ptr<QMenu> menu;
    std::unique_ptr<StatusItemManager> manager;
};

TEST_F(IPv6RouteOnlyTest, OnlyAnIPv6RouteShowsTheIPv6AddressesWhenAskedFor) {
    manager->start();
    // Off: as without IPv6 at all. No IPv4 address, no IPv4 route: nothing to show or ask.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return testsupport::itemTitles(manager->externalAddressItems()) ==
               QStringList{"Not Connected"};
    }));
    EXPECT_EQ(testsupport::itemTitles(manager->localAddressItems()), QStringList{"Not Connected"});
    manager->updateExternalAddress();
    EXPECT_FALSE(manager->lookup()->isPending());
    EXPECT_FALSE(manager->ipv6Lookup()->isPending());

    setShowIPv6(true);
    EXPECT_EQ(testsupport::itemTitles(manager->localAddressItems()),
              (QStringList{"2001:db8:1::2", "Interface Name: v0"}))
        << "the global address only, not the link-local one";
    EXPECT_FALSE(manager->lookup()->isPending()) << "no IPv4 route: IPv4 is not asked";
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return manager->externalIPv6Address().has_value(); }, 30s));
    EXPECT_EQ(manager->externalIPv6Address(), QStringLiteral("::1"));
    EXPECT_EQ(testsupport::itemTitles(manager->externalAddressItems()), QStringList{"::1"});
    EXPECT_EQ(manager->externalAddress(), QStringLiteral("::1"))
        << "without an IPv4 answer the IPv6 one is the address";
    EXPECT_EQ(manager->answeringService(), QStringLiteral("six"));
    EXPECT_EQ(fakes.statusBar.lastItem->toolTip, QStringLiteral("::1"));

    // The route goes: the monitor's report takes the IPv6 answer away.
    testsupport::runChecked(QStringLiteral("ip"), {"-6", "route", "del", "default"});
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return testsupport::itemTitles(manager->externalAddressItems()) ==
               QStringList{"Not Connected"};
    }));

    setShowIPv6(false);
    EXPECT_EQ(testsupport::itemTitles(manager->localAddressItems()), QStringList{"Not Connected"});
}

}  // namespace
