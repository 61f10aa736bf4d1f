// SPDX-License-Identifier: GPL-3.0-or-later
// The warning of an unexpected external address: the item's attention state, the tooltip's
// first line, one notification when it starts and one when it ends, and what scripts are told.
#include "settings/SettingsKeys.h"
#include "tests/unit/StatusItemManagerFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

constexpr ReachabilityFlags kRoute = ReachabilityFlag::Reachable;
const ReachabilityFlags kVpnRoute = ReachabilityFlag::Reachable | ReachabilityFlag::ThroughVpn;

constexpr const char* kMullvad =
    R"({"ip":"193.138.218.74","organisation":"Mullvad VPN AB","city":"Stockholm","country":"Sweden"})";
constexpr const char* kHome =
    R"({"ip":"203.0.113.7","organisation":"Example Networks","city":"Leeds","country":"United Kingdom"})";

const QString kUnexpectedTitle = QStringLiteral("Unexpected external address");
const QString kHomeUnexpected = QStringLiteral(
    "Your external IP address is 203.0.113.7 (Example Networks, Leeds, United Kingdom).\n"
    "Its organisation, Example Networks, is not one of: Mullvad VPN AB.");
const QString kExpectedTitle = QStringLiteral("External address as expected");
const QString kMullvadExpected = QStringLiteral(
    "Your external IP address is now 193.138.218.74 (Mullvad VPN AB, Stockholm, Sweden), as "
    "expected.");

class UnexpectedAddressTest : public StatusItemManagerFixture {
protected:
    void SetUp() override {
        fakes.withStatusPublisher = true;
        StatusItemManagerFixture::SetUp();
        fakes.userDefaults.values[settingskeys::kWarnUnexpectedAddress] = true;
        fakes.userDefaults.values[settingskeys::kExpectedOrganisations] =
            QStringList{QStringLiteral("Mullvad VPN AB")};
        awake();
    }

    // A network change with the probe's routes, then the answer to the lookup it starts.
    void answer(const char* body, ReachabilityFlags route = kRoute) {
        fakes.reachabilityProbe.flags = route;
        fakes.lastMonitor->postChange();
        ASSERT_EQ(fakes.httpClient.pending.size(), 1u);
        fakes.httpClient.replyBody(body);
    }
    void loseTheRoute() {
        fakes.reachabilityProbe.flags = ReachabilityFlags();
        fakes.lastMonitor->postChange();
    }

    // "title|body" of each notification so far.
    QStringList notifications() const {
        QStringList texts;
        for (const auto& request : fakes.notificationCenter.requests) {
            texts.append(request.content.title + QLatin1Char('|') + request.content.body);
        }
        return texts;
    }
    QString toolTipFirstLine() const { return item->toolTip.section(QLatin1Char('\n'), 0, 0); }
    bool publishedExpected() {
        QCoreApplication::processEvents();
        return !fakes.statusPublisher.published.isEmpty() &&
               fakes.statusPublisher.published.last().expected;
    }
};

TEST_F(UnexpectedAddressTest, WarnsOnceWhenItStartsAndOnceWhenItEnds) {
    answer(kMullvad);
    EXPECT_FALSE(item->needsAttention);
    EXPECT_TRUE(notifications().isEmpty()) << "an expected first answer is no news";
    EXPECT_TRUE(publishedExpected());

    answer(kHome);
    EXPECT_TRUE(item->needsAttention);
    EXPECT_EQ(toolTipFirstLine(), kUnexpectedTitle);
    EXPECT_EQ(item->toolTip, kUnexpectedTitle + QStringLiteral("\n203.0.113.7"));
    EXPECT_EQ(notifications(), QStringList{kUnexpectedTitle + QLatin1Char('|') + kHomeUnexpected});
    EXPECT_FALSE(publishedExpected());

    // The same verdict again, and after a time without any answer, is not told again.
    manager->refreshInBackground();
    fakes.httpClient.replyBody(kHome);
    loseTheRoute();
    EXPECT_FALSE(item->needsAttention) << "no address, nothing to warn of";
    EXPECT_EQ(toolTipFirstLine(), QStringLiteral("Not Connected"));
    answer(kHome);
    EXPECT_TRUE(item->needsAttention);
    EXPECT_EQ(notifications().size(), 1);

    answer(kMullvad);
    EXPECT_FALSE(item->needsAttention);
    EXPECT_EQ(item->toolTip, QStringLiteral("193.138.218.74"));
    EXPECT_EQ(notifications(), (QStringList{kUnexpectedTitle + QLatin1Char('|') + kHomeUnexpected,
                                            kExpectedTitle + QLatin1Char('|') + kMullvadExpected}));
    EXPECT_TRUE(publishedExpected());
}

TEST_F(UnexpectedAddressTest, TheAttentionImageIsTheBundlesOwnInColour) {
    EXPECT_EQ(item->attentionImage, fakes.mainBundle.imageNamed(QStringLiteral("AttentionIcon")));
    EXPECT_FALSE(item->attentionImage.isTemplate());
}

TEST_F(UnexpectedAddressTest, AnUnexpectedFirstAnswerWarnsAtOnce) {
    answer(kHome);
    EXPECT_TRUE(item->needsAttention);
    EXPECT_EQ(notifications(), QStringList{kUnexpectedTitle + QLatin1Char('|') + kHomeUnexpected});
}

TEST_F(UnexpectedAddressTest, TheVpnRuleFollowsTheRouteEachAnswerWasLookedUpOver) {
    fakes.userDefaults.values[settingskeys::kExpectedOrganisations] = QStringList();
    fakes.userDefaults.values[settingskeys::kExpectedWithVpnRoute] = true;
    answer(kHome, kVpnRoute);
    EXPECT_FALSE(item->needsAttention);

    // The VPN goes: until the new answer comes, the one held was looked up through it.
    fakes.reachabilityProbe.flags = kRoute;
    fakes.lastMonitor->postChange();
    EXPECT_FALSE(item->needsAttention);
    EXPECT_TRUE(notifications().isEmpty());
    fakes.httpClient.replyBody(kHome);
    EXPECT_TRUE(item->needsAttention);
    EXPECT_EQ(notifications(),
              QStringList{kUnexpectedTitle +
                          QStringLiteral("|Your external IP address is 203.0.113.7 "
                                         "(Example Networks, Leeds, United Kingdom).\n"
                                         "No VPN interface carries the default route.")});
}

TEST_F(UnexpectedAddressTest, AnIPv6AnswerPastTheTunnelCounts) {
    const QUrl v4(QStringLiteral("https://four.test/"));
    const QUrl v6(QStringLiteral("https://six.test/"));
    LookupService six = LookupService::inLookupFormat(QStringLiteral("six"), v6);
    six.family = ServiceFamily::ipv6;
    manager = std::make_unique<StatusItemManager>(
        fakes.platform(), QList{LookupService::inLookupFormat(QStringLiteral("four"), v4), six});
    manager->setMenu(menu.get());
    awake();
    fakes.userDefaults.values[settingskeys::kShowIPv6Addresses] = true;
    fakes.userDefaults.values[settingskeys::kExpectedOrganisations] = QStringList();
    fakes.userDefaults.values[settingskeys::kExpectedWithVpnRoute] = true;
    fakes.reachabilityProbe.flags = kVpnRoute;
    fakes.reachabilityProbe.ipv6Flags = kRoute;  // IPv6 goes around the tunnel
    manager->updateExternalAddress();
    ASSERT_EQ(fakes.httpClient.pending.size(), 2u);
    const auto answerFor = [this](const QUrl& url, const QByteArray& body) {
        for (std::size_t i = 0; i < fakes.httpClient.pending.size(); ++i) {
            if (fakes.httpClient.pending[i].url == url) {
                fakes.httpClient.replyBody(body, 200, i);
                return;
            }
        }
        ADD_FAILURE() << "nothing asked of " << url.toString().toStdString();
    };
    answerFor(v4, kMullvad);
    EXPECT_FALSE(item->needsAttention);
    answerFor(v6, R"({"ip":"2001:db8::7","organisation":"Example Networks"})");
    EXPECT_TRUE(item->needsAttention);
    EXPECT_EQ(
        notifications(),
        QStringList{kUnexpectedTitle +
                    QStringLiteral("|Your external IP address is 2001:db8::7 (Example "
                                   "Networks).\nNo VPN interface carries the default route.")});
    EXPECT_FALSE(publishedExpected());
}

TEST_F(UnexpectedAddressTest, TheSettingsCountAtOnce) {
    fakes.userDefaults.setValue(settingskeys::kWarnUnexpectedAddress, false);
    answer(kHome);
    EXPECT_FALSE(item->needsAttention) << "off, nothing is unexpected";
    EXPECT_TRUE(publishedExpected());
    EXPECT_TRUE(notifications().isEmpty());

    fakes.userDefaults.setValue(settingskeys::kWarnUnexpectedAddress, true);
    EXPECT_TRUE(item->needsAttention);
    EXPECT_EQ(notifications().size(), 1);

    // A rule that takes the address in ends the warning, and says so.
    fakes.userDefaults.setValue(settingskeys::kExpectedCountries,
                                QStringList{QStringLiteral("GB")});
    EXPECT_FALSE(item->needsAttention);
    EXPECT_EQ(toolTipFirstLine(), QStringLiteral("203.0.113.7"));
    ASSERT_EQ(notifications().size(), 2);
    EXPECT_TRUE(notifications()[1].startsWith(kExpectedTitle));

    fakes.userDefaults.setValue(settingskeys::kExpectedCountries, QStringList());
    EXPECT_TRUE(item->needsAttention);
    fakes.userDefaults.setValue(settingskeys::kWarnUnexpectedAddress, false);
    EXPECT_FALSE(item->needsAttention);
    EXPECT_EQ(notifications().size(), 3) << "turning the warning off tells nothing";
}

TEST_F(UnexpectedAddressTest, LookupsOffEndTheWarningWithoutANotification) {
    answer(kHome);
    ASSERT_TRUE(item->needsAttention);
    fakes.userDefaults.setValue(settingskeys::kExternalLookups, false);
    EXPECT_FALSE(item->needsAttention);
    EXPECT_EQ(item->toolTip, QStringLiteral("Lookups off"));
    EXPECT_EQ(notifications().size(), 1);
}

}  // namespace
