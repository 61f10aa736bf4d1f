// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/system/GetifaddrsInterfaceLister.h"

#include "platform/linux/system/Inet6AddressTable.h"
#include "platform/linux/system/LinkState.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

std::optional<QString> numericHost(const sockaddr* address, socklen_t length) {
    char host[NI_MAXHOST];
    if (getnameinfo(address, length, host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0) {
        return std::nullopt;
    }
    return QString::fromLatin1(host);
}

}  // namespace

GetifaddrsInterfaceLister::GetifaddrsInterfaceLister(QString sysfsNetRoot)
    : sysfsNetRoot_(std::move(sysfsNetRoot)) {}

QList<InterfaceAddress> GetifaddrsInterfaceLister::listInterfaceAddresses() {
    QList<InterfaceAddress> records;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return records;
    }
    // Read after the list: an address that came in between finds its facts, one that went
    // keeps none.
    const Inet6AddressTable inet6 = readInet6AddressTable();
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr) {
            continue;
        }
        const int family = entry->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) {
            continue;
        }
        InterfaceAddress record;
        record.name = QString::fromLocal8Bit(entry->ifa_name);
        record.family = family == AF_INET ? AddressFamily::IPv4 : AddressFamily::IPv6;
        record.address = numericHost(
            entry->ifa_addr, family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6));
        record.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        // An address's entry carries its link's flags, for either family.
        record.up = linkIsUp(entry->ifa_flags);
        if (family == AF_INET6) {
            const auto* address = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
            const QByteArray bytes(reinterpret_cast<const char*>(&address->sin6_addr),
                                   sizeof address->sin6_addr);
            const Inet6AddressFacts facts = inet6.value({bytes, record.name});
            record.globalScope = facts.globalScope;
            record.temporary = facts.temporary;
            record.deprecated = facts.deprecated;
            record.tentative = facts.tentative;
        }
        records.append(record);
    }
    freeifaddrs(list);
    readInterfaceKinds(records, sysfsNetRoot_);
    return records;
}
