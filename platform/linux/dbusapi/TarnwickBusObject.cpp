// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/dbusapi/TarnwickBusObject.h"

#include "platform/linux/dbusapi/SameUser.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

#include <unistd.h>

TarnwickBusObject::TarnwickBusObject(const AddressStatus* status, QObject* parent)
    : QObject(parent), status_(status) {}

void TarnwickBusObject::Refresh() {
    if (!calledFromDBus()) {
        emit refreshAllowed();
        return;
    }
    // The bus knows the caller's user; asked without blocking, the reply waits for its answer.
    setDelayedReply(true);
    const QDBusMessage request = message();
    QDBusConnection bus = connection();
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixUser"));
    ask << request.service();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, request, bus](QDBusPendingCallWatcher* call) mutable {
                call->deleteLater();
                if (!isSameUser(call->reply(), ::getuid())) {
                    bus.send(request.createErrorReply(
                        QDBusError::AccessDenied,
                        QStringLiteral("Refresh is only for the user running Tarnwick")));
                    return;
                }
                emit refreshAllowed();
                bus.send(request.createReply());
            });
}
