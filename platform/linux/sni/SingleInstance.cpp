/*
 * Claims a name on the session bus with one blocking call and reduces the outcome to three
 * answers. Failing to reach the bus is kept apart from finding the name held by someone else.
 */
#include "platform/linux/sni/SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>

BusNameClaim claimBusName(const QString& name) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) {
        return BusNameClaim::NoBus;
    }
    // The answer decides whether this process runs at all, so it is waited for.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus.interface()->registerService(name, QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) {
        return BusNameClaim::NoBus;
    }
    // With DontQueueService the bus does not line this process up behind the present owner, so an
    // answer other than ServiceRegistered means the name is held elsewhere.
    return reply.value() == QDBusConnectionInterface::ServiceRegistered ? BusNameClaim::Owned
                                                                        : BusNameClaim::Taken;
}
