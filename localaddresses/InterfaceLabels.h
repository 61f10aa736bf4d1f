// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/InterfaceLister.h"

#include <QString>

// What the system says the interface is, in the words the menu and scripts use (Linux names,
// eth0 or enp3s0, wlp2s0, wg0 or tun0, say too little): "Ethernet", "WiFi" or "VPN"; empty
// for other kinds.
QString interfaceKindName(InterfaceKind kind);
// What is said of an interface beside its address: its kind's name, and whether it is down
// ("VPN", "VPN, down", "down" for an interface of no kind); empty for one of no kind that is up.
QString interfaceState(const QString& kindName, bool up);
// The label that follows an address in the menu: that in brackets, or nothing.
QString interfaceLabel(InterfaceKind kind, bool up = true);
