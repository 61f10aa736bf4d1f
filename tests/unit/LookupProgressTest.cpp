// SPDX-License-Identifier: GPL-3.0-or-later
// What the external section, the tooltip, the panel and the published status say while the
// lookup runs and after it failed, with one family and with two, on fakes and a real menu.
#include "externaladdress/LookupService.h"
#include "settings/SettingsKeys.h"
#include "tests/unit/StatusItemManagerFixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <ostream>

namespace {

const QUrl kIPv4Url(QStringLiteral("https://v4.lookup.test/"));
const QUrl kIPv6Url(QStringLiteral("https://v6.lookup.test/"));
constexpr ReachabilityFlags kRoute = ReachabilityFlag::Reachable;

const QString kLookingUp = QStringLiteral("Looking up…");
const QString kNoAnswer = QStringLiteral("No answer from the lookup services");

// What each family's service does with its request: "" leaves it unanswered, "fail" fails it,
// anything else answers with that address.
struct Round {
    QString v4;
    QString v6;
};

struct Case {
    const char* name;
    bool ipv6Shown;
    bool addressMode;
    Round first;
    // After the first round: a Refresh, and this round.
    std::optional<Round> second;
    QStringList section;
    QString toolTip;
    QString title;
    LookupState state;
};

std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.name;
}

const QString kA = QStringLiteral("203.0.113.7");
const QString kB6 = QStringLiteral("2001:db8::7");

class LookupProgressTest : public StatusItemManagerFixture {
protected:
    void SetUp() override {
        StatusItemManagerFixture::SetUp();
        LookupService v4 = LookupService::inLookupFormat(QStringLiteral("four"), kIPv4Url);
        LookupService v6 = LookupService::inLookupFormat(QStringLiteral("six"), kIPv6Url);
        v6.family = ServiceFamily::ipv6;
        createManager(QList{v4, v6});
        fakes.interfaceLister.records = {
            ipv4(QStringLiteral("eth0"), QStringLiteral("192.0.2.10"))};
    }

    QStringList section() const {
        const QList<QAction*> items = manager->externalAddressItems();
        return items.isEmpty() ? QStringList()
                               : menuTitles().mid(indexOf(items.first()), items.size());
    }

    void routes(bool up) {
        fakes.reachabilityProbe.flags = up ? kRoute : ReachabilityFlags();
        fakes.reachabilityProbe.ipv6Flags = up ? kRoute : ReachabilityFlags();
        NetworkSnapshot snapshot;
        snapshot.flags = fakes.reachabilityProbe.flags;
        snapshot.ipv6Flags = fakes.reachabilityProbe.ipv6Flags;
        snapshot.addresses = fakes.interfaceLister.records;
        fakes.lastMonitor->postChange(snapshot);
    }

    void reply(const QUrl& url, const QString& what) {
        if (what.isEmpty()) {
            return;
        }
        for (std::size_t i = 0; i < fakes.httpClient.pending.size(); ++i) {
            if (fakes.httpClient.pending[i].url != url) {
                continue;
            }
            if (what == QLatin1String("fail")) {
                fakes.httpClient.reply(
                    HttpReply{std::nullopt, 0, QStringLiteral("timed out"), std::nullopt}, i);
            } else {
                fakes.httpClient.replyBody(QStringLiteral(R"({"ip":"%1"})").arg(what).toUtf8(), 200,
                                           i);
            }
            return;
        }
        ADD_FAILURE() << "no request pending for " << url.toString().toStdString();
    }
    void play(const Round& round) {
        reply(kIPv4Url, round.v4);
        reply(kIPv6Url, round.v6);
    }
};

class LookupProgressTableTest : public LookupProgressTest,
                                public ::testing::WithParamInterface<Case> {};

TEST_P(LookupProgressTableTest, TheSectionTellsWhereTheLookupStands) {
    const Case& c = GetParam();
    fakes.userDefaults.values[settingskeys::kShowIPv6Addresses] = c.ipv6Shown;
    fakes.userDefaults.values[settingskeys::kShowIpAddress] = c.addressMode;
    awake();
    routes(false);
    ASSERT_EQ(section(), QStringList{"Not Connected#"});
    EXPECT_FALSE(manager->addressStatus().reachable);

    // The route is back: neither "Not Connected" nor Reachable waits for an answer.
    routes(true);
    EXPECT_EQ(section(), QStringList{kLookingUp + QLatin1Char('#')});
    EXPECT_EQ(item->toolTip, kLookingUp);
    EXPECT_TRUE(manager->addressStatus().reachable);
    EXPECT_EQ(manager->addressStatus().lookupState, LookupState::LookingUp);

    play(c.first);
    if (c.second) {
        manager->refreshInBackground();
        play(*c.second);
    }
    EXPECT_EQ(section(), c.section);
    EXPECT_EQ(item->toolTip, c.toolTip);
    EXPECT_EQ(item->title, c.title);
    EXPECT_EQ(item->hasImage, c.title.isEmpty());
    const AddressStatus status = manager->addressStatus();
    EXPECT_EQ(status.lookupState, c.state);
    EXPECT_TRUE(status.reachable);
    // A failure line never stands beside an address: no address is current then.
    EXPECT_EQ(status.external.has_value(), c.state == LookupState::Idle);
}

const QString kFailed = kNoAnswer + QLatin1Char('#');
const QString kLooking = kLookingUp + QLatin1Char('#');

INSTANTIATE_TEST_SUITE_P(
    States, LookupProgressTableTest,
    ::testing::Values(
        Case{"hangs",
             false,
             false,
             {"", ""},
             {},
             {kLooking},
             kLookingUp,
             "",
             LookupState::LookingUp},
        Case{
            "fails", false, false, {"fail", ""}, {}, {kFailed}, kNoAnswer, "", LookupState::Failed},
        Case{"answers", false, true, {kA, ""}, {}, {kA}, "", kA, LookupState::Idle},
        Case{"failsAfterAnAnswer",
             false,
             false,
             {kA, ""},
             Round{"fail", ""},
             {kFailed},
             kNoAnswer,
             "",
             LookupState::Failed},
        // The old rule of address mode: a failure leaves the panel's title as it was.
        Case{"failsAfterAnAnswerInAddressMode",
             false,
             true,
             {kA, ""},
             Round{"fail", ""},
             {kFailed},
             kNoAnswer,
             kA,
             LookupState::Failed},
        // A lookup that would confirm the address shown changes nothing while it runs.
        Case{"confirmsTheAddressShown",
             false,
             true,
             {kA, ""},
             Round{"", ""},
             {kA},
             "",
             kA,
             LookupState::Idle},
        Case{"bothAnswer", true, false, {kA, kB6}, {}, {kA, kB6}, kA, "", LookupState::Idle},
        Case{"onlyIPv6Answers", true, false, {"fail", kB6}, {}, {kB6}, kB6, "", LookupState::Idle},
        Case{"onlyIPv4Answers", true, false, {kA, "fail"}, {}, {kA}, kA, "", LookupState::Idle},
        Case{"IPv4FailsWhileIPv6Hangs",
             true,
             false,
             {"fail", ""},
             {},
             {kLooking},
             kLookingUp,
             "",
             LookupState::LookingUp},
        Case{"IPv6FailsWhileIPv4Hangs",
             true,
             false,
             {"", "fail"},
             {},
             {kLooking},
             kLookingUp,
             "",
             LookupState::LookingUp},
        Case{"bothFail",
             true,
             false,
             {"fail", "fail"},
             {},
             {kFailed},
             kNoAnswer,
             "",
             LookupState::Failed},
        // IPv4 fails first: for a moment the IPv6 answer is the panel's, and it stays there.
        Case{"bothFailAfterAnswers",
             true,
             true,
             {kA, kB6},
             Round{"fail", "fail"},
             {kFailed},
             kNoAnswer,
             kB6,
             LookupState::Failed},
        Case{"IPv4FailsAfterAnswers",
             true,
             true,
             {kA, kB6},
             Round{"fail", kB6},
             {kB6},
             "",
             kB6,
             LookupState::Idle},
        Case{"IPv6FailsAfterAnswers",
             true,
             true,
             {kA, kB6},
             Round{kA, "fail"},
             {kA},
             "",
             kA,
             LookupState::Idle}),
    [](const ::testing::TestParamInfo<Case>& test) { return std::string(test.param.name); });

// A retry after a failure says so in the same line, and a new answer takes its place.
TEST_F(LookupProgressTest, ARetryAfterAFailureLooksUpInTheSameLine) {
    awake();
    routes(true);
    reply(kIPv4Url, QStringLiteral("fail"));
    ASSERT_EQ(section(), QStringList{kFailed});
    QAction* line = manager->externalAddressItems().value(0);

    manager->refreshInBackground();
    EXPECT_EQ(section(), QStringList{kLooking});
    EXPECT_EQ(manager->externalAddressItems().value(0), line) << "retitled, not replaced";
    EXPECT_EQ(item->toolTip, kLookingUp);
    reply(kIPv4Url, kA);
    EXPECT_EQ(section(), QStringList{kA});
}

// A lookup that confirms the address shown sends nothing: no line changes, no tooltip is set.
TEST_F(LookupProgressTest, AConfirmingLookupTouchesNothing) {
    awake();
    routes(true);
    reply(kIPv4Url, kA);
    const QList<QAction*> before = manager->externalAddressItems();
    int changes = 0;
    for (QAction* line : before) {
        QObject::connect(line, &QAction::changed, [&changes] { ++changes; });
    }
    const int menuActions = static_cast<int>(menu->actions().size());
    const int toolTipSets = item->toolTipSets;

    manager->refreshInBackground();
    EXPECT_EQ(section(), QStringList{kA}) << "while it runs";
    reply(kIPv4Url, kA);
    EXPECT_EQ(manager->externalAddressItems(), before);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(static_cast<int>(menu->actions().size()), menuActions);
    EXPECT_EQ(item->toolTipSets, toolTipSets);
}

TEST_F(LookupProgressTest, LookupsOffAndOnAgain) {
    awake();
    routes(true);
    reply(kIPv4Url, kA);
    fakes.userDefaults.setValue(settingskeys::kExternalLookups, false);
    EXPECT_EQ(section(), QStringList{"Lookups off#"});
    EXPECT_EQ(manager->addressStatus().lookupState, LookupState::Off);
    EXPECT_TRUE(manager->addressStatus().reachable);

    fakes.userDefaults.setValue(settingskeys::kExternalLookups, true);
    EXPECT_EQ(section(), QStringList{kLooking});
    EXPECT_EQ(manager->addressStatus().lookupState, LookupState::LookingUp);
    reply(kIPv4Url, kA);
    EXPECT_EQ(section(), QStringList{kA});
}

// Without any route nothing is looked up, and that is no failure.
TEST_F(LookupProgressTest, NoRouteIsIdleAndNotReachable) {
    awake();
    routes(true);
    reply(kIPv4Url, QStringLiteral("fail"));
    routes(false);
    EXPECT_EQ(section(), QStringList{"Not Connected#"});
    const AddressStatus status = manager->addressStatus();
    EXPECT_EQ(status.lookupState, LookupState::Idle);
    EXPECT_FALSE(status.reachable);
}

}  // namespace
