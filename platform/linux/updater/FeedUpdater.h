// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/HttpClient.h"
#include "platform/Updater.h"
#include "platform/linux/system/SettingsUserDefaults.h"
#include "platform/linux/updater/ReleaseFeed.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <chrono>

struct UpdateCheckResult {
    enum class Outcome { UpToDate, UpdateAvailable, Failed };
    Outcome outcome = Outcome::Failed;
    QString currentVersion;
    Release latest;   // set unless the check failed
    QString failure;  // why the check failed, for the user
};

// Checks a release feed whose URL is fixed at build time. Its automatic-check setting is its
// own, in a settings file of its own, kept as the program's settings are. While that is on it
// checks at start and once a day and reports only a newer version; a check the user asks for
// always reports its outcome.
// Presenting the outcome is left to whoever listens to checkFinished.
class FeedUpdater final : public QObject, public Updater {
    Q_OBJECT
public:
    static constexpr std::chrono::hours kCheckInterval{24};
    static QString defaultSettingsPath();

    FeedUpdater(QUrl feedUrl, QString currentVersion, HttpClient& httpClient,
                const QString& settingsPath = defaultSettingsPath(), QObject* parent = nullptr);
    ~FeedUpdater() override;

    bool automaticallyChecksForUpdates() const override;
    void setAutomaticallyChecksForUpdates(bool on) override;
    void checkForUpdates(QObject* sender) override;

    // Checks now and then daily while automatic checks are on. Runs once, at start.
    void startScheduledChecks();
    // A check nobody asked for: only a newer version is reported.
    void checkInBackground();

    bool isChecking() const { return checking_; }
    const QTimer& scheduleTimer() const { return timer_; }

signals:
    // userInitiated: the user asked for this check and waits for its outcome.
    void checkFinished(const UpdateCheckResult& result, bool userInitiated);

private:
    void startCheck();
    void finishCheck(const HttpReply& reply);
    UpdateCheckResult evaluate(const HttpReply& reply) const;
    void updateSchedule();

    QUrl feedUrl_;
    QString currentVersion_;
    HttpClient& httpClient_;
    SettingsUserDefaults settings_;
    QTimer timer_;
    bool checking_ = false;
    bool userWaiting_ = false;
};
