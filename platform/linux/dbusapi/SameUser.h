// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusMessage>

// Whether the bus's answer to GetConnectionUnixUser names ownUid. An error, or an answer of
// another shape, counts as another user: a caller that cannot be told is refused.
bool isSameUser(const QDBusMessage& unixUserReply, uint ownUid);
