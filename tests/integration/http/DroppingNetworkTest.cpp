// SPDX-License-Identifier: GPL-3.0-or-later
// A lookup on a network that drops packets: the real fetch program and client with their own
// limits, the services' addresses (or their name server) silently dropped in a network
// namespace, the local HTTPS test server answering beside them. The times are logged, never
// asserted.
#include "externaladdress/ExternalAddressLookup.h"
#include "externaladdress/LookupService.h"
#include "platform/linux/http/FetchProcessHttpClient.h"
#include "tests/integration/http/DroppingNetwork.h"
#include "tests/integration/http/LookupServer.h"
#include "tests/integration/http/TestClient.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

using namespace std::chrono_literals;
using testsupport::DroppingNetwork;

class DroppingNetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString why;
        ASSERT_TRUE(network.enter(&why)) << qPrintable(why);
        ASSERT_TRUE(server.start(&why)) << qPrintable(why);
        ASSERT_TRUE(network.dropNameServer(&why)) << qPrintable(why);
        // The program's own limits, not a test's short ones.
        const FetchProcessHttpClient::Options defaults;
        client = std::make_unique<FetchProcessHttpClient>(
            testsupport::testClientOptions(server, defaults.stallTimeout, defaults.totalTimeout));
        recording = std::make_unique<testsupport::RecordingHttpClient>(*client);
    }

    static LookupService dropped(int n) {
        return LookupService::inLookupFormat(
            QStringLiteral("dropped%1").arg(n),
            QUrl(QStringLiteral("https://%1/lookup").arg(DroppingNetwork::droppedAddress(n))));
    }
    LookupService answering(int n) const {
        return LookupService::inLookupFormat(QStringLiteral("answering%1").arg(n),
                                             server.url(QStringLiteral("/lookup")));
    }

    struct Verdict {
        std::optional<LookupAnswer> answer;
        qint64 ms = 0;
    };
    // One lookup to its end; the requests and the time go to the log.
    Verdict lookUp(const char* what, const QList<LookupService>& services) {
        ExternalAddressLookup lookup(*recording, services);
        std::optional<Verdict> verdict;
        QElapsedTimer clock;
        QObject::connect(&lookup, &ExternalAddressLookup::finished,
                         [&](const std::optional<LookupAnswer>& answer) {
                             verdict = Verdict{answer, clock.elapsed()};
                         });
        clock.start();
        lookup.request();
        // Far past any bound, so that a lookup that does not end fails the test rather than
        // hanging it.
        EXPECT_TRUE(testsupport::waitUntil([&] { return verdict.has_value(); }, 60s));
        std::printf("%s: verdict %s after %lld ms, %lld requests (at most %d at once):\n", what,
                    verdict && verdict->answer ? qPrintable(verdict->answer->service) : "failure",
                    static_cast<long long>(verdict ? verdict->ms : -1),
                    static_cast<long long>(recording->entries.size()), recording->mostInFlight);
        for (const QString& line : recording->lines()) {
            std::printf("  %s\n", qPrintable(line));
        }
        std::fflush(stdout);
        return verdict.value_or(Verdict{});
    }

    DroppingNetwork network;
    testsupport::LookupServer server;
    std::unique_ptr<FetchProcessHttpClient> client;
    std::unique_ptr<testsupport::RecordingHttpClient> recording;
};

TEST_F(DroppingNetworkTest, EveryServiceDroppingEndsInAFailure) {
    for (const int services : {4, 9}) {
        recording->entries.clear();
        recording->mostInFlight = 0;
        QList<LookupService> list;
        for (int i = 1; i <= services; ++i) {
            list.append(dropped(i));
        }
        const Verdict verdict =
            lookUp(qPrintable(QStringLiteral("%1 services dropping").arg(services)), list);
        EXPECT_FALSE(verdict.answer);
        EXPECT_LE(recording->mostInFlight, ExternalAddressLookup::kMaxInFlight);
        EXPECT_EQ(recording->inFlight(), 0) << "nothing is left running";
    }
}

TEST_F(DroppingNetworkTest, TheFirstDroppingAndTheSecondAnsweringGivesTheSecondsAddress) {
    const Verdict verdict =
        lookUp("first dropping, second answering", {dropped(1), answering(2), answering(3)});
    ASSERT_TRUE(verdict.answer);
    EXPECT_EQ(verdict.answer->service, QStringLiteral("answering2"));
    EXPECT_EQ(verdict.answer->address.ip, QStringLiteral("203.0.113.7"));
    ASSERT_EQ(recording->entries.size(), 2);
    EXPECT_EQ(recording->entries[0].outcome, QStringLiteral("cancelled"))
        << "the first, still connecting, is cancelled";
}

TEST_F(DroppingNetworkTest, AWorkingNetworkCostsOneRequest) {
    const Verdict verdict = lookUp("all answering", {answering(1), answering(2), answering(3)});
    ASSERT_TRUE(verdict.answer);
    EXPECT_EQ(verdict.answer->service, QStringLiteral("answering1"));
    EXPECT_EQ(recording->entries.size(), 1);
}

// Resolving the services' names hangs: each request gives up within its connect limit, name
// resolution included, and the lookup ends as when the addresses drop.
TEST_F(DroppingNetworkTest, ANameServerThatDropsEndsInAFailureToo) {
    QList<LookupService> list;
    for (const char* name : {"one", "two", "three", "four"}) {
        list.append(LookupService::inLookupFormat(
            QString::fromLatin1(name),
            QUrl(QStringLiteral("https://lookup-%1.example/").arg(QString::fromLatin1(name)))));
    }
    const Verdict verdict = lookUp("name server dropping", list);
    EXPECT_FALSE(verdict.answer);
    for (const auto& entry : recording->entries) {
        EXPECT_NE(entry.outcome, QStringLiteral("200"));
    }
}

}  // namespace
