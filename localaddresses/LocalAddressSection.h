// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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
// family's address lines form a radio group, checked at the address in use.
class LocalAddressSection : public AddressSection {
    Q_OBJECT
public:
    explicit LocalAddressSection(const Platform& platform, QObject* parent = nullptr);
    ~LocalAddressSection() override;

    // From a fresh reading of the interface lister.
    void update();
    // From what a network monitor read.
    void show(const QList<InterfaceAddress>& records);

    // The addresses the section shows, as scripts are told them.
    const QList<LocalAddressRecord>& addresses() const { return addresses_; }

private:
    Platform platform_;
    QList<LocalAddressRecord> addresses_;
};
