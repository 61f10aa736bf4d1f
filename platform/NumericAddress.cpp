// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/NumericAddress.h"

#include <QString>

#include <arpa/inet.h>

namespace {

// Longer than any numeric form: INET6_ADDRSTRLEN counts the terminating zero.
constexpr qsizetype kLongestForm = INET6_ADDRSTRLEN - 1;

}  // namespace

std::optional<NumericAddress> NumericAddress::fromText(QStringView text) {
    if (text.isEmpty() || text.size() > kLongestForm) {
        return std::nullopt;
    }
    // Anything beyond ASCII is no address; toLatin1 would map it to '?' or to a Latin-1 digit.
    for (const QChar c : text) {
        if (c.unicode() >= 0x80 || c.unicode() == 0) {
            return std::nullopt;
        }
    }
    const QByteArray latin = text.toLatin1();
    NumericAddress parsed;
    if (inet_pton(AF_INET, latin.constData(), parsed.bytes.data()) == 1) {
        return parsed;
    }
    if (inet_pton(AF_INET6, latin.constData(), parsed.bytes.data()) == 1) {
        parsed.family = AddressFamily::IPv6;
        return parsed;
    }
    return std::nullopt;
}

bool isNumericAddress(QStringView text) {
    return NumericAddress::fromText(text).has_value();
}

bool isNumericIPv6Address(QStringView text) {
    const std::optional<NumericAddress> parsed = NumericAddress::fromText(text);
    return parsed && parsed->family == AddressFamily::IPv6;
}
