// SPDX-License-Identifier: GPL-3.0-or-later
// "Location from a local database": with a database in use only an address-echo service is
// asked, and the menu, the status for scripts and the source show what the database knows.
#include "externaladdress/LookupService.h"
#include "settings/SettingsKeys.h"
#include "tests/support/Wait.h"
#include "tests/unit/StatusItemManagerFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

const QUrl kEcho(QStringLiteral("https://api.ipify.org?format=json"));
const QUrl kEcho6(QStringLiteral("https://api6.ipify.org?format=json"));
const QUrl kIpinfo(QStringLiteral("https://ipinfo.io/json"));
// A full answer, to show that nothing of a service's own says survives beside a database.
constexpr const char* kIpinfoReply =
    R"({"ip":"203.0.113.7","city":"Paris","country":"FR","org":"AS64511 Service Networks"})";

class LocationDatabaseTest : public StatusItemManagerFixture {
protected:
    void SetUp() override {
        fakes.withStatusPublisher = true;
        createManager(builtInLookupServices({}));
        fakes.locationDatabase.places = {
            {QStringLiteral("203.0.113.7"),
             {QStringLiteral("Example Networks"), QStringLiteral("Leeds"),
              QStringLiteral("United Kingdom")}},
            {QStringLiteral("2001:db8:1::5"),
             {QStringLiteral("Example Networks"), QStringLiteral("Berlin"),
              QStringLiteral("Germany")}},
            // The database is the user's file, but its text reaches the menu all the same.
            {QStringLiteral("198.51.100.1"),
             {QStringLiteral("Evil\nNetworks\u202e"), std::nullopt, QStringLiteral("\u0007")}},
        };
    }

    void setDatabase(bool on) { fakes.userDefaults.setValue(settingskeys::kLocationDatabase, on); }

    QStringList externalLines() const {
        const QList<QAction*> items = manager->externalAddressItems();
        return items.isEmpty() ? QStringList()
                               : menuTitles().mid(indexOf(items.first()), items.size());
    }

    // The one request in flight: its URL, answered with the body.
    QUrl answer(const QByteArray& body) {
        EXPECT_EQ(fakes.httpClient.pending.size(), 1u);
        if (fakes.httpClient.pending.empty()) {
            return {};
        }
        QUrl url = fakes.httpClient.pending.front().url;
        fakes.httpClient.replyBody(body);
        return url;
    }

    AddressStatus published() {
        QCoreApplication::processEvents();
        return fakes.statusPublisher.published.value(fakes.statusPublisher.published.size() - 1);
    }
};

TEST_F(LocationDatabaseTest, OnlyTheEchoServiceIsAskedAndTheDatabaseTellsTheRest) {
    fakes.userDefaults.values[settingskeys::kLocationDatabase] = true;
    // A chosen service is for lookups without a database.
    fakes.userDefaults.values[settingskeys::kLookupService] = QStringLiteral("ipinfo.io");
    awake();
    fakes.lastMonitor->postChange();
    EXPECT_EQ(fakes.locationDatabase.opened, QStringList{QString()}) << "the usual folders";

    // Whatever more a service says is not taken.
    EXPECT_EQ(answer(R"({"ip":"203.0.113.7","city":"Paris"})"), kEcho);
    EXPECT_EQ(fakes.httpClient.requested, QList<QUrl>{kEcho});
    EXPECT_EQ(externalLines(), (QStringList{"203.0.113.7", "~Organisation: Example Networks#",
                                            "~Location: Leeds, United Kingdom#"}));
    EXPECT_EQ(manager->answeringService(), QStringLiteral("api.ipify.org + local database"));
    const AddressStatus status = published();
    ASSERT_TRUE(status.external);
    EXPECT_EQ(*status.external,
              (ExternalAddressRecord{"203.0.113.7", "Example Networks", "Leeds", "United Kingdom",
                                     "api.ipify.org + local database", "GB"}))
        << "the code found from the database's country, not the service's FR";

    // The next lookup asks the echo service again, and nobody else.
    manager->refresh();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !fakes.httpClient.pending.empty(); }));
    EXPECT_EQ(answer(R"({"ip":"198.51.100.1"})"), kEcho);
    EXPECT_EQ(externalLines(), (QStringList{"198.51.100.1", "~Organisation: EvilNetworks#"}))
        << "controls and direction overrides go; a country of nothing but them is none";
    EXPECT_EQ(fakes.locationDatabase.opened.size(), 1) << "opened once, not at every lookup";
}

TEST_F(LocationDatabaseTest, AnAddressTheDatabaseDoesNotHoldHasNoOrganisationOrLocation) {
    fakes.userDefaults.values[settingskeys::kLocationDatabase] = true;
    awake();
    fakes.lastMonitor->postChange();
    EXPECT_EQ(answer(R"({"ip":"192.0.2.1","org":"Service Networks","city":"Paris"})"), kEcho);
    EXPECT_EQ(externalLines(), QStringList{"192.0.2.1"});
    const AddressStatus status = published();
    ASSERT_TRUE(status.external);
    EXPECT_EQ(*status.external,
              (ExternalAddressRecord{"192.0.2.1", "", "", "", "api.ipify.org + local database"}));
}

TEST_F(LocationDatabaseTest, TheIPv6LookupAsksTheIPv6EchoService) {
    fakes.userDefaults.values[settingskeys::kLocationDatabase] = true;
    fakes.userDefaults.values[settingskeys::kShowIPv6Addresses] = true;
    awake();
    // A network with only an IPv6 route.
    fakes.lastMonitor->postChange(
        NetworkSnapshot{ReachabilityFlags(), {}, ReachabilityFlags(ReachabilityFlag::Reachable)});
    ASSERT_EQ(fakes.httpClient.pending.size(), 1u);
    EXPECT_EQ(fakes.httpClient.pending.front().family, IpFamily::IPv6);
    EXPECT_EQ(answer(R"({"ip":"2001:db8:1::5"})"), kEcho6);
    EXPECT_EQ(externalLines(), (QStringList{"2001:db8:1::5", "~Organisation: Example Networks#",
                                            "~Location: Berlin, Germany#"}));
    EXPECT_EQ(manager->answeringService(), QStringLiteral("api6.ipify.org + local database"));
}

TEST_F(LocationDatabaseTest, ADatabaseThatCannotBeOpenedLeavesTheServicesAsTheyWere) {
    fakes.userDefaults.values[settingskeys::kLocationDatabase] = true;
    fakes.userDefaults.values[settingskeys::kLocationDatabasePath] =
        QStringLiteral("/nowhere/GeoLite2-City.mmdb");
    fakes.locationDatabase.openError =
        QStringLiteral("Cannot open /nowhere/GeoLite2-City.mmdb: no such file or folder");
    awake();
    fakes.lastMonitor->postChange();
    EXPECT_EQ(fakes.locationDatabase.opened,
              QStringList{QStringLiteral("/nowhere/GeoLite2-City.mmdb")});
    EXPECT_EQ(fakes.locationDatabase.error(), fakes.locationDatabase.openError)
        << "for the preferences";

    EXPECT_EQ(answer(kIpinfoReply), kIpinfo);
    EXPECT_EQ(externalLines(), (QStringList{"203.0.113.7", "~Organisation: Service Networks#",
                                            "~Location: Paris, France#"}));
    EXPECT_EQ(manager->answeringService(), QStringLiteral("ipinfo.io"));
}

TEST_F(LocationDatabaseTest, SettingChangesTakeEffectAtOnce) {
    awake();
    fakes.lastMonitor->postChange();
    EXPECT_TRUE(fakes.locationDatabase.opened.isEmpty()) << "off by default: nothing is opened";
    EXPECT_EQ(answer(kIpinfoReply), kIpinfo);
    manager->refresh();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !fakes.httpClient.pending.empty(); }));
    ASSERT_EQ(fakes.httpClient.pending.front().url, kIpinfo);

    // On: the request in flight to the full service goes, and the echo service is asked.
    setDatabase(true);
    EXPECT_EQ(fakes.locationDatabase.opened, QStringList{QString()});
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return !fakes.httpClient.pending.empty() && fakes.httpClient.requested.size() == 3;
    }));
    EXPECT_EQ(answer(R"({"ip":"203.0.113.7"})"), kEcho);
    EXPECT_EQ(fakes.httpClient.cancelled.size(), 1);
    EXPECT_EQ(externalLines(), (QStringList{"203.0.113.7", "~Organisation: Example Networks#",
                                            "~Location: Leeds, United Kingdom#"}));

    // Another path: opened again, and looked up with it.
    fakes.userDefaults.setValue(settingskeys::kLocationDatabasePath, QStringLiteral("/data"));
    EXPECT_EQ(fakes.locationDatabase.opened, (QStringList{QString(), QStringLiteral("/data")}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !fakes.httpClient.pending.empty(); }));
    EXPECT_EQ(answer(R"({"ip":"203.0.113.7"})"), kEcho);

    // Off: closed, and the full service is asked again.
    setDatabase(false);
    EXPECT_EQ(fakes.locationDatabase.closes, 1);
    EXPECT_TRUE(fakes.locationDatabase.files().isEmpty());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !fakes.httpClient.pending.empty(); }));
    EXPECT_EQ(answer(kIpinfoReply), kIpinfo);
    EXPECT_EQ(manager->answeringService(), QStringLiteral("ipinfo.io"));
    EXPECT_EQ(externalLines().value(2), QStringLiteral("~Location: Paris, France#"));
}

// Replaced or cut short on disk while in use: at the next lookup the database is opened again,
// and while it cannot be the services answer in full, as if none had ever been there.
TEST_F(LocationDatabaseTest, AFileThatChangesOnDiskIsOpenedAgainAtTheNextLookup) {
    fakes.userDefaults.values[settingskeys::kLocationDatabase] = true;
    awake();
    fakes.lastMonitor->postChange();
    EXPECT_EQ(answer(R"({"ip":"203.0.113.7"})"), kEcho);
    int changes = 0;
    QObject::connect(&fakes.locationDatabase, &LocationDatabase::changed, [&] { ++changes; });

    fakes.locationDatabase.changedOnDisk = true;
    fakes.locationDatabase.openError = QStringLiteral(
        "Cannot open /data/GeoLite2-City.mmdb: The MaxMind DB file contains invalid metadata");
    manager->refresh();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !fakes.httpClient.pending.empty(); }));
    EXPECT_EQ(fakes.locationDatabase.reopens, 1);
    EXPECT_EQ(changes, 1) << "for the preferences";
    EXPECT_EQ(answer(kIpinfoReply), kIpinfo);
    EXPECT_EQ(externalLines(), (QStringList{"203.0.113.7", "~Organisation: Service Networks#",
                                            "~Location: Paris, France#"}));
    EXPECT_EQ(manager->answeringService(), QStringLiteral("ipinfo.io"));

    // Whole again.
    fakes.locationDatabase.changedOnDisk = true;
    fakes.locationDatabase.openError.clear();
    manager->refresh();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !fakes.httpClient.pending.empty(); }));
    EXPECT_EQ(answer(R"({"ip":"203.0.113.7"})"), kEcho);
    EXPECT_EQ(externalLines(), (QStringList{"203.0.113.7", "~Organisation: Example Networks#",
                                            "~Location: Leeds, United Kingdom#"}));
    EXPECT_EQ(fakes.locationDatabase.reopens, 2);
    EXPECT_EQ(fakes.locationDatabase.opened.size(), 1) << "the same choice: opened again only";
}

TEST_F(LocationDatabaseTest,
       WithLookupsOffTheDatabaseIsStillOpenedForThePreferencesButNothingAsked) {
    fakes.userDefaults.values[settingskeys::kExternalLookups] = false;
    awake();
    fakes.lastMonitor->postChange();
    setDatabase(true);
    EXPECT_EQ(fakes.locationDatabase.opened, QStringList{QString()});
    testsupport::serveEventsFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(fakes.httpClient.requested.isEmpty());
}

}  // namespace
