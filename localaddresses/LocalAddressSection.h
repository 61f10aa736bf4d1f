// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "localaddresses/ShownLocalAddresses.h"
#include "platform/AddressStatus.h"
#include "platform/Platform.h"
#include "statusmenu/AddressSection.h"

#include <QList>
#include <QObject>

#include <QAction>
class QMenu;
struct InterfaceAddress;

// The menu's local section: each IPv4 address of the machine with its label and its interface,
// then (with IPv6 shown) each global IPv6 address; "Not Connected" when there is none. Each
// family's address lines form a radio group, checked at the address in use. With "Hide virtual
// interfaces" on, the menu leaves out what isHiddenVirtualAddress() says, and says so when that
// leaves nothing; scripts are still told every address.
class LocalAddressSection : public AddressSection {
    Q_OBJECT
public:
    explicit LocalAddressSection(const Platform& platform, QObject* parent = nullptr);
    ~LocalAddressSection() override;

    // From a fresh reading of the interface lister, with the route interfaces last shown.
    void update();
    // From what a network monitor read.
    void show(const QList<InterfaceAddress>& records, const RouteInterfaces& routes);

    // The addresses the section lists, as scripts are told them: those hidden as virtual too.
    const QList<LocalAddressRecord>& addresses() const { return addresses_; }

private:
    void show(const QList<InterfaceAddress>& records);

    Platform platform_;
    QList<LocalAddressRecord> addresses_;
    RouteInterfaces routes_;
};
