// SPDX-License-Identifier: GPL-3.0-or-later
#include "externaladdress/IPAddress.h"

#include "externaladdress/AddressText.h"
#include "platform/BoundedText.h"
#include "platform/NumericAddress.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QStringList>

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
        case CodingKeys::countryCode:
            return QStringLiteral("countryCode");
    }
    return {};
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
        case CodingKeys::countryCode:
            return record.countryCode;
        case CodingKeys::organisation:
            break;
    }
    return record.organisation;
}

int hexValue(char digit) {
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'a' && digit <= 'f') {
        return digit - 'a' + 10;
    }
    if (digit >= 'A' && digit <= 'F') {
        return digit - 'A' + 10;
    }
    return -1;
}

// The code unit of a backslash-u escape whose "u" stands at index, or -1.
int escapedCodeUnit(const QByteArray& body, qsizetype index) {
    // All four digits must lie inside the body: with the "u" at index 2, the last is at 6, so the
    // body needs at least 7 bytes.
    if (index + 4 >= body.size()) {
        return -1;
    }
    int unit = 0;
    for (qsizetype i = index + 1; i <= index + 4; ++i) {
        const int digit = hexValue(body.at(i));
        if (digit < 0) {
            return -1;
        }
        // Each digit shifts the earlier ones up by four bits: "00e9" gives 0, 0, 14 and then 14 *
        // 16 + 9 = 233.
        unit = unit * 16 + digit;
    }
    return unit;
}

// Qt's parser takes two kinds of malformed string without complaint: raw control characters,
// and a backslash-u escape of half a surrogate pair (which it turns into '?'). Both make the text
// something other than well-formed JSON, so they are looked for here. The rest of the grammar
// is left to Qt.
bool stringsAreWellFormed(const QByteArray& body) {
    bool inString = false;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const auto byte = static_cast<unsigned char>(body.at(i));
        if (!inString) {
            inString = byte == '"';
            continue;
        }
        if (byte == '"') {
            inString = false;
        } else if (byte < 0x20) {
            return false;
        } else if (byte == '\\' && i + 1 < body.size()) {
            // Steps onto the escaped character, so that an escaped quote does not end the string
            // and the second of two backslashes does not start an escape of its own.
            ++i;
            if (body.at(i) != 'u') {
                continue;
            }
            const int unit = escapedCodeUnit(body, i);
            // A low half met here stands alone, since the one that completes a pair is consumed
            // together with its high half below. A malformed escape gives -1, matches no range and
            // is left to Qt.
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                return false;
            }
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                // The low half must follow at once.
                const qsizetype next = i + 5;
                if (next + 1 >= body.size() || body.at(next) != '\\' || body.at(next + 1) != 'u') {
                    return false;
                }
                const int low = escapedCodeUnit(body, next + 1);
                if (low < 0xDC00 || low > 0xDFFF) {
                    return false;
                }
                // Ends on the pair's last digit, and the loop's own step then moves past it. With
                // the first "u" at index 2, next is 7, the second "u" is at 8 and its digits at 9
                // to 12, so i becomes 12.
                i = next + 5;
            } else if (unit >= 0) {
                i += 4;
            }
        }
    }
    return true;
}

}  // namespace

// Each path is a single name without dots, so valueAt takes one step and reads the member at the
// top of the reply.
ReplyShape ReplyShape::lookupFormat() {
    ReplyShape shape;
    for (CodingKeys key : kAllCodingKeys) {
        shape.paths[key] = stringValue(key);
    }
    return shape;
}

bool isDottedPath(const QString& path) {
    // Splitting keeps empty parts, so a leading, trailing or doubled dot shows up as an empty
    // name: "a..b" gives "a", "" and "b".
    return !path.isEmpty() && !path.split(QLatin1Char('.')).contains(QString());
}

namespace {

enum class Lookup { found, absent, wrongType };

// The value at a dotted path; a step through anything but an object is a wrong type.
Lookup valueAt(const QJsonObject& object, const QString& path, QJsonValue* value) {
    const QStringList names = path.split(QLatin1Char('.'));
    QJsonObject current = object;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QJsonValue step = current.value(names[i]);
        // Tested at each step before the type is, so a null halfway along the path makes the field
        // absent and does not reject the reply.
        if (step.isUndefined() || step.isNull()) {
            return Lookup::absent;
        }
        if (i == names.size() - 1) {
            *value = step;
            return Lookup::found;
        }
        if (!step.isObject()) {
            return Lookup::wrongType;
        }
        current = step.toObject();
    }
    return Lookup::absent;
}

}  // namespace

std::optional<IPAddress> decodeLookupReply(const QByteArray& body, const ReplyShape& shape) {
    if (!stringsAreWellFormed(body)) {
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    QJsonValue value;
    if (shape.successPath) {
        const Lookup success = valueAt(object, *shape.successPath, &value);
        if (success == Lookup::wrongType ||
            (success == Lookup::found && value != QJsonValue(true))) {
            return std::nullopt;
        }
    }
    IPAddress record;
    for (const auto& [key, path] : shape.paths) {
        const Lookup found = valueAt(object, path, &value);
        if (found == Lookup::absent) {
            continue;
        }
        if (found == Lookup::wrongType || !value.isString()) {
            return std::nullopt;
        }
        field(record, key) = value.toString();
    }
    // The address becomes a menu line, the panel's text and what is copied: it must be one.
    if (record.ip && !isNumericAddress(*record.ip)) {
        return std::nullopt;
    }
    // Before the country becomes its name: a code is found from the service's own text.
    QString code = addresstext::countryCode(record.countryCode.value_or(QString()));
    if (code.isEmpty()) {
        code = addresstext::countryCode(
            addresstext::cleanedForDisplay(record.country.value_or(QString())));
    }
    record.countryCode = code.isEmpty() ? std::nullopt : std::optional<QString>(code);
    // Cut last, so that what is kept is as much of the shown text as fits.
    if (record.city) {
        record.city = boundedtext::cut(addresstext::cleanedForDisplay(*record.city));
    }
    if (record.country) {
        record.country = boundedtext::cut(
            addresstext::countryName(addresstext::cleanedForDisplay(*record.country)));
    }
    if (record.organisation) {
        record.organisation = boundedtext::cut(
            addresstext::organisationName(addresstext::cleanedForDisplay(*record.organisation)));
    }
    return record;
}
