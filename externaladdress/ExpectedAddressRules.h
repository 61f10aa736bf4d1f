// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "externaladdress/AddressRange.h"
#include "externaladdress/IPAddress.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

class UserDefaults;

// What makes an external address expected: any one rule that holds. Without a rule every
// address is expected, as there is nothing to hold it to.
struct ExpectedAddressRules {
    Q_DECLARE_TR_FUNCTIONS(ExpectedAddressRules)

public:
    QStringList organisations;   // compared without case
    QStringList countries;       // names or two-letter codes
    QList<AddressRange> ranges;  // entries that are no address range are left out
    bool vpnRoute = false;       // expected while a VPN interface carries the route to the internet

    static ExpectedAddressRules fromSettings(const UserDefaults& settings);
    bool isEmpty() const;

    // Why the answer is not expected, one sentence for each kind of rule it fails; nothing when
    // it is expected. overVpn: whether a VPN interface carried the route it was looked up over.
    QStringList unexpectedReasons(const IPAddress& answer, bool overVpn) const;
};

// The entries trimmed, without empty ones.
QStringList trimmedEntries(QStringList entries);
// The entries of a list setting, trimmed, without empty ones. A plain text (a settings file
// written by hand) counts as one entry per line.
QStringList listSetting(const UserDefaults& settings, const QString& key);
