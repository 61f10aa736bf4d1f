// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusMessage>

#include <functional>

class QDBusContext;
class QObject;

// Whether the bus's answer to GetConnectionUnixUser names ownUid. An error, or an answer of
// another shape, counts as another user: a caller that cannot be told is refused.
bool isSameUser(const QDBusMessage& unixUserReply, uint ownUid);

// What a call does, given the call; it returns the reply to send (call.createReply(...) or an
// error reply).
using SameUserService = std::function<QDBusMessage(const QDBusMessage& call)>;

// Serves the call that context is handling only once the bus has said that its caller is the
// user running this program: the reply is delayed until then and serve runs then, never before.
// Any other caller gets org.freedesktop.DBus.Error.AccessDenied and nothing runs. Called other
// than over the bus, serve runs at once and its reply is dropped. owner is the object the call
// was made on: gone before the bus answers, the caller gets UnknownObject.
void serveSameUserOnly(QDBusContext& context, QObject* owner, SameUserService serve);
