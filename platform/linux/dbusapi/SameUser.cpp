// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/dbusapi/SameUser.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusPendingCallWatcher>
#include <QMetaType>
#include <QPointer>

#include <unistd.h>

bool isSameUser(const QDBusMessage& unixUserReply, uint ownUid) {
    if (unixUserReply.type() != QDBusMessage::ReplyMessage ||
        unixUserReply.arguments().size() != 1) {
        return false;
    }
    const QVariant uid = unixUserReply.arguments().constFirst();
    return uid.metaType() == QMetaType::fromType<uint>() && uid.toUInt() == ownUid;
}

void serveSameUserOnly(QDBusContext& context, QObject* owner, SameUserService serve) {
    if (!context.calledFromDBus()) {
        serve(QDBusMessage());
        return;
    }
    // The bus knows the caller's user; asked without blocking, the reply waits for its answer.
    // Its answers come in the order asked, so calls of one caller are served in their order.
    context.setDelayedReply(true);
    const QDBusMessage call = context.message();
    QDBusConnection bus = context.connection();
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixUser"));
    ask << call.service();
    // Not a child of owner: a call in flight is answered even when owner goes meanwhile.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [call, bus, owner = QPointer<QObject>(owner),
                      serve = std::move(serve)](QDBusPendingCallWatcher* answer) mutable {
                         answer->deleteLater();
                         if (!owner) {
                             bus.send(call.createErrorReply(QDBusError::UnknownObject,
                                                            QStringLiteral("The object is gone")));
                         } else if (!isSameUser(answer->reply(), ::getuid())) {
                             bus.send(call.createErrorReply(
                                 QDBusError::AccessDenied,
                                 QStringLiteral("Only the user running Tarnwick may call %1")
                                     .arg(call.member())));
                         } else {
                             bus.send(serve(call));
                         }
                     });
}
