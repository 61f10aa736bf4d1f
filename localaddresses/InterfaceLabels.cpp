// SPDX-License-Identifier: GPL-3.0-or-later
#include "localaddresses/InterfaceLabels.h"

#include <QCoreApplication>

namespace {

struct InterfaceLabels {
    Q_DECLARE_TR_FUNCTIONS(InterfaceLabels)
};

}  // namespace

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

QString interfaceState(const QString& kindName, bool up) {
    if (up) {
        return kindName;
    }
    if (kindName.isEmpty()) {
        //: Beside a local address, in brackets: its interface is down or has no carrier, so
        //: the address carries no traffic.
        return InterfaceLabels::tr("down");
    }
    //: Beside a local address, in brackets: %1 is the interface's kind ("Ethernet", "WiFi",
    //: "VPN"), and the interface is down or has no carrier.
    return InterfaceLabels::tr("%1, down").arg(kindName);
}

QString interfaceLabel(InterfaceKind kind, bool up) {
    const QString state = interfaceState(interfaceKindName(kind), up);
    return state.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(state);
}
