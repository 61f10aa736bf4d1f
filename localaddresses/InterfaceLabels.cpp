// SPDX-License-Identifier: GPL-3.0-or-later
#include "localaddresses/InterfaceLabels.h"

QString interfaceKindName(InterfaceKind kind) {
    switch (kind) {
        case InterfaceKind::Ethernet:
            return QStringLiteral("Ethernet");
        case InterfaceKind::Wireless:
            return QStringLiteral("WiFi");
        case InterfaceKind::Tunnel:
            return QStringLiteral("VPN");
        case InterfaceKind::Unknown:
        case InterfaceKind::Loopback:
        case InterfaceKind::Virtual:
            break;
    }
    return {};
}

QString interfaceLabel(InterfaceKind kind) {
    const QString name = interfaceKindName(kind);
    return name.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(name);
}
