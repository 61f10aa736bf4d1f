// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/unit/StatusItemManagerFixture.h"

#include "tests/support/Wait.h"

namespace {

using StatusItemManagerTest = StatusItemManagerFixture;

TEST_F(StatusItemManagerTest, AwakeShowsTheIconAndTheLocalSectionOnly) {
    fakes.interfaceLister.records = {ipv4("eth0", "192.0.2.10")};
    awake();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->menu, menu.get());
    EXPECT_TRUE(item->hasImage);
    EXPECT_TRUE(item->image.isTemplate());
    EXPECT_EQ(item->title, QString());
    EXPECT_EQ(manager->localAddressItems().size(), 2);
    EXPECT_TRUE(manager->externalAddressItems().isEmpty());
    // Nothing has set a tooltip, and the first lookup waits for the monitor's first report.
    EXPECT_EQ(item->toolTipSets, 0);
    EXPECT_TRUE(fakes.httpClient.requested.isEmpty());
    ASSERT_TRUE(fakes.lastMonitor);
    EXPECT_EQ(fakes.lastMonitor->starts, 1);
    EXPECT_EQ(manager->reachability(), fakes.lastMonitor.data());
}

TEST_F(StatusItemManagerTest, AMonitorReportRebuildsBothSections) {
    awake();
    fakes.interfaceLister.records = {ipv4("eth0", "192.0.2.10")};
    fakes.lastMonitor->postChange();
    EXPECT_EQ(manager->localAddressItems().size(), 2);
    ASSERT_EQ(fakes.httpClient.requested, QList<QUrl>{QUrl(QString::fromLatin1(kLookupUrl))});

    fakes.reachabilityProbe.flags = ReachabilityFlags();
    fakes.lastMonitor->postChange();
    EXPECT_EQ(menuTitles().at(manager->localAddressItems().size() + 3),
              QStringLiteral("Not Connected#"));
}

// The monitor hands over what it read: the main thread does not ask the system again.
TEST_F(StatusItemManagerTest, AMonitorReportIsBuiltFromWhatTheMonitorRead) {
    fakes.interfaceLister.records = {ipv4("eth0", "192.0.2.10")};
    awake();
    const int listings = fakes.interfaceLister.calls;
    const int probes = fakes.reachabilityProbe.reads;

    fakes.lastMonitor->postChange(NetworkSnapshot{
        ReachabilityFlags(ReachabilityFlag::Reachable),
        {ipv4("wg0", "10.8.0.6", InterfaceKind::Tunnel), loopback("lo", "127.0.0.1"),
         ipv6("wg0", "fd00::6"), ipv4("wlan0", "192.0.2.11", InterfaceKind::Wireless)},
        {}});
    EXPECT_EQ(menuTitles().mid(1, 4),
              (QStringList{"10.8.0.6 (VPN)", "~Interface Name: wg0#", "192.0.2.11 (WiFi)",
                           "~Interface Name: wlan0#"}));
    EXPECT_EQ(fakes.httpClient.requested.size(), 1);

    fakes.lastMonitor->postChange(NetworkSnapshot{std::nullopt, {}, {}});
    EXPECT_EQ(menuTitles().mid(1, 5), (QStringList{"Not Connected#", "---", "External IP Address",
                                                   "Not Connected#", "---"}));
    EXPECT_EQ(fakes.interfaceLister.calls, listings);
    EXPECT_EQ(fakes.reachabilityProbe.reads, probes);
}

TEST_F(StatusItemManagerTest, AMonitorThatCannotStartIsDroppedSilently) {
    fakes.interfaceLister.records = {ipv4("eth0", "192.0.2.10")};
    // The factory's monitors start as the fake says: make the next one fail.
    const auto makeMonitor = fakes.platform().makeReachabilityMonitor;
    Platform platform = fakes.platform();
    platform.makeReachabilityMonitor = [makeMonitor](QString* error) {
        auto monitor = makeMonitor(error);
        static_cast<FakeReachabilityMonitor*>(monitor.get())->startResult = false;
        return monitor;
    };
    StatusItemManager other(platform, QUrl(QString::fromLatin1(kLookupUrl)));
    other.setMenu(menu.get());
    other.start();
    ASSERT_NE(other.reachability(), nullptr);
    // Refresh still rebuilds both sections.
    other.refresh();
    EXPECT_EQ(fakes.httpClient.requested.size(), 1);
}

TEST(StatusItemManagerDeathTest, AMonitorThatCannotBeCreatedStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            FakePlatform fakes;
            fakes.monitorCreationFails = true;
            QMenu menu;
            menu.addAction(QStringLiteral("head"));
            StatusItemManager manager(fakes.platform(), QUrl());
            manager.setMenu(&menu);
            manager.start();
        },
        "StatusItemManager.*Address family not supported by protocol");
}

TEST_F(StatusItemManagerTest, RefreshClicksTheButtonThenRebuildsLocalThenExternal) {
    awake();
    QStringList order;
    item->onClick = [&] {
        order.append(QStringLiteral("click"));
        manager->onMenuAboutToShow();
    };
    const int listsBefore = fakes.interfaceLister.calls;
    manager->refresh();
    EXPECT_EQ(order, QStringList{"click"});
    EXPECT_EQ(fakes.interfaceLister.calls, listsBefore + 1);
    // The lookup of the opening the click caused answers the refresh too.
    EXPECT_EQ(fakes.httpClient.requested.size(), 1);
}

TEST_F(StatusItemManagerTest, CopyAddressReplacesTheClipboardWithTheBareAddress) {
    fakes.interfaceLister.records = {ipv4("wlan0", "198.51.100.4", InterfaceKind::Wireless)};
    awake();
    QAction* line = manager->localAddressItems().first();
    ASSERT_EQ(menuops::itemTitle(*line), QStringLiteral("198.51.100.4 (WiFi)"));
    fakes.pasteboard.contents = QStringLiteral("something else");
    line->trigger();
    EXPECT_EQ(fakes.pasteboard.operations, (QStringList{"set:198.51.100.4"}));
    EXPECT_EQ(fakes.pasteboard.contents, QStringLiteral("198.51.100.4"));
}

TEST_F(StatusItemManagerTest, CopyAddressPassesOverASenderWithoutAnAddress) {
    awake();
    std::unique_ptr<QAction> noAddress(menuops::makeItem(QStringLiteral("Not Connected")));
    manager->copyAddress(noAddress.get());
    manager->copyAddress(nullptr);
    EXPECT_TRUE(fakes.pasteboard.operations.isEmpty());
}

TEST_F(StatusItemManagerTest, CheckForUpdatesAsksTheSharedUpdaterWithTheController) {
    awake();
    manager->checkForUpdates();
    EXPECT_EQ(fakes.updater.checks, QList<QObject*>{manager.get()});
}

TEST_F(StatusItemManagerTest, CheckForUpdatesWithoutAnUpdaterDoesNothing) {
    fakes.withUpdater = false;
    createManager();
    awake();
    manager->checkForUpdates();
    EXPECT_TRUE(fakes.updater.checks.isEmpty());
}

TEST_F(StatusItemManagerTest, AddressModeNeedsAKnownAddress) {
    awake();
    manager->displayIpAddress();
    EXPECT_TRUE(item->hasImage);
    EXPECT_EQ(item->title, QString());

    manager->updateExternalAddress();
    fakes.httpClient.replyBody(R"({"ip":"203.0.113.7"})");
    manager->displayIpAddress();
    EXPECT_FALSE(item->hasImage);
    EXPECT_EQ(item->title, QStringLiteral("203.0.113.7"));

    manager->displayIcon();
    EXPECT_TRUE(item->hasImage);
    EXPECT_EQ(item->title, QString());
}

TEST_F(StatusItemManagerTest, WithoutAnIconImageIconModeShowsNothing) {
    fakes.mainBundle.hasIcon = false;
    awake();
    EXPECT_FALSE(item->hasImage);
    EXPECT_EQ(item->title, QString());
}

TEST_F(StatusItemManagerTest, ResetToolTipSetsTheEmptyText) {
    awake();
    manager->updateExternalAddress();
    fakes.httpClient.replyBody(R"({"ip":"203.0.113.7"})");
    EXPECT_EQ(item->toolTip, QStringLiteral("203.0.113.7"));
    manager->resetToolTip();
    EXPECT_TRUE(manager->toolTipItems().isEmpty());
    EXPECT_EQ(item->toolTip, QString());
}

}  // namespace
