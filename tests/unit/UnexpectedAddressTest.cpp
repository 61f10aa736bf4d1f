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
// The first line of the tooltip, the menu's section and the title while the warning is on.
const QString kUnexpected = QStringLiteral("Unexpected address");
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
    EXPECT_EQ(toolTipFirstLine(), kUnexpected);
    EXPECT_EQ(item->toolTip, kUnexpected + QStringLiteral("\n203.0.113.7"));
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

TEST_F(UnexpectedAddressTest, CopyOnTheWarningCopiesTheUnexpectedAddress) {
    answer(kHome);
    answer(kMullvad);
    const QList<FakeNotificationCenter::Request>& requests = fakes.notificationCenter.requests;
    ASSERT_EQ(requests.size(), 2);
    ASSERT_TRUE(requests[0].content.action.has_value());
    EXPECT_EQ(requests[0].content.action->label, QStringLiteral("Copy"));
    EXPECT_FALSE(requests[1].content.action.has_value()) << "the all-clear offers nothing";

    EXPECT_FALSE(
        fakes.notificationCenter.invokeAction(requests[0].identifier, QStringLiteral("default")));
    EXPECT_EQ(fakes.pasteboard.operations, QStringList());
    EXPECT_TRUE(fakes.notificationCenter.invokeAction(requests[0].identifier,
                                                      requests[0].content.action->key));
    // The address alone, not the organisation and place the body tells with it.
    EXPECT_EQ(fakes.pasteboard.operations, (QStringList{QStringLiteral("set:203.0.113.7")}));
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

class UnexpectedAddressMenuTest : public UnexpectedAddressTest {
protected:
    QStringList section() const {
        const QList<QAction*> items = manager->externalAddressItems();
        return items.isEmpty() ? QStringList()
                               : menuTitles().mid(indexOf(items.first()), items.size());
    }
};

const QString kOrganisationReason =
    QStringLiteral("Its organisation, Example Networks, is not one of: Mullvad VPN AB.");

// In the menu, the tooltip and the title, in icon mode and in address mode; all gone when the
// address is expected again.
TEST_F(UnexpectedAddressMenuTest, TheWarningLeadsTheSectionTheToolTipAndTheTitle) {
    // Icon mode first: the answers' own rebuild switches to address mode, not back.
    for (const bool addressMode : {false, true}) {
        SCOPED_TRACE(addressMode ? "address mode" : "icon mode");
        fakes.userDefaults.values[settingskeys::kShowIpAddress] = addressMode;
        answer(kHome);
        EXPECT_EQ(section(), (QStringList{"Unexpected address#", "~" + kOrganisationReason + "#",
                                          "203.0.113.7", "~Organisation: Example Networks#",
                                          "~Location: Leeds, United Kingdom#"}));
        EXPECT_EQ(toolTipFirstLine(), kUnexpected);
        EXPECT_EQ(item->title,
                  addressMode ? QStringLiteral("Unexpected address: 203.0.113.7") : kUnexpected);

        // Revealed, the reason shows with the other details.
        fakes.modifierKeys.modifiers = Qt::KeyboardModifiers(Qt::AltModifier);
        manager->onMenuAboutToShow();
        fakes.modifierKeys.modifiers = Qt::KeyboardModifiers();
        fakes.httpClient.replyBody(kHome);
        EXPECT_EQ(section().value(1), kOrganisationReason + "#");
        manager->onMenuAboutToHide();

        answer(kMullvad);
        EXPECT_EQ(section(), (QStringList{"193.138.218.74", "~Organisation: Mullvad VPN AB#",
                                          "~Location: Stockholm, Sweden#"}));
        EXPECT_FALSE(item->toolTip.contains(kUnexpected));
        EXPECT_EQ(item->title, addressMode ? QStringLiteral("193.138.218.74") : QString());
    }
}

// A rule edited while the address stays unexpected: the reasons follow at once.
TEST_F(UnexpectedAddressMenuTest, TheReasonsFollowTheRules) {
    answer(kHome);
    fakes.userDefaults.setValue(settingskeys::kExpectedCountries,
                                QStringList{QStringLiteral("Sweden")});
    EXPECT_TRUE(item->needsAttention);
    EXPECT_EQ(section().mid(0, 3),
              (QStringList{"Unexpected address#", "~" + kOrganisationReason + "#",
                           "~Its country, United Kingdom, is not one of: Sweden.#"}));
}

// Both families' answers unexpected: each reason names its address.
TEST_F(UnexpectedAddressMenuTest, EachReasonNamesItsAddressWhenBothAreUnexpected) {
    const QUrl v4(QStringLiteral("https://four.test/"));
    const QUrl v6(QStringLiteral("https://six.test/"));
    LookupService six = LookupService::inLookupFormat(QStringLiteral("six"), v6);
    six.family = ServiceFamily::ipv6;
    createManager(QList{LookupService::inLookupFormat(QStringLiteral("four"), v4), six});
    awake();
    fakes.userDefaults.values[settingskeys::kShowIPv6Addresses] = true;
    fakes.reachabilityProbe.flags = kRoute;
    fakes.reachabilityProbe.ipv6Flags = kRoute;
    manager->updateExternalAddress();
    ASSERT_EQ(fakes.httpClient.pending.size(), 2u);
    fakes.httpClient.replyBody(kHome, 200, fakes.httpClient.pending[0].url == v4 ? 0 : 1);
    fakes.httpClient.replyBody(R"({"ip":"2001:db8::7","organisation":"Example Networks"})");
    EXPECT_EQ(section().mid(0, 3),
              (QStringList{"Unexpected address#", "~203.0.113.7: " + kOrganisationReason + "#",
                           "~2001:db8::7: " + kOrganisationReason + "#"}));
}

}  // namespace
