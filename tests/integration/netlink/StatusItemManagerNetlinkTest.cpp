// SPDX-License-Identifier: GPL-3.0-or-later
// The road of one event, end to end: the kernel gains an address, the real monitor notices,
// and the controller rebuilds the local section from the real lister.

#include "platform/linux/netlink/NetlinkInterfaceLister.h"
#include "platform/linux/netlink/NetlinkReachabilityMonitor.h"
#include "platform/linux/netlink/NetlinkReachabilityProbe.h"
#include "settings/SettingsKeys.h"
#include "statusitem/StatusItemManager.h"
#include "statusmenu/MenuOperations.h"
#include "tests/fakes/Fakes.h"
#include "tests/integration/netlink/NetworkNamespace.h"

#include <QAction>
#include <QActionGroup>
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

    // Waits until the address lines read so, and scripts were told the same.
    ::testing::AssertionResult linesSettleAt(const QStringList& titles,
                                             const QList<bool>& published) {
        const auto publishedUp = [this] {
            QList<bool> up;
            if (!fakes.statusPublisher.published.isEmpty()) {
                for (const LocalAddressRecord& record :
                     fakes.statusPublisher.published.constLast().local) {
                    up.append(record.up);
                }
            }
            return up;
        };
        testsupport::waitUntil(
            [&] { return addressTitles() == titles && publishedUp() == published; });
        if (addressTitles() != titles || publishedUp() != published) {
            return ::testing::AssertionFailure()
                   << "lines: " << qPrintable(addressTitles().join(QStringLiteral(" | ")))
                   << "; published up: " << publishedUp().size() << " records";
        }
        return ::testing::AssertionSuccess();
    }

    // The manager on the namespace's real lister, probe and monitor.
    void startManager() {
        fakes.withStatusPublisher = true;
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
    }

    FakePlatform fakes;
    // As the program has it: the addresses with the one in use marked.
    NetlinkInterfaceLister lister;
    NetlinkReachabilityProbe probe;
    QMenu menu;
    std::unique_ptr<StatusItemManager> manager;
};

TEST_F(StatusItemManagerNetlinkTest, LocalSectionFollowsANewAddressWithoutRefresh) {
    addVethPair("v0", "v0peer");
    ip({"addr", "add", "10.9.0.2/24", "dev", "v0"});

    startManager();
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

// Two default routes: the line of the address the kernel's chosen one leaves by is the checked
// radio item, and the mark follows the routes as they change, on the monitor's word and on a
// reading of its own (a menu opening) alike.
TEST_F(StatusItemManagerNetlinkTest, TheAddressInUseIsTheCheckedLineAndFollowsTheRoutes) {
    addVethPair("v0", "v0peer");
    addVethPair("v1", "v1peer");
    ipBatch({"addr add 10.9.0.2/24 dev v0", "addr add 10.7.0.2/24 dev v1",
             "addr add 10.7.0.3/24 dev v1", "route add default via 10.9.0.1 metric 100",
             // The source the route names is its address in use, not its link's first one.
             "route add default via 10.7.0.1 metric 200 src 10.7.0.3"});
    startManager();

    // The address lines, the checked one as "(*) address"; and what scripts were told.
    const auto marks = [this] {
        QStringList shown;
        for (const QAction* item : manager->localAddressItems()) {
            const QString address = menuops::representedObject(*item);
            if (!address.isEmpty()) {
                EXPECT_TRUE(item->isCheckable()) << qPrintable(address);
                shown.append(item->isChecked() ? QStringLiteral("(*) ") + address : address);
            }
        }
        return shown;
    };
    const auto published = [this] {
        QStringList inUse;
        if (!fakes.statusPublisher.published.isEmpty()) {
            for (const LocalAddressRecord& record :
                 fakes.statusPublisher.published.constLast().local) {
                if (record.inUse) {
                    inUse.append(record.address);
                }
            }
        }
        return inUse;
    };
    const auto settlesAt = [&](const QStringList& expected, const QString& inUse) {
        testsupport::waitUntil(
            [&] { return marks() == expected && published() == QStringList{inUse}; });
        return marks() == expected && published() == QStringList{inUse};
    };

    const QStringList overV0{"(*) 10.9.0.2", "10.7.0.2", "10.7.0.3"};
    ASSERT_TRUE(settlesAt(overV0, "10.9.0.2")) << qPrintable(marks().join(' '));
    const QList<QAction*> items = manager->localAddressItems();
    ASSERT_FALSE(items.isEmpty());
    ASSERT_TRUE(items.constFirst()->actionGroup());
    EXPECT_TRUE(items.constFirst()->actionGroup()->isExclusive());

    // The first route's metric goes above the second's: the second leaves by its source.
    ipBatch(
        {"route del default via 10.9.0.1 metric 100", "route add default via 10.9.0.1 metric 300"});
    const QStringList overV1{"10.9.0.2", "10.7.0.2", "(*) 10.7.0.3"};
    EXPECT_TRUE(settlesAt(overV1, "10.7.0.3")) << qPrintable(marks().join(' '));
    EXPECT_EQ(manager->localAddressItems(), items) << "the lines stay, only the mark moves";
    // A menu opening reads the same from the kernel itself.
    manager->updateLocalAddresses();
    EXPECT_EQ(marks(), overV1);

    // A third route out of the same link, from its other address: only the source changes.
    ip({"route", "add", "default", "via", "10.7.0.1", "metric", "150", "src", "10.7.0.2"});
    EXPECT_TRUE(settlesAt({"10.9.0.2", "(*) 10.7.0.2", "10.7.0.3"}, "10.7.0.2"))
        << qPrintable(marks().join(' '));
    ip({"route", "del", "default", "via", "10.7.0.1", "metric", "150"});
    EXPECT_TRUE(settlesAt(overV1, "10.7.0.3")) << qPrintable(marks().join(' '));

    // That route goes: the other takes over again.
    ip({"route", "del", "default", "via", "10.7.0.1", "metric", "200"});
    EXPECT_TRUE(settlesAt({"(*) 10.9.0.2", "10.7.0.2", "10.7.0.3"}, "10.9.0.2"))
        << qPrintable(marks().join(' '));

    // No route: nothing is in use.
    ip({"route", "del", "default"});
    testsupport::waitUntil([&] { return published().isEmpty(); });
    EXPECT_TRUE(published().isEmpty());
    EXPECT_EQ(marks(), (QStringList{"10.9.0.2", "10.7.0.2", "10.7.0.3"}));
    manager->updateLocalAddresses();
    EXPECT_EQ(marks(), (QStringList{"10.9.0.2", "10.7.0.2", "10.7.0.3"}));
}

// The rule "any address while a VPN interface carries the default route", held to the route the
// kernel really takes: a tun link taking the internet's routes, as VPN programs set them.
TEST_F(StatusItemManagerNetlinkTest, TheVpnRuleFollowsTheRouteOfEachLookup) {
    addVethPair("v0", "v0peer");
    ipBatch({"addr add 10.9.0.2/24 dev v0", "route add default via 10.9.0.1"});
    const int tun = openTun("t0");
    if (tun < 0) {
        GTEST_SKIP() << "this kernel has no tun device";
    }
    ipBatch({"link set t0 up", "addr add 10.8.0.2/24 dev t0"});
    fakes.userDefaults.values[settingskeys::kWarnUnexpectedAddress] = true;
    fakes.userDefaults.values[settingskeys::kExpectedWithVpnRoute] = true;
    startManager();

    const auto answerNextLookup = [this] {
        EXPECT_TRUE(testsupport::waitUntil([&] { return !fakes.httpClient.pending.empty(); }));
        if (!fakes.httpClient.pending.empty()) {
            fakes.httpClient.replyBody(R"({"ip":"203.0.113.7"})");
        }
    };
    answerNextLookup();
    EXPECT_TRUE(fakes.statusBar.lastItem->needsAttention) << "the route goes out of v0";

    // The VPN takes the internet's routes, as OpenVPN's def1 does.
    ipBatch({"route add 0.0.0.0/1 dev t0", "route add 128.0.0.0/1 dev t0"});
    answerNextLookup();
    EXPECT_FALSE(fakes.statusBar.lastItem->needsAttention);

    // The tunnel goes down and its routes with it: the next answer came around it.
    ip({"link", "set", "t0", "down"});
    answerNextLookup();
    EXPECT_TRUE(fakes.statusBar.lastItem->needsAttention);
    ::close(tun);
}

// The lookup never answers (the client holds every request): the route's loss and return are
// still shown as the kernel tells them, without waiting for it.
TEST_F(StatusItemManagerNetlinkTest, TheRouteRemovedAndRestoredWhileTheLookupHangs) {
    addVethPair("v0", "v0peer");
    ipBatch({"addr add 10.9.0.2/24 dev v0", "route add default via 10.9.0.1"});
    startManager();
    const auto section = [this] {
        QStringList titles;
        for (const QAction* line : manager->externalAddressItems()) {
            titles.append(menuops::itemTitle(*line));
        }
        return titles;
    };
    const QStringList lookingUp{QStringLiteral("Looking up…")};
    ASSERT_TRUE(testsupport::waitUntil([&] { return section() == lookingUp; }))
        << qPrintable(section().join(' '));
    ASSERT_FALSE(fakes.httpClient.pending.empty());
    EXPECT_TRUE(manager->addressStatus().reachable);

    ip({"route", "del", "default"});
    ASSERT_TRUE(testsupport::waitUntil([&] { return section() == QStringList{"Not Connected"}; }))
        << qPrintable(section().join(' '));
    EXPECT_FALSE(manager->addressStatus().reachable);
    EXPECT_EQ(fakes.statusBar.lastItem->toolTip, QStringLiteral("Not Connected"));

    const qsizetype asked = fakes.httpClient.requested.size();
    ip({"route", "add", "default", "via", "10.9.0.1"});
    ASSERT_TRUE(testsupport::waitUntil([&] { return section() == lookingUp; }))
        << qPrintable(section().join(' '));
    EXPECT_TRUE(manager->addressStatus().reachable);
    EXPECT_EQ(manager->addressStatus().lookupState, LookupState::LookingUp);
    EXPECT_EQ(fakes.statusBar.lastItem->toolTip, QStringLiteral("Looking up…"));
    // A lookup over the returned route is under way, and it still has no answer.
    EXPECT_TRUE(testsupport::waitUntil([&] { return fakes.httpClient.requested.size() > asked; }));
    EXPECT_EQ(section(), lookingUp);
}

// A link going down keeps its IPv4 address: the monitor must post the state alone, and the line
// says it is down until the link is back. It stays copyable meanwhile.
TEST_F(StatusItemManagerNetlinkTest, ATunnelTakenDownAndBroughtUpRetitlesItsLine) {
    addVethPair("v0", "v0peer");
    ip({"addr", "add", "10.9.0.2/24", "dev", "v0"});
    const int tun = openTun("tun0");
    if (tun < 0) {
        GTEST_SKIP() << "this kernel has no tun device";
    }
    ipBatch({"addr add 10.8.0.2/24 dev tun0", "link set tun0 up"});
    startManager();
    ASSERT_TRUE(linesSettleAt({"10.9.0.2", "10.8.0.2 (VPN)"}, {true, true}));

    ip({"link", "set", "tun0", "down"});
    ASSERT_TRUE(linesSettleAt({"10.9.0.2", "10.8.0.2 (VPN, down)"}, {true, false}));
    EXPECT_EQ(localAddresses(), (QStringList{"10.9.0.2", "10.8.0.2"}));
    EXPECT_TRUE(manager->localAddressItems().at(2)->isEnabled());

    ip({"link", "set", "tun0", "up"});
    ASSERT_TRUE(linesSettleAt({"10.9.0.2", "10.8.0.2 (VPN)"}, {true, true}));
    EXPECT_EQ(fakes.statusBar.lastItem->clicks, 0) << "refresh: was not involved";
    ::close(tun);
}

// A tun link that is up but that no program holds has no carrier: down, until one opens it.
TEST_F(StatusItemManagerNetlinkTest, ATunnelWithoutCarrierReadsDown) {
    if (testsupport::runCommand("ip", {"tuntap", "add", "dev", "tun1", "mode", "tun"}).exitCode !=
        0) {
        GTEST_SKIP() << "this kernel has no tun device";
    }
    ipBatch({"addr add 10.8.0.6/24 dev tun1", "link set tun1 up"});
    startManager();
    ASSERT_TRUE(linesSettleAt({"10.8.0.6 (VPN, down)"}, {false}));

    // The carrier alone comes: the link was up all along.
    const int holder = openTun("tun1");
    ASSERT_GE(holder, 0) << "cannot attach to tun1";
    ASSERT_TRUE(linesSettleAt({"10.8.0.6 (VPN)"}, {true}));
    ::close(holder);
    ASSERT_TRUE(linesSettleAt({"10.8.0.6 (VPN, down)"}, {false}));
}

}  // namespace
