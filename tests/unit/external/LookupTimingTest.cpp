// SPDX-License-Identifier: GPL-3.0-or-later
// How long a lookup takes and what it costs: the second request beside a slow one, the first
// good answer winning, the per-service limit, the lookup's deadline and Refresh joining a young
// lookup, on a fake HTTP client and time the test moves.
#include "externaladdress/ExternalAddressLookup.h"
#include "tests/fakes/Fakes.h"
#include "tests/support/FakeLookupTimer.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <chrono>
#include <map>

namespace {

using namespace std::chrono_literals;
using testsupport::FakeLookupClock;
using testsupport::FakeLookupTimer;
using Lookup = ExternalAddressLookup;

QUrl urlOf(const QString& name) {
    return QUrl(QStringLiteral("https://%1.test/").arg(name));
}

QByteArray goodBody(int n) {
    return QStringLiteral(R"({"ip":"203.0.113.%1"})").arg(n).toUtf8();
}

HttpReply failure() {
    return HttpReply{std::nullopt, 0, QStringLiteral("timed out"), std::nullopt};
}

class LookupTimingTest : public ::testing::Test {
protected:
    explicit LookupTimingTest(int services = 4) : timer(clock) {
        QList<LookupService> list;
        for (int i = 1; i <= services; ++i) {
            const QString name = QStringLiteral("s%1").arg(i);
            list.append(LookupService::inLookupFormat(name, urlOf(name)));
        }
        lookup = std::make_unique<Lookup>(client, list, nullptr, [this] { return wallClock(); });
        lookup->setTimer(&timer);
        QObject::connect(lookup.get(), &Lookup::finished,
                         [this](const std::optional<LookupAnswer>& a) {
                             answers.push_back(a);
                             answerTimes.push_back(clock.now);
                         });
    }

    QDateTime wallClock() const {
        return QDateTime(QDate(2026, 12, 17), QTime(4, 0), QTimeZone::utc())
            .addMSecs(clock.now.count());
    }

    // The services of the requests in flight, oldest first.
    QStringList inFlight() const {
        QStringList names;
        for (const FakeHttpClient::Request& r : client.pending) {
            names.append(r.url.host().section(QLatin1Char('.'), 0, 0));
        }
        return names;
    }
    qsizetype indexOf(const char* name) const { return inFlight().indexOf(QLatin1String(name)); }
    void reply(const char* name, const HttpReply& r) {
        const qsizetype index = indexOf(name);
        ASSERT_GE(index, 0) << name << " is not in flight";
        client.reply(r, static_cast<std::size_t>(index));
    }
    void answer(const char* name, int n) {
        reply(name, HttpReply{goodBody(n), 200, {}, std::nullopt});
    }

    // A server that replies to every request this long after it was made (never without a
    // delay), with the reply given.
    void serve(std::optional<LookupTimer::Time> delay, const HttpReply& r) {
        for (std::size_t i = 0; i < client.pending.size();) {
            // Sent when first seen (the test looks at every step).
            const auto sent = sentAt.emplace(client.pending[i].id, clock.now).first->second;
            if (delay && clock.now - sent >= *delay) {
                client.reply(r, i);
                i = 0;  // a reply may start another request
            } else {
                ++i;
            }
        }
    }

    FakeLookupClock clock;
    FakeLookupTimer timer;
    FakeHttpClient client;
    std::unique_ptr<Lookup> lookup;
    std::vector<std::optional<LookupAnswer>> answers;
    std::vector<LookupTimer::Time> answerTimes;
    std::map<HttpClient::RequestId, LookupTimer::Time> sentAt;
};

TEST_F(LookupTimingTest, AQuickAnswerCostsOneRequestAndNoTimerIsLeft) {
    lookup->request();
    clock.advance(1200ms);
    lookup->request();  // joins
    answer("s1", 7);
    clock.advance(60s);

    EXPECT_EQ(client.requested, (QList<QUrl>{urlOf("s1")}));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]->address.ip, QStringLiteral("203.0.113.7"));
    EXPECT_FALSE(timer.due) << "nothing is left to wake the lookup";
    EXPECT_FALSE(lookup->isPending());
}

TEST_F(LookupTimingTest, ASlowServiceGetsTheNextAskedBesideItAndNeverMoreThanTwo) {
    lookup->request();
    clock.advance(Lookup::kHedgeDelay - 1ms);
    EXPECT_EQ(inFlight(), QStringList{"s1"});
    clock.advance(1ms);
    EXPECT_EQ(inFlight(), (QStringList{"s1", "s2"}));
    lookup->request();
    clock.advance(Lookup::kServiceLimit - Lookup::kHedgeDelay - 1ms);
    EXPECT_EQ(inFlight(), (QStringList{"s1", "s2"})) << "a second extra request never goes out";
    EXPECT_TRUE(answers.empty());
}

// Whichever of the two answers first is the answer; the other is cancelled, and its reply, from
// a client that sends it all the same, counts for nothing.
TEST_F(LookupTimingTest, TheFirstGoodAnswerWinsAndTheOtherIsCancelled) {
    for (const char* winner : {"s1", "s2"}) {
        SCOPED_TRACE(winner);
        client = FakeHttpClient();
        answers.clear();
        lookup->cancel();
        clock.advance(1s);
        lookup->request();
        clock.advance(Lookup::kHedgeDelay);
        ASSERT_EQ(inFlight(), (QStringList{"s1", "s2"}));
        const char* loser = qstrcmp(winner, "s1") == 0 ? "s2" : "s1";
        const FakeHttpClient::Request other = client.pending.at(indexOf(loser));
        answer(winner, qstrcmp(winner, "s1") == 0 ? 1 : 2);

        EXPECT_EQ(client.cancelled, QList<HttpClient::RequestId>{other.id});
        other.completion(HttpReply{goodBody(99), 200, {}, std::nullopt});
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0]->service, QString::fromLatin1(winner));
        clock.advance(30s);
        EXPECT_EQ(client.requested.size(), 2);
    }
}

TEST_F(LookupTimingTest, AFailureWhileTheOtherRunsAsksTheNextAndTheLastStandingMayAnswer) {
    lookup->request();
    clock.advance(Lookup::kHedgeDelay);
    reply("s2", HttpReply{goodBody(2), 500, {}, std::nullopt});
    EXPECT_EQ(inFlight(), (QStringList{"s1", "s3"}));
    reply("s1", failure());
    EXPECT_EQ(inFlight(), (QStringList{"s3", "s4"}));
    reply("s4", failure());
    EXPECT_EQ(inFlight(), QStringList{"s3"}) << "nothing is left to ask";
    EXPECT_TRUE(answers.empty()) << "s3 may still answer";
    answer("s3", 3);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]->service, QStringLiteral("s3"));
}

// Requests that hang: each fails at its own limit and leaves its place to the next service; the
// verdict comes at the lookup's deadline with everything in flight cancelled.
TEST_F(LookupTimingTest, HangingServicesEndInTheVerdictAtTheDeadline) {
    struct Step {
        LookupTimer::Time at;
        QStringList inFlight;
    };
    const std::vector<Step> steps{
        {0ms, {"s1"}},
        {Lookup::kHedgeDelay, {"s1", "s2"}},
        {Lookup::kServiceLimit, {"s2", "s3"}},
        {Lookup::kServiceLimit + Lookup::kHedgeDelay, {"s3", "s4"}},
        {Lookup::kLookupDeadline - 1ms, {"s3", "s4"}},
    };
    lookup->request();
    for (const Step& step : steps) {
        clock.advance(step.at - clock.now);
        EXPECT_EQ(inFlight(), step.inFlight) << step.at.count() << " ms";
    }
    EXPECT_TRUE(answers.empty());
    clock.advance(1ms);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0]);
    EXPECT_EQ(answerTimes[0], Lookup::kLookupDeadline);
    EXPECT_TRUE(client.pending.empty()) << "what was in flight is cancelled";
    EXPECT_FALSE(lookup->isPending());
}

// However many services there are, the verdict comes by the deadline and two requests at most
// are in flight at any moment.
class ManyServicesTest : public LookupTimingTest {
protected:
    ManyServicesTest() : LookupTimingTest(40) {}
};

TEST_F(ManyServicesTest, ServicesThatFailAfterAWhileEndInTheVerdictByTheDeadline) {
    lookup->request();
    std::size_t most = 0;
    while (answers.empty() && clock.now < 60s) {
        clock.advance(100ms);
        most = std::max(most, client.pending.size());
        // Each request fails 3 s after it went out, as a connect limit ends it.
        serve(3s, failure());
    }
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0]);
    EXPECT_EQ(answerTimes[0], Lookup::kLookupDeadline);
    EXPECT_EQ(most, 2u);
    EXPECT_TRUE(client.pending.empty());
    EXPECT_LT(client.requested.size(), 40) << "the deadline came first";
}

TEST_F(LookupTimingTest, TheHedgeDoesNotAskAServiceThatIsBackingOff) {
    lookup->request();
    reply("s1", HttpReply{QByteArray(), 429, {}, QStringLiteral("600")});
    answer("s2", 2);
    clock.advance(10s);

    lookup->request();
    EXPECT_EQ(inFlight(), QStringList{"s2"});
    clock.advance(Lookup::kHedgeDelay);
    EXPECT_EQ(inFlight(), (QStringList{"s2", "s3"})) << "s1 is passed over";
    // A refusal of the hedged request backs its service off too, and asks the next.
    reply("s3", HttpReply{QByteArray(), 503, {}, std::nullopt});
    EXPECT_EQ(inFlight(), (QStringList{"s2", "s4"}));
    EXPECT_TRUE(lookup->backoff().isBackingOff(QStringLiteral("s3")));
    answer("s4", 4);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1]->service, QStringLiteral("s4"));
}

TEST_F(LookupTimingTest, AnInvalidatedLookupCancelsBothAndTheirRepliesNeverCount) {
    lookup->request();
    clock.advance(Lookup::kHedgeDelay);
    const std::deque<FakeHttpClient::Request> old = client.pending;
    lookup->invalidate();
    EXPECT_EQ(client.cancelled, (QList<HttpClient::RequestId>{old[0].id, old[1].id}));
    EXPECT_FALSE(timer.due);

    lookup->request();
    ASSERT_EQ(inFlight(), QStringList{"s1"}) << "the cancelled lookup began long ago";
    // One cancelled as soon as it began: the next waits its spacing.
    clock.advance(100ms);
    lookup->invalidate();
    lookup->request();
    EXPECT_TRUE(client.pending.empty());
    EXPECT_TRUE(lookup->isPending());
    clock.advance(Lookup::kRestartSpacing - 100ms - 1ms);
    EXPECT_TRUE(client.pending.empty());
    clock.advance(1ms);
    ASSERT_EQ(inFlight(), QStringList{"s1"});
    for (const FakeHttpClient::Request& r : old) {
        r.completion(HttpReply{goodBody(99), 200, {}, std::nullopt});
    }
    EXPECT_TRUE(answers.empty());
    answer("s1", 1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]->address.ip, QStringLiteral("203.0.113.1"));
}

using LookupRefreshTest = LookupTimingTest;

TEST_F(LookupRefreshTest, AYoungLookupAnswersARefreshAndAnOlderOneIsAskedAgain) {
    lookup->request();
    clock.advance(Lookup::kRefreshJoinAge - 1ms);
    const QStringList joined = inFlight();
    lookup->refresh();
    EXPECT_EQ(inFlight(), joined) << "joined";

    // That lookup answers a Refresh now: it is not asked again, however old it gets.
    clock.advance(2s);
    lookup->refresh();
    EXPECT_EQ(inFlight(), joined);
    EXPECT_TRUE(client.cancelled.isEmpty());

    // A lookup started otherwise, old by the time a Refresh comes, is cancelled and asked again.
    lookup->invalidate();
    lookup->request();
    clock.advance(Lookup::kRefreshJoinAge);
    const qsizetype before = client.requested.size();
    const qsizetype cancelledBefore = client.cancelled.size();
    const qsizetype wasInFlight = static_cast<qsizetype>(client.pending.size());
    lookup->refresh();
    EXPECT_EQ(client.cancelled.size(), cancelledBefore + wasInFlight);
    EXPECT_EQ(client.requested.size(), before + 1);
    EXPECT_EQ(inFlight(), QStringList{"s1"});
}

TEST_F(LookupRefreshTest, ANetworkChangeStillRestartsALookupThatAnswersARefresh) {
    lookup->refresh();
    clock.advance(1s);
    lookup->invalidate();
    lookup->request();
    EXPECT_EQ(client.cancelled.size(), 1);
    EXPECT_EQ(client.requested.size(), 2);
    // A lookup that has answered is no lookup to join: a Refresh then asks again.
    answer("s1", 1);
    lookup->refresh();
    EXPECT_EQ(client.requested.size(), 3);
}

TEST_F(LookupRefreshTest, ALookupARefreshWaitedForAnswersTheNextRefreshes) {
    lookup->request();
    clock.advance(100ms);
    lookup->invalidate();
    lookup->refresh();
    EXPECT_TRUE(client.pending.empty()) << "waits its restart spacing";
    clock.advance(Lookup::kRestartSpacing);
    ASSERT_EQ(inFlight(), QStringList{"s1"});
    clock.advance(Lookup::kRefreshJoinAge);
    const QStringList joined = inFlight();
    lookup->refresh();
    EXPECT_EQ(inFlight(), joined);
    EXPECT_EQ(client.cancelled.size(), 1) << "only the invalidated one";
}

// 20 Refreshes a second for 20 s: a lookup at a time, and every one of them ends.
TEST_F(LookupRefreshTest, AFloodOfRefreshesCostsAFewRequestsAndEveryLookupEnds) {
    struct Case {
        const char* name;
        std::optional<LookupTimer::Time> serverDelay;
    };
    for (const Case& c : {Case{"answers after 1 s", 1s}, Case{"answers after 5 s", 5s},
                          Case{"never answers", std::nullopt}}) {
        SCOPED_TRACE(c.name);
        lookup->cancel();
        client = FakeHttpClient();
        sentAt.clear();
        answers.clear();
        clock.advance(10s);
        const LookupTimer::Time begin = clock.now;
        while (clock.now - begin < 20s) {
            lookup->refresh();
            serve(c.serverDelay, HttpReply{goodBody(7), 200, {}, std::nullopt});
            clock.advance(50ms);
            serve(c.serverDelay, HttpReply{goodBody(7), 200, {}, std::nullopt});
        }
        // The last lookup ends too.
        while (lookup->isPending()) {
            clock.advance(50ms);
            serve(c.serverDelay, HttpReply{goodBody(7), 200, {}, std::nullopt});
        }
        const auto requests = client.requested.size();
        const auto good = std::count_if(answers.begin(), answers.end(),
                                        [](const auto& a) { return a.has_value(); });
        std::printf("flood, server %s: %lld requests, %zu lookups ended, %lld with an answer\n",
                    c.name, static_cast<long long>(requests), answers.size(),
                    static_cast<long long>(good));
        // One lookup per answer (or per deadline), started at the next Refresh.
        const LookupTimer::Time each = c.serverDelay.value_or(Lookup::kLookupDeadline);
        EXPECT_LE(answers.size(), static_cast<std::size_t>(20s / each) + 1);
        if (c.serverDelay) {
            EXPECT_EQ(static_cast<std::size_t>(good), answers.size()) << "every lookup answered";
            EXPECT_GE(good, 1);
        } else {
            EXPECT_FALSE(answers.empty());
        }
        EXPECT_LE(requests, static_cast<qsizetype>(answers.size()) * 4);
    }
}

}  // namespace
