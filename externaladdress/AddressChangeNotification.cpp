// SPDX-License-Identifier: GPL-3.0-or-later
#include "externaladdress/CopyAction.h"
#include "externaladdress/ExternalAddressSection.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsKeys.h"

#include <QUuid>

void ExternalAddressSection::notifyAddressChange(const std::optional<QString>& previousAddress,
                                                 const QString& newAddress) {
    if (!platform_.userDefaults->boolValue(settingskeys::kDisplayNotifications)) {
        return;
    }
    if (!previousAddress) {
        return;
    }
    // Equal as Unicode texts: canonically equivalent forms are the same address.
    if (previousAddress->normalized(QString::NormalizationForm_D) ==
        newAddress.normalized(QString::NormalizationForm_D)) {
        return;
    }
    NotificationContent content;
    content.title = tr("Your external IP address has changed");
    // One pass over the text: an address cannot bring in a place marker of its own.
    content.body =
        tr("Your IP address is now %1. It was previously %2.").arg(newAddress, *previousAddress);
    content.action = copyAction(platform_.pasteboard, newAddress, tr("Copy"));
    // A fresh identifier every time, so that no notification replaces an earlier one.
    const QString identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    platform_.notificationCenter->addRequest(identifier, content);
}
