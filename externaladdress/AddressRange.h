// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <array>
#include <optional>

// A block of addresses in CIDR notation: "192.0.2.0/24", "2001:db8::/32". A lone address is a
// block of that one address.
class AddressRange {
public:
    // Nothing when the text is not a block of either family.
    static std::optional<AddressRange> fromText(const QString& text);

    // Whether the numeric address lies in the block; false for one of the other family or text
    // that is no address.
    bool contains(const QString& address) const;
    // As it was written, trimmed.
    const QString& text() const { return text_; }

private:
    AddressRange() = default;

    QString text_;
    bool ipv6_ = false;
    std::array<unsigned char, 16> bytes_{};
    int prefixLength_ = 0;
};
