// SPDX-License-Identifier: GPL-3.0-or-later
// The updater fetching a real release feed over HTTPS from a local server, through the real
// HTTP client.
#include "platform/linux/http/FetchProcessHttpClient.h"
#include "platform/linux/updater/FeedUpdater.h"
#include "platform/linux/updater/UpdateDialogs.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>

namespace {

using Outcome = UpdateCheckResult::Outcome;

// Runs the updater, its dialogs and the process-based HTTP client against a Python HTTPS server
// that lives as long as one test. The server and the client's CA file share one temporary
// directory, and the port the server prints goes into the feed addresses. A test writes a feed
// file, then calls check, which builds a fresh updater, waits for its result and hands back the
// headline of the dialog. The unreachable case uses the same path with a port nobody listens on.
class FeedOverHttpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("feeds")));
        // Only the server's error output goes to the test's own; its standard output stays
        // readable here, since the port arrives on it.
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(TARNWICK_FEED_SERVER), dir.path()});
        ASSERT_TRUE(server.waitForStarted(10000)) << qPrintable(server.errorString());
        // Waiting for a whole line keeps a half-written port number from being read.
        ASSERT_TRUE(testsupport::waitUntil([this] { return server.canReadLine(); },
                                           std::chrono::seconds(30)))
            << "the feed server printed no port";
        port = QString::fromLatin1(server.readLine()).trimmed().toInt();
        // toInt gives 0 for text that is not a number, so this also catches a garbled line.
        ASSERT_GT(port, 0);

        FetchProcessHttpClient::Options options;
        options.fetchProgram = QStringLiteral(TARNWICK_FETCH_PROGRAM);
        options.caFile = dir.filePath(QStringLiteral("ca.pem"));
        options.userAgent = "Tarnwick-test";
        http = std::make_unique<FetchProcessHttpClient>(options);
    }
    // GoogleTest runs this even when SetUp failed halfway, so the client may still be null and the
    // server may never have started. The client goes first, while its server is still there; the
    // server then gets five seconds to end before it is killed.
    void TearDown() override {
        http.reset();
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            if (!server.waitForFinished(5000)) {
                server.kill();
                server.waitForFinished(5000);
            }
        }
    }

    // The file is flushed and closed when it goes out of scope, so the body is complete before the
    // caller asks for it. A failed ASSERT leaves only this helper, not the calling test.
    void writeFeed(const QString& name, const QByteArray& body) {
        QFile file(dir.filePath(QStringLiteral("feeds/") + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(body);
    }
    // The feeds folder is not part of the address: feeds/feed-1.10.json on disk is requested as
    // /feed-1.10.json.
    QUrl feedUrl(const QString& name) const {
        return QUrl(QStringLiteral("https://127.0.0.1:%1/%2").arg(port).arg(name));
    }

    // One check the user asked for; its result, with the dialog it brought up.
    UpdateCheckResult check(const QUrl& feed, QString* headline = nullptr) {
        FeedUpdater updater(feed, QStringLiteral("1.4.0"), *http,
                            dir.filePath(QStringLiteral("updater.conf")));
        // The opener only reports success, so no browser starts. Declared after the updater it
        // refers to, this object is destroyed before it.
        UpdateDialogs dialogs(updater, [](const QUrl&) { return true; });
        std::optional<UpdateCheckResult> result;
        QObject::connect(&updater, &FeedUpdater::checkFinished,
                         [&result](const UpdateCheckResult& r, bool) { result = r; });
        updater.checkForUpdates(nullptr);
        // An ASSERT cannot be used in a function that returns a value. After a timeout the check
        // goes on and returns a default result.
        EXPECT_TRUE(testsupport::waitUntil([&result] { return result.has_value(); },
                                           std::chrono::seconds(30)));
        // Without a dialog the caller's string stays as it was, empty in these tests, and so fails
        // the comparison with the expected headline.
        if (headline && dialogs.currentDialog()) {
            *headline =
                dialogs.currentDialog()->findChild<QLabel*>(QStringLiteral("headline"))->text();
        }
        return result.value_or(UpdateCheckResult{});
    }

    QTemporaryDir dir;
    QProcess server;
    int port = 0;
    std::unique_ptr<FetchProcessHttpClient> http;
};

TEST_F(FeedOverHttpsTest, NewerSameAndOlderReleases) {
    // Versions compare number by number: 1.10 is newer than 1.4.0 because 10 exceeds 4, and 1.4
    // equals 1.4.0 because the absent component counts as zero.
    const struct {
        const char* version;
        Outcome outcome;
        const char* headline;
    } cases[] = {
        {"1.4.1", Outcome::UpdateAvailable, "A new version of Tarnwick is available!"},
        {"1.10", Outcome::UpdateAvailable, "A new version of Tarnwick is available!"},
        {"1.4.0", Outcome::UpToDate, "You’re up to date!"},
        {"1.4", Outcome::UpToDate, "You’re up to date!"},
        {"1.3.9", Outcome::UpToDate, "You’re up to date!"},
    };
    for (const auto& c : cases) {
        const QString name = QStringLiteral("feed-%1.json").arg(QLatin1String(c.version));
        // A single arg call replaces both places marked %1, so the notes name the version too and
        // show which feed was read.
        writeFeed(name,
                  QStringLiteral(
                      R"({"version":"%1","url":"https://example.org/tarnwick","notes":"Notes %1"})")
                      .arg(QLatin1String(c.version))
                      .toUtf8());
        QString headline;
        const UpdateCheckResult result = check(feedUrl(name), &headline);
        EXPECT_EQ(result.outcome, c.outcome) << c.version << ": " << qPrintable(result.failure);
        EXPECT_EQ(headline, QString::fromUtf8(c.headline)) << c.version;
        // The release read from the feed is filled in even when it is not newer.
        EXPECT_EQ(result.latest.version, QLatin1String(c.version));
        EXPECT_EQ(result.latest.notes, QStringLiteral("Notes ") + QLatin1String(c.version));
    }
}

TEST_F(FeedOverHttpsTest, MalformedOrMissingFeedCannotBeChecked) {
    writeFeed(QStringLiteral("malformed.json"), R"({"version": "1.5", "url": )");
    writeFeed(QStringLiteral("no-version.json"), R"({"url": "https://example.org/"})");
    const struct {
        const char* name;
        const char* mentions;
    } cases[] = {
        {"malformed.json", "not JSON"},
        {"no-version.json", "no valid version"},
        {"absent.json", "404"},
    };
    // absent.json is deliberately never written, so the server's 404 has to reach the failure
    // text.
    for (const auto& c : cases) {
        QString headline;
        const UpdateCheckResult result = check(feedUrl(QLatin1String(c.name)), &headline);
        EXPECT_EQ(result.outcome, Outcome::Failed) << c.name;
        EXPECT_TRUE(result.failure.contains(QLatin1String(c.mentions)))
            << qPrintable(result.failure);
        EXPECT_EQ(headline, QStringLiteral("Update check failed"));
    }
}

TEST_F(FeedOverHttpsTest, UnreachableServerCannotBeChecked) {
    // A port that was free a moment ago and that nobody listens on.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(probe, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port is still zero here, which makes the kernel pick a free one; getsockname then reads
    // the choice back in network byte order.
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::close(probe);
    const int closedPort = ntohs(address.sin_port);
    const UpdateCheckResult result =
        check(QUrl(QStringLiteral("https://127.0.0.1:%1/feed.json").arg(closedPort)));
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_TRUE(result.failure.startsWith(QLatin1String("The update server could not be reached")))
        << qPrintable(result.failure);
}

}  // namespace
