// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/AddressStatus.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

// An AddressStatus as the properties of org.tarnwick.Tarnwick1, and back. A status without an
// external address has "" in ExternalAddress and in the fields that describe it.
namespace statusproperties {

// The DownInterfaces of these local addresses: the names of the interfaces, in the records'
// order and each once, whose addresses are listed and that are down or have no carrier.
QStringList downInterfaces(const QList<LocalAddressRecord>& local);
// The AddressesInUse of these local addresses, in the records' order.
QStringList addressesInUse(const QList<LocalAddressRecord>& local);

// Every property of the status, LocalAddresses as a LocalAddressList.
QVariantMap fromStatus(const AddressStatus& status);

// The properties whose values differ between the two.
QVariantMap changed(const AddressStatus& before, const AddressStatus& now);

// Values as they come off the bus (a(sss) still marshalled) in their own types; names outside
// the interface are left out. Nothing, with the reason in error, when one has the wrong type.
std::optional<QVariantMap> demarshal(const QVariantMap& received, QString* error);

// The status a complete set of demarshalled properties describes; nothing, with the reason in
// error, when one is missing.
std::optional<AddressStatus> toStatus(const QVariantMap& properties, QString* error);

}  // namespace statusproperties
