// SPDX-License-Identifier: GPL-3.0-or-later
#include "localaddresses/ShownLocalAddresses.h"

#include "localaddresses/InterfaceLabels.h"

namespace {

// Addresses the machine is known by beyond its links: no link-local or host addresses, none
// still being checked for duplicates, and of the privacy addresses only the current ones (a
// temporary address stays valid a while after its successor takes over).
bool isShownIPv6(const InterfaceAddress& record) {
    return record.family == AddressFamily::IPv6 && record.globalScope && !record.tentative &&
           !(record.temporary && record.deprecated);
}

}  // namespace

QList<InterfaceAddress> shownLocalAddresses(const QList<InterfaceAddress>& records,
                                            bool ipv6Shown) {
    QList<InterfaceAddress> shown;
    for (const InterfaceAddress& record : records) {
        if (!record.loopback && record.family == AddressFamily::IPv4 && record.address) {
            shown.append(record);
        }
    }
    // After all the IPv4 lines, so that those stand where they stand without IPv6.
    if (ipv6Shown) {
        for (const InterfaceAddress& record : records) {
            if (!record.loopback && record.address && isShownIPv6(record)) {
                shown.append(record);
            }
        }
    }
    return shown;
}

QList<LocalAddressRecord> localAddressRecords(const QList<InterfaceAddress>& shown) {
    QList<LocalAddressRecord> records;
    records.reserve(shown.size());
    for (const InterfaceAddress& address : shown) {
        records.append({address.name, address.address.value_or(QString()),
                        interfaceKindName(address.kind), address.up, address.inUse});
    }
    return records;
}

bool isHiddenVirtualAddress(const InterfaceAddress& record, const RouteInterfaces& routes) {
    if (record.kind != InterfaceKind::Virtual) {
        return false;
    }
    const QString& route = record.family == AddressFamily::IPv6 ? routes.ipv6 : routes.ipv4;
    return route.isEmpty() || record.name != route;
}

QList<InterfaceAddress> withoutVirtualAddresses(const QList<InterfaceAddress>& shown,
                                                const RouteInterfaces& routes) {
    QList<InterfaceAddress> kept;
    kept.reserve(shown.size());
    for (const InterfaceAddress& record : shown) {
        if (!isHiddenVirtualAddress(record, routes)) {
            kept.append(record);
        }
    }
    return kept;
}
