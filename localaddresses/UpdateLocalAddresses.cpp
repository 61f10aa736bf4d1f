#include "localaddresses/InterfaceLabels.h"
#include "platform/InterfaceLister.h"
#include "statusmenu/MenuSection.h"
#include "statusmenu/StatusItemManager.h"

void StatusItemManager::updateLocalAddresses() {
    showLocalAddresses(platform_.interfaceLister->listInterfaceAddresses());
}

void StatusItemManager::showLocalAddresses(const QList<InterfaceAddress>& records) {
    if (!localSection_) {
        return;
    }
    QList<MenuLine> lines;
    lines.reserve(2 * records.size());
    for (const InterfaceAddress& record : records) {
        if (record.loopback || record.family != AddressFamily::IPv4) {
            continue;
        }
        // A record whose address could not be rendered has nothing to show or copy.
        if (!record.address) {
            continue;
        }
        const QString& address = *record.address;
        // Keyed by the interface: a new address on the same interface (a DHCP renewal) changes
        // the line's title instead of replacing the line.
        lines.append({record.name, MenuLine::Kind::Address,
                      address + interfaceLabel(record.name, record.kind), address});
        lines.append({record.name,
                      MenuLine::Kind::Detail,
                      QStringLiteral("Interface Name: ") + record.name,
                      {}});
    }
    if (lines.isEmpty()) {
        lines.append({QStringLiteral("placeholder"),
                      MenuLine::Kind::Placeholder,
                      QStringLiteral("Not Connected"),
                      {}});
    }
    localSection_->setLines(lines, showHiddenItems_);
}
