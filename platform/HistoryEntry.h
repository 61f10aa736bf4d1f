// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

// One change of the external address as the history keeps it.
struct HistoryEntry {
    QDateTime time;  // UTC, whole seconds
    QString address;
    std::optional<QString> organisation;
    std::optional<QString> city;
    std::optional<QString> country;
    QString source;  // the name of the service that answered

    friend bool operator==(const HistoryEntry&, const HistoryEntry&) = default;
};

// The history's file format: one JSON object per line,
//   {"time":"2026-12-18T12:34:56Z","address":"…","organisation":…,"city":…,"country":…,
//    "source":"…"}
// with null for a field the service did not give.
namespace historyline {

// "2026-12-18T12:34:56Z": UTC, without fractions of a second.
QString timeText(const QDateTime& time);
QJsonObject toJson(const HistoryEntry& entry);
// The line without its newline.
QByteArray toLine(const HistoryEntry& entry);
// Nothing for a line that is not such an object: not JSON, no time in that form, or no address.
std::optional<HistoryEntry> fromLine(QByteArrayView line);

}  // namespace historyline
