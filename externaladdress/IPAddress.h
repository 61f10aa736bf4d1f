// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>

// One reply of the address-lookup service. An empty text counts as present.
struct IPAddress {
    std::optional<QString> ip;
    std::optional<QString> city;
    std::optional<QString> country;
    std::optional<QString> organisation;
    // ISO 3166-1 alpha-2, upper case: from the reply's own code member where the service has
    // one, else found from its country; absent where neither names a country Qt knows.
    std::optional<QString> countryCode = std::nullopt;

    friend bool operator==(const IPAddress&, const IPAddress&) = default;
};

// The reply's member names, matched exactly and case-sensitively.
enum class CodingKeys { ip, city, country, organisation, countryCode };

inline constexpr CodingKeys kAllCodingKeys[] = {CodingKeys::ip, CodingKeys::city,
                                                CodingKeys::country, CodingKeys::organisation,
                                                CodingKeys::countryCode};

QString stringValue(CodingKeys key);

// Where a service's reply holds each field: a dotted path through nested objects
// ("connection.org"). A field without a path is one the service does not give.
struct ReplyShape {
    std::map<CodingKeys, QString> paths;
    // A member that is false when the service could not answer (ipwho.is says "success").
    std::optional<QString> successPath;

    // The members under their own names, at the top of the reply.
    static ReplyShape lookupFormat();

    friend bool operator==(const ReplyShape&, const ReplyShape&) = default;
};

// Non-empty names separated by single dots.
bool isDottedPath(const QString& path);

// Nothing when the body is not a JSON object, a field's value (or an object on its path) is of
// a wrong type, the success member is anything but true, or the ip is not an IPv4 or IPv6
// address in textual form; other members are ignored. A field whose path ends at a missing
// member or a null is absent. Organisation, city and country come cleaned for display
// (addresstext::cleanedForDisplay, organisationName, countryName) and cut to
// boundedtext::kMaxLength. The country code is the code member's where that names a country
// (addresstext::countryCode), else the country's; a code member that names none is ignored.
std::optional<IPAddress> decodeLookupReply(const QByteArray& body,
                                           const ReplyShape& shape = ReplyShape::lookupFormat());
