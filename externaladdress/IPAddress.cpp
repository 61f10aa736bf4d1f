#include "externaladdress/IPAddress.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

QString stringValue(CodingKeys key) {
    switch (key) {
        case CodingKeys::ip:
            return QStringLiteral("ip");
        case CodingKeys::city:
            return QStringLiteral("city");
        case CodingKeys::country:
            return QStringLiteral("country");
        case CodingKeys::organisation:
            return QStringLiteral("organisation");
    }
    return {};
}

std::optional<CodingKeys> codingKeyFromString(const QString& text) {
    for (CodingKeys key : kAllCodingKeys) {
        if (stringValue(key) == text) {
            return key;
        }
    }
    return std::nullopt;
}

std::optional<CodingKeys> codingKeyFromInt(int /*value*/) {
    return std::nullopt;
}

namespace {

std::optional<QString>& field(IPAddress& record, CodingKeys key) {
    switch (key) {
        case CodingKeys::ip:
            return record.ip;
        case CodingKeys::city:
            return record.city;
        case CodingKeys::country:
            return record.country;
        case CodingKeys::organisation:
            break;
    }
    return record.organisation;
}

}  // namespace

std::optional<IPAddress> decodeLookupReply(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    IPAddress record;
    for (CodingKeys key : kAllCodingKeys) {
        const QJsonValue value = object.value(stringValue(key));
        if (value.isUndefined() || value.isNull()) {
            continue;
        }
        if (!value.isString()) {
            return std::nullopt;
        }
        field(record, key) = value.toString();
    }
    return record;
}
