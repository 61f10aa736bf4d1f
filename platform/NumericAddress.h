// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/InterfaceLister.h"

#include <QStringView>

#include <array>
#include <optional>

// An address in one of the numeric forms the C library reads (inet_pton): IPv4 as four decimal
// numbers 0-255 without leading zeros, IPv6 in the textual forms of RFC 4291 (hex groups, one
// "::" at most, an IPv4 tail). Never a name, a zone, a prefix length or surrounding blanks.
struct NumericAddress {
    AddressFamily family = AddressFamily::IPv4;
    // In network order; an IPv4 address fills the first four.
    std::array<unsigned char, 16> bytes{};

    static std::optional<NumericAddress> fromText(QStringView text);
};

// Whether the text is such an address.
bool isNumericAddress(QStringView text);
// Whether the text is a numeric IPv6 address.
bool isNumericIPv6Address(QStringView text);
