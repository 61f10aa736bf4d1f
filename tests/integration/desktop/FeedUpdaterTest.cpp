// SPDX-License-Identifier: GPL-3.0-or-later
// The updater's checks, schedule and setting, and its dialogs, on a scripted HTTP client.
#include "platform/linux/updater/FeedUpdater.h"
#include "platform/linux/updater/UpdateDialogs.h"
#include "tests/fakes/Fakes.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

using Outcome = UpdateCheckResult::Outcome;

const QUrl kFeed(QStringLiteral("https://updates.test/feed.json"));
const QByteArray kNewer =
    R"({"version":"1.5","url":"https://updates.test/download","notes":"Faster."})";
const QByteArray kSame = R"({"version":"1.4.0","url":"https://updates.test/download"})";

class FeedUpdaterTest : public ::testing::Test {
protected:
    struct Report {
        UpdateCheckResult result;
        bool userInitiated;
    };

    std::unique_ptr<FeedUpdater> makeUpdater(const QUrl& feed = kFeed) {
        auto updater =
            std::make_unique<FeedUpdater>(feed, QStringLiteral("1.4.0"), http, settingsPath());
        QObject::connect(updater.get(), &FeedUpdater::checkFinished,
                         [this](const UpdateCheckResult& result, bool userInitiated) {
                             reports.append({result, userInitiated});
                         });
        return updater;
    }
    QString settingsPath() const { return dir.filePath(QStringLiteral("updater.conf")); }

    QTemporaryDir dir;
    FakeHttpClient http;
    QList<Report> reports;
};

TEST_F(FeedUpdaterTest, TheAutomaticSettingIsTheUpdatersOwnAndOffUntilTurnedOn) {
    {
        auto updater = makeUpdater();
        EXPECT_FALSE(updater->automaticallyChecksForUpdates());
        updater->setAutomaticallyChecksForUpdates(true);
    }
    EXPECT_TRUE(makeUpdater()->automaticallyChecksForUpdates());
    makeUpdater()->setAutomaticallyChecksForUpdates(false);
    EXPECT_FALSE(makeUpdater()->automaticallyChecksForUpdates());
}

TEST_F(FeedUpdaterTest, ChecksAtStartAndDailyOnlyWhileAutomaticChecksAreOn) {
    auto updater = makeUpdater();
    updater->startScheduledChecks();
    EXPECT_TRUE(http.requested.isEmpty());
    EXPECT_FALSE(updater->scheduleTimer().isActive());

    updater->setAutomaticallyChecksForUpdates(true);
    EXPECT_EQ(http.requested, QList<QUrl>{kFeed});
    EXPECT_TRUE(updater->scheduleTimer().isActive());
    EXPECT_EQ(updater->scheduleTimer().intervalAsDuration(), std::chrono::hours(24));
    http.replyBody(kSame);

    auto restarted = makeUpdater();
    restarted->startScheduledChecks();
    EXPECT_EQ(http.requested.size(), 2);
    EXPECT_TRUE(restarted->scheduleTimer().isActive());

    restarted->setAutomaticallyChecksForUpdates(false);
    EXPECT_FALSE(restarted->scheduleTimer().isActive());
}

TEST_F(FeedUpdaterTest, OutcomesOfAUserCheck) {
    const struct {
        const char* what;
        HttpReply reply;
        Outcome outcome;
        const char* failureMentions;
    } cases[] = {
        {"newer", {kNewer, 200, {}}, Outcome::UpdateAvailable, ""},
        {"same", {kSame, 200, {}}, Outcome::UpToDate, ""},
        {"same, fewer components",
         {R"({"version":"1.4","url":"https://u.test/"})", 200, {}},
         Outcome::UpToDate,
         ""},
        {"older",
         {R"({"version":"1.3.99","url":"https://u.test/"})", 200, {}},
         Outcome::UpToDate,
         ""},
        {"numerically newer",
         {R"({"version":"1.10","url":"https://u.test/"})", 200, {}},
         Outcome::UpdateAvailable,
         ""},
        {"malformed", {QByteArray("{\"version\":"), 200, {}}, Outcome::Failed, "not JSON"},
        {"insecure page",
         {R"({"version":"9","url":"http://u.test/"})", 200, {}},
         Outcome::Failed,
         "https"},
        {"not found", {QByteArray("gone"), 404, {}}, Outcome::Failed, "404"},
        {"unreachable",
         {std::nullopt, 0, QStringLiteral("Connection refused")},
         Outcome::Failed,
         "Connection refused"},
    };
    auto updater = makeUpdater();
    for (const auto& c : cases) {
        reports.clear();
        updater->checkForUpdates(nullptr);
        ASSERT_EQ(http.pending.size(), 1u) << c.what;
        http.reply(c.reply);
        ASSERT_EQ(reports.size(), 1) << c.what;
        EXPECT_TRUE(reports[0].userInitiated) << c.what;
        EXPECT_EQ(reports[0].result.outcome, c.outcome) << c.what;
        EXPECT_EQ(reports[0].result.currentVersion, QStringLiteral("1.4.0"));
        EXPECT_TRUE(reports[0].result.failure.contains(QLatin1String(c.failureMentions))) << c.what;
        EXPECT_EQ(reports[0].result.failure.isEmpty(), c.outcome != Outcome::Failed) << c.what;
    }
}

TEST_F(FeedUpdaterTest, AUserCheckDuringABackgroundCheckWaitsForItAndIsTold) {
    auto updater = makeUpdater();
    updater->checkInBackground();
    updater->checkForUpdates(nullptr);
    updater->checkForUpdates(nullptr);
    EXPECT_EQ(http.requested.size(), 1);
    http.replyBody(kSame);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].userInitiated);

    updater->checkInBackground();
    http.replyBody(kSame);
    ASSERT_EQ(reports.size(), 2);
    EXPECT_FALSE(reports[1].userInitiated);
    EXPECT_FALSE(updater->isChecking());
}

TEST_F(FeedUpdaterTest, AFeedAddressThatIsNotHttpsIsNeverFetched) {
    auto updater = makeUpdater(QUrl(QStringLiteral("http://updates.test/feed.json")));
    updater->checkForUpdates(nullptr);
    ASSERT_TRUE(testsupport::waitUntil([this] { return !reports.isEmpty(); }));
    EXPECT_TRUE(http.requested.isEmpty());
    EXPECT_EQ(reports[0].result.outcome, Outcome::Failed);
    EXPECT_TRUE(reports[0].result.failure.contains(QLatin1String("https")));
}

class UpdateDialogsTest : public FeedUpdaterTest {
protected:
    void SetUp() override {
        updater = makeUpdater();
        dialogs = std::make_unique<UpdateDialogs>(*updater, [this](const QUrl& url) {
            opened.append(url);
            return true;
        });
    }
    QString text(const char* objectName) const {
        auto* label = dialogs->currentDialog()->findChild<QLabel*>(QLatin1String(objectName));
        return label ? label->text() : QStringLiteral("<none>");
    }

    std::unique_ptr<FeedUpdater> updater;
    std::unique_ptr<UpdateDialogs> dialogs;
    QList<QUrl> opened;
};

TEST_F(UpdateDialogsTest, BackgroundChecksSpeakOnlyOfANewerVersion) {
    for (const HttpReply& quiet :
         {HttpReply{kSame, 200, {}}, HttpReply{std::nullopt, 0, QStringLiteral("down")},
          HttpReply{QByteArray("junk"), 200, {}}}) {
        updater->checkInBackground();
        http.reply(quiet);
        EXPECT_EQ(dialogs->currentDialog(), nullptr);
    }
    updater->checkInBackground();
    http.replyBody(kNewer);
    const QDialog* dialog = dialogs->currentDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(text("message"), QStringLiteral("Tarnwick 1.5 is now available — you have 1.4.0."));
}

TEST_F(UpdateDialogsTest, AUserCheckAlwaysGetsADialogNamingItsOutcome) {
    const struct {
        HttpReply reply;
        const char* headline;
        QString message;
    } cases[] = {
        {{kSame, 200, {}},
         "You’re up to date!",
         QStringLiteral("Tarnwick 1.4.0 is currently the newest version available.")},
        {{std::nullopt, 0, QStringLiteral("Could not resolve host: updates.test")},
         "Update check failed",
         QStringLiteral(
             "The update server could not be reached: Could not resolve host: updates.test.")},
        {{kNewer, 200, {}},
         "A new version of Tarnwick is available!",
         QStringLiteral("Tarnwick 1.5 is now available — you have 1.4.0.")},
    };
    QPointer<QDialog> previous;
    for (const auto& c : cases) {
        updater->checkForUpdates(nullptr);
        http.reply(c.reply);
        const QDialog* dialog = dialogs->currentDialog();
        ASSERT_NE(dialog, nullptr) << c.headline;
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(text("headline"), QString::fromUtf8(c.headline));
        EXPECT_EQ(text("message"), c.message);
        // One dialog at a time: the new one replaces the one still open.
        EXPECT_TRUE(previous.isNull()) << c.headline;
        previous = dialogs->currentDialog();
    }
}

TEST_F(UpdateDialogsTest, NewerVersionShowsItsNotesAsPlainTextAndOpensTheDownloadPage) {
    updater->checkForUpdates(nullptr);
    http.replyBody(
        R"({"version":"2.0","url":"https://updates.test/get?v=2","notes":"<img src=x>Fixed <b>it</b>"})");
    QDialog* dialog = dialogs->currentDialog();
    ASSERT_NE(dialog, nullptr);
    auto* notes = dialog->findChild<QPlainTextEdit*>(QStringLiteral("notes"));
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->toPlainText(), QStringLiteral("<img src=x>Fixed <b>it</b>"));
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << qPrintable(label->objectName());
    }
    auto* download = dialog->findChild<QPushButton*>(QStringLiteral("download"));
    ASSERT_NE(download, nullptr);
    download->click();
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://updates.test/get?v=2"))});
}

}  // namespace
