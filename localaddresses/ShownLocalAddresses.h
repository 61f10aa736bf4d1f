// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/AddressStatus.h"
#include "platform/InterfaceLister.h"

#include <QList>

// The local addresses as the menu lists them, in its order: every IPv4 address, then, with
// IPv6 shown, the global IPv6 ones; never a loopback address or one that could not be rendered.
QList<InterfaceAddress> shownLocalAddresses(const QList<InterfaceAddress>& records, bool ipv6Shown);
// The same addresses as scripts are told them.
QList<LocalAddressRecord> localAddressRecords(const QList<InterfaceAddress>& shown);
