// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/HistoryEntry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QTimeZone>

namespace historyline {

namespace {

QJsonValue optionalValue(const std::optional<QString>& text) {
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// A JSON value alone in compact form: QJsonDocument only writes arrays and objects.
QByteArray encoded(const QJsonValue& value) {
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// A string, a null or nothing; false for any other type.
bool readOptional(const QJsonObject& object, const QString& key, std::optional<QString>* out) {
    const QJsonValue value = object.value(key);
    if (value.isString()) {
        *out = value.toString();
        return true;
    }
    out->reset();
    return value.isNull() || value.isUndefined();
}

}  // namespace

QString timeText(const QDateTime& time) {
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

QJsonObject toJson(const HistoryEntry& entry) {
    return {{QStringLiteral("time"), timeText(entry.time)},
            {QStringLiteral("address"), entry.address},
            {QStringLiteral("organisation"), optionalValue(entry.organisation)},
            {QStringLiteral("city"), optionalValue(entry.city)},
            {QStringLiteral("country"), optionalValue(entry.country)},
            {QStringLiteral("source"), entry.source}};
}

QByteArray toLine(const HistoryEntry& entry) {
    // By hand, for the order people read it in (QJsonObject sorts its keys).
    QByteArray line = "{\"time\":" + encoded(timeText(entry.time));
    line += ",\"address\":" + encoded(entry.address);
    line += ",\"organisation\":" + encoded(optionalValue(entry.organisation));
    line += ",\"city\":" + encoded(optionalValue(entry.city));
    line += ",\"country\":" + encoded(optionalValue(entry.country));
    line += ",\"source\":" + encoded(entry.source) + '}';
    return line;
}

std::optional<HistoryEntry> fromLine(QByteArrayView line) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    const QString time = object.value(QStringLiteral("time")).toString();
    const QString address = object.value(QStringLiteral("address")).toString();
    if (address.isEmpty() || !time.endsWith(QLatin1Char('Z'))) {
        return std::nullopt;
    }
    // Date and time apart: read as one, they would be a local time, which may not exist.
    const QStringView text = QStringView(time).chopped(1);
    const qsizetype t = text.indexOf(QLatin1Char('T'));
    const QDate date = QDate::fromString(text.left(t).toString(), QStringLiteral("yyyy-MM-dd"));
    const QTime clock = QTime::fromString(text.mid(t + 1).toString(), QStringLiteral("HH:mm:ss"));
    if (t < 0 || !date.isValid() || !clock.isValid()) {
        return std::nullopt;
    }
    HistoryEntry entry;
    entry.time = QDateTime(date, clock, QTimeZone::utc());
    entry.address = address;
    const QJsonValue source = object.value(QStringLiteral("source"));
    if (!source.isString() && !source.isNull() && !source.isUndefined()) {
        return std::nullopt;
    }
    entry.source = source.toString();
    if (!readOptional(object, QStringLiteral("organisation"), &entry.organisation) ||
        !readOptional(object, QStringLiteral("city"), &entry.city) ||
        !readOptional(object, QStringLiteral("country"), &entry.country)) {
        return std::nullopt;
    }
    return entry;
}

}  // namespace historyline
