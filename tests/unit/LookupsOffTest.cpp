// SPDX-License-Identifier: GPL-3.0-or-later
// "Look up the external address" off: nothing is asked, whatever opens, refreshes or changes,
// and the menu, the panel, the tooltip and the published status say so.
#include "settings/SettingsKeys.h"
#include "tests/support/Wait.h"
#include "tests/unit/StatusItemManagerFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

// Switches external lookups off and on around a running manager and counts the requests that reach
// the fake HTTP client. With the setting off from the start, the manager is pushed by every
// trigger the test has, and the client must stay untouched. With the setting changed midway, a
// shown address and a pending request must both go, and switching back on must bring one new
// lookup. An absence of requests is checked only after serving events for a while, because a
// request may be delayed.
constexpr const char* kReply =
    R"({"ip":"203.0.113.7","organisation":"Example Networks","city":"Leeds","country":"United Kingdom"})";

class LookupsOffTest : public StatusItemManagerFixture {
protected:
    // The publisher flag has to precede the base SetUp(), while the settings follow it and still
    // come before awake(). Showing the address and notifying are both switched on, so an empty
    // title or an empty list of notifications means something in the tests.
    void SetUp() override {
        fakes.withStatusPublisher = true;
        StatusItemManagerFixture::SetUp();
        fakes.interfaceLister.records = {ipv4("eth0", "192.0.2.10", InterfaceKind::Ethernet)};
        fakes.userDefaults.values[settingskeys::kShowIpAddress] = true;
        fakes.userDefaults.values[settingskeys::kDisplayNotifications] = true;
    }

    void setLookups(bool on) { fakes.userDefaults.setValue(settingskeys::kExternalLookups, on); }
    QStringList externalTitles() const {
        const QList<QAction*> items = manager->externalAddressItems();
        return items.isEmpty() ? QStringList()
                               : menuTitles().mid(indexOf(items.first()), items.size());
    }
};

TEST_F(LookupsOffTest, NothingIsAskedAcrossOpeningsRefreshesAndNetworkChanges) {
    fakes.userDefaults.values[settingskeys::kExternalLookups] = false;
    awake();
    fakes.lastMonitor->postChange();
    // Each pass sets the probe before posting the change, so the manager finds the new flags when
    // it looks. The last value is true, which is what the published reachable is compared with
    // below.
    for (const bool reachable : {false, true, false, true}) {
        manager->onMenuAboutToShow();
        manager->onMenuAboutToHide();
        manager->refresh();
        fakes.statusPublisher.requestRefresh();
        fakes.reachabilityProbe.flags =
            reachable ? ReachabilityFlags(ReachabilityFlag::Reachable) : ReachabilityFlags();
        fakes.lastMonitor->postChange();
    }
    testsupport::serveEventsFor(std::chrono::milliseconds(400));
    EXPECT_TRUE(fakes.httpClient.requested.isEmpty());

    EXPECT_EQ(externalTitles(), QStringList{"Lookups off#"});
    EXPECT_TRUE(item->hasImage) << "the panel keeps the icon";
    EXPECT_EQ(item->title, QString());
    EXPECT_EQ(item->toolTip, QStringLiteral("Lookups off"));
    // Publishing may still be queued, so pending events are handled before the last status is
    // read.
    QCoreApplication::processEvents();
    ASSERT_FALSE(fakes.statusPublisher.published.isEmpty());
    const AddressStatus& status = fakes.statusPublisher.published.last();
    EXPECT_FALSE(status.external);
    EXPECT_EQ(status.reachable, true) << "the route is still read";
    // The one eth0 record from SetUp(): local addresses are published with lookups off as well.
    EXPECT_EQ(status.local.size(), 1);
}

TEST_F(LookupsOffTest, TurningItOffDropsWhatIsInFlightAndTheAnswerAndOnLooksUpOnce) {
    awake();
    fakes.lastMonitor->postChange();
    fakes.httpClient.replyBody(kReply);
    // Makes sure an address is really on show; otherwise the empty title checked after switching
    // off would prove nothing.
    ASSERT_EQ(item->title, QStringLiteral("203.0.113.7"));
    manager->refresh();
    ASSERT_EQ(fakes.httpClient.pending.size(), 1U);

    setLookups(false);
    EXPECT_TRUE(fakes.httpClient.pending.empty()) << "the request in flight is cancelled";
    EXPECT_EQ(externalTitles(), QStringList{"Lookups off#"});
    EXPECT_TRUE(item->hasImage);
    EXPECT_EQ(item->title, QString());
    EXPECT_FALSE(manager->externalAddress());

    // Counts requests already made, including the cancelled one: the network change and the
    // refresh make 2, so exactly 3 are expected after switching on.
    const qsizetype before = fakes.httpClient.requested.size();
    setLookups(true);
    // Right after a cancelled request the next one waits a moment (the restart spacing).
    ASSERT_TRUE(testsupport::waitUntil([&] { return !fakes.httpClient.pending.empty(); }));
    // Served on after the first request is pending, so that a second, later lookup would be
    // counted as well.
    testsupport::serveEventsFor(std::chrono::milliseconds(400));
    EXPECT_EQ(fakes.httpClient.requested.size(), before + 1);
    fakes.httpClient.replyBody(kReply);
    EXPECT_EQ(item->title, QStringLiteral("203.0.113.7"));
    EXPECT_EQ(externalTitles().value(0), QStringLiteral("203.0.113.7"));
    // The address that comes back is no change to tell of.
    EXPECT_TRUE(fakes.notificationCenter.requests.isEmpty());
}

TEST_F(LookupsOffTest, ASettingsFileFromBeforeCountsAsOn) {
    // Guards the premise: the key must be absent, not stored as true, for the test to show what
    // the default is.
    ASSERT_FALSE(fakes.userDefaults.value(settingskeys::kExternalLookups).isValid());
    awake();
    fakes.lastMonitor->postChange();
    EXPECT_EQ(fakes.httpClient.requested.size(), 1);
}

}  // namespace
