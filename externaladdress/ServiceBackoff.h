// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

// The services that asked to be left alone (429 or 503), and until when. Kept in memory only:
// a restart starts fresh.
class ServiceBackoff {
public:
    using Clock = std::function<QDateTime()>;

    static constexpr std::chrono::seconds kFirstDelay{60};
    static constexpr std::chrono::seconds kLongestDelay{3600};
    // A Retry-After further off than this is read as this: one odd header must not silence a
    // service until the next restart.
    static constexpr std::chrono::seconds kLongestRetryAfter{24 * 3600};

    explicit ServiceBackoff(Clock clock = &QDateTime::currentDateTimeUtc);

    bool isBackingOff(const QString& service) const;
    // The service refused (429 or 503): it waits for its Retry-After when that can be read,
    // else for kFirstDelay, doubled at each refusal in a row up to kLongestDelay.
    void refused(const QString& service, const std::optional<QString>& retryAfter);
    // A good reply ends the service's back-off and its doubling.
    void succeeded(const QString& service);
    // When the service may be asked again; nothing when it may be now.
    std::optional<QDateTime> until(const QString& service) const;

private:
    struct State {
        QDateTime until;
        int refusals = 0;
    };
    Clock clock_;
    QHash<QString, State> states_;
};

// The wait a Retry-After value asks for, in seconds; nothing for any other text. The fetch
// program has already turned an HTTP date into the seconds until it.
std::optional<std::chrono::seconds> parseRetryAfter(const QString& value);
