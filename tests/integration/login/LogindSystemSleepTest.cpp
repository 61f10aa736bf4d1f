// SPDX-License-Identifier: GPL-3.0-or-later
// Suspend and resume from python3-dbusmock's logind on a private system bus: the real listener,
// and the real controller with the real fetch program against the local HTTPS server and the
// desktop notification centre against dbusmock's notification daemon on a private session bus.
#include "externaladdress/ExternalAddressLookup.h"
#include "platform/linux/http/FetchProcessHttpClient.h"
#include "platform/linux/login/LogindSystemSleep.h"
#include "platform/linux/notifications/DBusNotificationCenter.h"
#include "settings/SettingsKeys.h"
#include "statusitem/StatusItemManager.h"
#include "tests/fakes/Fakes.h"
#include "tests/integration/http/LookupServer.h"
#include "tests/integration/http/MainShapedMenu.h"
#include "tests/integration/http/TestClient.h"
#include "tests/support/SessionBus.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cstdio>
#include <memory>
#include <optional>

#include <signal.h>

namespace {

using namespace std::chrono_literals;
using testsupport::PrivateSessionBus;

const QString kLogin = QStringLiteral("org.freedesktop.login1");
const QString kLoginPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kMock = QStringLiteral("org.freedesktop.DBus.Mock");

// A dbusmock template on a bus; stopped by its PID when the object goes.
class Mock {
public:
    ~Mock() { stop(); }

    bool start(const QString& busOption, const QString& templateName, const QString& name,
               const QDBusConnection& bus) {
        process_ = std::make_unique<QProcess>();
        process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_->start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral("-m"), QStringLiteral("dbusmock"), busOption,
                         QStringLiteral("--template"), templateName});
        if (!process_->waitForStarted(10000)) {
            return false;
        }
        return testsupport::waitUntil(
            [&] { return bus.interface()->isServiceRegistered(name).value(); }, 30s);
    }
    void stop() {
        if (process_ && process_->state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(process_->processId()), SIGTERM);
            if (!process_->waitForFinished(5000)) {
                process_->kill();
                process_->waitForFinished(5000);
            }
        }
    }

private:
    std::unique_ptr<QProcess> process_;
};

// Both private buses live as long as the test program: QtDBus keeps the first connection it
// makes to each.
class PrivateBuses : public ::testing::Environment {
public:
    void SetUp() override {
        system = std::make_unique<PrivateSessionBus>(PrivateSessionBus::Callers::ThisUser,
                                                     PrivateSessionBus::Role::System);
        session = std::make_unique<PrivateSessionBus>();
        if (!system->start(&error) || !session->start(&error)) {
            error.prepend(QStringLiteral("private bus: "));
        }
    }
    void TearDown() override {
        session.reset();
        system.reset();
    }

    std::unique_ptr<PrivateSessionBus> system;
    std::unique_ptr<PrivateSessionBus> session;
    QString error;
};

PrivateBuses* const buses =
    static_cast<PrivateBuses*>(::testing::AddGlobalTestEnvironment(new PrivateBuses));

class LogindSystemSleepTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(buses->error.isEmpty()) << qPrintable(buses->error); }

    void startLogind() {
        ASSERT_TRUE(logind.start(QStringLiteral("--system"), QStringLiteral("logind"), kLogin,
                                 QDBusConnection::systemBus()))
            << "the stand-in logind did not come up";
    }

    // logind's PrepareForSleep(start), sent by the stand-in through its mock interface.
    static void prepareForSleep(bool start) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(kLogin, kLoginPath, kMock, QStringLiteral("EmitSignal"));
        call << kManager << QStringLiteral("PrepareForSleep") << QStringLiteral("b")
             << QVariantList{QVariant::fromValue(QDBusVariant(start))};
        const QDBusMessage reply = QDBusConnection::systemBus().call(call);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << qPrintable(reply.errorMessage());
    }

    // What the listener reported, in order.
    void record(SystemSleep& sleep) {
        QObject::connect(&sleep, &SystemSleep::aboutToSleep,
                         [this] { events.append(QStringLiteral("sleep")); });
        QObject::connect(&sleep, &SystemSleep::resumed,
                         [this] { events.append(QStringLiteral("resume")); });
    }

    Mock logind;
    QStringList events;
};

TEST_F(LogindSystemSleepTest, BothOfLogindsSignalsAreReportedInOrder) {
    startLogind();
    LogindSystemSleep sleep;
    ASSERT_TRUE(sleep.isListening());
    record(sleep);

    prepareForSleep(true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !events.isEmpty(); }));
    EXPECT_EQ(events, QStringList{QStringLiteral("sleep")});
    prepareForSleep(false);
    ASSERT_TRUE(testsupport::waitUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (QStringList{QStringLiteral("sleep"), QStringLiteral("resume")}));
}

TEST_F(LogindSystemSleepTest, TheSameSignalFromAnotherConnectionIsNotTaken) {
    startLogind();
    LogindSystemSleep sleep;
    record(sleep);
    QDBusConnection impostor =
        QDBusConnection::connectToBus(buses->system->address(), QStringLiteral("impostor"));
    ASSERT_TRUE(impostor.isConnected());
    QDBusMessage signal =
        QDBusMessage::createSignal(kLoginPath, kManager, QStringLiteral("PrepareForSleep"));
    signal << true;
    ASSERT_TRUE(impostor.send(signal));
    // A round trip of the impostor's: the bus has handled its signal before logind sends.
    ASSERT_TRUE(impostor.interface()->isServiceRegistered(kLogin).value());

    prepareForSleep(false);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !events.isEmpty(); }));
    testsupport::serveEventsFor(200ms);
    EXPECT_EQ(events, QStringList{QStringLiteral("resume")});
    QDBusConnection::disconnectFromBus(QStringLiteral("impostor"));
}

TEST_F(LogindSystemSleepTest, ALogindThatComesLaterIsHeard) {
    LogindSystemSleep sleep;
    ASSERT_TRUE(sleep.isListening()) << "a system bus without logind is still listened on";
    record(sleep);
    startLogind();
    prepareForSleep(true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !events.isEmpty(); }));
    EXPECT_EQ(events, QStringList{QStringLiteral("sleep")});
}

// The whole controller: one lookup after the resume, and a notification only for a new
// address.
struct ResumeCase {
    const char* name;
    const char* path;  // at the lookup server
    int notifications;
};

class ResumeOverTheBusTest : public LogindSystemSleepTest,
                             public ::testing::WithParamInterface<ResumeCase> {
protected:
    void SetUp() override {
        LogindSystemSleepTest::SetUp();
        QString why;
        ASSERT_TRUE(server.start(&why)) << qPrintable(why);
        ASSERT_TRUE(notificationServer.start(QStringLiteral("--session"),
                                             QStringLiteral("notification_daemon"), kNotifications,
                                             QDBusConnection::sessionBus()))
            << "the notification server did not come up";
        startLogind();
        fakes.interfaceLister.records = {{QStringLiteral("eth0"), AddressFamily::IPv4,
                                          QStringLiteral("192.0.2.10"), false,
                                          InterfaceKind::Ethernet}};
        fakes.userDefaults.values[settingskeys::kDisplayNotifications] = true;
    }

    FetchProcessHttpClient::Options options() const {
        return testsupport::testClientOptions(server, 5s, 10s);
    }

    // The program's wiring, with the real client, notification centre and listener.
    void build(const QString& path) {
        client = std::make_unique<FetchProcessHttpClient>(options());
        sleep = std::make_unique<LogindSystemSleep>();
        Platform platform = fakes.platform();
        platform.httpClient = client.get();
        platform.notificationCenter = &notifications;
        platform.systemSleep = sleep.get();
        menu = testsupport::mainShapedMenu();
        manager = std::make_unique<StatusItemManager>(
            platform, QList<LookupService>{LookupService::inLookupFormat(QStringLiteral("local"),
                                                                         server.url(path))});
        manager->setMenu(menu.get());
        manager->start();
    }

    int requestsFor(const QString& path) {
        FetchProcessHttpClient other(options());
        std::optional<QByteArray> body;
        other.get({server.url(QStringLiteral("/log") + path)},
                  [&](const HttpReply& reply) { body = reply.body; });
        EXPECT_TRUE(testsupport::waitUntil([&] { return body.has_value(); }, 20s));
        return QJsonDocument::fromJson(body.value_or(QByteArray()))
            .object()
            .value(QStringLiteral("requests"))
            .toInt(-1);
    }

    static int notifyCalls() {
        QDBusMessage call = QDBusMessage::createMethodCall(kNotifications, kNotificationsPath,
                                                           kMock, QStringLiteral("GetMethodCalls"));
        call << QStringLiteral("Notify");
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            ADD_FAILURE() << "GetMethodCalls: " << qPrintable(reply.errorMessage());
            return -1;
        }
        const QDBusArgument calls = reply.arguments().at(0).value<QDBusArgument>();
        int count = 0;
        calls.beginArray();
        while (!calls.atEnd()) {
            QVariant entry;
            calls >> entry;
            ++count;
        }
        calls.endArray();
        return count;
    }

    testsupport::LookupServer server;
    Mock notificationServer;
    FakePlatform fakes;
    DBusNotificationCenter notifications{QStringLiteral("Tarnwick"),
                                         QStringLiteral("org.tarnwick.Tarnwick")};
    std::unique_ptr<FetchProcessHttpClient> client;
    std::unique_ptr<LogindSystemSleep> sleep;
    std::unique_ptr<QMenu> menu;
    std::unique_ptr<StatusItemManager> manager;
};

TEST_P(ResumeOverTheBusTest, OneLookupAfterTheResumeNotifiedOnlyForANewAddress) {
    const QString path = QString::fromLatin1(GetParam().path);
    build(path);
    fakes.lastMonitor->postChange();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return manager->externalAddress().has_value() && !manager->lookup()->isPending(); },
        30s));
    const QString before = *manager->externalAddress();
    ASSERT_EQ(requestsFor(path), 1);

    int answers = 0;
    QObject::connect(manager->lookup(), &ExternalAddressLookup::finished, [&] { ++answers; });
    prepareForSleep(true);
    prepareForSleep(false);
    ASSERT_TRUE(testsupport::waitUntil([&] { return answers == 1; }, 30s))
        << "no lookup after the resume";
    // Past another settling: nothing more is asked.
    testsupport::serveEventsFor(StatusItemManager::kResumeSettleDelay + 500ms);
    const int requests = requestsFor(path);
    std::printf("%s: requests before the sleep 1, after the resume %d; address %s -> %s\n",
                GetParam().name, requests - 1, qPrintable(before),
                qPrintable(manager->externalAddress().value_or(QStringLiteral("none"))));
    EXPECT_EQ(requests, 2) << "exactly one lookup after the resume";
    EXPECT_EQ(notifyCalls(), GetParam().notifications);
}

INSTANTIATE_TEST_SUITE_P(Answers, ResumeOverTheBusTest,
                         ::testing::Values(ResumeCase{"SameAddress", "/lookup", 0},
                                           // Each request gets an address of its own.
                                           ResumeCase{"NewAddress", "/burst/1", 1}),
                         [](const ::testing::TestParamInfo<ResumeCase>& test) {
                             return std::string(test.param.name);
                         });

}  // namespace
