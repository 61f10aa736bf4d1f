// SPDX-License-Identifier: GPL-3.0-or-later
// Answers of the lookups become history entries: each change once, per address family, and
// nothing while the setting is off.
#include "externaladdress/AddressHistoryRecording.h"
#include "externaladdress/ExternalAddresses.h"
#include "settings/SettingsKeys.h"
#include "tests/fakes/Fakes.h"
#include "tests/unit/StatusItemManagerFixture.h"

#include <gtest/gtest.h>

namespace {

// Sends lookup answers into ExternalAddresses and checks which of them arrive in the fake history
// store. The recording object is never called by the tests: it is built with the addresses, the
// store and the settings, and acts when an answer is handled. Most checks compare the whole list
// of stored addresses, so an entry too many is noticed as well as a missing one. The last test
// starts from an HTTP reply to the menu's lookup instead.
LookupAnswer answer(const char* ip, const char* service = "svc") {
    LookupAnswer a;
    a.address.ip = QString::fromLatin1(ip);
    a.service = QString::fromLatin1(service);
    return a;
}

class AddressHistoryRecordingTest : public ::testing::Test {
protected:
    // Addresses in stored order, with the newest last.
    QStringList recorded() const {
        QStringList kept;
        for (const HistoryEntry& entry : fakes.addressHistory.stored) {
            kept.append(entry.address);
        }
        return kept;
    }

    // The order of these members matters: addresses is built from the fakes, and recording from
    // both and from the clock. Destruction runs the other way, so recording goes before the
    // objects it was given.
    FakePlatform fakes;
    ExternalAddresses addresses{fakes.httpClient, fakes.userDefaults, {}, nullptr};
    // The milliseconds are there to show that the recorded time is cut to whole seconds.
    QDateTime now = QDateTime::fromString(QStringLiteral("2026-12-18T12:34:56.789Z"), Qt::ISODate);
    AddressHistoryRecording recording{addresses, fakes.addressHistory, fakes.userDefaults, nullptr,
                                      [this] { return now; }};
};

TEST_F(AddressHistoryRecordingTest, TheFirstAnswerIsRecordedWithItsDetails) {
    LookupAnswer first = answer("203.0.113.7", "ipwho.is");
    first.address.organisation = QStringLiteral("Example Networks");
    first.address.city = QStringLiteral("Leeds");
    addresses.handleLookupAnswer(first);

    ASSERT_EQ(fakes.addressHistory.stored.size(), 1);
    const HistoryEntry& entry = fakes.addressHistory.stored.constFirst();
    EXPECT_EQ(entry.address, QStringLiteral("203.0.113.7"));
    EXPECT_EQ(entry.organisation, QStringLiteral("Example Networks"));
    EXPECT_EQ(entry.city, QStringLiteral("Leeds"));
    // The answer had no country, and the entry keeps it unset instead of storing an empty text.
    EXPECT_EQ(entry.country, std::nullopt);
    EXPECT_EQ(entry.source, QStringLiteral("ipwho.is"));
    // Whole seconds, as the file keeps them.
    EXPECT_EQ(entry.time,
              QDateTime::fromString(QStringLiteral("2026-12-18T12:34:56Z"), Qt::ISODate));
}

TEST_F(AddressHistoryRecordingTest, OnlyChangesOfEachFamilyAreRecorded) {
    const struct {
        bool ipv6Lookup;
        std::optional<LookupAnswer> answer;
        QStringList recorded;
    } steps[] = {
        {false, answer("203.0.113.7"), {"203.0.113.7"}},
        {false, answer("203.0.113.7"), {"203.0.113.7"}},
        // A failed lookup is no change, nor the same address after it.
        {false, std::nullopt, {"203.0.113.7"}},
        {false, answer("203.0.113.7"), {"203.0.113.7"}},
        {false, answer("198.51.100.4"), {"203.0.113.7", "198.51.100.4"}},
        // The IPv6 answer is a family of its own; the IPv4 one held beside it is not added again.
        {true, answer("2001:db8::1"), {"203.0.113.7", "198.51.100.4", "2001:db8::1"}},
        {true, answer("2001:db8::1"), {"203.0.113.7", "198.51.100.4", "2001:db8::1"}},
        {false, answer("198.51.100.4"), {"203.0.113.7", "198.51.100.4", "2001:db8::1"}},
        {false,
         answer("203.0.113.7"),
         {"203.0.113.7", "198.51.100.4", "2001:db8::1", "203.0.113.7"}},
        {true,
         answer("2001:db8::2"),
         {"203.0.113.7", "198.51.100.4", "2001:db8::1", "203.0.113.7", "2001:db8::2"}},
    };
    int step = 0;
    for (const auto& s : steps) {
        if (s.ipv6Lookup) {
            addresses.handleIPv6LookupAnswer(s.answer);
        } else {
            addresses.handleLookupAnswer(s.answer);
        }
        EXPECT_EQ(recorded(), s.recorded) << "step " << step;
        ++step;
    }
}

TEST_F(AddressHistoryRecordingTest, OffNothingIsAddedAndWhatIsKeptStays) {
    addresses.handleLookupAnswer(answer("203.0.113.7"));
    // Changed after the recording object was built, so the setting has to be looked up for later
    // answers and not just once at the start.
    fakes.userDefaults.setValue(settingskeys::kKeepHistory, false);
    addresses.handleLookupAnswer(answer("198.51.100.4"));
    addresses.handleIPv6LookupAnswer(answer("2001:db8::1"));
    EXPECT_EQ(recorded(), QStringList{"203.0.113.7"});

    // On again: the address now is a change from the one kept.
    fakes.userDefaults.setValue(settingskeys::kKeepHistory, true);
    // One IPv4 answer adds two entries. The IPv6 address arrived while the setting was off and is
    // still held, so it is recorded now too, after the IPv4 one.
    addresses.handleLookupAnswer(answer("198.51.100.4"));
    EXPECT_EQ(recorded(), (QStringList{"203.0.113.7", "198.51.100.4", "2001:db8::1"}));
}

// The program's own wiring: the menu's lookups reach the platform's history.
class RecordingInTheMenuTest : public StatusItemManagerFixture {};

TEST_F(RecordingInTheMenuTest, AnAnswerOfTheMenusLookupIsRecorded) {
    awake();
    manager->updateExternalAddress();
    // Exactly one request must be waiting, so that the reply below belongs to the menu's lookup.
    ASSERT_EQ(fakes.httpClient.pending.size(), 1u);
    fakes.httpClient.replyBody(R"({"ip":"203.0.113.7","organisation":"Example Networks"})");
    // Checked before the history, so a failed lookup is not mistaken for a failed recording.
    ASSERT_EQ(manager->externalAddress(), QStringLiteral("203.0.113.7"));
    ASSERT_EQ(fakes.addressHistory.stored.size(), 1);
    EXPECT_EQ(fakes.addressHistory.stored.constFirst().address, QStringLiteral("203.0.113.7"));
    EXPECT_EQ(fakes.addressHistory.stored.constFirst().source, QStringLiteral("Built-in"));
}

}  // namespace
