// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/system/InterfaceKind.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <net/if_arp.h>

namespace {

// Works out what kind of interface a name stands for from the files in its sysfs folder. The
// checks run in a fixed order, wireless and tunnel marks before the hardware type number, and the
// first match wins. A file that cannot be read counts as empty, so a missing hint simply does not
// match. No result is kept between calls, so each call sees the current state.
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
            // Skips the 8 characters of "DEVTYPE=": "DEVTYPE=wlan" gives "wlan".
            return line.mid(8);
        }
    }
    return {};
}

}  // namespace

InterfaceKind interfaceKind(const QString& sysfsNetRoot, const QString& name) {
    // A name that could climb out of the folder names no interface.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") ||
        name == QLatin1String("..")) {
        return InterfaceKind::Unknown;
    }
    const QString dir = sysfsNetRoot + QLatin1Char('/') + name;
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
    if (ok && type == ARPHRD_ETHER) {
        // A VLAN or a bond stands on wired links and carries a real LAN, though sysfs files it
        // with the virtual devices: hiding it would hide the machine's own network.
        if (devtype == "vlan" || devtype == "bond") {
            return InterfaceKind::Ethernet;
        }
        // A physical device has a device link; bridges, veth, dummies and the like have none.
        if (devtype.isEmpty() && QFileInfo::exists(dir + QStringLiteral("/device"))) {
            return InterfaceKind::Ethernet;
        }
    }
    return InterfaceKind::Virtual;
}

void readInterfaceKinds(QList<InterfaceAddress>& records, const QString& sysfsNetRoot) {
    // Lives for this call only: eth0 with three addresses is looked up once, yet a name later
    // reused by another interface is looked up afresh.
    QHash<QString, InterfaceKind> kinds;
    for (InterfaceAddress& record : records) {
        auto kind = kinds.constFind(record.name);
        if (kind == kinds.cend()) {
            kind = kinds.insert(record.name, interfaceKind(sysfsNetRoot, record.name));
        }
        record.kind = *kind;
    }
}

ReachabilityFlags withVpnFlag(ReachabilityFlags flags, const QString& sysfsNetRoot,
                              const QString& interface) {
    // Reachable is tested first, so an unreachable route costs no sysfs read. Every Tunnel counts
    // as a VPN here, plain ones such as SIT included.
    if (flags.testFlag(ReachabilityFlag::Reachable) &&
        interfaceKind(sysfsNetRoot, interface) == InterfaceKind::Tunnel) {
        flags |= ReachabilityFlag::ThroughVpn;
    }
    return flags;
}
