// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <optional>

enum class AddressFamily { IPv4, IPv6, Other };

// What the system says the interface is, where the name alone does not tell.
enum class InterfaceKind { Unknown, Ethernet, Wireless, Tunnel, Loopback, Virtual };

struct InterfaceAddress {
    QString name;
    AddressFamily family = AddressFamily::Other;
    std::optional<QString> address;  // numeric text; absent when it could not be rendered
    bool loopback = false;
    InterfaceKind kind = InterfaceKind::Unknown;
    // IPv6 only (IPv4 records leave them as they are): what the kernel says of the address.
    bool globalScope = false;  // scope global: neither link-local nor host
    bool temporary = false;    // a privacy address, replaced every so often
    bool deprecated = false;   // still valid, no longer used for new connections
    bool tentative = false;    // duplicate address detection has not passed (or failed)
    // The interface is administratively up and its operational state is not down (it has a
    // carrier): an address on a link that is not is no live address.
    bool up = true;
    // The address the route to the internet leaves by, for its family; set by listers and
    // monitors that read the route.
    bool inUse = false;

    friend bool operator==(const InterfaceAddress&, const InterfaceAddress&) = default;
};

class InterfaceLister {
public:
    virtual ~InterfaceLister() = default;
    // Fresh on every call, in the system's order; empty when the list cannot be read.
    virtual QList<InterfaceAddress> listInterfaceAddresses() = 0;
};
