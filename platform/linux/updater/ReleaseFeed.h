// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

// The release feed: one JSON object naming the latest release.
//
//   {"version": "1.4.2", "url": "https://example.org/download", "notes": "What changed"}
//
// "version" is numbers separated by dots; "url" the https download page; "notes" optional text.
struct Release {
    QString version;
    QUrl downloadPage;
    QString notes;
};

struct ReleaseFeedReading {
    std::optional<Release> release;
    QString problem;  // why there is no release
};

ReleaseFeedReading readReleaseFeed(const QByteArray& body);

// Digits separated by single dots, nothing else.
bool isVersionNumber(const QString& version);

// Compares component by component as numbers of any length; a missing component counts as 0
// (1.2 equals 1.2.0). Negative, zero or positive; nothing when either is not a version number.
std::optional<int> compareVersionNumbers(const QString& a, const QString& b);
