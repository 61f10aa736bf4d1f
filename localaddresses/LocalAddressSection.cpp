// SPDX-License-Identifier: GPL-3.0-or-later
#include "localaddresses/LocalAddressSection.h"

#include "localaddresses/InterfaceLabels.h"
#include "localaddresses/ShownLocalAddresses.h"
#include "platform/InterfaceLister.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsKeys.h"

LocalAddressSection::LocalAddressSection(const Platform& platform, QObject* parent)
    : AddressSection(parent), platform_(platform) {}

LocalAddressSection::~LocalAddressSection() = default;

void LocalAddressSection::update() {
    show(platform_.interfaceLister->listInterfaceAddresses());
}

void LocalAddressSection::show(const QList<InterfaceAddress>& records,
                               const RouteInterfaces& routes) {
    routes_ = routes;
    show(records);
}

void LocalAddressSection::show(const QList<InterfaceAddress>& records) {
    const QList<InterfaceAddress> listed = shownLocalAddresses(
        records, platform_.userDefaults->boolValue(settingskeys::kShowIPv6Addresses));
    addresses_ = localAddressRecords(listed);
    if (!hasMenu()) {
        return;
    }
    const QList<InterfaceAddress> shown =
        platform_.userDefaults->boolValue(settingskeys::kHideVirtualInterfaces)
            ? withoutVirtualAddresses(listed, routes_)
            : listed;
    QList<MenuLine> lines;
    lines.reserve(2 * shown.size());
    for (const InterfaceAddress& record : shown) {
        // Keyed by the interface: a new address on the same interface (a DHCP renewal) changes
        // the line's title instead of replacing the line.
        const QString key = record.family == AddressFamily::IPv6
                                ? QStringLiteral("ipv6:") + record.name
                                : record.name;
        const QString& address = *record.address;
        // An address on an interface that is down stays listed and copyable: it comes back
        // with its link, and the line says why it carries nothing meanwhile.
        // Each family's lines are a radio group whose checked line is the address in use.
        const QString group =
            record.family == AddressFamily::IPv6 ? QStringLiteral("ipv6") : QStringLiteral("ipv4");
        lines.append({key, MenuLine::Kind::Address,
                      address + interfaceLabel(record.kind, record.up), address, QImage(), group,
                      record.inUse});
        lines.append({key, MenuLine::Kind::Detail, tr("Interface Name: %1").arg(record.name), {}});
    }
    if (listed.isEmpty()) {
        lines.append(
            {QStringLiteral("placeholder"), MenuLine::Kind::Placeholder, tr("Not Connected"), {}});
    } else if (shown.isEmpty()) {
        // The machine has addresses, none the user asked to see: "Not Connected" would be
        // untrue, and an empty section would hide why it is empty.
        //: In the menu's local section, in place of the addresses, when every one is on a
        //: virtual interface (bridge, container or virtual-machine network) and the
        //: preference "Hide virtual interfaces" is on.
        lines.append({QStringLiteral("placeholder"),
                      MenuLine::Kind::Placeholder,
                      tr("Only virtual interfaces (hidden)"),
                      {}});
    }
    setLines(lines);
}
