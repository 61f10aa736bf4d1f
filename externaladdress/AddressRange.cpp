// SPDX-License-Identifier: GPL-3.0-or-later
#include "externaladdress/AddressRange.h"

#include <arpa/inet.h>

#include <algorithm>

namespace {

struct ParsedAddress {
    bool ipv6 = false;
    std::array<unsigned char, 16> bytes{};
};

// inet_pton takes exactly the numeric forms, and never a name or a zone.
std::optional<ParsedAddress> parseAddress(const QString& text) {
    const QByteArray latin = text.toLatin1();
    ParsedAddress parsed;
    if (inet_pton(AF_INET, latin.constData(), parsed.bytes.data()) == 1) {
        return parsed;
    }
    if (inet_pton(AF_INET6, latin.constData(), parsed.bytes.data()) == 1) {
        parsed.ipv6 = true;
        return parsed;
    }
    return std::nullopt;
}

}  // namespace

std::optional<AddressRange> AddressRange::fromText(const QString& text) {
    const QString trimmed = text.trimmed();
    const qsizetype slash = trimmed.indexOf(QLatin1Char('/'));
    const std::optional<ParsedAddress> address = parseAddress(trimmed.left(slash));
    if (!address) {
        return std::nullopt;
    }
    const int maximum = address->ipv6 ? 128 : 32;
    int prefixLength = maximum;
    if (slash >= 0) {
        const QString digits = trimmed.mid(slash + 1);
        bool ok = false;
        prefixLength = digits.toInt(&ok);
        // Digits only: toInt would also take a sign or spaces.
        const bool onlyDigits =
            !digits.isEmpty() && std::all_of(digits.cbegin(), digits.cend(), [](QChar c) {
                return c.isDigit() && c.unicode() < 128;
            });
        if (!ok || !onlyDigits || prefixLength < 0 || prefixLength > maximum) {
            return std::nullopt;
        }
    }
    AddressRange range;
    range.text_ = trimmed;
    range.ipv6_ = address->ipv6;
    range.bytes_ = address->bytes;
    range.prefixLength_ = prefixLength;
    return range;
}

bool AddressRange::contains(const QString& address) const {
    const std::optional<ParsedAddress> parsed = parseAddress(address.trimmed());
    if (!parsed || parsed->ipv6 != ipv6_) {
        return false;
    }
    const int fullBytes = prefixLength_ / 8;
    for (int i = 0; i < fullBytes; ++i) {
        if (parsed->bytes[i] != bytes_[i]) {
            return false;
        }
    }
    const int restBits = prefixLength_ % 8;
    if (restBits == 0) {
        return true;
    }
    const auto mask = static_cast<unsigned char>(0xffu << (8 - restBits));
    return (parsed->bytes[fullBytes] & mask) == (bytes_[fullBytes] & mask);
}
