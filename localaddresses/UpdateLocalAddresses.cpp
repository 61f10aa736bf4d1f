#include "localaddresses/InterfaceLabels.h"
#include "platform/InterfaceLister.h"
#include "statusmenu/StatusItemManager.h"

#include <QAction>

namespace {
constexpr int kLocalSectionStart = 1;
}

void StatusItemManager::updateLocalAddresses() {
    removeSection(localAddressItems_, localAddressHiddenItems_);

    const QList<InterfaceAddress> records = platform_.interfaceLister->listInterfaceAddresses();
    for (const InterfaceAddress& record : records) {
        if (record.loopback || record.family != AddressFamily::IPv4) {
            continue;
        }
        // A record whose address could not be rendered has nothing to show or copy.
        if (!record.address) {
            continue;
        }
        const QString& address = *record.address;
        const QString title = address + interfaceLabel(record.name, record.kind);
        localAddressItems_.append(makeAddressLine(title, address));

        QAction* detail = makeDetailLine(QStringLiteral("Interface Name: ") + record.name);
        localAddressItems_.append(detail);
        localAddressHiddenItems_.append(detail);
    }

    if (localAddressItems_.isEmpty()) {
        localAddressItems_.append(makePlaceholderLine());
    }

    insertSection(localAddressItems_, kLocalSectionStart);
}
