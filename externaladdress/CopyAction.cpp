// SPDX-License-Identifier: GPL-3.0-or-later
#include "externaladdress/CopyAction.h"

#include "platform/Pasteboard.h"

std::optional<NotificationAction> copyAction(Pasteboard* pasteboard, const QString& address,
                                             const QString& label) {
    if (!pasteboard || address.isEmpty()) {
        return std::nullopt;
    }
    return NotificationAction{QStringLiteral("copy"), label,
                              [pasteboard, address] { pasteboard->setText(address); }};
}
