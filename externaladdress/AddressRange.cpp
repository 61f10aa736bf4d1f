// SPDX-License-Identifier: GPL-3.0-or-later
#include "externaladdress/AddressRange.h"

#include "platform/NumericAddress.h"

#include <algorithm>

std::optional<AddressRange> AddressRange::fromText(const QString& text) {
    const QString trimmed = text.trimmed();
    const qsizetype slash = trimmed.indexOf(QLatin1Char('/'));
    const std::optional<NumericAddress> address =
        NumericAddress::fromText(QStringView(trimmed).left(slash));
    if (!address) {
        return std::nullopt;
    }
    const int maximum = address->family == AddressFamily::IPv6 ? 128 : 32;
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
    range.ipv6_ = address->family == AddressFamily::IPv6;
    range.bytes_ = address->bytes;
    range.prefixLength_ = prefixLength;
    return range;
}

bool AddressRange::contains(const QString& address) const {
    const std::optional<NumericAddress> parsed = NumericAddress::fromText(address.trimmed());
    if (!parsed || (parsed->family == AddressFamily::IPv6) != ipv6_) {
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
