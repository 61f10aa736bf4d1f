// SPDX-License-Identifier: GPL-3.0-or-later
// The external section, tooltip and address mode, on fakes and a real offscreen menu.
#include "externaladdress/LookupService.h"
#include "settings/SettingsKeys.h"
#include "tests/support/Wait.h"
#include "tests/unit/StatusItemManagerFixture.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

const QByteArray kAllFour =
    R"({"ip":"203.0.113.7","city":"Leeds","country":"United Kingdom","organisation":"Example Networks"})";

class ExternalAddressSectionTest : public StatusItemManagerFixture {
protected:
    void SetUp() override {
        StatusItemManagerFixture::SetUp();
        // One local address: L = 2 (its line and its detail line).
        fakes.interfaceLister.records = {
            ipv4(QStringLiteral("eth0"), QStringLiteral("192.0.2.10"))};
    }

    // Start-up up to the first lookup, which is then pending.
    void start() {
        awake();
        fakes.lastMonitor->postChange();
    }

    void setShowIpAddress(bool on) { fakes.userDefaults.values[settingskeys::kShowIpAddress] = on; }

    int sectionStart() const { return static_cast<int>(manager->localAddressItems().size()) + 3; }

    // The external section as the menu shows it (see menuTitles for the marks), after checking
    // that it stands at L + 3 in the order of externalAddressItems, right before the fixed tail.
    QStringList section() const {
        const QList<QAction*>& items = manager->externalAddressItems();
        for (qsizetype i = 0; i < items.size(); ++i) {
            EXPECT_EQ(indexOf(items[i]), sectionStart() + i) << i;
        }
        EXPECT_EQ(indexOf(tail1), sectionStart() + items.size());
        EXPECT_EQ(indexOf(between2), sectionStart() - 1);
        return menuTitles().mid(sectionStart(), items.size());
    }

    void lookUp(const QByteArray& body, int status = 200) {
        manager->updateExternalAddress();
        fakes.httpClient.replyBody(body, status);
    }
};

TEST_F(ExternalAddressSectionTest, TheExampleWithTwoLocalLines) {
    start();
    ASSERT_EQ(manager->localAddressItems().size(), 2);
    ASSERT_EQ(fakes.httpClient.pending.size(), 1u);
    EXPECT_EQ(fakes.httpClient.requested.value(0), QUrl(QString::fromLatin1(kLookupUrl)));
    EXPECT_EQ(section(), QStringList{"Looking up…#"}) << "before the reply";

    fakes.httpClient.replyBody(kAllFour);

    const QList<QAction*>& items = manager->externalAddressItems();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(indexOf(items[0]), 5);
    EXPECT_EQ(section(), (QStringList{"203.0.113.7", "~Organisation: Example Networks#",
                                      "~Location: Leeds, United Kingdom#"}));
    EXPECT_EQ(manager->externalAddressHiddenItems(), items.mid(1));
    EXPECT_EQ(menuops::representedObject(*items[0]), QStringLiteral("203.0.113.7"));
    for (QAction* line : items) {
        EXPECT_TRUE(line->shortcut().isEmpty());
    }
    EXPECT_EQ(menuops::representedObject(*items[1]), QString());
    EXPECT_EQ(item->toolTip, QStringLiteral("203.0.113.7"));
    EXPECT_EQ(item->title, QString()) << "the button is not touched";
    EXPECT_TRUE(item->hasImage);
    EXPECT_EQ(manager->externalAddress(), QStringLiteral("203.0.113.7"));

    items[0]->trigger();
    EXPECT_EQ(fakes.pasteboard.contents, QStringLiteral("203.0.113.7"));
}

struct ReplyCase {
    const char* name;
    std::optional<QByteArray> body;
    int status;
    bool showIpAddress;
    QStringList section;
    const char* toolTip;
    std::optional<QString> externalAddress;
};

// Test names show the case name, not the bytes of the case.
void PrintTo(const ReplyCase& c, std::ostream* os) {
    *os << c.name;
}

class ExternalAddressReplyTest : public ExternalAddressSectionTest,
                                 public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ExternalAddressReplyTest, BuildsSectionToolTipAndTitle) {
    const ReplyCase& c = GetParam();
    setShowIpAddress(c.showIpAddress);
    start();
    fakes.httpClient.reply(HttpReply{c.body, c.status, {}, std::nullopt});

    EXPECT_EQ(section(), c.section);
    EXPECT_EQ(item->toolTip, QString::fromUtf8(c.toolTip));
    EXPECT_EQ(manager->externalAddress(), c.externalAddress);
    const bool addressMode = c.showIpAddress && c.externalAddress.has_value();
    EXPECT_EQ(item->title, addressMode ? *c.externalAddress : QString());
    EXPECT_EQ(item->hasImage, !addressMode);
}

const QString kAddress = QStringLiteral("203.0.113.7");
// A reply without an address is a failed lookup.
constexpr const char* kFailedText = "No answer from the lookup services";
constexpr const char* kFailedLine = "No answer from the lookup services#";

INSTANTIATE_TEST_SUITE_P(
    Replies, ExternalAddressReplyTest,
    ::testing::Values(
        ReplyCase{"AllFourIconMode",
                  kAllFour,
                  200,
                  false,
                  {"203.0.113.7", "~Organisation: Example Networks#",
                   "~Location: Leeds, United Kingdom#"},
                  "203.0.113.7",
                  kAddress},
        ReplyCase{"AllFourAddressMode",
                  kAllFour,
                  200,
                  true,
                  {"203.0.113.7", "~Organisation: Example Networks#",
                   "~Location: Leeds, United Kingdom#"},
                  "Example Networks\nLeeds, United Kingdom",
                  kAddress},
        ReplyCase{"IpAloneIconMode",
                  R"({"ip":"203.0.113.7"})",
                  200,
                  false,
                  {"203.0.113.7"},
                  "203.0.113.7",
                  kAddress},
        ReplyCase{"IpAloneAddressMode",
                  R"({"ip":"203.0.113.7"})",
                  200,
                  true,
                  {"203.0.113.7"},
                  "",
                  kAddress},
        ReplyCase{"CountryWithoutCity",
                  R"({"ip":"203.0.113.7","country":"United Kingdom"})",
                  200,
                  true,
                  {"203.0.113.7", "~Location: United Kingdom#"},
                  "United Kingdom",
                  kAddress},
        ReplyCase{"CityWithoutCountry",
                  R"({"ip":"203.0.113.7","city":"Leeds","country":null})",
                  200,
                  false,
                  {"203.0.113.7", "~Location: Leeds#"},
                  "203.0.113.7",
                  kAddress},
        ReplyCase{
            "CityAndCountryNull",
            R"({"ip":"203.0.113.7","city":null,"country":null,"organisation":"Example Networks"})",
            200,
            true,
            {"203.0.113.7", "~Organisation: Example Networks#"},
            "Example Networks",
            kAddress},
        ReplyCase{"EmptyTextsStillMakeLines",
                  R"({"ip":"203.0.113.7","city":"","country":"","organisation":""})",
                  200,
                  false,
                  {"203.0.113.7", "~Organisation: #", "~Location: , #"},
                  "203.0.113.7",
                  kAddress},
        ReplyCase{"AnIpThatIsNoAddress",
                  R"({"ip":"203.0.113.7 <a href='https://x.test/'>click</a>"})",
                  200,
                  true,
                  {kFailedLine},
                  kFailedText,
                  std::nullopt},
        ReplyCase{"Status500WithAGoodBody",
                  kAllFour,
                  500,
                  false,
                  {kFailedLine},
                  kFailedText,
                  std::nullopt},
        ReplyCase{"IpNull",
                  R"({"ip":null,"city":"Leeds"})",
                  200,
                  true,
                  {kFailedLine},
                  kFailedText,
                  std::nullopt},
        ReplyCase{"EmptyObject", "{}", 200, false, {kFailedLine}, kFailedText, std::nullopt},
        ReplyCase{"HtmlErrorPage",
                  "<html>Too Many Requests</html>",
                  429,
                  false,
                  {kFailedLine},
                  kFailedText,
                  std::nullopt},
        ReplyCase{
            "IpOfAWrongType", R"({"ip":42})", 200, false, {kFailedLine}, kFailedText, std::nullopt},
        ReplyCase{"NoBody", std::nullopt, 0, true, {kFailedLine}, kFailedText, std::nullopt}),
    [](const ::testing::TestParamInfo<ReplyCase>& test) { return std::string(test.param.name); });

TEST_F(ExternalAddressSectionTest, TheNextReplyUpdatesTheSectionInPlace) {
    start();
    fakes.httpClient.replyBody(kAllFour);
    const QList<QAction*> first = manager->externalAddressItems();
    lookUp(R"({"ip":"198.51.100.4","country":"Norway"})");

    EXPECT_EQ(section(), (QStringList{"198.51.100.4", "~Location: Norway#"}));
    // The address and location lines are the same items, retitled; the organisation went.
    const QList<QAction*> second = manager->externalAddressItems();
    EXPECT_EQ(second[0], first[0]);
    EXPECT_EQ(second[1], first[2]);
    EXPECT_EQ(indexOf(first[1]), -1);
    EXPECT_EQ(menuops::representedObject(*second[0]), QStringLiteral("198.51.100.4"));
    // The fixed items, two local lines and the new section: no copies left behind.
    EXPECT_EQ(menu->actions().size(), 5 + 2 + 2);
    EXPECT_EQ(item->toolTip, QStringLiteral("198.51.100.4"));
}

TEST_F(ExternalAddressSectionTest, AnIdenticalReplyChangesNothing) {
    start();
    fakes.httpClient.replyBody(kAllFour);
    const QList<QAction*> before = manager->externalAddressItems();
    int changes = 0;
    for (QAction* line : before) {
        QObject::connect(line, &QAction::changed, [&changes] { ++changes; });
    }
    const int toolTipSets = item->toolTipSets;

    manager->onMenuAboutToShow();
    fakes.httpClient.replyBody(kAllFour);

    EXPECT_EQ(manager->externalAddressItems(), before);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(item->toolTipSets, toolTipSets);
}

TEST_F(ExternalAddressSectionTest, EachChangeOfTheToolTipSetsItOnce) {
    start();
    EXPECT_EQ(item->toolTip, QStringLiteral("Looking up…"));
    EXPECT_EQ(item->toolTipSets, 1);
    fakes.httpClient.replyBody(kAllFour);
    EXPECT_EQ(item->toolTipSets, 2);
    lookUp(R"({"ip":"198.51.100.4"})");
    EXPECT_EQ(item->toolTipSets, 3);
    lookUp(R"({"ip":"198.51.100.4"})");
    EXPECT_EQ(item->toolTipSets, 3);
    fakes.reachabilityProbe.flags = ReachabilityFlags();
    manager->updateExternalAddress();
    EXPECT_EQ(item->toolTip, QStringLiteral("Not Connected"));
    EXPECT_EQ(item->toolTipSets, 4);
}

// A slow reply for the network as it was, and a fast one after it changed: only the second
// counts, in the section, the address, the panel and the notifications.
TEST_F(ExternalAddressSectionTest, AReplyFromBeforeTheLatestNetworkChangeNeverCounts) {
    setShowIpAddress(true);
    fakes.userDefaults.values[settingskeys::kDisplayNotifications] = true;
    start();
    fakes.httpClient.replyBody(R"({"ip":"192.0.2.200"})");
    manager->onMenuAboutToShow();
    ASSERT_EQ(fakes.httpClient.pending.size(), 1u);
    const HttpClient::Completion slow = fakes.httpClient.pending.front().completion;

    fakes.lastMonitor->postChange();
    EXPECT_EQ(fakes.httpClient.pending.size(), 0u) << "the slow request is cancelled";
    ASSERT_TRUE(testsupport::waitUntil([&] { return fakes.httpClient.pending.size() == 1u; }));
    fakes.httpClient.replyBody(R"({"ip":"203.0.113.50"})");
    // A client that answered the cancelled request all the same is not listened to either.
    slow(HttpReply{R"({"ip":"198.51.100.99"})", 200, {}, std::nullopt});

    EXPECT_EQ(section(), QStringList{"203.0.113.50"});
    EXPECT_EQ(item->title, QStringLiteral("203.0.113.50"));
    EXPECT_EQ(manager->externalAddress(), QStringLiteral("203.0.113.50"));
    ASSERT_EQ(fakes.notificationCenter.requests.size(), 1);
    EXPECT_EQ(
        fakes.notificationCenter.requests[0].content.body,
        QStringLiteral("Your IP address is now 203.0.113.50. It was previously 192.0.2.200."));
}

TEST_F(ExternalAddressSectionTest, ALookupInFlightIsDroppedWhenTheNetworkGoes) {
    start();
    ASSERT_EQ(fakes.httpClient.pending.size(), 1u);
    fakes.reachabilityProbe.flags = ReachabilityFlags();
    fakes.lastMonitor->postChange();
    EXPECT_TRUE(fakes.httpClient.pending.empty());
    EXPECT_EQ(section(), QStringList{"Not Connected#"});
}

// Network changes and refreshes in a burst: every one makes the lookup in flight stale, but
// the requests that replace it go out a few times a second at most.
TEST_F(ExternalAddressSectionTest, AFloodOfNetworkChangesCostsFewRequests) {
    start();
    for (int i = 0; i < 1000; ++i) {
        if (i % 2 == 0) {
            fakes.lastMonitor->postChange();
        } else {
            manager->refresh();
        }
    }
    EXPECT_LE(fakes.httpClient.requested.size(), 2);
    ASSERT_TRUE(testsupport::waitUntil([&] { return fakes.httpClient.pending.size() == 1u; }));
    EXPECT_LE(fakes.httpClient.requested.size(), 3);
    fakes.httpClient.replyBody(kAllFour);
    EXPECT_EQ(section().value(0), QStringLiteral("203.0.113.7"));
}

TEST_F(ExternalAddressSectionTest, AReplyWhileRevealedShowsItsDetailLinesUntilTheMenuCloses) {
    start();
    fakes.httpClient.replyBody(kAllFour);
    fakes.modifierKeys.modifiers = Qt::KeyboardModifiers(Qt::AltModifier);
    manager->onMenuAboutToShow();  // starts a lookup of its own
    fakes.modifierKeys.modifiers = Qt::KeyboardModifiers();
    ASSERT_EQ(fakes.httpClient.pending.size(), 1u);

    fakes.httpClient.replyBody(R"({"ip":"198.51.100.4","organisation":"Other","city":"Oslo"})");
    EXPECT_EQ(section(), (QStringList{"198.51.100.4", "Organisation: Other#", "Location: Oslo#"}));

    manager->onMenuAboutToHide();
    EXPECT_EQ(section(),
              (QStringList{"198.51.100.4", "~Organisation: Other#", "~Location: Oslo#"}));
}

TEST_F(ExternalAddressSectionTest, AFailedLookupSaysSoAndThePanelKeepsTheAddress) {
    setShowIpAddress(true);
    start();
    fakes.httpClient.replyBody(kAllFour);
    ASSERT_EQ(item->title, QStringLiteral("203.0.113.7"));

    manager->updateExternalAddress();
    fakes.httpClient.reply(HttpReply{std::nullopt, 0, QStringLiteral("timed out"), std::nullopt});

    EXPECT_TRUE(manager->externalAddressHiddenItems().isEmpty());
    EXPECT_EQ(section(), QStringList{"No answer from the lookup services#"});
    EXPECT_EQ(menu->actions().size(), 5 + 2 + 1);
    EXPECT_EQ(item->toolTip, QStringLiteral("No answer from the lookup services"));
    EXPECT_EQ(item->title, QStringLiteral("203.0.113.7"));
    EXPECT_EQ(manager->externalAddress(), QStringLiteral("203.0.113.7"));
}

TEST_F(ExternalAddressSectionTest, UnreachableAtStartShowsThePlaceholderAtOnce) {
    fakes.interfaceLister.records.clear();  // L = 1: the local placeholder
    fakes.reachabilityProbe.flags = ReachabilityFlags();
    setShowIpAddress(true);
    start();

    EXPECT_TRUE(fakes.httpClient.requested.isEmpty());
    EXPECT_EQ(indexOf(manager->externalAddressItems().value(0)), 4);
    EXPECT_EQ(section(), QStringList{"Not Connected#"});
    EXPECT_TRUE(manager->externalAddressHiddenItems().isEmpty());
    EXPECT_EQ(item->toolTip, QStringLiteral("Not Connected"));
    EXPECT_TRUE(item->hasImage);
    EXPECT_EQ(manager->externalAddress(), std::nullopt);
}

TEST_F(ExternalAddressSectionTest, UnreadableReachabilityCountsAsUnreachable) {
    fakes.reachabilityProbe.flags = std::nullopt;
    start();
    EXPECT_TRUE(fakes.httpClient.requested.isEmpty());
    EXPECT_EQ(section(), QStringList{"Not Connected#"});
}

TEST_F(ExternalAddressSectionTest, UnreachableAfterSuccessForgetsTheAddress) {
    setShowIpAddress(true);
    fakes.userDefaults.values[settingskeys::kDisplayNotifications] = true;
    start();
    fakes.httpClient.replyBody(R"({"ip":"198.51.100.4","organisation":"Example Networks"})");

    fakes.reachabilityProbe.flags = ReachabilityFlags();
    manager->updateExternalAddress();
    EXPECT_EQ(section(), QStringList{"Not Connected#"});
    EXPECT_EQ(item->toolTip, QStringLiteral("Not Connected"));
    EXPECT_EQ(item->title, QString()) << "the icon, although showIpAddress is on";
    EXPECT_TRUE(item->hasImage);
    EXPECT_EQ(manager->externalAddress(), std::nullopt);

    fakes.reachabilityProbe.flags = ReachabilityFlags(ReachabilityFlag::Reachable);
    lookUp(R"({"ip":"203.0.113.7"})");
    EXPECT_EQ(section(), QStringList{"203.0.113.7"}) << "the reply replaces the placeholder";
    EXPECT_EQ(item->title, QStringLiteral("203.0.113.7"));
    EXPECT_TRUE(fakes.notificationCenter.requests.isEmpty());
}

TEST_F(ExternalAddressSectionTest, TheSectionFollowsTheLocalSectionGrownMeanwhile) {
    start();
    fakes.interfaceLister.records.append(
        ipv4(QStringLiteral("wlan0"), QStringLiteral("192.0.2.11")));
    manager->updateLocalAddresses();
    ASSERT_EQ(manager->localAddressItems().size(), 4);

    fakes.httpClient.replyBody(kAllFour);
    EXPECT_EQ(indexOf(manager->externalAddressItems().value(0)), 7);
    EXPECT_EQ(section().size(), 3);
}

TEST_F(ExternalAddressSectionTest, TheLookupInFlightGoesWithTheController) {
    start();
    ASSERT_EQ(fakes.httpClient.pending.size(), 1u);
    const HttpClient::RequestId id = fakes.httpClient.pending.front().id;
    manager.reset();
    EXPECT_TRUE(fakes.httpClient.pending.empty());
    EXPECT_EQ(fakes.httpClient.cancelled, QList<HttpClient::RequestId>{id});
}

// The lookup asks the first service that answers over IPv4 and reads the reply in its shape.
TEST_F(ExternalAddressSectionTest, AsksTheFirstServiceOverIPv4AndReadsItsShape) {
    QList<LookupService> services = builtInLookupServices(QUrl());
    services.prepend(LookupService{QStringLiteral("Only v6"),
                                   QUrl(QStringLiteral("https://v6.test/")),
                                   ReplyShape::lookupFormat(), ServiceFamily::ipv6});
    manager = std::make_unique<StatusItemManager>(fakes.platform(), services);
    manager->setMenu(menu.get());
    start();
    ASSERT_EQ(fakes.httpClient.requested,
              QList<QUrl>{QUrl(QStringLiteral("https://ipinfo.io/json"))});
    EXPECT_EQ(manager->lookupUrl(), QUrl(QStringLiteral("https://ipinfo.io/json")));

    fakes.httpClient.replyBody(
        R"({"ip":"203.0.113.7","city":"Leeds","region":"England","country":"GB","org":"AS64496 Example Networks"})");
    EXPECT_EQ(section(), (QStringList{"203.0.113.7", "~Organisation: Example Networks#",
                                      "~Location: Leeds, United Kingdom#"}));
    EXPECT_EQ(manager->answeringService(), QStringLiteral("ipinfo.io"));

    // The lookup format's "organisation" is not one of ipinfo's members; without an ip the
    // reply is a failure. (ipinfo.io chosen: no fallback to the next service.)
    fakes.userDefaults.values[settingskeys::kLookupService] = QStringLiteral("ipinfo.io");
    lookUp(kAllFour);
    EXPECT_EQ(section(), (QStringList{"203.0.113.7", "~Location: Leeds, United Kingdom#"}));
    lookUp(R"({"ipAddress":"203.0.113.7"})");
    EXPECT_EQ(section(), QStringList{"No answer from the lookup services#"});
    EXPECT_EQ(manager->answeringService(), QString());
}

}  // namespace
