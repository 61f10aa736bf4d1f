#include "localaddresses/InterfaceLabels.h"

namespace {
const QString kEthernet = QStringLiteral(" (Ethernet)");
const QString kWiFi = QStringLiteral(" (WiFi)");
const QString kVpn = QStringLiteral(" (VPN)");
}  // namespace

QString interfaceLabel(const QString& name, InterfaceKind kind) {
    if (name == QLatin1String("en0")) {
        return kEthernet;
    }
    if (name == QLatin1String("en1")) {
        return kWiFi;
    }
    if (name.startsWith(QLatin1String("utun")) || name.startsWith(QLatin1String("ipsec"))) {
        return kVpn;
    }
    // Linux names say little (eth0, enp3s0, wlp2s0, wg0, tun0): the kind read from the
    // system decides.
    switch (kind) {
        case InterfaceKind::Ethernet:
            return kEthernet;
        case InterfaceKind::Wireless:
            return kWiFi;
        case InterfaceKind::Tunnel:
            return kVpn;
        case InterfaceKind::Unknown:
        case InterfaceKind::Loopback:
        case InterfaceKind::Virtual:
            break;
    }
    return {};
}
