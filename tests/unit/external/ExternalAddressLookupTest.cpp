// SPDX-License-Identifier: GPL-3.0-or-later
// Fallback from one lookup service to the next, and the back-off of services that refuse, on a
// fake HTTP client and a clock the test moves.
#include "externaladdress/ExternalAddressLookup.h"
#include "externaladdress/ServiceBackoff.h"
#include "tests/fakes/Fakes.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTimeZone>

#include <chrono>
#include <ostream>

namespace {

using namespace std::chrono_literals;

const QByteArray kGood = R"({"ip":"203.0.113.7"})";

LookupService service(const char* name, ServiceFamily family = ServiceFamily::any) {
    LookupService s = LookupService::inLookupFormat(
        QString::fromLatin1(name), QUrl(QStringLiteral("https://%1.test/").arg(name)));
    s.family = family;
    return s;
}

QUrl urlOf(const char* name) {
    return QUrl(QStringLiteral("https://%1.test/").arg(name));
}

class ExternalAddressLookupTest : public ::testing::Test {
protected:
    ExternalAddressLookupTest()
        : lookup(client,
                 {service("first"), service("sixth", ServiceFamily::ipv6), service("second"),
                  service("third", ServiceFamily::ipv4)},
                 nullptr, [this] { return now; }) {
        QObject::connect(&lookup, &ExternalAddressLookup::finished,
                         [this](const std::optional<LookupAnswer>& a) { answers.push_back(a); });
    }

    // A lookup, answered by each service in turn with the replies given, in order.
    void lookUp(const QList<HttpReply>& replies) {
        lookup.request();
        for (const HttpReply& reply : replies) {
            ASSERT_EQ(client.pending.size(), 1u);
            client.reply(reply);
        }
        EXPECT_TRUE(client.pending.empty());
    }

    void advance(std::chrono::seconds by) { now = now.addSecs(by.count()); }

    QDateTime now = QDateTime(QDate(2026, 12, 17), QTime(4, 0), QTimeZone::utc());
    FakeHttpClient client;
    ExternalAddressLookup lookup;
    std::vector<std::optional<LookupAnswer>> answers;
};

HttpReply good() {
    return HttpReply{kGood, 200, {}, std::nullopt};
}

HttpReply refusal(int status, std::optional<QString> retryAfter = std::nullopt) {
    return HttpReply{"<html>busy</html>", status, {}, std::move(retryAfter)};
}

struct FailureCase {
    const char* name;
    HttpReply reply;
    const char* reason;  // what the log line says went wrong
};

// The messages of one category while it lives.
class LogCapture {
public:
    explicit LogCapture(const char* category) {
        category_ = category;
        lines_ = &lines;
        previous_ = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() {
        qInstallMessageHandler(previous_);
        lines_ = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines;

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message) {
        if (lines_ && qstrcmp(context.category, category_) == 0) {
            lines_->append(message);
        }
    }

    static inline const char* category_ = nullptr;
    static inline QStringList* lines_ = nullptr;
    QtMessageHandler previous_ = nullptr;
};

// Test names show the case name, not the bytes of the case.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class FallbackTest : public ExternalAddressLookupTest,
                     public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FallbackTest, AFailedServiceHandsTheLookupToTheNextOverIPv4) {
    LogCapture log("tarnwick.lookup");
    lookUp({GetParam().reply, good()});

    // One line for the failed service, with the reason and nothing of the reply's content.
    ASSERT_EQ(log.lines.size(), 1) << qPrintable(log.lines.join(u'\n'));
    EXPECT_TRUE(log.lines[0].startsWith(QStringLiteral("first: "))) << qPrintable(log.lines[0]);
    EXPECT_TRUE(log.lines[0].endsWith(QLatin1String(GetParam().reason)))
        << qPrintable(log.lines[0]);
    for (const char* content : {"203.0.113.7", "Leeds", "html", "not.an.address"}) {
        EXPECT_FALSE(log.lines[0].contains(QLatin1String(content))) << qPrintable(log.lines[0]);
    }

    EXPECT_EQ(client.requested, (QList<QUrl>{urlOf("first"), urlOf("second")}));
    ASSERT_EQ(answers.size(), 1u) << "one answer for the whole lookup";
    ASSERT_TRUE(answers[0]);
    EXPECT_EQ(answers[0]->service, QStringLiteral("second"));
    EXPECT_EQ(answers[0]->address.ip, QStringLiteral("203.0.113.7"));
    EXPECT_FALSE(lookup.isPending());
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FallbackTest,
    ::testing::Values(
        FailureCase{"TransportError",
                    HttpReply{std::nullopt, 0, QStringLiteral("refused"), std::nullopt}, "refused"},
        FailureCase{"NoReplyWithoutAReason", HttpReply{std::nullopt, 0, {}, std::nullopt},
                    "no reply"},
        FailureCase{"ServerError", HttpReply{kGood, 500, {}, std::nullopt}, "HTTP status 500"},
        FailureCase{"NotFound", HttpReply{kGood, 404, {}, std::nullopt}, "HTTP status 404"},
        FailureCase{"Undecodable", HttpReply{"<html>moved</html>", 200, {}, std::nullopt},
                    "undecodable reply"},
        FailureCase{"NoAddress", HttpReply{R"({"city":"Leeds"})", 200, {}, std::nullopt},
                    "no address in the reply"},
        FailureCase{"InvalidAddress",
                    HttpReply{R"({"ip":"not.an.address"})", 200, {}, std::nullopt},
                    "undecodable reply"},
        FailureCase{"TooManyRequests", HttpReply{kGood, 429, {}, std::nullopt}, "HTTP status 429"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(ExternalAddressLookupTest, EveryServiceFailingEndsInOneEmptyAnswer) {
    lookUp({HttpReply{std::nullopt, 0, QStringLiteral("refused"), std::nullopt},
            HttpReply{kGood, 500, {}, std::nullopt}, HttpReply{"[]", 200, {}, std::nullopt}});

    EXPECT_EQ(client.requested, (QList<QUrl>{urlOf("first"), urlOf("second"), urlOf("third")}))
        << "the IPv6 service is not asked over IPv4";
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0]);
}

TEST_F(ExternalAddressLookupTest, ACancelledLookupAsksNoFurtherService) {
    lookup.request();
    client.replyBody("{}", 200);
    ASSERT_EQ(client.pending.size(), 1u);
    lookup.invalidate();

    EXPECT_TRUE(client.pending.empty());
    EXPECT_EQ(client.requested.size(), 2);
    EXPECT_TRUE(answers.empty());
}

TEST_F(ExternalAddressLookupTest, AChosenServiceIsTheOnlyOneAsked) {
    lookup.setChosenService(QStringLiteral("second"));
    lookUp({HttpReply{kGood, 500, {}, std::nullopt}});
    EXPECT_EQ(client.requested, (QList<QUrl>{urlOf("second")}));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0]) << "no fallback from a chosen service";

    lookUp({good()});
    ASSERT_EQ(answers.size(), 2u);
    ASSERT_TRUE(answers[1]);
    EXPECT_EQ(answers[1]->service, QStringLiteral("second"));
}

TEST_F(ExternalAddressLookupTest, AChosenNameThatNoServiceHasMeansAutomatic) {
    for (const char* name : {"gone", "sixth"}) {
        client.requested.clear();
        lookup.setChosenService(QString::fromLatin1(name));
        lookUp({HttpReply{kGood, 500, {}, std::nullopt}, good()});
        EXPECT_EQ(client.requested, (QList<QUrl>{urlOf("first"), urlOf("second")})) << name;
    }
    EXPECT_EQ(lookup.serviceNames(), (QStringList{"first", "second", "third"}));
}

TEST_F(ExternalAddressLookupTest, ARefusingServiceIsNotAskedForItsRetryAfter) {
    lookUp({refusal(429, QStringLiteral("120")), good()});

    advance(119s);
    client.requested.clear();
    lookUp({good()});
    EXPECT_EQ(client.requested, (QList<QUrl>{urlOf("second")}));

    advance(1s);
    client.requested.clear();
    lookUp({good()});
    EXPECT_EQ(client.requested, (QList<QUrl>{urlOf("first")})) << "the wait is over";
}

TEST_F(ExternalAddressLookupTest, ARefusalWithoutRetryAfterWaitsLongerEachTimeUpToAnHour) {
    // 60 s, doubled at each refusal in a row; an unreadable Retry-After counts as none.
    const std::vector<int> waits{60, 120, 240, 480, 960, 1920, 3600, 3600};
    for (std::size_t i = 0; i < waits.size(); ++i) {
        lookUp(
            {refusal(429, i == 2 ? std::optional(QStringLiteral("soon")) : std::nullopt), good()});
        advance(std::chrono::seconds(waits[i] - 1));
        EXPECT_TRUE(lookup.backoff().isBackingOff(QStringLiteral("first"))) << i;
        advance(1s);
        EXPECT_FALSE(lookup.backoff().isBackingOff(QStringLiteral("first"))) << i;
    }
}

TEST_F(ExternalAddressLookupTest, AGoodReplyEndsTheDoubling) {
    lookUp({refusal(429), good()});
    advance(60s);
    lookUp({refusal(429), good()});
    advance(120s);
    lookUp({good()});  // the first answers again
    lookUp({refusal(429), good()});
    advance(60s);
    EXPECT_FALSE(lookup.backoff().isBackingOff(QStringLiteral("first"))) << "60 s again, not 240 s";
}

TEST_F(ExternalAddressLookupTest, EveryServiceInBackOffEndsInAnEmptyAnswerWithoutARequest) {
    lookUp({refusal(429), refusal(503), refusal(429, QStringLiteral("30"))});
    ASSERT_EQ(answers.size(), 1u);
    client.requested.clear();

    lookup.request();
    EXPECT_TRUE(client.requested.isEmpty());
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_FALSE(answers[1]);
    EXPECT_FALSE(lookup.isPending());

    lookup.setChosenService(QStringLiteral("second"));
    lookup.request();
    EXPECT_TRUE(client.requested.isEmpty()) << "a chosen service in back-off is not asked either";
}

TEST_F(ExternalAddressLookupTest, OnlyRefusalsBackOff) {
    lookUp({HttpReply{kGood, 500, {}, std::nullopt}, good()});
    EXPECT_FALSE(lookup.backoff().isBackingOff(QStringLiteral("first")));
}

struct RetryAfterCase {
    const char* value;
    std::optional<qint64> seconds;
};

void PrintTo(const RetryAfterCase& c, std::ostream* os) {
    *os << '"' << c.value << '"';
}

class RetryAfterTest : public ::testing::TestWithParam<RetryAfterCase> {};

TEST_P(RetryAfterTest, ReadsSecondsAlone) {
    const std::optional<std::chrono::seconds> wait =
        parseRetryAfter(QString::fromLatin1(GetParam().value));
    ASSERT_EQ(wait.has_value(), GetParam().seconds.has_value());
    if (wait) {
        EXPECT_EQ(wait->count(), *GetParam().seconds);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, RetryAfterTest,
    ::testing::Values(RetryAfterCase{"120", 120}, RetryAfterCase{" 0 ", 0},
                      RetryAfterCase{"99999999999999999999999", 24 * 3600},
                      // A date never reaches this far: the fetch program gives its seconds.
                      RetryAfterCase{"Thu, 17 Dec 2026 04:02:00 GMT", std::nullopt},
                      RetryAfterCase{"+5", std::nullopt}, RetryAfterCase{"-5", std::nullopt},
                      RetryAfterCase{"1.5", std::nullopt}, RetryAfterCase{"", std::nullopt},
                      RetryAfterCase{"tomorrow", std::nullopt},
                      RetryAfterCase{"Thu, 17 Dec 2026 04:02:00 CET", std::nullopt}));

}  // namespace

namespace {

// The IPv6 lookup asks only the IPv6 services, over IPv6, and takes only an IPv6 address.
TEST(IPv6LookupTest, AsksOnlyTheIPv6ServicesAndTakesOnlyAnIPv6Address) {
    FakeHttpClient client;
    ExternalAddressLookup lookup(
        client,
        {service("first"), service("sixth", ServiceFamily::ipv6),
         service("fourth", ServiceFamily::ipv4), service("seventh", ServiceFamily::ipv6)},
        IpFamily::IPv6);
    std::vector<std::optional<LookupAnswer>> answers;
    QObject::connect(&lookup, &ExternalAddressLookup::finished,
                     [&](const std::optional<LookupAnswer>& a) { answers.push_back(a); });
    EXPECT_EQ(lookup.serviceNames(), (QStringList{"sixth", "seventh"}));

    LogCapture log("tarnwick.lookup");
    lookup.request();
    ASSERT_EQ(client.pending.size(), 1u);
    EXPECT_EQ(client.pending.front().family, IpFamily::IPv6);
    // An endpoint reached over IPv4 after all (a proxy in the way) gives an IPv4 address.
    client.replyBody(kGood);
    EXPECT_EQ(log.lines, QStringList{"sixth: no address: an address of the other family"});
    ASSERT_EQ(client.pending.size(), 1u);
    EXPECT_EQ(client.pending.front().family, IpFamily::IPv6);
    client.replyBody(R"({"ip":"2001:db8::7"})");

    EXPECT_EQ(client.requested, (QList<QUrl>{urlOf("sixth"), urlOf("seventh")}));
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0]);
    EXPECT_EQ(answers[0]->service, QStringLiteral("seventh"));
    EXPECT_EQ(answers[0]->address.ip, QStringLiteral("2001:db8::7"));
}

TEST(IPv6LookupTest, AnIPv4LookupTakesOnlyAnIPv4AddressOnceItsFamilyIsSet) {
    FakeHttpClient client;
    ExternalAddressLookup lookup(client, {service("first"), service("second")});
    std::vector<std::optional<LookupAnswer>> answers;
    QObject::connect(&lookup, &ExternalAddressLookup::finished,
                     [&](const std::optional<LookupAnswer>& a) { answers.push_back(a); });
    lookup.setFamily(IpFamily::IPv4);
    lookup.request();
    EXPECT_EQ(client.pending.front().family, IpFamily::IPv4);
    client.replyBody(R"({"ip":"2001:db8::7"})");
    client.replyBody(R"({"ip":"2001:db8::8"})");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0]) << "no service gave an IPv4 address";
}

}  // namespace

namespace {

LookupService echo(const char* name, ServiceFamily family = ServiceFamily::any) {
    LookupService s = service(name, family);
    s.echoOnly = true;
    return s;
}

// The echo-only services answer while a location database tells the rest, and only then.
TEST(EchoOnlyLookupTest, EchoServicesAreAskedOnlyInEchoModeAndTheOthersOnlyOutsideIt) {
    FakeHttpClient client;
    ExternalAddressLookup lookup(
        client, {echo("echo"), service("first"), echo("echo6", ServiceFamily::ipv6), echo("echo2"),
                 service("second")});
    std::vector<std::optional<LookupAnswer>> answers;
    QObject::connect(&lookup, &ExternalAddressLookup::finished,
                     [&](const std::optional<LookupAnswer>& a) { answers.push_back(a); });
    EXPECT_EQ(lookup.serviceNames(), (QStringList{"first", "second"})) << "the choice offered";
    EXPECT_EQ(lookup.url(), urlOf("first"));

    const HttpReply failed{kGood, 500, {}, std::nullopt};
    lookup.request();
    client.reply(failed);
    client.reply(failed);
    EXPECT_EQ(client.requested, (QList<QUrl>{urlOf("first"), urlOf("second")}));

    // A chosen service counts for nothing: the echo services are asked in order.
    client.requested.clear();
    lookup.setChosenService(QStringLiteral("second"));
    lookup.setEchoOnly(true);
    lookup.request();
    client.reply(failed);
    client.replyBody(kGood);
    EXPECT_EQ(client.requested, (QList<QUrl>{urlOf("echo"), urlOf("echo2")}));
    ASSERT_EQ(answers.size(), 2u);
    ASSERT_TRUE(answers[1]);
    EXPECT_EQ(answers[1]->service, QStringLiteral("echo2"));

    client.requested.clear();
    lookup.setEchoOnly(false);
    lookup.request();
    client.replyBody(kGood);
    EXPECT_EQ(client.requested, (QList<QUrl>{urlOf("second")}));
}

}  // namespace
