// SPDX-License-Identifier: GPL-3.0-or-later
// The client and the real fetch program against a local HTTPS server with a throw-away CA.
#include "platform/linux/http/FetchProcessHttpClient.h"
#include "platform/linux/http/LookupHeaders.h"
#include "platform/linux/http/SystemRequestHeaders.h"
#include "tests/fakes/Fakes.h"
#include "tests/integration/http/ChildProcesses.h"
#include "tests/integration/http/LookupServer.h"
#include "tests/support/Commands.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QThread>

#include <functional>
#include <ostream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using testsupport::LookupServer;

const QByteArray kLookupReply =
    R"({"ip": "203.0.113.7", "city": "Leeds", "country": "United Kingdom", "organisation": "Example Networks"})";
constexpr qint64 kOneMiB = qint64(1) << 20;

// A TCP socket on 127.0.0.1 and a free port. Listening, it takes connections (the kernel does)
// and never says a word; not listening, connections to its port are refused.
class LoopbackSocket {
public:
    explicit LoopbackSocket(bool listening) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        auto* generic = reinterpret_cast<sockaddr*>(&address);
        if (fd_ < 0 || ::bind(fd_, generic, length) != 0 ||
            ::getsockname(fd_, generic, &length) != 0 || (listening && ::listen(fd_, 8) != 0)) {
            return;
        }
        port_ = ntohs(address.sin_port);
    }
    ~LoopbackSocket() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;
    quint16 port() const { return port_; }

private:
    int fd_;
    quint16 port_ = 0;
};

struct Outcome {
    int completions = 0;
    bool allOnMainThread = true;
    HttpReply reply;
};

class FetchHttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString why;
        ASSERT_TRUE(server.start(&why)) << qPrintable(why);
    }

    FetchProcessHttpClient::Options options() const {
        FetchProcessHttpClient::Options o;
        o.fetchProgram = QStringLiteral(TARNWICK_FETCH_PROGRAM);
        o.acceptEncoding = lookupheaders::acceptEncoding().toUtf8();
        o.acceptLanguage = "en-GB;q=1.0, de;q=0.9";
        o.userAgent = "Tarnwick/1.3 (org.tarnwick.Tarnwick; build:42; Linux 6.1.0) libcurl/7.88.1";
        o.caFile = server.caFile();
        o.stallTimeout = 1s;
        return o;
    }

    // Sends one request and serves the event loop until it has completed, and a little longer
    // so that a second completion would show.
    static std::shared_ptr<Outcome> send(HttpClient& client, const QUrl& url,
                                         IpFamily family = IpFamily::Any) {
        auto outcome = std::make_shared<Outcome>();
        client.get({url, family}, [outcome](const HttpReply& reply) {
            ++outcome->completions;
            outcome->allOnMainThread =
                outcome->allOnMainThread && QThread::currentThread() == qApp->thread();
            outcome->reply = reply;
        });
        return outcome;
    }

    static std::shared_ptr<Outcome> fetch(HttpClient& client, const QUrl& url,
                                          IpFamily family = IpFamily::Any) {
        auto outcome = send(client, url, family);
        EXPECT_TRUE(testsupport::waitUntil([&] { return outcome->completions > 0; }, 30s))
            << qPrintable(url.toString());
        testsupport::serveEventsFor(100ms);
        return outcome;
    }

    static QJsonObject echoedHeaders(const Outcome& outcome) {
        EXPECT_TRUE(outcome.reply.body.has_value()) << qPrintable(outcome.reply.error);
        return QJsonDocument::fromJson(outcome.reply.body.value_or(QByteArray())).object();
    }

    // The request's headers as the server received them, "Name: value", sorted.
    static QStringList receivedHeaders(const Outcome& outcome) {
        QStringList received;
        for (const QJsonValue& pair :
             echoedHeaders(outcome).value(QStringLiteral("headers")).toArray()) {
            received.append(pair[0].toString() + QStringLiteral(": ") + pair[1].toString());
        }
        received.sort();
        return received;
    }

    LookupServer server;
};

TEST_F(FetchHttpClientTest, SendsExactlyTheThreeHeadersBesidesHost) {
    FetchProcessHttpClient client(options());
    const auto outcome = fetch(client, server.url(QStringLiteral("/echo-headers")));

    const QStringList received = receivedHeaders(*outcome);
    EXPECT_EQ(received, (QStringList{
                            QStringLiteral("Accept-Encoding: br;q=1.0, gzip;q=0.9, deflate;q=0.8"),
                            QStringLiteral("Accept-Language: en-GB;q=1.0, de;q=0.9"),
                            QStringLiteral("Host: 127.0.0.1:%1").arg(server.port()),
                            QStringLiteral("User-Agent: Tarnwick/1.3 (org.tarnwick.Tarnwick; "
                                           "build:42; Linux 6.1.0) libcurl/7.88.1"),
                        }));
}

// Values hold whatever argv[0] or the bundle held: a line break must neither start a header of
// its own nor a line of the request to the fetch program (here one that would distrust the CA).
TEST_F(FetchHttpClientTest, LineBreaksInValuesStayInsideTheirHeader) {
    FetchProcessHttpClient::Options o = options();
    o.userAgent = "Tarnwick/1.3\nca-file /nonexistent\nX-Injected: 1";
    o.acceptLanguage = "en-GB;q=1.0\r\nX-Injected: 2";
    FetchProcessHttpClient client(o);
    const auto outcome = fetch(client, server.url(QStringLiteral("/echo-headers")));

    const QStringList received = receivedHeaders(*outcome);
    EXPECT_EQ(received,
              (QStringList{
                  QStringLiteral("Accept-Encoding: br;q=1.0, gzip;q=0.9, deflate;q=0.8"),
                  QStringLiteral("Accept-Language: en-GB;q=1.0  X-Injected: 2"),
                  QStringLiteral("Host: 127.0.0.1:%1").arg(server.port()),
                  QStringLiteral("User-Agent: Tarnwick/1.3 ca-file /nonexistent X-Injected: 1"),
              }));
}

TEST_F(FetchHttpClientTest, SystemHeadersComeFromTheBundleKernelAndLibcurl) {
    FakeBundle bundle;
    bundle.info.insert(QStringLiteral("CFBundleName"), QStringLiteral("Tarnwick"));
    const SystemRequestHeaders headers =
        systemRequestHeaders(bundle, QStringLiteral("/x/tarnwick"));

    EXPECT_EQ(headers.acceptEncoding, "br;q=1.0, gzip;q=0.9, deflate;q=0.8");
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^[^;, ]+;q=1\.0(, [^;, ]+;q=0\.[5-9]){0,5}$)"))
                    .match(QString::fromUtf8(headers.acceptLanguage))
                    .hasMatch())
        << headers.acceptLanguage.constData();
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^Tarnwick/1\.3 \(org\.tarnwick\.Tarnwick; )"
                                                  R"(build:42; Linux \d+\.\d+\.\d+\) )"
                                                  R"(libcurl/\d+\.\d+\.\d+\S*$)"))
                    .match(QString::fromUtf8(headers.userAgent))
                    .hasMatch())
        << headers.userAgent.constData();
}

TEST_F(FetchHttpClientTest, DecodesEveryOfferedCoding) {
    FetchProcessHttpClient client(options());
    for (const char* coding : {"/gzip", "/deflate", "/br"}) {
        SCOPED_TRACE(coding);
        const auto outcome = fetch(client, server.url(QString::fromLatin1(coding)));
        EXPECT_EQ(outcome->completions, 1);
        EXPECT_EQ(outcome->reply.body, kLookupReply) << qPrintable(outcome->reply.error);
    }
}

// The fetch program takes the proxy variables of this process: pointed at a port nobody
// listens on, the request fails there instead of reaching the server.
TEST_F(FetchHttpClientTest, GoesThroughTheProxyOfTheEnvironment) {
    const LoopbackSocket closed(false);
    ASSERT_NE(closed.port(), 0);
    const QByteArray proxy = "http://127.0.0.1:" + QByteArray::number(closed.port());
    qputenv("https_proxy", proxy);
    FetchProcessHttpClient client(options());
    const auto outcome = fetch(client, server.url(QStringLiteral("/lookup")));
    qunsetenv("https_proxy");
    EXPECT_EQ(outcome->completions, 1);
    EXPECT_FALSE(outcome->reply.body.has_value());
    EXPECT_TRUE(outcome->reply.error.contains(QString::number(closed.port())))
        << qPrintable(outcome->reply.error);
}

TEST_F(FetchHttpClientTest, DeliversTheBodyOfAnErrorStatus) {
    FetchProcessHttpClient client(options());
    const auto outcome = fetch(client, server.url(QStringLiteral("/status500")));
    EXPECT_EQ(outcome->completions, 1);
    EXPECT_EQ(outcome->reply.statusCode, 500);
    EXPECT_EQ(outcome->reply.body, kLookupReply);
    EXPECT_EQ(outcome->reply.retryAfter, std::nullopt) << "the server sent none";
}

TEST_F(FetchHttpClientTest, PassesOnTheRetryAfterOfABusyServerInSeconds) {
    FetchProcessHttpClient client(options());
    const auto retryAfter = [&](const QString& value) {
        const QString path = QString::fromLatin1(QUrl::toPercentEncoding(value));
        const auto outcome = fetch(client, server.url(QStringLiteral("/status429-retry/") + path));
        EXPECT_EQ(outcome->completions, 1);
        EXPECT_EQ(outcome->reply.statusCode, 429);
        return outcome->reply.retryAfter;
    };
    EXPECT_EQ(retryAfter(QStringLiteral("120")), QStringLiteral("120"));
    EXPECT_EQ(retryAfter(QStringLiteral("soon")), std::nullopt) << "no wait libcurl can read";
    // An HTTP date two minutes ahead, as the fetch program's clock sees it a moment later.
    const QString date = QLocale::c().toString(QDateTime::currentDateTimeUtc().addSecs(120),
                                               QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    const std::optional<QString> seconds = retryAfter(date);
    ASSERT_TRUE(seconds) << qPrintable(date);
    EXPECT_GE(seconds->toInt(), 100) << qPrintable(*seconds);
    EXPECT_LE(seconds->toInt(), 120) << qPrintable(*seconds);
}

// In a namespace of its own, so that ::1 is there whatever the machine's loopback has.
class FetchOverAFamilyTest : public FetchHttpClientTest {
protected:
    void SetUp() override {
        QString why;
        ASSERT_TRUE(testsupport::enterNewNetworkNamespace(&why)) << qPrintable(why);
        FetchHttpClientTest::SetUp();
    }

    static QUrl localhost(quint16 port, const char* path) {
        return QUrl(QStringLiteral("https://localhost:%1%2").arg(port).arg(QLatin1String(path)));
    }
};

// "localhost" leads to 127.0.0.1 and ::1, where two servers share a port: the family asked for
// decides which one answers. A server on IPv4 alone cannot be reached over IPv6.
TEST_F(FetchOverAFamilyTest, TheFamilyAskedForIsTheOneConnectedOver) {
    ASSERT_NE(server.dualStackPort(), 0) << "::1 could not be had";
    FetchProcessHttpClient client(options());
    const struct {
        const char* name;
        quint16 port;
        IpFamily family;
        std::optional<QByteArray> body;  // none: the request fails
    } cases[] = {
        {"IPv4 of both", server.dualStackPort(), IpFamily::IPv4, "127.0.0.1"},
        {"IPv6 of both", server.dualStackPort(), IpFamily::IPv6, "::1"},
        {"IPv4 of IPv4 alone", server.port(), IpFamily::IPv4, "127.0.0.1"},
        {"IPv6 of IPv4 alone", server.port(), IpFamily::IPv6, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = fetch(client, localhost(c.port, "/client-address"), c.family);
        EXPECT_EQ(outcome->completions, 1);
        EXPECT_EQ(outcome->reply.body, c.body) << qPrintable(outcome->reply.error);
        EXPECT_EQ(outcome->reply.error.isEmpty(), c.body.has_value());
    }
    // Any family: the refused IPv6 connection does not fail the request.
    const auto any = fetch(client, localhost(server.port(), "/client-address"));
    EXPECT_EQ(any->reply.body, QByteArray("127.0.0.1")) << qPrintable(any->reply.error);
}

// One fetch program per request: no connection outlives its request, and no process either.
TEST_F(FetchHttpClientTest, EachRequestIsAConnectionOfItsOwnThatEndsWithIt) {
    FetchProcessHttpClient client(options());
    const auto first = fetch(client, server.url(QStringLiteral("/echo-headers")));
    EXPECT_TRUE(testsupport::fetchProcesses().empty());
    const auto second = fetch(client, server.url(QStringLiteral("/echo-headers")));
    EXPECT_TRUE(testsupport::fetchProcesses().empty());
    const int connection = echoedHeaders(*first).value(QStringLiteral("connection")).toInt();
    EXPECT_GT(connection, 0);
    EXPECT_GT(echoedHeaders(*second).value(QStringLiteral("connection")).toInt(), connection);
}

TEST_F(FetchHttpClientTest, RequestsInFlightTogetherEachCompleteOnce) {
    FetchProcessHttpClient client(options());
    std::vector<std::shared_ptr<Outcome>> outcomes;
    outcomes.push_back(send(client, server.url(QStringLiteral("/stall"))));
    for (int i = 0; i < 5; ++i) {
        outcomes.push_back(send(client, server.url(QStringLiteral("/lookup"))));
    }
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            return std::all_of(outcomes.begin(), outcomes.end(),
                               [](const auto& o) { return o->completions > 0; });
        },
        30s));
    testsupport::serveEventsFor(200ms);
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(outcomes[i]->completions, 1);
        EXPECT_TRUE(outcomes[i]->allOnMainThread);
        EXPECT_EQ(outcomes[i]->reply.body.has_value(), i != 0);
    }
}

TEST_F(FetchHttpClientTest, DestroyedWithARequestInFlightCallsNothingLater) {
    auto client = std::make_unique<FetchProcessHttpClient>(options());
    const auto stalled = send(*client, server.url(QStringLiteral("/stall")));
    const auto answered = send(*client, server.url(QStringLiteral("/lookup")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return answered->completions > 0; }));
    client.reset();
    testsupport::serveEventsFor(1500ms);
    EXPECT_EQ(stalled->completions, 0);
    EXPECT_EQ(answered->completions, 1);
}

// Requests that end with no body, and the neighbours that keep theirs.
struct EndCase {
    const char* name;
    // The URL of the request, given the server and a silent TCP listener.
    std::function<QUrl(const LookupServer&, const LoopbackSocket& silent)> url;
    bool trustTheTestCa = true;
    std::optional<qint64> expectedBodySize;  // nothing: no body
};

// Test names show the case name, not the bytes of the case.
void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class FetchHttpClientEndTest : public FetchHttpClientTest,
                               public ::testing::WithParamInterface<EndCase> {};

constexpr std::optional<qint64> kNoBody;

QUrl path(const LookupServer& server, const char* p) {
    return server.url(QString::fromLatin1(p));
}

TEST_P(FetchHttpClientEndTest, EndsInOneCompletionOnTheMainThread) {
    const EndCase& c = GetParam();
    const LoopbackSocket silent(true);
    ASSERT_NE(silent.port(), 0);

    FetchProcessHttpClient::Options o = options();
    if (!c.trustTheTestCa) {
        o.caFile.clear();  // the system store
    }
    FetchProcessHttpClient client(o);
    const auto outcome = fetch(client, c.url(server, silent));

    EXPECT_EQ(outcome->completions, 1);
    EXPECT_TRUE(outcome->allOnMainThread);
    if (c.expectedBodySize) {
        ASSERT_TRUE(outcome->reply.body.has_value()) << qPrintable(outcome->reply.error);
        EXPECT_EQ(outcome->reply.body->size(), *c.expectedBodySize);
    } else {
        EXPECT_FALSE(outcome->reply.body.has_value());
        EXPECT_FALSE(outcome->reply.error.isEmpty());
    }
}

QUrl refusedPort(const LookupServer&, const LoopbackSocket&) {
    // Bound but not listening: nobody takes the port while the request runs.
    static const LoopbackSocket closed(false);
    return QUrl(QStringLiteral("https://127.0.0.1:%1/lookup").arg(closed.port()));
}

INSTANTIATE_TEST_SUITE_P(
    Requests, FetchHttpClientEndTest,
    ::testing::Values(
        EndCase{"StallAfterRequest", [](auto& s, auto&) { return path(s, "/stall"); }, true,
                kNoBody},
        EndCase{"StallBeforeHandshake",
                [](auto&, const LoopbackSocket& silent) {
                    return QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(silent.port()));
                },
                true, kNoBody},
        EndCase{"RefusedConnection", refusedPort, true, kNoBody},
        EndCase{"CertificateOfAnUnknownCa", [](auto& s, auto&) { return path(s, "/lookup"); },
                false, kNoBody},
        EndCase{"CertificateForAnotherName",
                // libcurl takes any name under localhost for loopback; the certificate names
                // 127.0.0.1 and localhost alone.
                [](const LookupServer& s, auto&) {
                    return QUrl(
                        QStringLiteral("https://another.localhost:%1/lookup").arg(s.port()));
                },
                true, kNoBody},
        EndCase{"RedirectToHttp", [](auto& s, auto&) { return path(s, "/redirect-http"); }, true,
                kNoBody},
        EndCase{"RedirectToHttps", [](auto& s, auto&) { return path(s, "/redirect-https"); }, true,
                kLookupReply.size()},
        EndCase{"PlainHttpUrl",
                [](const LookupServer& s, auto&) {
                    return QUrl(QStringLiteral("http://127.0.0.1:%1/lookup").arg(s.plainPort()));
                },
                true, kNoBody},
        EndCase{"BodyOfOneMiB", [](auto& s, auto&) { return path(s, "/size/1048576"); }, true,
                kOneMiB},
        EndCase{"BodyOverOneMiB", [](auto& s, auto&) { return path(s, "/size/1048577"); }, true,
                kNoBody},
        EndCase{"CompressedBodyDecodingOverOneMiB",
                [](auto& s, auto&) { return path(s, "/gzip-bomb"); }, true, kNoBody}),
    [](const ::testing::TestParamInfo<EndCase>& test) { return std::string(test.param.name); });

}  // namespace
