// SPDX-License-Identifier: GPL-3.0-or-later
// The road of one event, end to end: the kernel gains an address, the real monitor notices,
// and the controller rebuilds the local section from the real lister.

#include "platform/linux/netlink/NetlinkReachabilityMonitor.h"
#include "platform/linux/netlink/NetlinkReachabilityProbe.h"
#include "platform/linux/system/GetifaddrsInterfaceLister.h"
#include "statusmenu/MenuOperations.h"
#include "statusitem/StatusItemManager.h"
#include "tests/fakes/Fakes.h"
#include "tests/integration/netlink/NetworkNamespace.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

namespace {

class StatusItemManagerNetlinkTest : public NetworkNamespaceTest {
protected:
    void TearDown() override {
        manager.reset();
        // Lines the sections dropped are deleted later; later is now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QStringList localAddresses() const {
        QStringList addresses;
        for (const QAction* item : manager->localAddressItems()) {
            const QString address = menuops::representedObject(*item);
            if (!address.isEmpty()) {
                addresses.append(address);
            }
        }
        return addresses;
    }

    FakePlatform fakes;
    GetifaddrsInterfaceLister lister;
    NetlinkReachabilityProbe probe;
    QMenu menu;
    std::unique_ptr<StatusItemManager> manager;
};

TEST_F(StatusItemManagerNetlinkTest, LocalSectionFollowsANewAddressWithoutRefresh) {
    addVethPair("v0", "v0peer");
    ip({"addr", "add", "10.9.0.2/24", "dev", "v0"});

    Platform platform = fakes.platform();
    platform.interfaceLister = &lister;
    platform.reachabilityProbe = &probe;
    platform.makeReachabilityMonitor = [](QString* error) -> std::unique_ptr<ReachabilityMonitor> {
        return NetlinkReachabilityMonitor::create(error);
    };
    menu.addAction(QStringLiteral("Local IP Addresses"));
    menu.addSeparator();
    menu.addAction(QStringLiteral("External IP Address"));
    manager = std::make_unique<StatusItemManager>(platform, QUrl("https://lookup.test/"));
    manager->setMenu(&menu);
    manager->start();
    EXPECT_EQ(localAddresses(), QStringList{"10.9.0.2"});

    // The first notification finds no route to the internet: the external section says so.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !manager->externalAddressItems().isEmpty(); }));
    EXPECT_EQ(menuops::itemTitle(*manager->externalAddressItems().constFirst()), "Not Connected");

    ip({"addr", "add", "10.9.0.3/24", "dev", "v0"});
    EXPECT_TRUE(testsupport::waitUntil([&] { return localAddresses().size() == 2; }))
        << qPrintable(localAddresses().join(' '));
    EXPECT_EQ(localAddresses(), (QStringList{"10.9.0.2", "10.9.0.3"}));
    // Address lines sit at the top of the menu, below the first fixed item.
    EXPECT_EQ(menuops::indexOfItem(menu, manager->localAddressItems().constFirst()), 1);
    EXPECT_EQ(fakes.statusBar.lastItem->clicks, 0) << "refresh: was not involved";

    // The network becoming reachable starts a lookup.
    ip({"route", "add", "default", "via", "10.9.0.1"});
    EXPECT_TRUE(testsupport::waitUntil([&] { return !fakes.httpClient.requested.isEmpty(); }));
}

}  // namespace
