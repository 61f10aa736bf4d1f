// SPDX-License-Identifier: GPL-3.0-or-later
#include "localaddresses/InterfaceLabels.h"

QString interfaceLabel(InterfaceKind kind) {
    switch (kind) {
        case InterfaceKind::Ethernet:
            return QStringLiteral(" (Ethernet)");
        case InterfaceKind::Wireless:
            return QStringLiteral(" (WiFi)");
        case InterfaceKind::Tunnel:
            return QStringLiteral(" (VPN)");
        case InterfaceKind::Unknown:
        case InterfaceKind::Loopback:
        case InterfaceKind::Virtual:
            break;
    }
    return {};
}
