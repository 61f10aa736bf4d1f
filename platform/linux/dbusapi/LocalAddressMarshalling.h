// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/AddressStatus.h"

#include <QDBusArgument>
#include <QList>
#include <QMetaType>

// LocalAddresses on the bus: a(sss), each record as (interface, address, kind). The interface's
// XML names this type, so that clients generated from it use it too.
using LocalAddressList = QList<LocalAddressRecord>;

QDBusArgument& operator<<(QDBusArgument& argument, const LocalAddressRecord& record);
const QDBusArgument& operator>>(const QDBusArgument& argument, LocalAddressRecord& record);

Q_DECLARE_METATYPE(LocalAddressRecord)

// Registers the records and their list with Qt D-Bus; safe to call more than once.
void registerLocalAddressTypes();
