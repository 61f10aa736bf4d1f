// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <utility>

// What the kernel says of each IPv6 address, from /proc/net/if_inet6: getifaddrs gives the
// addresses but none of their scope or flags.
struct Inet6AddressFacts {
    bool globalScope = false;
    bool temporary = false;
    bool deprecated = false;
    bool tentative = false;

    friend bool operator==(const Inet6AddressFacts&, const Inet6AddressFacts&) = default;
};

// Keyed by the address's 16 bytes and the interface's name.
using Inet6AddressTable = QHash<std::pair<QByteArray, QString>, Inet6AddressFacts>;

// Lines of "<32 hex digits> <ifindex> <prefix length> <scope> <flags> <name>", all numbers in
// hex. A line that does not read so is passed over.
Inet6AddressTable parseInet6AddressTable(const QByteArray& text);

// The table of the calling thread's network namespace (the one getifaddrs asks); empty when
// there is none to read, as without IPv6.
Inet6AddressTable readInet6AddressTable();
