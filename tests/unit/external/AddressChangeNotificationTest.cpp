// SPDX-License-Identifier: GPL-3.0-or-later
// notifyAddressChange as the reply handling drives it, over sequences of lookups.
#include "settings/SettingsKeys.h"
#include "tests/unit/StatusItemManagerFixture.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include <ostream>

namespace {

// A step: "on" / "off" (displayNotifications), "unreachable", "fail" (no body), "{...}" or "<...>"
// (a body), or an address (a reply giving it).
struct ChangeCase {
    const char* name;
    std::vector<const char*> steps;
    QStringList bodies;  // of the notifications posted, in order
};

// Test names show the case name, not the bytes of the case.
void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name;
}

class AddressChangeNotificationTest : public StatusItemManagerFixture,
                                      public ::testing::WithParamInterface<ChangeCase> {
protected:
    void run(const char* step) {
        const QByteArray s(step);
        fakes.reachabilityProbe.flags = ReachabilityFlags(ReachabilityFlag::Reachable);
        if (s == "on" || s == "off") {
            fakes.userDefaults.values[settingskeys::kDisplayNotifications] = s == "on";
        } else if (s == "unreachable") {
            fakes.reachabilityProbe.flags = ReachabilityFlags();
            manager->updateExternalAddress();
        } else if (s == "fail") {
            manager->updateExternalAddress();
            fakes.httpClient.reply(HttpReply{});
        } else if (s.startsWith('{') || s.startsWith('<')) {
            manager->updateExternalAddress();
            fakes.httpClient.replyBody(s);
        } else {
            manager->updateExternalAddress();
            fakes.httpClient.replyBody(R"({"ip":")" + s + R"("})");
        }
    }
};

QString body(const char* now, const char* before) {
    return QStringLiteral("Your IP address is now %1. It was previously %2.")
        .arg(QString::fromUtf8(now), QString::fromUtf8(before));
}

TEST_P(AddressChangeNotificationTest, PostsOneNotificationPerChange) {
    awake();
    for (const char* step : GetParam().steps) {
        run(step);
    }
    const QList<FakeNotificationCenter::Request>& requests = fakes.notificationCenter.requests;
    QStringList bodies;
    QSet<QString> identifiers;
    // The standard text form of a random UUID.
    const QRegularExpression uuid(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"));
    for (const auto& request : requests) {
        EXPECT_EQ(request.content.title, QStringLiteral("Your external IP address has changed"));
        EXPECT_TRUE(uuid.match(request.identifier).hasMatch()) << qPrintable(request.identifier);
        identifiers.insert(request.identifier);
        bodies.append(request.content.body);
    }
    EXPECT_EQ(bodies, GetParam().bodies);
    EXPECT_EQ(identifiers.size(), requests.size()) << "a fresh identifier for each";
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, AddressChangeNotificationTest,
    ::testing::Values(
        ChangeCase{"FirstReply", {"on", "203.0.113.7"}, {}},
        ChangeCase{"SameAddressAgain", {"on", "203.0.113.7", "203.0.113.7"}, {}},
        ChangeCase{
            "Change", {"on", "198.51.100.4", "203.0.113.7"}, {body("203.0.113.7", "198.51.100.4")}},
        ChangeCase{"ChangeWithTheSettingOff", {"off", "198.51.100.4", "203.0.113.7"}, {}},
        ChangeCase{"SettingTurnedOnAfterTheChange",
                   {"off", "198.51.100.4", "203.0.113.7", "on", "203.0.113.7"},
                   {}},
        ChangeCase{"SettingReadAfreshEachTime",
                   {"on", "198.51.100.4", "off", "203.0.113.7", "on", "198.51.100.4"},
                   {body("198.51.100.4", "203.0.113.7")}},
        ChangeCase{"LetterCaseCounts",
                   {"on", "2001:db8::a", "2001:DB8::A"},
                   {body("2001:DB8::A", "2001:db8::a")}},
        ChangeCase{"CanonicallyEquivalentTextsAreEqual", {"on", "caf\u00e9", "cafe\u0301"}, {}},
        ChangeCase{"AcrossUnreachable", {"on", "198.51.100.4", "unreachable", "203.0.113.7"}, {}},
        ChangeCase{"AcrossAFailedRequest",
                   {"on", "198.51.100.4", "fail", "203.0.113.7"},
                   {body("203.0.113.7", "198.51.100.4")}},
        ChangeCase{"AcrossARepliesWithoutAddress",
                   {"on", "198.51.100.4", "{}", R"({"ip":null})", "<html>", "203.0.113.7"},
                   {body("203.0.113.7", "198.51.100.4")}},
        ChangeCase{"TwoChangesInARow",
                   {"on", "192.0.2.1", "198.51.100.4", "203.0.113.7"},
                   {body("198.51.100.4", "192.0.2.1"), body("203.0.113.7", "198.51.100.4")}}),
    [](const ::testing::TestParamInfo<ChangeCase>& test) { return std::string(test.param.name); });

using AddressChangeCopyTest = AddressChangeNotificationTest;

TEST_F(AddressChangeCopyTest, CopyPutsThatNotificationsNewAddressOnThePasteboard) {
    awake();
    for (const char* step : {"on", "192.0.2.1", "198.51.100.4", "203.0.113.7"}) {
        run(step);
    }
    const QList<FakeNotificationCenter::Request>& requests = fakes.notificationCenter.requests;
    ASSERT_EQ(requests.size(), 2);
    for (const auto& request : requests) {
        ASSERT_TRUE(request.content.action.has_value());
        EXPECT_EQ(request.content.action->key, QStringLiteral("copy"));
        EXPECT_EQ(request.content.action->label, QStringLiteral("Copy"));
    }
    FakeNotificationCenter& center = fakes.notificationCenter;
    const QString first = requests[0].identifier;

    // Not this notification's action, or not a notification of ours: nothing is copied.
    EXPECT_FALSE(center.invokeAction(first, QStringLiteral("default")));
    EXPECT_FALSE(center.invokeAction(QStringLiteral("42"), QStringLiteral("copy")));
    EXPECT_EQ(fakes.pasteboard.operations, QStringList());

    // The older notification copies its own address, not the newest one.
    EXPECT_TRUE(center.invokeAction(first, QStringLiteral("copy")));
    EXPECT_EQ(fakes.pasteboard.operations, (QStringList{QStringLiteral("set:198.51.100.4")}));
    EXPECT_TRUE(center.invokeAction(requests[1].identifier, QStringLiteral("copy")));
    EXPECT_EQ(fakes.pasteboard.contents, QStringLiteral("203.0.113.7"));
}

}  // namespace
