// SPDX-License-Identifier: GPL-3.0-or-later
// Suspend and resume: what was asked before the sleep never counts, and after the resume the
// interfaces are read at once and the address is looked up once, when the network has settled
// or the monitor reported a change.
#include "externaladdress/ExternalAddressLookup.h"
#include "settings/SettingsKeys.h"
#include "tests/support/Wait.h"
#include "tests/unit/StatusItemManagerFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

using namespace std::chrono_literals;

constexpr const char* kFirst = "203.0.113.7";
constexpr const char* kSecond = "198.51.100.4";

QByteArray replyFor(const char* address) {
    return QByteArray(R"({"ip":")") + address + R"(","organisation":"Example Networks"})";
}

class ResumeTest : public StatusItemManagerFixture {
protected:
    void SetUp() override {
        StatusItemManagerFixture::SetUp();
        // The settling is the zero-time timer's turn of the event loop.
        manager->setResumeSettleDelay(0ms);
        fakes.interfaceLister.records = {ipv4("eth0", "192.0.2.10", InterfaceKind::Ethernet)};
        fakes.userDefaults.values[settingskeys::kShowIpAddress] = true;
        fakes.userDefaults.values[settingskeys::kDisplayNotifications] = true;
    }

    // Awake, with the first address shown.
    void showFirstAddress() {
        awake();
        fakes.lastMonitor->postChange();
        ASSERT_EQ(fakes.httpClient.pending.size(), 1U);
        fakes.httpClient.replyBody(replyFor(kFirst));
        ASSERT_EQ(item->title, QString::fromLatin1(kFirst));
    }

    // Lets the settling fire, and waits for the one request it makes (a cancelled request just
    // before holds the next one back a moment).
    bool settleAndAwaitRequest() {
        QCoreApplication::processEvents();
        return testsupport::waitUntil([this] { return !fakes.httpClient.pending.empty(); });
    }

    // Serves the event loop past the settling and the restart spacing: for checks that no
    // further request is made.
    void serveAWhile() {
        testsupport::serveEventsFor(ExternalAddressLookup::kRestartSpacing + 150ms);
    }

    qsizetype requests() const { return fakes.httpClient.requested.size(); }
    qsizetype notifications() const { return fakes.notificationCenter.requests.size(); }
};

struct AfterResumeCase {
    const char* name;
    const char* answer;
    qsizetype notifications;
};

class ResumeAnswerTest : public ResumeTest,
                         public ::testing::WithParamInterface<AfterResumeCase> {};

TEST_P(ResumeAnswerTest, OneLookupOnceSettledNotifiedOnlyForANewAddress) {
    showFirstAddress();
    const qsizetype asked = requests();
    const qsizetype notified = notifications();
    const int listings = fakes.interfaceLister.calls;

    fakes.systemSleep.sleep();
    fakes.systemSleep.wake();
    EXPECT_GT(fakes.interfaceLister.calls, listings) << "the interfaces are read at the resume";
    EXPECT_EQ(requests(), asked) << "nothing is asked before the network settled";

    ASSERT_TRUE(settleAndAwaitRequest());
    EXPECT_EQ(requests(), asked + 1);
    EXPECT_EQ(item->title, QString::fromLatin1(kFirst)) << "the address stays until the answer";
    fakes.httpClient.replyBody(replyFor(GetParam().answer));
    EXPECT_EQ(item->title, QString::fromLatin1(GetParam().answer));
    EXPECT_EQ(notifications(), notified + GetParam().notifications);

    serveAWhile();
    EXPECT_EQ(requests(), asked + 1) << "one lookup for the resume";
}

INSTANTIATE_TEST_SUITE_P(Answers, ResumeAnswerTest,
                         ::testing::Values(AfterResumeCase{"SameAddress", kFirst, 0},
                                           AfterResumeCase{"NewAddress", kSecond, 1}),
                         [](const ::testing::TestParamInfo<AfterResumeCase>& test) {
                             return std::string(test.param.name);
                         });

TEST_F(ResumeTest, ARequestInFlightAtTheSleepNeverCounts) {
    showFirstAddress();
    manager->refresh();
    ASSERT_EQ(fakes.httpClient.pending.size(), 1U);
    const HttpClient::RequestId beforeSleep = fakes.httpClient.pending.front().id;

    fakes.systemSleep.sleep();
    EXPECT_TRUE(fakes.httpClient.pending.empty());
    EXPECT_TRUE(fakes.httpClient.cancelled.contains(beforeSleep));

    fakes.systemSleep.wake();
    ASSERT_TRUE(settleAndAwaitRequest());
    EXPECT_NE(fakes.httpClient.pending.front().id, beforeSleep);
    fakes.httpClient.replyBody(replyFor(kSecond));
    EXPECT_EQ(item->title, QString::fromLatin1(kSecond));
}

TEST_F(ResumeTest, ALookupAskedBeforeTheNetworkSettledIsNotJoined) {
    showFirstAddress();
    fakes.systemSleep.sleep();
    fakes.systemSleep.wake();
    // Opened before the settling: asked over a network that may not be back yet.
    manager->onMenuAboutToShow();
    ASSERT_EQ(fakes.httpClient.pending.size(), 1U);
    const HttpClient::RequestId early = fakes.httpClient.pending.front().id;

    QCoreApplication::processEvents();
    EXPECT_TRUE(fakes.httpClient.cancelled.contains(early));
    ASSERT_TRUE(testsupport::waitUntil([this] { return !fakes.httpClient.pending.empty(); }));
    EXPECT_NE(fakes.httpClient.pending.front().id, early);
    EXPECT_EQ(fakes.httpClient.pending.size(), 1U);
}

struct ChangeWhileSettlingCase {
    const char* name;
    // What changed in the monitor's report; true when it is shown (IPv6 is not).
    bool shownChange;
};

class ChangeWhileSettlingTest : public ResumeTest,
                                public ::testing::WithParamInterface<ChangeWhileSettlingCase> {};

TEST_P(ChangeWhileSettlingTest, AShownChangeServesTheResumeAHiddenOneDoesNot) {
    showFirstAddress();
    const qsizetype asked = requests();
    fakes.systemSleep.sleep();
    fakes.systemSleep.wake();

    if (GetParam().shownChange) {
        fakes.interfaceLister.records = {ipv4("wlan0", "192.0.2.77", InterfaceKind::Wireless)};
    } else {
        fakes.interfaceLister.records.append(ipv6("eth0", "2001:db8::7"));
    }
    fakes.lastMonitor->postChange();
    EXPECT_EQ(requests(), asked + (GetParam().shownChange ? 1 : 0));

    QCoreApplication::processEvents();
    serveAWhile();
    EXPECT_EQ(requests(), asked + 1) << "one lookup for the resume and the change";
    EXPECT_EQ(fakes.httpClient.pending.size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangeWhileSettlingTest,
                         ::testing::Values(ChangeWhileSettlingCase{"NewInterface", true},
                                           ChangeWhileSettlingCase{"HiddenIPv6", false}),
                         [](const ::testing::TestParamInfo<ChangeWhileSettlingCase>& test) {
                             return std::string(test.param.name);
                         });

TEST_F(ResumeTest, SleepingAgainBeforeTheNetworkSettledLooksNothingUp) {
    showFirstAddress();
    const qsizetype asked = requests();
    fakes.systemSleep.sleep();
    fakes.systemSleep.wake();
    fakes.systemSleep.sleep();
    serveAWhile();
    EXPECT_EQ(requests(), asked);

    fakes.systemSleep.wake();
    ASSERT_TRUE(settleAndAwaitRequest());
    EXPECT_EQ(requests(), asked + 1);
}

TEST_F(ResumeTest, WithoutARouteAfterTheResumeItSaysNotConnected) {
    showFirstAddress();
    const qsizetype asked = requests();
    fakes.systemSleep.sleep();
    fakes.reachabilityProbe.flags = ReachabilityFlags();
    fakes.systemSleep.wake();
    QCoreApplication::processEvents();
    serveAWhile();
    EXPECT_EQ(requests(), asked);
    EXPECT_EQ(menuops::itemTitle(*manager->externalAddressItems().value(0)),
              QStringLiteral("Not Connected"));
}

}  // namespace
