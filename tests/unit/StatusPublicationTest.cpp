// SPDX-License-Identifier: GPL-3.0-or-later
// What the program tells scripts: the status it publishes, once for each change, and a refresh
// asked from outside.
#include "tests/unit/StatusItemManagerFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

constexpr const char* kReply =
    R"({"ip":"203.0.113.7","organisation":"Example Networks","city":"Leeds","country":"United Kingdom"})";

class StatusPublicationTest : public StatusItemManagerFixture {
protected:
    void SetUp() override {
        fakes.withStatusPublisher = true;
        StatusItemManagerFixture::SetUp();
        fakes.interfaceLister.records = {ipv4("eth0", "192.0.2.10", InterfaceKind::Ethernet),
                                         loopback("lo", "127.0.0.1")};
        awake();
        fakes.lastMonitor->postChange();
        fakes.httpClient.replyBody(kReply);
        settle();
        fakes.statusPublisher.published.clear();
    }

    // Publication waits for the event loop, so that one change is told once.
    static void settle() { QCoreApplication::processEvents(); }

    const QList<AddressStatus>& published() const { return fakes.statusPublisher.published; }
};

TEST_F(StatusPublicationTest, TheStatusIsWhatTheMenuShows) {
    const AddressStatus status = manager->addressStatus();
    EXPECT_EQ(status.local, (QList<LocalAddressRecord>{{"eth0", "192.0.2.10", "Ethernet"}}));
    ASSERT_TRUE(status.external);
    EXPECT_EQ(*status.external, (ExternalAddressRecord{"203.0.113.7", "Example Networks", "Leeds",
                                                       "United Kingdom", "Built-in"}));
    EXPECT_TRUE(status.reachable);
    EXPECT_TRUE(status.externalV6.isEmpty());
}

TEST_F(StatusPublicationTest, ARouteThatGoesIsPublishedOnceWithBothSections) {
    fakes.interfaceLister.records = {loopback("lo", "127.0.0.1")};
    fakes.reachabilityProbe.flags = ReachabilityFlags();
    fakes.lastMonitor->postChange();
    EXPECT_TRUE(published().isEmpty()) << "nothing before the event loop turns";
    settle();
    ASSERT_EQ(published().size(), 1);
    EXPECT_EQ(published()[0], AddressStatus());
}

TEST_F(StatusPublicationTest, AReturningRouteIsPublishedWithItsAnswer) {
    fakes.reachabilityProbe.flags = ReachabilityFlags();
    fakes.lastMonitor->postChange();
    settle();
    fakes.reachabilityProbe.flags = ReachabilityFlags(ReachabilityFlag::Reachable);
    fakes.lastMonitor->postChange();
    settle();
    // While the answer is awaited the menu still says "Not Connected", and so does the status.
    ASSERT_EQ(published().size(), 2);
    EXPECT_FALSE(published()[1].reachable);
    EXPECT_FALSE(published()[1].external);
    fakes.httpClient.replyBody(kReply);
    settle();
    ASSERT_EQ(published().size(), 3);
    EXPECT_TRUE(published()[2].reachable);
    EXPECT_EQ(published()[2].external->ip, QStringLiteral("203.0.113.7"));
}

TEST_F(StatusPublicationTest, ARefreshFromOutsideLooksUpWithoutOpeningTheMenu) {
    const qsizetype requests = fakes.httpClient.requested.size();
    const int listings = fakes.interfaceLister.calls;
    fakes.statusPublisher.requestRefresh();
    EXPECT_EQ(item->clicks, 0);
    EXPECT_EQ(fakes.interfaceLister.calls, listings + 1);
    EXPECT_EQ(fakes.httpClient.requested.size(), requests + 1);
    fakes.httpClient.replyBody(
        R"({"ip":"198.51.100.4","organisation":"Example Networks","city":"Leeds","country":"United Kingdom"})");
    settle();
    ASSERT_FALSE(published().isEmpty());
    EXPECT_EQ(published().last().external->ip, QStringLiteral("198.51.100.4"));
}

}  // namespace
