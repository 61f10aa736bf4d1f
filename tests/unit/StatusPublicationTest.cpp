// SPDX-License-Identifier: GPL-3.0-or-later
// What the program tells scripts: the status it publishes, once for each change, and a refresh
// asked from outside.
#include "commandline/StatusText.h"
#include "externaladdress/ExternalAddressLookup.h"
#include "externaladdress/LookupService.h"
#include "platform/BoundedText.h"
#include "platform/HistoryEntry.h"
#include "settings/SettingsKeys.h"
#include "tests/support/FakeLookupTimer.h"
#include "tests/unit/StatusItemManagerFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <map>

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
                                                       "United Kingdom", "Built-in", "GB"}));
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

// Reachable follows the route at once; the lookup's state tells what the address awaits.
TEST_F(StatusPublicationTest, AReturningRouteIsPublishedAtOnceAndThenItsAnswer) {
    fakes.reachabilityProbe.flags = ReachabilityFlags();
    fakes.lastMonitor->postChange();
    settle();
    ASSERT_EQ(published().size(), 1);
    EXPECT_EQ(published()[0].lookupState, LookupState::Idle) << "no route, nothing to look up";
    fakes.reachabilityProbe.flags = ReachabilityFlags(ReachabilityFlag::Reachable);
    fakes.lastMonitor->postChange();
    settle();
    ASSERT_EQ(published().size(), 2);
    EXPECT_TRUE(published()[1].reachable) << "the route is back before any answer";
    EXPECT_FALSE(published()[1].external);
    EXPECT_EQ(published()[1].lookupState, LookupState::LookingUp);
    fakes.httpClient.replyBody(kReply);
    settle();
    ASSERT_EQ(published().size(), 3);
    EXPECT_TRUE(published()[2].reachable);
    EXPECT_EQ(published()[2].external->ip, QStringLiteral("203.0.113.7"));
    EXPECT_EQ(published()[2].lookupState, LookupState::Idle);

    // A failed lookup is told as such, whatever was held before.
    manager->refreshInBackground();
    settle();
    EXPECT_EQ(published().last().lookupState, LookupState::Idle) << "an address is still held";
    fakes.httpClient.reply(HttpReply{std::nullopt, 0, QStringLiteral("timed out"), std::nullopt});
    settle();
    EXPECT_EQ(published().last().lookupState, LookupState::Failed);
    EXPECT_TRUE(published().last().reachable);
    EXPECT_FALSE(published().last().external);

    fakes.userDefaults.setValue(settingskeys::kExternalLookups, false);
    settle();
    EXPECT_EQ(published().last().lookupState, LookupState::Off);
    EXPECT_TRUE(published().last().reachable) << "lookups off still read the route";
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

// The same path as a chosen line's, without the menu.
TEST_F(StatusPublicationTest, ACopyFromOutsideGoesToTheClipboardWithoutOpeningTheMenu) {
    fakes.pasteboard.contents = QStringLiteral("something else");
    fakes.statusPublisher.requestCopy(QStringLiteral("203.0.113.7"));
    EXPECT_EQ(fakes.pasteboard.operations, (QStringList{"set:203.0.113.7"}));
    EXPECT_EQ(fakes.pasteboard.contents, QStringLiteral("203.0.113.7"));
    EXPECT_EQ(item->clicks, 0);
}

// 20 Refreshes a second for 20 s, from a script, against a service that answers each request
// 1 s after it came: each lookup ends with its answer shown, none is cancelled by the next
// Refresh; a network change still cancels the lookup at once.
TEST_F(StatusPublicationTest, AFloodOfRefreshesJoinsTheYoungLookupAndEachAnswerShows) {
    using namespace std::chrono_literals;
    testsupport::FakeLookupClock clock;
    testsupport::FakeLookupTimer timer(clock);
    manager->lookup()->setTimer(&timer);
    fakes.httpClient.requested.clear();
    std::map<HttpClient::RequestId, LookupTimer::Time> sentAt;
    int answered = 0;
    const auto serve = [&] {
        for (std::size_t i = 0; i < fakes.httpClient.pending.size();) {
            const auto sent =
                sentAt.emplace(fakes.httpClient.pending[i].id, clock.now).first->second;
            if (clock.now - sent >= 1s) {
                ++answered;
                fakes.httpClient.replyBody(
                    QStringLiteral(R"({"ip":"198.51.100.%1"})").arg(answered).toUtf8(), 200, i);
            } else {
                ++i;
            }
        }
    };
    for (int i = 0; i < 20 * 20; ++i) {
        fakes.statusPublisher.requestRefresh();
        serve();
        clock.advance(50ms);
        serve();
    }
    clock.advance(1s);
    serve();
    settle();

    EXPECT_TRUE(fakes.httpClient.cancelled.isEmpty());
    EXPECT_EQ(answered, fakes.httpClient.requested.size()) << "every request was answered";
    EXPECT_GE(answered, 10);
    EXPECT_LE(answered, 21) << "a lookup at a time";
    ASSERT_FALSE(published().isEmpty());
    ASSERT_TRUE(published().last().external);
    EXPECT_EQ(published().last().external->ip, QStringLiteral("198.51.100.%1").arg(answered));
    EXPECT_EQ(manager->externalAddress(), QStringLiteral("198.51.100.%1").arg(answered));

    fakes.statusPublisher.requestRefresh();
    ASSERT_EQ(fakes.httpClient.pending.size(), 1u);
    const HttpClient::RequestId young = fakes.httpClient.pending.front().id;
    clock.advance(ExternalAddressLookup::kRestartSpacing);
    fakes.lastMonitor->postChange();
    EXPECT_EQ(fakes.httpClient.cancelled, QList<HttpClient::RequestId>{young});
    ASSERT_EQ(fakes.httpClient.pending.size(), 1u) << "asked again at once";
}

// A service that says a megabyte of each text, under a name of a megabyte: each place that
// holds them holds a line's worth.
class LongTextsTest : public StatusItemManagerFixture {
protected:
    void SetUp() override {
        fakes.withStatusPublisher = true;
        const LookupServiceList list = parseLookupServices(
            R"([{"name":")" + QByteArray(kMegabyte, 'N') +
            R"(","url":"https://long.test/","fields":{"ip":"ip","organisation":"org","city":"city","country":"country"}}])");
        ASSERT_TRUE(list.services.has_value()) << qPrintable(list.error);
        createManager(*list.services);
        fakes.interfaceLister.records = {ipv4("eth0", "192.0.2.10", InterfaceKind::Ethernet)};
        awake();
    }

    static QByteArray reply(const char* ip) {
        return R"({"ip":")" + QByteArray(ip) + R"(","org":"AS64496 )" + QByteArray(kMegabyte, 'O') +
               R"(","city":")" + QByteArray(kMegabyte, 'C') + R"(","country":")" +
               QByteArray(kMegabyte, 'K') + R"("})";
    }

    static std::string cut(char letter) {
        return (QString(255, QLatin1Char(letter)) + QStringLiteral("…")).toStdString();
    }

    static constexpr qsizetype kMegabyte = 1'000'000;
};

TEST_F(LongTextsTest, TheMenuTheStatusTheJsonAndTheHistoryHoldALinesWorth) {
    // Openings against a service that gives two addresses in turn: each is a change.
    for (const char* ip : {"203.0.113.7", "198.51.100.4", "203.0.113.7", "198.51.100.4"}) {
        manager->onMenuAboutToShow();
        ASSERT_EQ(fakes.httpClient.pending.size(), 1u);
        fakes.httpClient.replyBody(reply(ip));
        manager->onMenuAboutToHide();
        QCoreApplication::processEvents();
    }

    const AddressStatus status = manager->addressStatus();
    ASSERT_TRUE(status.external);
    EXPECT_EQ(status.external->ip, QStringLiteral("198.51.100.4"));
    EXPECT_EQ(status.external->organisation.toStdString(), cut('O'));
    EXPECT_EQ(status.external->city.toStdString(), cut('C'));
    EXPECT_EQ(status.external->country.toStdString(), cut('K'));
    EXPECT_EQ(status.external->source.toStdString(), cut('N'));
    ASSERT_FALSE(fakes.statusPublisher.published.isEmpty());
    EXPECT_EQ(fakes.statusPublisher.published.last(), status) << "what D-Bus publishes";
    EXPECT_LT(statustext::jsonLine(status).size(), 2'000);

    const QStringList titles = menuTitles();
    // The longest line is the location: a label, the city and the country.
    for (const QString& title : titles) {
        EXPECT_LE(title.size(), 2 * boundedtext::kMaxLength + 20) << title.size();
    }
    const QString lines = titles.join('\n');
    EXPECT_TRUE(
        lines.contains(QStringLiteral("Organisation: ") + QString::fromStdString(cut('O'))));
    EXPECT_TRUE(lines.contains(QStringLiteral("Location: ") + QString::fromStdString(cut('C')) +
                               QStringLiteral(", ") + QString::fromStdString(cut('K'))));

    ASSERT_EQ(fakes.addressHistory.stored.size(), 4);
    for (const HistoryEntry& entry : fakes.addressHistory.stored) {
        EXPECT_EQ(entry.organisation.value_or(QString()).toStdString(), cut('O'));
        EXPECT_EQ(entry.source.toStdString(), cut('N'));
        EXPECT_LT(historyline::toLine(entry).size(), 2'000);
    }
}

}  // namespace
