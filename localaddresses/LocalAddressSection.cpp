// SPDX-License-Identifier: GPL-3.0-or-later
#include "localaddresses/LocalAddressSection.h"

#include "localaddresses/InterfaceLabels.h"
#include "platform/InterfaceLister.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsKeys.h"

namespace {

// Addresses the machine is known by beyond its links: no link-local or host addresses, none
// still being checked for duplicates, and of the privacy addresses only the current ones (a
// temporary address stays valid a while after its successor takes over).
bool isShownIPv6(const InterfaceAddress& record) {
    return record.family == AddressFamily::IPv6 && record.globalScope && !record.tentative &&
           !(record.temporary && record.deprecated);
}

void appendAddressLines(QList<MenuLine>& lines, const QString& key,
                        const InterfaceAddress& record) {
    const QString& address = *record.address;
    lines.append({key, MenuLine::Kind::Address, address + interfaceLabel(record.kind), address});
    lines.append({key,
                  MenuLine::Kind::Detail,
                  LocalAddressSection::tr("Interface Name: %1").arg(record.name),
                  {}});
}

}  // namespace

LocalAddressSection::LocalAddressSection(const Platform& platform, QObject* parent)
    : AddressSection(parent), platform_(platform) {}

LocalAddressSection::~LocalAddressSection() = default;

void LocalAddressSection::update() {
    show(platform_.interfaceLister->listInterfaceAddresses());
}

void LocalAddressSection::show(const QList<InterfaceAddress>& records) {
    if (!hasMenu()) {
        return;
    }
    QList<MenuLine> lines;
    lines.reserve(2 * records.size());
    // A record whose address could not be rendered has nothing to show or copy.
    for (const InterfaceAddress& record : records) {
        if (record.loopback || record.family != AddressFamily::IPv4 || !record.address) {
            continue;
        }
        // Keyed by the interface: a new address on the same interface (a DHCP renewal) changes
        // the line's title instead of replacing the line.
        appendAddressLines(lines, record.name, record);
    }
    // After all the IPv4 lines, so that those stand where they stand without IPv6.
    if (platform_.userDefaults->boolValue(settingskeys::kShowIPv6Addresses)) {
        for (const InterfaceAddress& record : records) {
            if (!record.loopback && record.address && isShownIPv6(record)) {
                appendAddressLines(lines, QStringLiteral("ipv6:") + record.name, record);
            }
        }
    }
    if (lines.isEmpty()) {
        lines.append(
            {QStringLiteral("placeholder"), MenuLine::Kind::Placeholder, tr("Not Connected"), {}});
    }
    setLines(lines);
}
