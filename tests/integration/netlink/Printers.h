// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Readable failures for the records the monitor and the lister give.

#include "platform/InterfaceLister.h"
#include "platform/ReachabilityFlags.h"
#include "platform/linux/netlink/NetworkState.h"

#include <cstddef>
#include <iterator>
#include <optional>
#include <ostream>

// Flags as a number, so a failure prints something readable.
inline std::optional<unsigned> bits(const std::optional<ReachabilityFlags>& flags) {
    if (!flags) {
        return std::nullopt;
    }
    return static_cast<unsigned>(flags->toInt());
}

inline void PrintTo(const InterfaceAddress& record, std::ostream* out) {
    static const char* const kinds[] = {"unknown", "ethernet", "wireless",
                                        "tunnel",  "loopback", "virtual"};
    const auto kind = static_cast<std::size_t>(record.kind);
    *out << '{' << qPrintable(record.name) << ' '
         << (record.family == AddressFamily::IPv4   ? "IPv4"
             : record.family == AddressFamily::IPv6 ? "IPv6"
                                                    : "other")
         << ' ' << (record.address ? qPrintable(*record.address) : "<none>")
         << (record.loopback ? " loopback " : " ") << (kind < std::size(kinds) ? kinds[kind] : "?")
         << (record.globalScope ? " global" : "") << (record.temporary ? " temporary" : "")
         << (record.deprecated ? " deprecated" : "") << (record.tentative ? " tentative" : "")
         << (record.up ? "" : " down") << (record.inUse ? " in-use" : "") << '}';
}

inline void PrintTo(const NetworkState& state, std::ostream* out) {
    *out << "{flags ";
    if (state.flags) {
        *out << state.flags->toInt();
    } else {
        *out << "unreadable";
    }
    *out << ", route " << qPrintable(state.routeInterface) << " via " << qPrintable(state.gateway)
         << ", addresses";
    for (const auto& [name, address] : state.addresses) {
        *out << ' ' << qPrintable(name) << '=' << qPrintable(address);
    }
    *out << "; IPv6 flags ";
    if (state.ipv6Flags) {
        *out << state.ipv6Flags->toInt();
    } else {
        *out << "unreadable";
    }
    *out << ", route " << qPrintable(state.ipv6RouteInterface) << " via "
         << qPrintable(state.ipv6Gateway) << ", addresses";
    for (const IPv6StateAddress& a : state.ipv6Addresses) {
        *out << ' ' << qPrintable(a.name) << '=' << qPrintable(a.address)
             << (a.temporary ? " temporary" : "") << (a.deprecated ? " deprecated" : "")
             << (a.tentative ? " tentative" : "");
    }
    *out << "; down";
    for (const QString& name : state.downInterfaces) {
        *out << ' ' << qPrintable(name);
    }
    *out << "; in use " << qPrintable(state.inUseAddress) << ' '
         << qPrintable(state.ipv6InUseAddress);
    *out << '}';
}
