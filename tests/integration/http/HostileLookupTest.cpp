// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile lookup servers against the real client, driven by the real controller and its menu:
// every lookup ends exactly once, memory stays bounded, and the menu keeps opening.
#include "platform/linux/http/FetchProcessHttpClient.h"
#include "settings/SettingsKeys.h"
#include "statusitem/StatusItemManager.h"
#include "statusmenu/MenuOperations.h"
#include "tests/fakes/Fakes.h"
#include "tests/integration/http/LookupServer.h"
#include "tests/integration/http/MainShapedMenu.h"
#include "tests/integration/http/TestClient.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>

namespace {

using namespace std::chrono_literals;
using testsupport::LookupServer;

const QString kPrimedAddress = QStringLiteral("203.0.113.7");

// Resident memory of this process in KiB: now, and at its peak since resetPeakResident().
struct Resident {
    long now = -1;
    long peak = -1;
};

Resident resident() {
    Resident r;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return r;
    }
    // Files in /proc have no size: read them whole, not line by line up to their "end".
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            r.now = line.mid(6).trimmed().split(' ').constFirst().toLong();
        } else if (line.startsWith("VmHWM:")) {
            r.peak = line.mid(6).trimmed().split(' ').constFirst().toLong();
        }
    }
    return r;
}

int openFiles() {
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

bool resetPeakResident() {
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

// Lines the controller removed go with deleteLater(); memory is read after they went.
void flushDeletions() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Hands every request to the real client and counts the completions each one gets. Replies
// are not kept (but the last): a thousand small bodies left alive would pin a page each in the
// allocator's pool of the client's thread and blur what resident memory says.
class CountingClient final : public HttpClient {
public:
    struct Request {
        int completions = 0;
        bool body = false;
        QString error;
    };

    explicit CountingClient(HttpClient& client) : client_(client) {}

    RequestId get(const HttpRequest& httpRequest, Completion completion) override {
        auto request = std::make_shared<Request>();
        requests.push_back(request);
        return client_.get(httpRequest, [this, request, completion = std::move(completion)](
                                            const HttpReply& reply) {
            if (++request->completions == 1) {
                ++completed;
            }
            request->body = reply.body.has_value();
            request->error = reply.error;
            lastArrival = reply;
            completion(reply);
        });
    }

    void cancel(RequestId id) override {
        ++cancelled;
        client_.cancel(id);
    }

    std::size_t outstanding() const { return requests.size() - completed - cancelled; }

    std::vector<std::shared_ptr<Request>> requests;  // in the order they were sent
    std::size_t completed = 0;                       // requests completed at least once
    std::size_t cancelled = 0;
    std::optional<HttpReply> lastArrival;

private:
    HttpClient& client_;
};

class HostileLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString why;
        ASSERT_TRUE(server.start(&why)) << qPrintable(why);
        fakes.interfaceLister.records = {{QStringLiteral("eth0"), AddressFamily::IPv4,
                                          QStringLiteral("192.0.2.10"), false,
                                          InterfaceKind::Ethernet}};
        // Every opening takes the reveal path as well.
        fakes.userDefaults.values[settingskeys::kAlwaysShowDetails] = true;
    }

    // Short enough for a test; the drips below go on far longer.
    FetchProcessHttpClient::Options options(std::chrono::milliseconds stall = 2s,
                                            std::chrono::milliseconds total = 3s) const {
        FetchProcessHttpClient::Options o = testsupport::testClientOptions(server, stall, total);
        o.acceptLanguage = "en-GB;q=1.0";
        return o;
    }

    // The client, menu and controller wired as the program wires them, looking up lookupUrl.
    void build(const QUrl& lookupUrl, const FetchProcessHttpClient::Options& o) {
        client = std::make_unique<FetchProcessHttpClient>(o);
        counting = std::make_unique<CountingClient>(*client);
        Platform platform = fakes.platform();
        platform.httpClient = counting.get();

        menu = testsupport::mainShapedMenu();
        manager = std::make_unique<StatusItemManager>(platform, lookupUrl);
        QObject::connect(menu.get(), &QMenu::aboutToShow, manager.get(),
                         [this] { manager->onMenuAboutToShow(); });
        QObject::connect(menu.get(), &QMenu::aboutToHide, manager.get(),
                         [this] { manager->onMenuAboutToHide(); });
        manager->setMenu(menu.get());
        manager->start();

        // The first opening makes the menu's window; unreachable, it looks nothing up.
        fakes.reachabilityProbe.flags = ReachabilityFlags();
        EXPECT_TRUE(openAndClose());
        fakes.reachabilityProbe.flags = ReachabilityFlags(ReachabilityFlag::Reachable);
    }

    // Opens the menu as the panel does, notes what it shows, and closes it.
    bool openAndClose(QStringList* shown = nullptr) {
        menu->popup(QPoint(0, 0));
        const bool opened = menu->isVisible();
        if (shown) {
            *shown = titles();
        }
        menu->hide();
        return opened && !menu->isVisible();
    }

    // The menu's lines; hidden ones marked with a leading '~', disabled ones with a '#'.
    QStringList titles() const {
        QStringList out;
        for (QAction* action : menu->actions()) {
            QString title =
                action->isSeparator() ? QStringLiteral("---") : menuops::itemTitle(*action);
            if (!action->isVisible()) {
                title.prepend(QLatin1Char('~'));
            }
            if (!action->isEnabled() && !action->isSeparator()) {
                title.append(QLatin1Char('#'));
            }
            out.append(title);
        }
        return out;
    }

    QStringList externalSection() const {
        return testsupport::itemTitles(manager->externalAddressItems());
    }

    // One good lookup through the same client, handled as the controller handles its own,
    // so that a failure has a section and an address to replace.
    void prime() {
        bool done = false;
        client->get({server.url(QStringLiteral("/lookup"))}, [this, &done](const HttpReply& r) {
            manager->handleLookupReply(r);
            done = true;
        });
        ASSERT_TRUE(testsupport::waitUntil([&] { return done; }, 20s));
        flushDeletions();
        ASSERT_EQ(externalSection(),
                  (QStringList{kPrimedAddress, QStringLiteral("Organisation: Example Networks"),
                               QStringLiteral("Location: Leeds, United Kingdom")}));
    }

    // A JSON document the server serves, fetched with a client of its own.
    QJsonObject fetchJson(const QString& path) {
        FetchProcessHttpClient other(options(10s, 30s));
        std::optional<QByteArray> body;
        bool done = false;
        other.get({server.url(path)}, [&](const HttpReply& reply) {
            body = reply.body;
            done = true;
        });
        EXPECT_TRUE(testsupport::waitUntil([&] { return done; }, 20s)) << qPrintable(path);
        EXPECT_TRUE(body.has_value()) << qPrintable(path);
        return QJsonDocument::fromJson(body.value_or(QByteArray())).object();
    }

    LookupServer server;
    FakePlatform fakes;
    std::unique_ptr<FetchProcessHttpClient> client;
    std::unique_ptr<CountingClient> counting;
    std::unique_ptr<QMenu> menu;
    std::unique_ptr<StatusItemManager> manager;
};

// A server that misbehaves in one way; the lookup URL goes to it.
struct HostileCase {
    const char* name;
    std::function<QUrl(const LookupServer&)> url;
};

// Test names show the case name, not the bytes of the case.
void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

class HostileServerTest : public HostileLookupTest,
                          public ::testing::WithParamInterface<HostileCase> {};

// What any one lookup may add to resident memory, at its peak: the body is capped at 1 MiB
// (curl and TLS live in the fetch program, outside this process). A client that kept a 100 MB
// body, or leaked per byte or per redirect, goes far past it.
constexpr long kPeakGrowthBoundKiB = 8 * 1024;

TEST_P(HostileServerTest, EndsOnceInTheFailureStateWithBoundedMemory) {
    const HostileCase& c = GetParam();
    build(c.url(server), options());
    ASSERT_NO_FATAL_FAILURE(prime());
    ASSERT_TRUE(resetPeakResident());
    const Resident before = resident();

    // The opening starts the lookup; the menu shows at once, with its details revealed.
    QStringList shown;
    ASSERT_TRUE(openAndClose(&shown));
    EXPECT_TRUE(shown.contains(QStringLiteral("Organisation: Example Networks#")))
        << qPrintable(shown.join(QLatin1Char('|')));
    ASSERT_EQ(counting->requests.size(), 1u);
    const auto& request = counting->requests.front();

    ASSERT_TRUE(testsupport::waitUntil([&] { return request->completions > 0; }, 30s))
        << "the lookup never ended";
    testsupport::serveEventsFor(500ms);  // time for a second completion to show
    flushDeletions();
    const Resident after = resident();

    EXPECT_EQ(request->completions, 1);
    EXPECT_FALSE(request->body);
    EXPECT_FALSE(request->error.isEmpty());
    const long peakGrowth = after.peak - before.now;
    const long settledGrowth = after.now - before.now;
    std::printf(
        "[ figures  ] %s: 1 lookup, %d completion(s), error \"%s\"; VmRSS %ld KiB before, "
        "peak %+ld KiB, after %+ld KiB\n",
        c.name, request->completions, qPrintable(request->error), before.now, peakGrowth,
        settledGrowth);
    ASSERT_GT(before.now, 0);
    if (testsupport::kResidentMemoryIsMeaningful) {
        EXPECT_LT(peakGrowth, kPeakGrowthBoundKiB);
        EXPECT_LT(settledGrowth, kPeakGrowthBoundKiB);
    }

    // The failure state: one line that says so, the tooltip too; the address last seen is kept
    // for the next change notification.
    const QString failure = QStringLiteral("No answer from the lookup services");
    EXPECT_EQ(externalSection(), QStringList{failure});
    ASSERT_NE(fakes.statusBar.lastItem, nullptr);
    EXPECT_EQ(fakes.statusBar.lastItem->toolTip, failure);
    EXPECT_EQ(manager->externalAddress(), kPrimedAddress);

    // And the menu still opens; the opening asks again, which it says.
    ASSERT_TRUE(openAndClose(&shown));
    EXPECT_EQ(shown.join(QLatin1Char('|')).toStdString(),
              "Local IP Addresses|192.0.2.10 (Ethernet)|Interface Name: eth0#|---|"
              "External IP Address|Looking up…#|---|Quit Tarnwick");
}

QUrl path(const LookupServer& server, const char* p) {
    return server.url(QString::fromLatin1(p));
}

QUrl port(quint16 number) {
    return QUrl(QStringLiteral("https://127.0.0.1:%1/lookup").arg(number));
}

INSTANTIATE_TEST_SUITE_P(
    Servers, HostileServerTest,
    ::testing::Values(
        // Exactly at curl's low-speed limit of 1 byte a second, which it computes as just below.
        HostileCase{"DripsOneByteASecond", [](auto& s) { return path(s, "/drip-body/1000"); }},
        // Above it: only the total deadline ends these.
        HostileCase{"DripsTwoBytesASecond", [](auto& s) { return path(s, "/drip-body/500"); }},
        HostileCase{"DripsItsHeaders", [](auto& s) { return path(s, "/drip-headers/500"); }},
        HostileCase{"Sends100MB", [](auto& s) { return path(s, "/stream/100000000"); }},
        HostileCase{"Sends100MBChunked", [](auto& s) { return path(s, "/chunked/100000000"); }},
        HostileCase{"RedirectsToItself", [](auto& s) { return path(s, "/redirect-loop"); }},
        HostileCase{"RedirectsToPlainHttp", [](auto& s) { return path(s, "/redirect-http"); }},
        HostileCase{"StallsTheHandshake",
                    [](const LookupServer& s) { return port(s.silentHandshakePort()); }},
        HostileCase{"DripsTheHandshake",
                    [](const LookupServer& s) { return port(s.drippingHandshakePort()); }},
        HostileCase{"ClosesMidBody", [](auto& s) { return path(s, "/short-body"); }}),
    [](const ::testing::TestParamInfo<HostileCase>& test) { return std::string(test.param.name); });

TEST_F(HostileLookupTest, ARedirectLoopEndsAfterABoundedNumberOfRequests) {
    build(server.url(QStringLiteral("/redirect-loop")), options());
    ASSERT_TRUE(openAndClose());
    ASSERT_TRUE(testsupport::waitUntil([&] { return counting->outstanding() == 0; }, 30s));
    const int requests =
        fetchJson(QStringLiteral("/log/redirect-loop")).value(QStringLiteral("requests")).toInt();
    // The first request and at most 16 redirects.
    EXPECT_GE(requests, 2);
    EXPECT_LE(requests, 17);
}

// A thousand lookups at once through one client: each ends once, in whatever order the server
// answers, and what stays afterwards is bounded. (The program itself never has more than one in
// flight: the menu opened a thousand times shares one, checked at the end.)
constexpr int kBurst = 1000;

bool raiseFileLimit(rlim_t wanted) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return false;
    }
    if (limit.rlim_cur >= wanted) {
        return true;
    }
    limit.rlim_cur = wanted;
    limit.rlim_max = std::max(limit.rlim_max, wanted);  // root may raise the ceiling too
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

// Resident memory once the allocator has handed back what it holds free: a thousand TLS
// connections at once leave tens of MiB in its pools, which says nothing about what the
// program still holds.
long liveResidentKiB() {
    flushDeletions();
    malloc_trim(0);
    return resident().now;
}

struct BurstRound {
    std::size_t lost = 0;    // lookups with no completion
    std::size_t twice = 0;   // lookups completed more than once
    std::size_t failed = 0;  // lookups that completed without a body
    long peakKiB = -1;       // during the round
    long afterKiB = -1;      // after it, before trimming
    long liveKiB = -1;       // after it, trimmed
    int openFiles = -1;      // after it
};

TEST_F(HostileLookupTest, AThousandLookupsInFlightEndOnceAndOpeningsShareOne) {
    ASSERT_TRUE(raiseFileLimit(4 * kBurst));
    const QString burstPath = QStringLiteral("/burst/%1").arg(kBurst);
    // Loose enough for a thousand handshakes with one Python server at once.
    const int scale = testsupport::timeoutScale();
    build(server.url(burstPath), options(20s * scale, 60s * scale));
    ASSERT_NO_FATAL_FAILURE(prime());

    const auto round = [&](int number, BurstRound& r) {
        EXPECT_TRUE(resetPeakResident());
        const std::size_t first = counting->requests.size();
        // Each reply handled as the controller handles its own: the last to arrive decides.
        for (int i = 0; i < kBurst; ++i) {
            counting->get({server.url(burstPath)},
                          [this](const HttpReply& reply) { manager->handleLookupReply(reply); });
        }
        EXPECT_EQ(counting->requests.size(), first + kBurst);
        EXPECT_TRUE(testsupport::waitUntil([&] { return counting->outstanding() == 0; }, 60s));
        testsupport::serveEventsFor(500ms);  // time for second completions to show
        for (std::size_t i = first; i < counting->requests.size(); ++i) {
            const CountingClient::Request& request = *counting->requests[i];
            r.lost += request.completions == 0 ? 1 : 0;
            r.twice += request.completions > 1 ? 1 : 0;
            r.failed += request.body ? 0 : 1;
        }
        flushDeletions();
        const Resident memory = resident();
        r.peakKiB = memory.peak;
        r.afterKiB = memory.now;
        r.liveKiB = liveResidentKiB();
        r.openFiles = openFiles();

        // The server delays its last reply of the round most, so that it arrives last here
        // too; that reply decides the section.
        const QJsonArray sent =
            fetchJson(QStringLiteral("/log") + burstPath).value(QStringLiteral("sent")).toArray();
        EXPECT_EQ(sent.size(), qsizetype(kBurst) * (number + 1));
        const std::string lastSent = sent.last().toString().toStdString();
        EXPECT_EQ(lastSent, "10." + std::to_string(number) + ".3.231") << "request 999";
        ASSERT_TRUE(counting->lastArrival.has_value());
        EXPECT_EQ(QJsonDocument::fromJson(counting->lastArrival->body.value_or(QByteArray()))
                      .object()
                      .value(QStringLiteral("ip"))
                      .toString()
                      .toStdString(),
                  lastSent);
        EXPECT_EQ(manager->externalAddress().value_or(QString()).toStdString(), lastSent);
        EXPECT_EQ(externalSection().value(0).toStdString(), lastSent);
        std::printf(
            "[ figures  ] round %d: %d lookups, %zu lost, %zu completed twice, %zu without a "
            "body; VmRSS peak %ld KiB, after %ld KiB (%ld KiB trimmed); %d open files\n",
            number + 1, kBurst, r.lost, r.twice, r.failed, r.peakKiB, r.afterKiB, r.liveKiB,
            r.openFiles);
    };

    const long startKiB = liveResidentKiB();
    const int startFiles = openFiles();
    // The first round warms up what stays: the menu's lines, allocator pools, caches.
    BurstRound warmUp;
    BurstRound measured;
    ASSERT_NO_FATAL_FAILURE(round(0, warmUp));
    ASSERT_NO_FATAL_FAILURE(round(1, measured));
    std::printf(
        "[ figures  ] trimmed VmRSS at the start %ld KiB; after round 1 %+ld KiB, after "
        "round 2 %+ld KiB more; open files %d at the start\n",
        startKiB, warmUp.liveKiB - startKiB, measured.liveKiB - warmUp.liveKiB, startFiles);

    for (const BurstRound& r : {warmUp, measured}) {
        EXPECT_EQ(r.lost, 0u);
        EXPECT_EQ(r.twice, 0u);
        EXPECT_EQ(r.failed, 0u);
        // No connection or fetch program stays after its lookup.
        EXPECT_LE(r.openFiles, startFiles + 8);
    }
    ASSERT_GT(startKiB, 0);
    if (testsupport::kResidentMemoryIsMeaningful) {
        EXPECT_LT(measured.liveKiB - warmUp.liveKiB, 4 * 1024);
    }

    // The menu opened a thousand times in a row: the first opening's lookup serves them all,
    // and until it answers the section shows the last arrival.
    const std::size_t before = counting->requests.size();
    int shownWithTheLastArrival = 0;
    for (int i = 0; i < kBurst; ++i) {
        QStringList shown;
        ASSERT_TRUE(openAndClose(&shown));
        shownWithTheLastArrival += shown.contains(QStringLiteral("10.1.3.231")) ? 1 : 0;
    }
    EXPECT_EQ(counting->requests.size(), before + 1);
    EXPECT_GT(shownWithTheLastArrival, 0);
    EXPECT_TRUE(testsupport::waitUntil([&] { return counting->outstanding() == 0; }, 60s));
    EXPECT_EQ(counting->requests.back()->completions, 1);
}

}  // namespace
