// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/dbusapi/SameUser.h"

#include <QMetaType>

bool isSameUser(const QDBusMessage& unixUserReply, uint ownUid) {
    if (unixUserReply.type() != QDBusMessage::ReplyMessage ||
        unixUserReply.arguments().size() != 1) {
        return false;
    }
    const QVariant uid = unixUserReply.arguments().constFirst();
    return uid.metaType() == QMetaType::fromType<uint>() && uid.toUInt() == ownUid;
}
