#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// One reply of the address-lookup service. An empty text counts as present.
struct IPAddress {
    std::optional<QString> ip;
    std::optional<QString> city;
    std::optional<QString> country;
    std::optional<QString> organisation;

    friend bool operator==(const IPAddress&, const IPAddress&) = default;
};

// The reply's member names, matched exactly and case-sensitively.
enum class CodingKeys { ip, city, country, organisation };

inline constexpr CodingKeys kAllCodingKeys[] = {CodingKeys::ip, CodingKeys::city,
                                                CodingKeys::country, CodingKeys::organisation};

QString stringValue(CodingKeys key);
std::optional<CodingKeys> codingKeyFromString(const QString& text);
// The keys have no integer form.
std::optional<CodingKeys> codingKeyFromInt(int value);

// Nothing when the body is not a JSON object, one of the four members is neither a string nor
// null, or the ip is not an IPv4 or IPv6 address in textual form; other members are ignored.
// Organisation, city and country come without the characters that could hide or reorder what
// they say (addresstext::cleanedForDisplay).
std::optional<IPAddress> decodeLookupReply(const QByteArray& body);
