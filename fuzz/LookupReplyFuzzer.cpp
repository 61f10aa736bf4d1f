// SPDX-License-Identifier: GPL-3.0-or-later
// Whatever a lookup service sends: the decoder gives a record or a failure, never a crash; a
// record it gives holds an address only where the reply's ip is one, and otherwise only texts
// that were strings at their paths in the reply, cleaned for display and cut to a line's
// worth. Each body is read in the lookup format and in a shape with nested paths and a success
// member.
#include "externaladdress/AddressText.h"
#include "externaladdress/IPAddress.h"
#include "platform/BoundedText.h"
#include "platform/NumericAddress.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The value at a dotted path, undefined where the path leaves the objects.
QJsonValue valueAt(const QJsonObject& object, const QString& path) {
    QJsonValue value = object;
    for (const QString& name : path.split(QLatin1Char('.'))) {
        if (!value.isObject()) {
            return QJsonValue(QJsonValue::Undefined);
        }
        value = value.toObject().value(name);
    }
    return value;
}

// Whether a step before the end of the path is neither an object, a null nor missing.
bool passesThroughAWrongType(const QJsonObject& object, const QString& path) {
    QJsonValue value = object;
    for (const QString& name : path.split(QLatin1Char('.'))) {
        if (value.isUndefined() || value.isNull()) {
            return false;
        }
        if (!value.isObject()) {
            return true;
        }
        value = value.toObject().value(name);
    }
    return false;
}

std::optional<QString>& field(IPAddress& record, CodingKeys key) {
    switch (key) {
        case CodingKeys::ip:
            return record.ip;
        case CodingKeys::city:
            return record.city;
        case CodingKeys::country:
            return record.country;
        case CodingKeys::countryCode:
            return record.countryCode;
        case CodingKeys::organisation:
            break;
    }
    return record.organisation;
}

QString shown(CodingKeys key, const QString& text) {
    switch (key) {
        case CodingKeys::ip:
            return text;
        case CodingKeys::city:
            return boundedtext::cut(addresstext::cleanedForDisplay(text));
        case CodingKeys::country:
            return boundedtext::cut(addresstext::countryName(addresstext::cleanedForDisplay(text)));
        case CodingKeys::countryCode:
            return addresstext::countryCode(text);
        case CodingKeys::organisation:
            break;
    }
    return boundedtext::cut(addresstext::organisationName(addresstext::cleanedForDisplay(text)));
}

void check(const QByteArray& body, const ReplyShape& shape) {
    std::optional<IPAddress> record = decodeLookupReply(body, shape);
    if (!record) {
        return;
    }
    // Success only for an object whose success member, where there is one, is true.
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    if (shape.successPath) {
        const QJsonValue success = valueAt(object, *shape.successPath);
        if (passesThroughAWrongType(object, *shape.successPath) ||
            !(success.isUndefined() || success.isNull() || success == QJsonValue(true))) {
            std::abort();
        }
    }
    // A code is two capital letters, or none; it may come from the country alone.
    if (record->countryCode && (record->countryCode->size() != 2 ||
                                addresstext::flagText(*record->countryCode).isEmpty())) {
        std::abort();
    }
    for (const auto& [key, path] : shape.paths) {
        const QJsonValue value = valueAt(object, path);
        if (key == CodingKeys::countryCode) {
            // Only its type is the reply's: the code itself may be the country's.
            if (passesThroughAWrongType(object, path) ||
                !(value.isString() || value.isUndefined() || value.isNull())) {
                std::abort();
            }
            const QString given = value.isString() ? shown(key, value.toString()) : QString();
            if (!given.isEmpty() && record->countryCode != given) {
                std::abort();
            }
            continue;
        }
        const std::optional<QString>& text = field(*record, key);
        if (passesThroughAWrongType(object, path) || text.has_value() != value.isString()) {
            std::abort();
        }
        if (!value.isString()) {
            if (!value.isUndefined() && !value.isNull()) {
                std::abort();
            }
            continue;
        }
        if (*text != shown(key, value.toString()) ||
            (key == CodingKeys::ip && !isNumericAddress(*text))) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    static const ReplyShape nested{{{CodingKeys::ip, QStringLiteral("ip")},
                                    {CodingKeys::organisation, QStringLiteral("connection.org")},
                                    {CodingKeys::city, QStringLiteral("geo.place.city")},
                                    {CodingKeys::country, QStringLiteral("country_code")},
                                    {CodingKeys::countryCode, QStringLiteral("geo.code")}},
                                   QStringLiteral("success")};
    check(body, ReplyShape::lookupFormat());
    check(body, nested);
    return 0;
}
