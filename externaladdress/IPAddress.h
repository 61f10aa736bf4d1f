#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// One reply of the address-lookup service. Nothing is validated or normalised: an empty text
// counts as present.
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

// Nothing when the body is not a JSON object or one of the four members is neither a string
// nor null; other members are ignored.
std::optional<IPAddress> decodeLookupReply(const QByteArray& body);
