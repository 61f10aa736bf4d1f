#pragma once

// Readable failures for the records the monitor and the lister give.

#include "platform/InterfaceLister.h"

#include <cstddef>
#include <iterator>
#include <ostream>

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
         << '}';
}
