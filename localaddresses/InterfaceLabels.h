// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/InterfaceLister.h"

#include <QString>

// The label that follows an address, by what the system says the interface is (Linux names,
// eth0 or enp3s0, wlp2s0, wg0 or tun0, say too little). Empty for other kinds.
QString interfaceLabel(InterfaceKind kind);
