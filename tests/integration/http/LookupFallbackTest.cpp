// SPDX-License-Identifier: GPL-3.0-or-later
// Fallback from one lookup service to the next and the back-off of a busy one, through the real
// fetch program against a local HTTPS server, driven by the real controller and its menu.
#include "externaladdress/ExternalAddressLookup.h"
#include "externaladdress/LookupService.h"
#include "platform/linux/http/FetchProcessHttpClient.h"
#include "statusitem/StatusItemManager.h"
#include "statusmenu/MenuOperations.h"
#include "tests/fakes/Fakes.h"
#include "tests/integration/http/LookupServer.h"
#include "tests/integration/http/MainShapedMenu.h"
#include "tests/integration/http/TestClient.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

using namespace std::chrono_literals;
using testsupport::LookupServer;

const QStringList kGoodSection{QStringLiteral("203.0.113.7"),
                               QStringLiteral("Organisation: Example Networks"),
                               QStringLiteral("Location: Leeds, United Kingdom")};

class LookupFallbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString why;
        ASSERT_TRUE(server.start(&why)) << qPrintable(why);
        fakes.interfaceLister.records = {{QStringLiteral("eth0"), AddressFamily::IPv4,
                                          QStringLiteral("192.0.2.10"), false,
                                          InterfaceKind::Ethernet}};
    }

    FetchProcessHttpClient::Options options() const {
        return testsupport::testClientOptions(server, 5s, 10s);
    }

    LookupService service(const QString& name, const QUrl& url) const {
        return LookupService::inLookupFormat(name, url);
    }

    // The client, menu and controller wired as the program wires them.
    void build(const QList<LookupService>& services) {
        client = std::make_unique<FetchProcessHttpClient>(options());
        Platform platform = fakes.platform();
        platform.httpClient = client.get();
        menu = testsupport::mainShapedMenu();
        manager = std::make_unique<StatusItemManager>(platform, services);
        QObject::connect(menu.get(), &QMenu::aboutToShow, manager.get(),
                         [this] { manager->onMenuAboutToShow(); });
        manager->setMenu(menu.get());
        manager->start();
        fakes.reachabilityProbe.flags = ReachabilityFlags(ReachabilityFlag::Reachable);
    }

    // Opens the menu, waits for the lookup it starts to end, and closes it.
    bool openAndWait() {
        menu->popup(QPoint(0, 0));
        const bool ended =
            testsupport::waitUntil([this] { return !manager->lookup()->isPending(); }, 30s);
        menu->hide();
        return ended;
    }

    QStringList externalSection() const {
        return testsupport::itemTitles(manager->externalAddressItems());
    }

    // How many requests the server had for path.
    int requestsFor(const QString& path) {
        FetchProcessHttpClient other(options());
        std::optional<QByteArray> body;
        bool done = false;
        other.get({server.url(QStringLiteral("/log") + path)}, [&](const HttpReply& reply) {
            body = reply.body;
            done = true;
        });
        EXPECT_TRUE(testsupport::waitUntil([&] { return done; }, 20s));
        return QJsonDocument::fromJson(body.value_or(QByteArray()))
            .object()
            .value(QStringLiteral("requests"))
            .toInt(-1);
    }

    // A URL where nothing listens: the connection is refused.
    static QUrl refusingUrl() { return QUrl(QStringLiteral("https://127.0.0.1:1/lookup")); }

    LookupServer server;
    FakePlatform fakes;
    std::unique_ptr<FetchProcessHttpClient> client;
    std::unique_ptr<QMenu> menu;
    std::unique_ptr<StatusItemManager> manager;
};

TEST_F(LookupFallbackTest, ABusyServiceIsLeftAloneForItsRetryAfter) {
    build({service(QStringLiteral("busy"), server.url(QStringLiteral("/status429-retry/120"))),
           service(QStringLiteral("good"), server.url(QStringLiteral("/lookup")))});

    ASSERT_TRUE(openAndWait());
    EXPECT_EQ(externalSection(), kGoodSection);
    EXPECT_EQ(manager->answeringService(), QStringLiteral("good"));
    EXPECT_TRUE(manager->lookup()->backoff().isBackingOff(QStringLiteral("busy")));

    // The issue's figure: the requests each service gets for 100 openings of the menu.
    for (int i = 1; i < 100; ++i) {
        ASSERT_TRUE(openAndWait()) << i;
    }
    const int busy = requestsFor(QStringLiteral("/status429-retry/120"));
    const int good = requestsFor(QStringLiteral("/lookup"));
    std::printf("100 openings, first service 429 + Retry-After: 120: first %d, second %d\n", busy,
                good);
    EXPECT_EQ(busy, 1) << "not asked again within its 120 s";
    EXPECT_EQ(good, 100);
    EXPECT_EQ(externalSection(), kGoodSection);
}

TEST_F(LookupFallbackTest, ABusyServiceWithoutRetryAfterWaitsAMinute) {
    build({service(QStringLiteral("busy"), server.url(QStringLiteral("/status429"))),
           service(QStringLiteral("good"), server.url(QStringLiteral("/lookup")))});
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(openAndWait()) << i;
    }
    const int busy = requestsFor(QStringLiteral("/status429"));
    const int good = requestsFor(QStringLiteral("/lookup"));
    std::printf("100 openings, first service 429 without Retry-After: first %d, second %d\n", busy,
                good);
    EXPECT_EQ(busy, 1);
    EXPECT_EQ(good, 100);
}

TEST_F(LookupFallbackTest, AFailingFirstServiceHandsTheLookupToTheSecond) {
    const struct {
        const char* name;
        QUrl url;
    } cases[] = {
        {"undecodable body", server.url(QStringLiteral("/not-json"))},
        {"status 500", server.url(QStringLiteral("/status500"))},
        {"connection refused", refusingUrl()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        build({service(QStringLiteral("failing"), c.url),
               service(QStringLiteral("good"), server.url(QStringLiteral("/lookup")))});
        ASSERT_TRUE(openAndWait());
        EXPECT_EQ(externalSection(), kGoodSection);
        EXPECT_EQ(manager->answeringService(), QStringLiteral("good"));
        EXPECT_FALSE(manager->lookup()->backoff().isBackingOff(QStringLiteral("failing")));
    }
}

TEST_F(LookupFallbackTest, EveryServiceFailingEndsInTheFailurePath) {
    build({service(QStringLiteral("html"), server.url(QStringLiteral("/not-json"))),
           service(QStringLiteral("broken"), server.url(QStringLiteral("/status500"))),
           service(QStringLiteral("away"), refusingUrl())});
    // A section to lose: an earlier answer, handled as the controller handles its own.
    manager->handleLookupReply(HttpReply{
        R"({"ip":"203.0.113.7","city":"Leeds","country":"United Kingdom","organisation":"Example Networks"})",
        200,
        {},
        std::nullopt});
    ASSERT_EQ(externalSection(), kGoodSection);

    ASSERT_TRUE(openAndWait());
    EXPECT_EQ(externalSection(), QStringList{"No answer from the lookup services"});
    EXPECT_EQ(manager->answeringService(), QString());
    EXPECT_EQ(manager->toolTipItems(), QStringList{"No answer from the lookup services"});
    EXPECT_EQ(requestsFor(QStringLiteral("/not-json")), 1);
    EXPECT_EQ(requestsFor(QStringLiteral("/status500")), 1);
}

}  // namespace
