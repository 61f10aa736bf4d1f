// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/updater/ReleaseFeed.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringList>

#include <algorithm>

// Reads the feed strictly and orders version numbers. readReleaseFeed checks one field after
// another and gives either a release or the first problem it meets. isVersionNumber guards both it
// and compareVersionNumbers, so compareComponents only ever sees non-empty strings of digits.
bool isVersionNumber(const QString& version) {
    if (version.isEmpty()) {
        return false;
    }
    // The split keeps empty parts, so "1..2", ".1" and "1." each yield an empty component and are
    // refused below.
    const QStringList components = version.split(u'.');
    for (const QString& component : components) {
        if (component.isEmpty()) {
            return false;
        }
        // Only ASCII digits pass; QChar::isDigit would also admit the digits of other scripts.
        for (const QChar c : component) {
            if (c < u'0' || c > u'9') {
                return false;
            }
        }
    }
    return true;
}

namespace {

// Numbers as digit strings, so that no component can overflow.
int compareComponents(QStringView a, QStringView b) {
    // Leading zeros must go before the lengths are compared: "007" becomes "7", while a lone "0"
    // stays.
    while (a.size() > 1 && a.front() == u'0') {
        a = a.mid(1);
    }
    while (b.size() > 1 && b.front() == u'0') {
        b = b.mid(1);
    }
    // With no leading zeros the longer string is the larger number: "10" is above "9", though as
    // text it sorts before it. At equal length, text order is number order.
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    return a.compare(b);
}

}  // namespace

std::optional<int> compareVersionNumbers(const QString& a, const QString& b) {
    if (!isVersionNumber(a) || !isVersionNumber(b)) {
        return std::nullopt;
    }
    const QStringList left = a.split(u'.');
    const QStringList right = b.split(u'.');
    const qsizetype count = std::max(left.size(), right.size());
    for (qsizetype i = 0; i < count; ++i) {
        // For 1.10 against 1.9.3 the first components are equal and 10 against 9 decides, so the 3
        // is never looked at.
        const QString l = i < left.size() ? left.at(i) : QStringLiteral("0");
        const QString r = i < right.size() ? right.at(i) : QStringLiteral("0");
        const int order = compareComponents(l, r);
        if (order != 0) {
            return order < 0 ? -1 : 1;
        }
    }
    return 0;
}

ReleaseFeedReading readReleaseFeed(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        return {std::nullopt, QStringLiteral("it is not JSON (%1)").arg(error.errorString())};
    }
    if (!document.isObject()) {
        return {std::nullopt, QStringLiteral("it is not a JSON object")};
    }
    const QJsonObject feed = document.object();

    const QJsonValue version = feed.value(QLatin1String("version"));
    if (!version.isString() || !isVersionNumber(version.toString())) {
        return {std::nullopt, QStringLiteral("it names no valid version")};
    }
    const QJsonValue url = feed.value(QLatin1String("url"));
    // Strict mode makes a malformed address invalid, where QUrl's tolerant default would try to
    // repair it.
    const QUrl downloadPage(url.toString(), QUrl::StrictMode);
    // Only a secure page is ever opened in the browser.
    if (!url.isString() || !downloadPage.isValid() ||
        downloadPage.scheme() != QLatin1String("https") || downloadPage.host().isEmpty()) {
        return {std::nullopt, QStringLiteral("it names no secure (https) download page")};
    }
    const QJsonValue notes = feed.value(QLatin1String("notes"));
    // Missing and null notes both pass and end up as empty text.
    if (!notes.isUndefined() && !notes.isNull() && !notes.isString()) {
        return {std::nullopt, QStringLiteral("its release notes are not text")};
    }
    return {Release{version.toString(), downloadPage, notes.toString()}, {}};
}
