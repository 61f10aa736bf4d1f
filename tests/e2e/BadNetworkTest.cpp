// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program on a bad day's network, in a network namespace of its own with the lookup
// double: services whose packets are dropped, and a script that floods Refresh over the bus.
// Times and requests go to the test's log; no time is asserted.
#include "tests/e2e/DesktopHarness.h"
#include "tests/e2e/LookupDouble.h"
#include "tests/e2e/ProgramProbe.h"
#include "tests/integration/http/DroppingNetwork.h"
#include "tests/integration/sni/SniTestSupport.h"
#include "tests/support/Commands.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QUrl>

#include <sys/mount.h>

#include <cstdio>
#include <memory>

namespace {

using e2e::DesktopHarness;
using namespace std::chrono_literals;

const QString kService = QStringLiteral("org.tarnwick.Tarnwick");
const QString kPath = QStringLiteral("/org/tarnwick/Tarnwick");
const QString kInterface = QStringLiteral("org.tarnwick.Tarnwick1");

class BadNetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString why;
        ASSERT_TRUE(harness_.enterNetwork(&why)) << why.toStdString();
        ASSERT_TRUE(harness_.startBus(&why)) << why.toStdString();
        host_ = std::make_unique<snitest::HostConnection>();
        ASSERT_TRUE(double_.start(&why)) << why.toStdString();
        double_.setReply(R"({"ip":"203.0.113.7"})");
    }

    // The next test's namespace starts as a copy of this one's mounts: the hosts file laid over
    // /etc/hosts here goes with this test's folder.
    void TearDown() override {
        if (droppedHosts_) {
            ::umount2("/etc/hosts", MNT_DETACH);
        }
    }

    // Every service's name (the double's and the built-in ones) now leads to an address whose
    // packets are dropped.
    void dropEveryService() {
        QString why;
        ASSERT_TRUE(testsupport::DroppingNetwork::dropHere(&why)) << why.toStdString();
        QFile original(QStringLiteral("/etc/hosts"));
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        QByteArray hosts;
        for (const QByteArray& line : original.readAll().split('\n')) {
            hosts += line.startsWith("127.0.0.1 ") && !line.endsWith(" localhost")
                         ? "198.18.0.1 " + line.mid(10) + '\n'
                         : line + '\n';
        }
        const QString path = harness_.path(QStringLiteral("dropping-hosts"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(hosts);
        file.close();
        ASSERT_EQ(
            ::mount(QFile::encodeName(path).constData(), "/etc/hosts", nullptr, MS_BIND, nullptr),
            0);
        droppedHosts_ = true;
    }

    DesktopHarness harness_;
    e2e::LookupDouble double_{harness_};
    std::unique_ptr<snitest::HostConnection> host_;
    snitest::Watcher watcher_;
    bool droppedHosts_ = false;
};

TEST_F(BadNetworkTest, AloneOnANetworkThatDropsEverythingJsonEndsWithTheFailure) {
    dropEveryService();
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(DesktopHarness::tarnwickPath(), {QStringLiteral("--json")});
    ASSERT_TRUE(process.waitForFinished(120000 * testsupport::timeoutScale()));
    const qint64 ms = clock.elapsed();
    const QByteArray out = process.readAllStandardOutput();
    std::printf("tarnwick --json, every service dropping: ended after %lld ms, exit %d\n%s\n%s\n",
                static_cast<long long>(ms), process.exitCode(), out.constData(),
                process.readAllStandardError().constData());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    const QJsonObject json = QJsonDocument::fromJson(out).object();
    ASSERT_FALSE(json.isEmpty()) << out.toStdString();
    EXPECT_TRUE(json.value(QStringLiteral("external")).isNull());
    EXPECT_EQ(json.value(QStringLiteral("lookup")).toString(), QStringLiteral("failed"));
    EXPECT_EQ(double_.requests(), 0) << "its packets never arrived";
}

// The running program on the same network: "Looking up…" at once, then the failure line and
// tooltip, with the route told as it is all along.
TEST_F(BadNetworkTest, OnANetworkThatDropsEverythingTheMenuTellsTheFailure) {
    dropEveryService();
    QString why;
    ASSERT_TRUE(harness_.startDisplay(&why)) << why.toStdString();
    ASSERT_TRUE(watcher_.start(*host_, &why)) << why.toStdString();
    QElapsedTimer clock;
    clock.start();
    QProcess* program = harness_.startTarnwick();
    const QString item = e2e::waitForRegisteredItem(*host_, *program);
    ASSERT_FALSE(item.isEmpty()) << harness_.log(QStringLiteral("tarnwick")).toStdString();
    const auto shows = [&](const QString& line) {
        return e2e::findLine(host_->layout(item), line).found;
    };
    const QString failure = QStringLiteral("No answer from the lookup services");
    qint64 lookingUpAt = -1;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            if (lookingUpAt < 0 && shows(QStringLiteral("Looking up…"))) {
                lookingUpAt = clock.elapsed();
            }
            return shows(failure);
        },
        60s))
        << harness_.log(QStringLiteral("tarnwick")).toStdString();
    const qint64 failedAt = clock.elapsed();
    std::printf(
        "the running program, every service dropping: \"Looking up…\" at +%lld ms, "
        "\"%s\" at +%lld ms\n",
        static_cast<long long>(lookingUpAt), qPrintable(failure), static_cast<long long>(failedAt));
    EXPECT_GE(lookingUpAt, 0) << "the lookup under way was shown before its verdict";
    const auto property = [&](const char* name) {
        return host_->tryProperty(kService, kPath, kInterface, QString::fromLatin1(name))
            .value_or(QVariant());
    };
    EXPECT_EQ(property("LookupState").toString(), QStringLiteral("failed"));
    EXPECT_TRUE(property("Reachable").toBool());
    EXPECT_EQ(property("ExternalAddress").toString(), QString());
    EXPECT_EQ(double_.requests(), 0) << "its packets never arrived";
}

// 20 Refresh calls a second for 20 s, from a script over the bus, with a service that answers
// 1 s after each request: the lookups end, and the answer shows.
TEST_F(BadNetworkTest, AFloodOfRefreshesOverTheBusLetsTheLookupFinish) {
    QString why;
    ASSERT_TRUE(harness_.startDisplay(&why)) << why.toStdString();
    ASSERT_TRUE(watcher_.start(*host_, &why)) << why.toStdString();
    harness_.startTarnwick();
    const auto external = [&] {
        return host_->tryProperty(kService, kPath, kInterface, QStringLiteral("ExternalAddress"))
            .value_or(QVariant())
            .toString();
    };
    ASSERT_TRUE(testsupport::waitUntil([&] { return external() == "203.0.113.7"; }, 30s))
        << harness_.log(QStringLiteral("tarnwick")).toStdString();
    const int requestsBefore = double_.requests();
    const int answeredBefore = double_.answered();
    double_.setDelay(1.0);
    double_.setReply(R"({"ip":"198.51.100.9"})");

    QElapsedTimer clock;
    clock.start();
    int calls = 0;
    while (clock.elapsed() < 20000) {
        const QDBusMessage reply =
            host_->call(kService, kPath, kInterface, QStringLiteral("Refresh"));
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        ++calls;
        testsupport::serveEventsFor(std::chrono::milliseconds(50) -
                                    std::chrono::milliseconds(clock.elapsed() % 50));
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return external() == "198.51.100.9"; }, 15s));
    testsupport::serveEventsFor(2s);
    const QJsonObject log = double_.log();
    const int requests = double_.requests() - requestsBefore;
    const int answered = double_.answered() - answeredBefore;
    std::printf(
        "Refresh flood: %d calls in %lld ms; the double saw %d requests and answered %d "
        "(at most %d at once); ExternalAddress %s\n",
        calls, static_cast<long long>(clock.elapsed()), requests, answered,
        log.value(QStringLiteral("max_in_flight")).toInt(), qPrintable(external()));
    EXPECT_GE(calls, 200) << "the flood was a flood";
    EXPECT_GE(answered, 10) << "lookups finished during the flood";
    EXPECT_LE(requests, answered + 2) << "hardly a request was cancelled";
}

}  // namespace
