// SPDX-License-Identifier: GPL-3.0-or-later
#include "externaladdress/ServiceBackoff.h"

#include <algorithm>

std::optional<std::chrono::seconds> parseRetryAfter(const QString& value) {
    const QString trimmed = value.trimmed();
    const bool digits =
        !trimmed.isEmpty() && std::all_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
    if (digits) {
        bool ok = false;
        const qulonglong seconds = trimmed.toULongLong(&ok);
        // More digits than fit are a very long wait all the same.
        const qulonglong longest = qulonglong(ServiceBackoff::kLongestRetryAfter.count());
        return std::chrono::seconds(ok ? std::min(seconds, longest) : longest);
    }
    return std::nullopt;
}

ServiceBackoff::ServiceBackoff(Clock clock) : clock_(std::move(clock)) {}

bool ServiceBackoff::isBackingOff(const QString& service) const {
    return until(service).has_value();
}

void ServiceBackoff::refused(const QString& service, const std::optional<QString>& retryAfter) {
    const QDateTime now = clock_();
    State& state = states_[service];
    ++state.refusals;
    std::optional<std::chrono::seconds> wait;
    if (retryAfter) {
        wait = parseRetryAfter(*retryAfter);
    }
    if (!wait) {
        // 60 s, 120 s, … up to an hour; the shift stays small whatever the count.
        const int doublings = std::min(state.refusals - 1, 6);
        wait = std::min(kFirstDelay * (1 << doublings), kLongestDelay);
    }
    state.until = now.addSecs(std::min(*wait, kLongestRetryAfter).count());
}

void ServiceBackoff::succeeded(const QString& service) {
    states_.remove(service);
}

std::optional<QDateTime> ServiceBackoff::until(const QString& service) const {
    const auto found = states_.constFind(service);
    if (found == states_.constEnd() || clock_() >= found->until) {
        return std::nullopt;
    }
    return found->until;
}
