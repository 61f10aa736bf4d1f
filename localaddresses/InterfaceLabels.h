// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/InterfaceLister.h"

#include <QString>

// What the system says the interface is, in the words the menu and scripts use (Linux names,
// eth0 or enp3s0, wlp2s0, wg0 or tun0, say too little): "Ethernet", "WiFi" or "VPN"; empty
// for other kinds.
QString interfaceKindName(InterfaceKind kind);
// The label that follows an address in the menu: the kind's name in brackets, or nothing.
QString interfaceLabel(InterfaceKind kind);
