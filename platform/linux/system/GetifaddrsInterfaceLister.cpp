#include "platform/linux/system/GetifaddrsInterfaceLister.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

QByteArray readSysfs(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll().trimmed();
}

// The DEVTYPE line of the interface's uevent file, if any.
QByteArray deviceType(const QString& interfaceDir) {
    const QList<QByteArray> lines = readSysfs(interfaceDir + QStringLiteral("/uevent")).split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("DEVTYPE=")) {
            return line.mid(8);
        }
    }
    return {};
}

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

InterfaceKind GetifaddrsInterfaceLister::interfaceKind(const QString& name) const {
    // A name that could climb out of the folder names no interface.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") ||
        name == QLatin1String("..")) {
        return InterfaceKind::Unknown;
    }
    const QString dir = sysfsNetRoot_ + QLatin1Char('/') + name;
    if (!QFileInfo::exists(dir)) {
        return InterfaceKind::Unknown;
    }
    if (QFileInfo::exists(dir + QStringLiteral("/wireless")) ||
        QFileInfo::exists(dir + QStringLiteral("/phy80211"))) {
        return InterfaceKind::Wireless;
    }
    const QByteArray devtype = deviceType(dir);
    if (devtype == "wlan") {
        return InterfaceKind::Wireless;
    }
    if (devtype == "wireguard" || devtype == "ppp" ||
        QFileInfo::exists(dir + QStringLiteral("/tun_flags"))) {
        return InterfaceKind::Tunnel;
    }
    bool ok = false;
    const int type = readSysfs(dir + QStringLiteral("/type")).toInt(&ok);
    if (ok) {
        switch (type) {
            case ARPHRD_LOOPBACK:
                return InterfaceKind::Loopback;
            case ARPHRD_NONE:  // tun, WireGuard
            case ARPHRD_PPP:
            case ARPHRD_TUNNEL:
            case ARPHRD_TUNNEL6:
            case ARPHRD_SIT:
            case ARPHRD_IPGRE:
                return InterfaceKind::Tunnel;
            default:
                break;
        }
    }
    // A physical device has a device link; bridges, veth, vlans and the like have none.
    if (ok && type == ARPHRD_ETHER && devtype.isEmpty() &&
        QFileInfo::exists(dir + QStringLiteral("/device"))) {
        return InterfaceKind::Ethernet;
    }
    return InterfaceKind::Virtual;
}

QList<InterfaceAddress> GetifaddrsInterfaceLister::listInterfaceAddresses() {
    QList<InterfaceAddress> records;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return records;
    }
    QHash<QString, InterfaceKind> kinds;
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
        auto kind = kinds.constFind(record.name);
        if (kind == kinds.cend()) {
            kind = kinds.insert(record.name, interfaceKind(record.name));
        }
        record.kind = *kind;
        records.append(record);
    }
    freeifaddrs(list);
    return records;
}
