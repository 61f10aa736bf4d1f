// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/updater/FeedUpdater.h"

#include <QPointer>
#include <QStandardPaths>

namespace {
const QString kAutomaticKey = QStringLiteral("automaticallyChecksForUpdates");
}

QString FeedUpdater::defaultSettingsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tarnwick/updater.conf");
}

FeedUpdater::FeedUpdater(QUrl feedUrl, QString currentVersion, HttpClient& httpClient,
                         const QString& settingsPath, QObject* parent)
    : QObject(parent),
      feedUrl_(std::move(feedUrl)),
      currentVersion_(std::move(currentVersion)),
      httpClient_(httpClient),
      settings_(settingsPath) {
    settings_.registerDefaults({{kAutomaticKey, false}});
    timer_.setTimerType(Qt::VeryCoarseTimer);
    timer_.setInterval(kCheckInterval);
    connect(&timer_, &QTimer::timeout, this, &FeedUpdater::checkInBackground);
}

FeedUpdater::~FeedUpdater() = default;

bool FeedUpdater::automaticallyChecksForUpdates() const {
    return settings_.boolValue(kAutomaticKey);
}

void FeedUpdater::setAutomaticallyChecksForUpdates(bool on) {
    settings_.setValue(kAutomaticKey, on);
    updateSchedule();
    if (on) {
        checkInBackground();
    }
}

void FeedUpdater::startScheduledChecks() {
    updateSchedule();
    if (automaticallyChecksForUpdates()) {
        checkInBackground();
    }
}

void FeedUpdater::updateSchedule() {
    if (automaticallyChecksForUpdates()) {
        if (!timer_.isActive()) {
            timer_.start();
        }
    } else {
        timer_.stop();
    }
}

void FeedUpdater::checkForUpdates(QObject* /*sender*/) {
    // A check already under way reports to the user when it ends.
    userWaiting_ = true;
    startCheck();
}

void FeedUpdater::checkInBackground() {
    startCheck();
}

void FeedUpdater::startCheck() {
    if (checking_) {
        return;
    }
    checking_ = true;
    if (feedUrl_.scheme() != QLatin1String("https")) {
        // Answered later, as a fetch would be.
        QTimer::singleShot(0, this, [this] {
            HttpReply refused;
            refused.error = QStringLiteral("the update feed's address is not a secure (https) one");
            finishCheck(refused);
        });
        return;
    }
    QPointer<FeedUpdater> self(this);
    httpClient_.get({feedUrl_}, [self](const HttpReply& reply) {
        if (self) {
            self->finishCheck(reply);
        }
    });
}

void FeedUpdater::finishCheck(const HttpReply& reply) {
    const UpdateCheckResult result = evaluate(reply);
    const bool userInitiated = userWaiting_;
    checking_ = false;
    userWaiting_ = false;
    emit checkFinished(result, userInitiated);
}

UpdateCheckResult FeedUpdater::evaluate(const HttpReply& reply) const {
    UpdateCheckResult result;
    result.currentVersion = currentVersion_;
    if (!reply.body) {
        result.failure =
            reply.statusCode == 0
                ? tr("The update server could not be reached: %1.")
                      .arg(reply.error.isEmpty() ? tr("no answer") : reply.error)
                : tr("The update server's answer could not be read: %1.").arg(reply.error);
        return result;
    }
    if (reply.statusCode < 200 || reply.statusCode > 299) {
        result.failure =
            tr("The update server answered with HTTP status %1.").arg(reply.statusCode);
        return result;
    }
    const ReleaseFeedReading reading = readReleaseFeed(*reply.body);
    if (!reading.release) {
        result.failure = tr("The update information could not be used: %1.").arg(reading.problem);
        return result;
    }
    const std::optional<int> order =
        compareVersionNumbers(reading.release->version, currentVersion_);
    if (!order) {
        result.failure =
            tr("This copy's version (%1) is not a version number.").arg(currentVersion_);
        return result;
    }
    result.latest = *reading.release;
    result.outcome = *order > 0 ? UpdateCheckResult::Outcome::UpdateAvailable
                                : UpdateCheckResult::Outcome::UpToDate;
    return result;
}
