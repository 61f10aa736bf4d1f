// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/dbusapi/StatusProperties.h"

#include "platform/LookupStateName.h"
#include "platform/linux/dbusapi/LocalAddressMarshalling.h"

#include <QDBusArgument>
#include <QStringList>

namespace statusproperties {

namespace {

const QString kExternalAddress = QStringLiteral("ExternalAddress");
const QString kOrganisation = QStringLiteral("Organisation");
const QString kCity = QStringLiteral("City");
const QString kCountry = QStringLiteral("Country");
const QString kSource = QStringLiteral("Source");
const QString kReachable = QStringLiteral("Reachable");
const QString kLocalAddresses = QStringLiteral("LocalAddresses");
const QString kExternalAddressV6 = QStringLiteral("ExternalAddressV6");
const QString kExpected = QStringLiteral("Expected");
const QString kLookupState = QStringLiteral("LookupState");
const QString kDownInterfaces = QStringLiteral("DownInterfaces");
const QString kAddressesInUse = QStringLiteral("AddressesInUse");
const QString kCountryCode = QStringLiteral("CountryCode");

const QStringList kTextProperties{kExternalAddress, kOrganisation,      kCity,        kCountry,
                                  kSource,          kExternalAddressV6, kLookupState, kCountryCode};

// A program from before these properties existed does not have them: it warns of nothing, and
// tells nothing of its lookup.
const QStringList kOptionalProperties{kExpected, kLookupState, kDownInterfaces, kAddressesInUse,
                                      kCountryCode};
const QStringList kListProperties{kDownInterfaces, kAddressesInUse};

// An a(sss) arrives as a QDBusArgument; it is read only after its signature is checked, since
// reading one of another shape gives garbage and warnings.
std::optional<LocalAddressList> localAddresses(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<LocalAddressList>()) {
        return value.value<LocalAddressList>();
    }
    if (value.metaType() != QMetaType::fromType<QDBusArgument>()) {
        return std::nullopt;
    }
    const auto argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String("a(sss)")) {
        return std::nullopt;
    }
    LocalAddressList list;
    argument >> list;
    return list;
}

// LocalAddresses as it goes on the bus, where a(sss) has no room for the state: a record that
// differs only in it changes DownInterfaces (or AddressesInUse) alone.
LocalAddressList withoutStates(LocalAddressList list) {
    for (LocalAddressRecord& record : list) {
        record.up = true;
        record.inUse = false;
    }
    return list;
}

}  // namespace

QStringList downInterfaces(const QList<LocalAddressRecord>& local) {
    QStringList names;
    for (const LocalAddressRecord& record : local) {
        if (!record.up && !names.contains(record.interface)) {
            names.append(record.interface);
        }
    }
    return names;
}

QStringList addressesInUse(const QList<LocalAddressRecord>& local) {
    QStringList addresses;
    for (const LocalAddressRecord& record : local) {
        if (record.inUse) {
            addresses.append(record.address);
        }
    }
    return addresses;
}

QVariantMap fromStatus(const AddressStatus& status) {
    const ExternalAddressRecord external = status.external.value_or(ExternalAddressRecord{});
    return {
        {kExternalAddress, external.ip},
        {kOrganisation, external.organisation},
        {kCity, external.city},
        {kCountry, external.country},
        {kSource, external.source},
        {kReachable, status.reachable},
        {kLocalAddresses, QVariant::fromValue(withoutStates(status.local))},
        {kDownInterfaces, downInterfaces(status.local)},
        {kAddressesInUse, addressesInUse(status.local)},
        {kExternalAddressV6, status.externalV6},
        {kExpected, status.expected},
        {kLookupState, lookupStateName(status.lookupState)},
        {kCountryCode, external.countryCode},
    };
}

QVariantMap changed(const AddressStatus& before, const AddressStatus& now) {
    const QVariantMap old = fromStatus(before);
    QVariantMap result = fromStatus(now);
    for (auto it = result.begin(); it != result.end();) {
        it = it.value() == old.value(it.key()) ? result.erase(it) : std::next(it);
    }
    return result;
}

std::optional<QVariantMap> demarshal(const QVariantMap& received, QString* error) {
    QVariantMap result;
    for (auto it = received.cbegin(); it != received.cend(); ++it) {
        const QString& name = it.key();
        const QVariant& value = it.value();
        if (kTextProperties.contains(name)) {
            if (value.metaType() != QMetaType::fromType<QString>()) {
                *error = name + QStringLiteral(" is not a string");
                return std::nullopt;
            }
            result.insert(name, value);
        } else if (name == kReachable || name == kExpected) {
            if (value.metaType() != QMetaType::fromType<bool>()) {
                *error = name + QStringLiteral(" is not a boolean");
                return std::nullopt;
            }
            result.insert(name, value);
        } else if (name == kLocalAddresses) {
            const std::optional<LocalAddressList> list = localAddresses(value);
            if (!list) {
                *error = name + QStringLiteral(" is not an array of (sss)");
                return std::nullopt;
            }
            result.insert(name, QVariant::fromValue(*list));
        } else if (kListProperties.contains(name)) {
            if (value.metaType() != QMetaType::fromType<QStringList>()) {
                *error = name + QStringLiteral(" is not an array of strings");
                return std::nullopt;
            }
            result.insert(name, value);
        }
    }
    return result;
}

std::optional<AddressStatus> toStatus(const QVariantMap& properties, QString* error) {
    for (const QString& name : fromStatus(AddressStatus{}).keys()) {
        // Programs from before Expected, LookupState, DownInterfaces, AddressesInUse or
        // CountryCode lack them.
        if (!properties.contains(name) && !kOptionalProperties.contains(name)) {
            *error = name + QStringLiteral(" is missing");
            return std::nullopt;
        }
    }
    AddressStatus status;
    status.local = properties.value(kLocalAddresses).value<LocalAddressList>();
    const QStringList down = properties.value(kDownInterfaces).toStringList();
    for (LocalAddressRecord& record : status.local) {
        record.up = !down.contains(record.interface);
    }
    // Without the property, none is in use.
    const QStringList inUse = properties.value(kAddressesInUse).toStringList();
    for (LocalAddressRecord& record : status.local) {
        record.inUse = inUse.contains(record.address);
    }
    status.reachable = properties.value(kReachable).toBool();
    status.expected = properties.value(kExpected, true).toBool();
    status.externalV6 = properties.value(kExternalAddressV6).toString();
    status.lookupState = lookupStateFromName(properties.value(kLookupState).toString());
    const QString ip = properties.value(kExternalAddress).toString();
    if (!ip.isEmpty()) {
        status.external = ExternalAddressRecord{
            ip,
            properties.value(kOrganisation).toString(),
            properties.value(kCity).toString(),
            properties.value(kCountry).toString(),
            properties.value(kSource).toString(),
            properties.value(kCountryCode).toString(),
        };
    }
    return status;
}

}  // namespace statusproperties
