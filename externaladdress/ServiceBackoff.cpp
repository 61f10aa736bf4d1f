// SPDX-License-Identifier: GPL-3.0-or-later
#include "externaladdress/ServiceBackoff.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>

namespace {

// The three date forms HTTP allows (RFC 9110, 5.6.7), always in GMT.
std::optional<QDateTime> parseHttpDate(const QString& value) {
    static const QString kFormats[] = {
        QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"),
        QStringLiteral("dddd, dd-MMM-yyyy HH:mm:ss 'GMT'"),
        QStringLiteral("ddd MMM d HH:mm:ss yyyy"),
    };
    const QLocale c = QLocale::c();
    QString simplified = value.simplified();
    // The old form's two-digit year is read as this century's (the weekday must match it).
    static const QRegularExpression kShortYear(QStringLiteral("^(\\w+, \\d\\d-\\w{3}-)(\\d\\d )"));
    simplified.replace(kShortYear, QStringLiteral("\\120\\2"));
    for (const QString& format : kFormats) {
        QDateTime date = c.toDateTime(simplified, format);
        if (date.isValid()) {
            date.setTimeZone(QTimeZone::utc());
            return date;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::chrono::seconds> parseRetryAfter(const QString& value, const QDateTime& now) {
    const QString trimmed = value.trimmed();
    static const QRegularExpression kDigits(QStringLiteral("^[0-9]+$"));
    if (kDigits.match(trimmed).hasMatch()) {
        bool ok = false;
        const qulonglong seconds = trimmed.toULongLong(&ok);
        // More digits than fit are a very long wait all the same.
        const qulonglong longest = qulonglong(ServiceBackoff::kLongestRetryAfter.count());
        return std::chrono::seconds(ok ? std::min(seconds, longest) : longest);
    }
    const std::optional<QDateTime> date = parseHttpDate(trimmed);
    if (!date) {
        return std::nullopt;
    }
    return std::chrono::seconds(std::max<qint64>(0, now.secsTo(*date)));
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
        wait = parseRetryAfter(*retryAfter, now);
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
